/*
 * Simulates falling leaves in a zone around the toy's origin and draws them as one dynamic
 * CPlugVisualQuads, four corners per leaf. ResetLeaves builds or reuses the tree, quads and
 * shader, sizes the texture coordinates for LeafMaxCount leaves and empties the leaf list; it runs
 * when the toy joins a scene, on the ResetLeaves action and when LeafMaxCount is set. Each frame
 * Update calls Move, which drops grounded or distant leaves, refills the list when the respawn
 * period runs out and moves the rest under wind, fall and spin. WriteVisual then turns the list
 * into vertices, alpha and boxes. LeafMaxCount and LeafTexture are routed through VirtualSet,
 * which caps the count and accepts only bitmaps.
 */
#include "scene/toys/SceneMobilLeaves.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/base/MwRandom.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberSteps.h"
#include "hms/HmsItem.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cmath>
#include <numbers>

MW_REGISTER_CLASS(CSceneMobilLeaves, CSceneToy)

namespace
{
using CLeaves = CSceneMobilLeaves;
constexpr u32 LeavesPlain = MwAccess_Read | MwAccess_Write;
// Routed adds VirtualSet access, so writes to LeafMaxCount and LeafTexture go through VirtualSet
// below rather than straight into the field.
constexpr u32 Routed = LeavesPlain | MwAccess_VirtualSet;
constexpr f32 Pi = std::numbers::pi_v<f32>;
// The divisor that LeavesJitter and SpawnLeaf scale draws by. A draw of 0 maps to the low end of a
// range and 32767 to the high end.
constexpr f32 LeavesRandMax = 32767.0f;

f32 LeavesDraw()
{
    return static_cast<f32>(GetMwRandom().Next());
}

f32 LeavesJitter(f32 a)
{
    // For draws in [0, 32767] this gives a value in [-a, a]. For a = 2, a draw of 8192 gives -2 +
    // 4 x 8192 / 32767, about -1.
    return -a + 2.f * a * LeavesDraw() / LeavesRandMax;
}

template <class FieldRef>
constexpr CMwMemberInfo LeavesReal(u32 id, const char* name, const FieldRef& field,
                                   const char* label = nullptr)
{
    // The label falls back to the member name when none is given.
    return MwMemberValue(EMwType_Real, id, name, field, label ? label : name, LeavesPlain);
}

CMwMemberInfoVec3 WindMember()
{
    CMwMemberInfoVec3 info =
        MwMemberVec3(CLeaves::Member_Wind, "Wind", MW_FIELD(CLeaves, m_Wind), "Wind", LeavesPlain);
    info.m_ComponentNames[0] = "Wx";
    info.m_ComponentNames[1] = "Wy";
    info.m_ComponentNames[2] = "Wz";
    return info;
}

u32 CapLeafCount(u32 count, const char* source)
{
    // Counts up to MaxLeaves pass unchanged. A larger count is held to MaxLeaves, and a log line
    // names the source ("member" or "read").
    if (count <= CLeaves::MaxLeaves)
        return count;
    LogLine.Clear();
    LogLine.AppendFormat("Leaves: %s LeafMaxCount %u held to %u\r\n", source, count, CLeaves::MaxLeaves);
    LogFlush();
    return CLeaves::MaxLeaves;
}
} // namespace

struct CSceneMobilLeaves::SMwMembers
{
    static inline CMwMemberInfo LeafZoneWidth =
        LeavesReal(Member_LeafZoneWidth, "LeafZoneWidth", MW_FIELD(CLeaves, m_LeafZoneWidth));
    static inline CMwMemberInfo LeafZoneHeight =
        LeavesReal(Member_LeafZoneHeight, "LeafZoneHeight", MW_FIELD(CLeaves, m_LeafZoneHeight));
    static inline CMwMemberInfo MaxDistance =
        LeavesReal(Member_MaxDistance, "MaxDistance", MW_FIELD(CLeaves, m_LeafMaxDistance));
    static inline CMwMemberInfo GroundAltitude = LeavesReal(
        Member_GroundAltitude, "GroundAltitude", MW_FIELD(CLeaves, m_LeafGroundAltitude), "GroundAltidue");
    static inline CMwMemberInfo LeafFadeInDuration =
        LeavesReal(Member_LeafFadeInDuration, "LeafFadeInDuration", MW_FIELD(CLeaves, m_LeafFadeInDuration));
    static inline CMwMemberInfo LeafFadeOutDistance = LeavesReal(
        Member_LeafFadeOutDistance, "LeafFadeOutDistance", MW_FIELD(CLeaves, m_LeafFadeOutDistance));
    static inline CMwMemberInfo RadiusBase =
        LeavesReal(Member_RadiusBase, "RadiusBase", MW_FIELD(CLeaves, m_LeafRadiusBase));
    static inline CMwMemberInfo RadiusRandom = LeavesReal(
        Member_RadiusRandom, "RadiusRandom", MW_FIELD(CLeaves, m_LeafRadiusRandom), "RadiusRandeom");
    static inline CMwMemberInfo LeafMaxCount =
        MwMemberValue(EMwType_Natural, Member_LeafMaxCount, "LeafMaxCount", MW_FIELD(CLeaves, m_LeafMaxCount),
                      "MaxLeafCount", Routed);
    static inline CMwMemberInfoClass LeafTexture =
        MwMemberClass(Member_LeafTexture, "LeafTexture", MW_FIELD(CLeaves, m_LeafTexture), "LeafTexture",
                      Routed, MwToolFlags_Default, &CPlugBitmap::s_MwClassInfo);
    static inline CMwMemberInfoAction ResetLeaves = MwMemberAction(
        Member_ResetLeaves, "ResetLeaves", MW_ACTION(CLeaves, ResetLeaves), "ResetLeaves", MwAccess_Write);
    static inline CMwMemberInfoVec3 Wind = WindMember();
    static inline CMwMemberInfo LeafFallingSpeed =
        LeavesReal(Member_LeafFallingSpeed, "LeafFallingSpeed", MW_FIELD(CLeaves, m_LeafFallingSpeed));
    static inline CMwMemberInfo LeafAlphaSpeedMax =
        LeavesReal(Member_LeafAlphaSpeedMax, "LeafAlphaSpeedMax", MW_FIELD(CLeaves, m_LeafAlphaSpeedMax));
    static inline CMwMemberInfo LeafBetaSpeedlMax =
        LeavesReal(Member_LeafBetaSpeedlMax, "LeafBetaSpeedlMax", MW_FIELD(CLeaves, m_LeafBetaSpeedMax));
    static inline CMwMemberInfo UseWindYDurationBase = LeavesReal(
        Member_UseWindYDurationBase, "UseWindYDurationBase", MW_FIELD(CLeaves, m_UseWindYDurationBase));
    static inline CMwMemberInfo UseWindYDurationRandom = LeavesReal(
        Member_UseWindYDurationRandom, "UseWindYDurationRandom", MW_FIELD(CLeaves, m_UseWindYDurationRandom));
    static inline CMwMemberInfo StopUseWindYDuration = LeavesReal(
        Member_StopUseWindYDuration, "StopUseWindYDuration", MW_FIELD(CLeaves, m_StopUseWindYDuration));
    static inline CMwMemberInfo RespawnPeriodBase =
        LeavesReal(Member_RespawnPeriodBase, "RespawnPeriodBase", MW_FIELD(CLeaves, m_RespawnPeriodBase));
    static inline CMwMemberInfo RespawnPeriodRandom = LeavesReal(
        Member_RespawnPeriodRandom, "RespawnPeriodRandom", MW_FIELD(CLeaves, m_RespawnPeriodRandom));
    static inline CMwMemberInfo* const Table[] = {
        &LeafZoneWidth,          &LeafZoneHeight,       &MaxDistance,       &GroundAltitude,
        &LeafFadeInDuration,     &LeafFadeOutDistance,  &RadiusBase,        &RadiusRandom,
        &LeafMaxCount,           &LeafTexture,          &ResetLeaves,       &Wind,
        &LeafFallingSpeed,       &LeafAlphaSpeedMax,    &LeafBetaSpeedlMax, &UseWindYDurationBase,
        &UseWindYDurationRandom, &StopUseWindYDuration, &RespawnPeriodBase, &RespawnPeriodRandom};
};
MW_REGISTER_MEMBERS(CSceneMobilLeaves, CSceneMobilLeaves::SMwMembers::Table)

CSceneMobilLeaves::CSceneMobilLeaves()
{
    SetIdName("Leaves");
    // Update runs each frame on the Update scheme through the toy's mechs.
    m_Mechs.AddFastCall(this, &CSceneMobilLeaves::Update, EMwScheme_Update);
}

CSceneMobilLeaves::~CSceneMobilLeaves()
{
    // Releases the texture reference before the leaf list is emptied.
    MwStoreRef(m_LeafTexture, static_cast<CPlugBitmap*>(nullptr));
    m_Leaves.Clear();
}

// ---------------------------------------------------------------- members and chunks

bool CSceneMobilLeaves::SetLeafTexture(CMwNod* texture)
{
    // Null clears the texture. Any other node that is no bitmap is refused and the current texture
    // is kept.
    if (texture && !texture->IsKindOf(CPlugBitmap::ClassId))
        return false;
    MwStoreRef(m_LeafTexture, static_cast<CPlugBitmap*>(texture));
    return true;
}

u32 CSceneMobilLeaves::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_LeafMaxCount:
    {
        u32 count = 0;
        // A value that cannot be taken as a natural is refused, and the count stays as it was.
        if (!MwTakeValue(path, value, count))
            return MwParam_NullOrRange;
        m_LeafMaxCount = CapLeafCount(count, "member");
        // ResetLeaves resizes the texture coordinates for the new count and empties the current
        // leaves.
        ResetLeaves();
        return MwParam_Ok;
    }
    case Member_LeafTexture:
    {
        u32 result = MwParam_Ok;
        // A path that goes past this member into the texture node sets a member of that node. Only
        // a path that ends here replaces the texture.
        if (MwForwardPastNod(path, m_LeafTexture, result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        // A new texture reaches the shader only at the next ResetLeaves, which is where it is
        // applied.
        return SetLeafTexture(static_cast<CMwNod*>(const_cast<void*>(value))) ? MwParam_Ok
                                                                              : MwParam_NullOrRange;
    }
    default:
        return CSceneToy::VirtualSet(path, value);
    }
}

u32 CSceneMobilLeaves::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case Chunk_Leaves:
    {
        // The field order below is the chunk's layout when reading and when writing.
        ar.ArchiveReal(&m_LeafRadiusBase);
        ar.ArchiveReal(&m_LeafRadiusRandom);
        // When writing, the current texture goes out. When reading, nod receives the node from the
        // file, which is checked next.
        CMwNod* nod = m_LeafTexture;
        ar.ArchiveNodRef(nod);
        if (!ar.IsWriting() && !SetLeafTexture(nod))
        {
            // Not a bitmap: the load lets the node go; the texture stays.
            CSystemNodArchive::DropReadNod(ar, nod);
            LogLine.Clear();
            LogLine.AppendFormat("Leaves: a texture that is no bitmap is ignored\r\n");
            LogFlush();
        }
        ar.ArchiveReal(&m_LeafZoneWidth);
        ar.ArchiveReal(&m_LeafZoneHeight);
        ar.ArchiveNat32(&m_LeafMaxCount);
        if (!ar.IsWriting())
            m_LeafMaxCount = CapLeafCount(m_LeafMaxCount, "read");
        ar.ArchiveReal(&m_LeafFallingSpeed);
        ar.ArchiveReal(&m_LeafAlphaSpeedMax);
        ar.ArchiveReal(&m_LeafBetaSpeedMax);
        ar.ArchiveReal(&m_LeafFadeInDuration);
        ar.ArchiveReal(&m_LeafFadeOutDistance);
        ar.ArchiveReal(&m_LeafGroundAltitude);
        ar.ArchiveReal(&m_Wind.x);
        ar.ArchiveReal(&m_Wind.y);
        ar.ArchiveReal(&m_Wind.z);
        ar.ArchiveReal(&m_LeafMaxDistance);
        ar.ArchiveReal(&m_UseWindYDurationBase);
        ar.ArchiveReal(&m_UseWindYDurationRandom);
        ar.ArchiveReal(&m_StopUseWindYDuration);
        return 0;
    }
    case Chunk_Respawn:
        // Respawn timing is a separate chunk of two reals.
        ar.ArchiveReal(&m_RespawnPeriodBase);
        ar.ArchiveReal(&m_RespawnPeriodRandom);
        return 0;
    default:
        return CSceneToy::ArchiveChunk(ar, chunkId);
    }
}

// ---------------------------------------------------------------- set-up

CPlugTree* CSceneMobilLeaves::LeafTree() const
{
    CPlugTree* tree = GetTree();
    // Only a tree whose visual is a CPlugVisualQuads counts as the leaf tree. Any other tree is
    // treated as none, so ResetLeaves builds and sets a new one.
    return tree && tree->GetVisual() && tree->GetVisual()->IsKindOf(CPlugVisualQuads::ClassId) ? tree
                                                                                               : nullptr;
}

CPlugVisualQuads* CSceneMobilLeaves::GetQuads() const
{
    CPlugTree* tree = LeafTree();
    return tree ? static_cast<CPlugVisualQuads*>(tree->GetVisual()) : nullptr;
}

void CSceneMobilLeaves::ResetLeaves()
{
    // 1. The toy's own solid, tree, quads and shader (or those it has).
    CPlugTree* tree = LeafTree();
    if (!tree)
    {
        tree = new CPlugTree; // owned by the solid once set
        const CMwNodRef<CPlugVisualQuads> quads(new CPlugVisualQuads);
        // Dynamic geometry with per-vertex colour, because WriteVisual rewrites positions and
        // alpha every frame.
        quads->SetIsGeometryStatic(false);
        quads->AddFlags(CPlugVisual::Flag_GeometryChanged);
        quads->SetUseColorVertex(true);
        const CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
        shader->SetVertexColorLighting(true, true);
        shader->SetUseAmbientDiffuse(true, true);
        // Source-alpha blending, double-sided faces and alpha test, so faded leaves blend and both
        // faces are drawn.
        shader->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
        shader->SetIsDoubleSided(true);
        shader->SetAlphaTest(true, 0);
        tree->SetVisual(quads.Get(), shader.Get(), true);
        SetTree(tree);
    }
    auto* quads = static_cast<CPlugVisualQuads*>(tree->GetVisual());
    // 2. One texture-coordinate set for LeafMaxCount leaves.
    quads->RemoveAllTexCoords();
    const u32 corners = m_LeafMaxCount * 4;
    // Four corners per leaf. At least one element is allocated, so a count of 0 still gives a
    // valid array.
    auto* uv = new GmVec2[corners ? corners : 1];
    static constexpr GmVec2 CornerUv[4] = {{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}};
    for (u32 i = 0; i < corners; ++i)
        uv[i] = CornerUv[i % 4];
    quads->AddTexCoordSet(uv);
    // 3. The box of the zone.
    quads->SetBBox(
        GmBox{{0.f, 0.f, 0.f}, {m_LeafZoneWidth, std::fabs(m_LeafGroundAltitude), m_LeafZoneWidth}});
    // 4. The texture.
    CPlugShader* shader = tree->GetShader();
    // The texture replaces every bitmap on the shader. Without a texture or a CPlugShaderApply,
    // the shader is left as it is.
    if (m_LeafTexture && shader && shader->IsKindOf(CPlugShaderApply::ClassId))
    {
        auto* apply = static_cast<CPlugShaderApply*>(shader);
        apply->RemoveAllBitmapApplys();
        apply->AddBitmapApply(m_LeafTexture, GxTexOp_Modulate, 0);
    }
    // 5. Room for the leaves, none yet.
    m_Leaves.Reserve(m_LeafMaxCount);
    m_Leaves.SetCount(0);
    // The vertex count is set to the full capacity and then to zero, so no vertex is drawn until
    // WriteVisual runs.
    quads->SetVertexCount(corners);
    quads->SetVertexCount(0);
    // 6. Boxes and visibility.
    tree->UpdateBBox(true);
    // With no vertices the tree stays hidden until WriteVisual has leaves to show.
    tree->SetFlag(CPlugTree::Flag_IsVisible, quads->GetVertexCount() != 0);
}

void CSceneMobilLeaves::OnAddedToScene()
{
    // Each time the toy joins a scene, the leaves start over from none.
    ResetLeaves();
    CSceneToy::OnAddedToScene();
}

// ---------------------------------------------------------------- leaves

void CSceneMobilLeaves::Place(SLeaf& leaf)
{
    // c0 and c2 are unit vectors and orthogonal for any alpha and beta: their dot product is
    // sa·ca·(cb²+sb²) − sa·ca = 0. Column 1 is their cross product, completing the frame. At alpha
    // 0, c0 is (0, −1, 0).
    const f32 sa = std::sin(leaf.m_Alpha);
    const f32 ca = std::cos(leaf.m_Alpha);
    const f32 sb = std::sin(leaf.m_Beta);
    const f32 cb = std::cos(leaf.m_Beta);
    const GmVec3 c0{sa * cb, -ca, sa * sb};
    const GmVec3 c2{ca * cb, sa, ca * sb};
    leaf.m_Placement.m_Rot.SetColumn(0, c0);
    leaf.m_Placement.m_Rot.SetColumn(1, c2.Cross(c0));
    leaf.m_Placement.m_Rot.SetColumn(2, c2);
    leaf.m_Placement.m_Trans = leaf.m_Position;
}

void CSceneMobilLeaves::SpawnLeaf(SLeaf& leaf)
{
    // Starts from a default leaf, then draws its size, position, spin speeds and wind time. Age
    // and alpha start at 0.
    leaf = SLeaf{};
    leaf.m_Radius = m_LeafRadiusBase + LeavesJitter(m_LeafRadiusRandom);
    // The position is uniform in a box centred on the origin: ±half width across x and z, ±half
    // height in y.
    leaf.m_Position.z = LeavesJitter(m_LeafZoneWidth / 2.f);
    leaf.m_Position.y = LeavesJitter(m_LeafZoneHeight / 2.f);
    leaf.m_Position.x = LeavesJitter(m_LeafZoneWidth / 2.f);
    leaf.m_Age = 0.f;
    leaf.m_Alpha = 0.f;
    leaf.m_AlphaSpeed = LeavesJitter(m_LeafAlphaSpeedMax);
    // Beta is drawn over [-pi, pi], and a draw of 0 gives -pi.
    leaf.m_Beta = 2.f * Pi * LeavesDraw() / LeavesRandMax - Pi;
    leaf.m_BetaSpeed = LeavesJitter(m_LeafBetaSpeedMax);
    leaf.m_WindYDuration = m_UseWindYDurationBase + LeavesJitter(m_UseWindYDurationRandom);
    Place(leaf);
}

void CSceneMobilLeaves::Move(f32 dt)
{
    // 1. Leaves on the ground or too far go; the last one takes the place.
    const f32 maxSq = m_LeafMaxDistance * m_LeafMaxDistance;
    // Swap-and-shrink removal: the last leaf moves into slot i, which is then tested again, so no
    // leaf is skipped but the order is not kept.
    for (u32 i = 0; i < m_Leaves.GetCount();)
    {
        const SLeaf& leaf = m_Leaves[i];
        // A leaf goes when it is below the ground altitude or farther than LeafMaxDistance from
        // the origin, compared squared.
        if (leaf.m_Position.y < m_LeafGroundAltitude || leaf.m_Position.GetSquaredLength() > maxSq)
        {
            m_Leaves[i] = m_Leaves[m_Leaves.GetCount() - 1];
            m_Leaves.SetCount(m_Leaves.GetCount() - 1);
        }
        else
            ++i;
    }
    // 2. Respawn (the new leaves move from the next frame on).
    const u32 moved = m_Leaves.GetCount();
    // The timer runs even when no leaf is missing. When it passes the period, the list is topped
    // up at once to min(LeafMaxCount, MaxLeaves) and a new period is drawn; for example, base 2
    // and random 0.5 give 1.5 to 2.5 seconds.
    m_TimeSinceRespawn += dt;
    if (m_TimeSinceRespawn > m_RespawnPeriod)
    {
        const u32 target = std::min(m_LeafMaxCount, MaxLeaves);
        if (m_Leaves.GetCount() < target)
            m_Leaves.Reserve(target);
        while (m_Leaves.GetCount() < target)
        {
            m_Leaves.SetCount(m_Leaves.GetCount() + 1);
            SpawnLeaf(m_Leaves[m_Leaves.GetCount() - 1]);
        }
        m_TimeSinceRespawn = 0.f;
        m_RespawnPeriod = m_RespawnPeriodBase + LeavesJitter(m_RespawnPeriodRandom);
    }
    // 3. Motion.
    for (u32 i = 0; i < moved; ++i)
    {
        SLeaf& leaf = m_Leaves[i];
        leaf.m_Age += dt;
        const GmVec3 c = leaf.m_Placement.m_Rot.GetColumn(0);
        // k = |cos alpha| scales both the glide along c0 and the fall, so both vanish when cos
        // alpha is 0.
        const f32 k = std::fabs(std::cos(leaf.m_Alpha));
        f32 w = 1.f;
        // Wind along y applies fully until age reaches WindYDuration, then fades linearly to 0
        // over StopUseWindYDuration. With 3 and 2, age 4 gives 0.5 and age 5 gives 0.
        if (leaf.m_Age >= leaf.m_WindYDuration)
        {
            const f32 fade = 1.f - (leaf.m_Age - leaf.m_WindYDuration) / m_StopUseWindYDuration;
            w = fade > 0.f ? fade : 0.f;
        }
        // x and z get glide plus wind. y gets the weighted wind minus the fall, scaled by k, |c.y|
        // and the falling speed.
        leaf.m_Position += GmVec3{k * c.x + m_Wind.x, w * m_Wind.y - k * std::fabs(c.y) * m_LeafFallingSpeed,
                                  k * c.z + m_Wind.z} *
                           dt;
        leaf.m_Alpha += dt * leaf.m_AlphaSpeed;
        // Back into [-pi, pi] at once (a remainder, not steps: a huge speed
        // from a file must not loop); a non-finite angle stays as it is.
        if (std::isfinite(leaf.m_Alpha) && (leaf.m_Alpha > Pi || leaf.m_Alpha < -Pi))
            leaf.m_Alpha = std::remainder(leaf.m_Alpha, 2.f * Pi);
        Place(leaf);
    }
}

f32 CSceneMobilLeaves::LeafAlpha(const SLeaf& leaf) const
{
    // Alpha rises linearly from 0 at birth to 1 at LeafFadeInDuration.
    f32 alpha = leaf.m_Age < m_LeafFadeInDuration ? leaf.m_Age / m_LeafFadeInDuration : 1.f;
    const f32 d2 = leaf.m_Position.GetSquaredLength();
    if (d2 > m_LeafMaxDistance * m_LeafMaxDistance)
        return 0.f;
    const f32 inner = m_LeafMaxDistance - m_LeafFadeOutDistance;
    // In the last LeafFadeOutDistance before the max distance, alpha falls off linearly: max 50,
    // fade-out 10 and distance 45 give x 0.5. When the fade-out exceeds the max distance, inner is
    // negative and this fade is skipped.
    if (m_LeafFadeOutDistance > 0.f && d2 > inner * inner && inner >= 0.f)
        alpha *= (m_LeafMaxDistance - std::sqrt(d2)) / m_LeafFadeOutDistance;
    const f32 y = leaf.m_Position.y;
    if (y < m_LeafGroundAltitude)
        return 0.f;
    // The same fade-out distance applies above the ground: ground -20, fade-out 10 and y -15 give
    // x 0.5.
    if (y < m_LeafGroundAltitude + m_LeafFadeOutDistance)
        alpha *= (y - m_LeafGroundAltitude) / m_LeafFadeOutDistance;
    return alpha;
}

void CSceneMobilLeaves::WriteVisual()
{
    CPlugTree* tree = LeafTree();
    if (!tree)
        return;
    auto* quads = static_cast<CPlugVisualQuads*>(tree->GetVisual());
    const u32 count = m_Leaves.GetCount();
    // Four vertices per live leaf, in the corner order that ResetLeaves' texture coordinates
    // expect.
    quads->SetVertexCount(4 * count);
    CPlugVertex* v = quads->GetVertices();
    // The box starts at ±0.1 around the origin and grows over the leaf centres, so it is never
    // empty, even with no leaves.
    GmVec3 lo{-0.1f, -0.1f, -0.1f};
    GmVec3 hi{0.1f, 0.1f, 0.1f};
    for (u32 i = 0; i < count; ++i)
    {
        const SLeaf& leaf = m_Leaves[i];
        const GmVec3 c0 = leaf.m_Placement.m_Rot.GetColumn(0) * leaf.m_Radius;
        const GmVec3 c1 = leaf.m_Placement.m_Rot.GetColumn(1) * leaf.m_Radius;
        // The normal is the negated third column, shared by all four corners.
        const GmVec3 normal = -leaf.m_Placement.m_Rot.GetColumn(2);
        const GmVec3& p = leaf.m_Position;
        const GmVec3 corners[4] = {p + c0 - c1, p - c0 - c1, p + c0 + c1, p - c0 + c1};
        const f32 alpha = LeafAlpha(leaf);
        for (u32 k = 0; k < 4; ++k)
        {
            CPlugVertex& out = v[4 * i + k];
            out.m_Position = corners[k];
            out.m_Normal = normal;
            // White vertex colour, so only alpha varies from leaf to leaf.
            out.m_Color[0] = out.m_Color[1] = out.m_Color[2] = 1.f;
            out.m_Color[3] = alpha;
        }
        lo.Set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    // The box is given as the centre and half size of lo..hi.
    quads->SetBBox(GmBox{(lo + hi) * 0.5f, (hi - lo) * 0.5f});
    quads->AddFlags(CPlugVisual::Flag_DynamicVerticesChanged);
    tree->UpdateBBox(true);
    // The tree is hidden while there are no leaves.
    tree->SetFlag(CPlugTree::Flag_IsVisible, quads->GetVertexCount() != 0);
}

void CSceneMobilLeaves::Update()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Without the command core, nothing moves or redraws.
    if (!core)
        return;
    const u32 now = *core->GetClock().GetTime();
    const u32 start = core->GetClock().GetFrameStartTime();
    // dt is the clock's current time minus the frame's start time, turned from milliseconds into
    // seconds: 16 ms gives 0.016.
    Move(static_cast<f32>(now - start) * 0.001f);
    WriteVisual();
}
