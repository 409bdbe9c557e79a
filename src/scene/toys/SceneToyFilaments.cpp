/*
 * Draws a set of filaments as polylines that are rebuilt every frame. The constructor sets the
 * parameters and three fixed attraction points, and registers Update on the visual-update scheme.
 * Update clears the root line visual and works out each filament's start from the game time. It
 * then steps each filament through GetField's field and can add the gradient needles.
 * ArchiveChunk, the member table, GetField and Update all share the parameter fields, so a change
 * through any of them shows at the next Update.
 */
#include "scene/toys/SceneToyFilaments.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedLines.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(CSceneToyFilaments, CSceneToy)

namespace
{
constexpr u32 FilamentsPlain = MwAccess_Read | MwAccess_Write;

// One axis of one attraction point: 2 d (Alpha e^(-Alpha d^2) + k1 k2 e^(k2 d^2)).
f32 AttractionTerm(f32 d, f32 alpha, f32 k1, f32 k2)
{
    const f32 d2 = d * d;
    // Both terms take the sign of d. With the defaults (Alpha 0.1, k1 0.075, k2 0.0125), d = 1
    // gives 2 (0.1 x 0.905 + 0.0009375 x 1.013) ≈ 0.183. At d = 10 the first term has almost
    // vanished, and the second, which rises with d, gives about 0.066. d = 0 gives 0.
    return 2.f * d * (alpha * std::exp(-alpha * d2) + k1 * k2 * std::exp(k2 * d2));
}

f32 Clamp01(f32 value)
{
    return std::clamp(value, 0.f, 1.f);
}
} // namespace

struct CSceneToyFilaments::SMwMembers
{
    using C = CSceneToyFilaments;
    static inline CMwMemberInfo Alpha =
        MwMemberValue(EMwType_Real, Member_Alpha, "Alpha", MW_FIELD(C, m_Alpha), "Alpha", FilamentsPlain);
    static inline CMwMemberInfo k1 =
        MwMemberValue(EMwType_Real, Member_k1, "k1", MW_FIELD(C, m_k1), "k1", FilamentsPlain);
    static inline CMwMemberInfo k2 =
        MwMemberValue(EMwType_Real, Member_k2, "k2", MW_FIELD(C, m_k2), "k2", FilamentsPlain);
    static inline CMwMemberInfo k3 =
        MwMemberValue(EMwType_Real, Member_k3, "k3", MW_FIELD(C, m_k3), "k3", FilamentsPlain);
    static inline CMwMemberInfo MaxSpeed = MwMemberValue(EMwType_Real, Member_MaxSpeed, "MaxSpeed",
                                                         MW_FIELD(C, m_MaxSpeed), "MaxSpeed", FilamentsPlain);
    static inline CMwMemberInfo Inertia = MwMemberValue(EMwType_Real, Member_Inertia, "Inertia",
                                                        MW_FIELD(C, m_Inertia), "Inertia", FilamentsPlain);
    static inline CMwMemberInfo NoiseAmp = MwMemberValue(EMwType_Real, Member_NoiseAmp, "NoiseAmp",
                                                         MW_FIELD(C, m_NoiseAmp), "NoiseAmp", FilamentsPlain);
    static inline CMwMemberInfo NoiseFreq = MwMemberValue(
        EMwType_Real, Member_NoiseFreq, "NoiseFreq", MW_FIELD(C, m_NoiseFreq), "NoiseFreq", FilamentsPlain);
    static inline CMwMemberInfo ShowGradient =
        MwMemberValue(EMwType_Bool, Member_ShowGradient, "ShowGradient", MW_FIELD(C, m_ShowGradient),
                      "ShowGradient", FilamentsPlain);
    static inline CMwMemberInfo AddNoise = MwMemberValue(EMwType_Bool, Member_AddNoise, "AddNoise",
                                                         MW_FIELD(C, m_AddNoise), "AddNoise", FilamentsPlain);
    // The table follows the member ids, with AddNoise before ShowGradient; the chunk stores these
    // two the other way round.
    static inline CMwMemberInfo* const Table[] = {&Alpha,   &k1,       &k2,        &k3,       &MaxSpeed,
                                                  &Inertia, &NoiseAmp, &NoiseFreq, &AddNoise, &ShowGradient};
};
MW_REGISTER_MEMBERS(CSceneToyFilaments, CSceneToyFilaments::SMwMembers::Table)

CSceneToyFilaments::CSceneToyFilaments()
{
    SetDefaultParameters();
    // Nothing else adds, removes or stores these points, so every toy pulls towards (6, 0, -2),
    // (-6, 0, -2) and (0, 4, 8).
    m_AttractionPoints.Add({6.f, 0.f, -2.f});
    m_AttractionPoints.Add({-6.f, 0.f, -2.f});
    m_AttractionPoints.Add({0.f, 4.f, 8.f});
    // Update is registered once and looks up its line visual on each call, so a visual set later
    // by SetupDefault or by a load is picked up without registering again.
    m_Mechs.AddFastCall(this, &CSceneToyFilaments::Update, EMwScheme_VisualUpdate);
}

CSceneToyFilaments::~CSceneToyFilaments() = default;

void CSceneToyFilaments::SetDefaultParameters()
{
    m_Alpha = 0.1f;
    m_k1 = 0.075f;
    m_k2 = 0.0125f;
    m_k3 = 3.0f;
    m_MaxSpeed = 1.0f;
    m_Inertia = 0.6f;
    m_NoiseAmp = 0.15f;
    m_NoiseFreq = 2.0f;
    m_ShowGradient = 0;
    m_AddNoise = 1;
}

void CSceneToyFilaments::SetupDefault()
{
    SetDefaultParameters();
    const CMwNodRef<CPlugVisualIndexedLines> lines(new CPlugVisualIndexedLines);
    CPlugTree* root = GetTree();
    if (!root)
    {
        root = new CPlugTree; // the solid owns it
        SetTree(root);
    }
    root->SetVisual(lines.Get(), nullptr, true);
}

u32 CSceneToyFilaments::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CSceneToy::ArchiveChunk(ar, chunkId);
    // The same calls serve reading and writing, so this order is the file layout; moving one line
    // shifts every later value in existing files.
    ar.ArchiveReal(&m_Alpha);
    ar.ArchiveReal(&m_k1);
    ar.ArchiveReal(&m_k2);
    ar.ArchiveReal(&m_k3);
    ar.ArchiveReal(&m_MaxSpeed);
    ar.ArchiveReal(&m_Inertia);
    ar.ArchiveReal(&m_NoiseAmp);
    ar.ArchiveReal(&m_NoiseFreq);
    ar.ArchiveBool(&m_ShowGradient);
    ar.ArchiveBool(&m_AddNoise);
    return 0;
}

void CSceneToyFilaments::GetField(const GmVec3& p, GmVec3& g) const
{
    g = {0.f, 0.f, 0.f};
    for (const GmVec3& c : m_AttractionPoints)
    {
        // Each axis sees only its own offset. At p = (0, 0, 0) the x offsets are -6, 6 and 0; the
        // term is odd in d, so they cancel and g.x stays 0.
        g.x += AttractionTerm(p.x - c.x, m_Alpha, m_k1, m_k2);
        g.y += AttractionTerm(p.y - c.y, m_Alpha, m_k1, m_k2);
        g.z += AttractionTerm(p.z - c.z, m_Alpha, m_k1, m_k2);
    }
    if (!m_AddNoise)
        return;
    g.x += m_NoiseAmp * std::sin((g.y + p.x + g.z) * m_NoiseFreq);
    g.y += m_NoiseAmp * std::sin((g.x + p.y + g.z) * m_NoiseFreq);
    g.z += m_NoiseAmp * std::sin((g.y + p.z + g.x) * m_NoiseFreq);
}

CPlugVisualIndexedLines* CSceneToyFilaments::GetLineVisual() const
{
    const CPlugTree* root = GetTree();
    CPlugVisual* visual = root ? root->GetVisual() : nullptr;
    // A file may give the root any visual: only a line visual is written.
    return visual && visual->IsKindOf(CPlugVisualIndexedLines::ClassId)
               ? static_cast<CPlugVisualIndexedLines*>(visual)
               : nullptr;
}

void CSceneToyFilaments::Update()
{
    CPlugVisualIndexedLines* lines = GetLineVisual();
    if (!lines)
        return;
    // Counts to 0, storage kept for this frame's lines.
    lines->SetVertexCount(0);
    lines->GetIndices().SetCount(0);

    constexpr f32 White[4] = {1.f, 1.f, 1.f, 1.f};
    // h grows by about 0.628 for every 10000 units of game time.
    const s32 now = static_cast<s32>(GameTimeNow());
    const f32 h = 0.1f * 0.000628318f * static_cast<f32>(now);
    for (u32 n = 0; n < FilamentCount; ++n)
    {
        const f32 fn = static_cast<f32>(n);
        // The amplitudes per filament: ax runs from 5 to 11, ay and az from 5 to 9. n = 3 gives 8,
        // 6 and 9.
        const f32 ax = static_cast<f32>(n % 7 + 5);
        const f32 ay = static_cast<f32>((2 * n) % 5 + 5);
        const f32 az = static_cast<f32>((3 * n) % 5 + 5);
        const GmVec3 s{ax * std::sin(h + 0.1f * fn), ay * std::sin(1.2f * h + 1.f - 0.7f * fn),
                       az * std::sin(0.33f * fn + 1.7f * h + 2.f)};
        // This is overwritten for each filament, so after Update it holds the start of the last
        // one, n = 39.
        m_StartPoint = s;
        lines->AddLine(s, s, White, White, 0.2f, 0.2f, 0.f, 1.0f);

        GmVec3 e = s;
        GmVec3 v{0.f, 0.f, 0.f};
        for (u32 i = 0; i < MaxSteps; ++i)
        {
            GmVec3 g;
            GetField(e, g);
            const GmVec3 d = g * ((1.f - m_Inertia) * m_k3);
            // The minus moves against the field, towards the attraction points: a point above an
            // attractor on an axis gets a positive term there.
            v = v * m_Inertia - d;
            const f32 speed = v.GetLength();
            // A speed of 2.5 with MaxSpeed 1 scales v by 0.4.
            if (speed > m_MaxSpeed)
                v = v * (m_MaxSpeed / speed);
            e += v;
            // With MaxSteps 25, j falls from 1 at step 0 to 0.04 at step 24. Width and colour fade
            // along the filament, and the square root stays on a positive number.
            const f32 j = 1.f - 0.04f * static_cast<f32>(i);
            const f32 colour[4] = {j * j, j * j, j, std::sqrt(j)};
            lines->ContinueLine(e, colour, 0.2f * j, 0.f);
            // The filament stops early once both velocity and force nearly vanish; for example |v|
            // and |d| of 0.07 each give 0.0098.
            if (v.GetSquaredLength() + d.GetSquaredLength() < 0.01f)
                break;
        }
    }

    if (m_ShowGradient)
        for (s32 x = -8; x <= 8; x += 2)
            for (s32 y = -8; y <= 8; y += 2)
                for (s32 z = -8; z <= 8; z += 2)
                {
                    const GmVec3 p{static_cast<f32>(x), static_cast<f32>(y), static_cast<f32>(z)};
                    GmVec3 g;
                    GetField(p, g);
                    const f32 t = g.GetLength() + 0.01f;
                    const f32 colour[4] = {Clamp01(t * m_k3), Clamp01(t * m_k3 / 2.f), 0.1f, 1.f};
                    // The needle points against g, like the filaments' steps. The 0.01 in t keeps
                    // the division defined where the field is 0. Its length is 0.75 |g| / (|g| +
                    // 0.01): near 0.75 in a strong field, and 0.375 at |g| = 0.01.
                    lines->AddLine(p, p - g * (0.75f / t), colour, colour, 0.1f, 0.01f, 0.f, 1.0f);
                }

    lines->AddFlags(CPlugVisual::Flags_Changed);
    if (CPlugTree* root = GetTree())
        root->UpdateBBox(true);
}
