/*
 * Drives the weather mobil through a kind table of start values and motion functions, member
 * access to that table, a set-up that builds sprite trees, and a per-frame update. SetupKind or
 * SetupKindPlain chooses the kind, installs the tree and sizes m_Particles to the total sprite
 * count. UpdateAroundCamera then recycles records that ended or left the camera's volume. It asks
 * the row's motion function for each record's position and colour from its anchor and age, and
 * writes them through a cursor over the root's sprites, then each child's. The table and the rain
 * speed are shared by every mobil, so a row change reaches all of them.
 */
#include "scene/toys/SceneMobilSnow.h"

#include "foundation/base/MwRandom.h"
#include "hms/HmsCamera.h"
#include "light/GxLightAccess.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualSprite.h"
#include "scene/SceneToy.h"

#include <algorithm>
#include <cmath>
#include <numbers>

MW_REGISTER_CLASS(CSceneMobilSnow, CSceneMobil)

namespace
{
constexpr const char* s_KindNames[] = {"Snow", "Rain", "Suspension", "Kanji", "Pollen", "Stars"};
static_assert(std::size(s_KindNames) == CSceneMobilSnow::KindCount);

// The members without a field use these flags, so every read and write of them goes through
// VirtualGet and VirtualSet.
constexpr u32 Computed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// A draw divided by this gives the 0..1 fractions used for positions and angles in the update.
constexpr f32 RandMax = 32767.0f;
constexpr f32 SnowWhite[4] = {1.f, 1.f, 1.f, 1.f};
constexpr f32 SnowRed[4] = {1.f, 0.f, 0.f, 1.f};
constexpr f32 SnowTransparent[4] = {1.f, 1.f, 1.f, 0.f};

// Columns follow SKindRow: FarZ, LifeSpan, Diam, XYRatio, WindRotate, motion. Kanji reuses the
// snow row values and its motion.
CSceneMobilSnow::SKindRow s_KindTable[CSceneMobilSnow::KindCount] = {
    {50.0f, 3500, 0.3f, 0.9f, false, &CSceneMobilSnow::MotionSnowFall},
    {10.0f, 200, 2.5f, 0.005f, true, &CSceneMobilSnow::MotionRain},
    {30.0f, 10000, 0.3f, 1.0f, true, &CSceneMobilSnow::MotionSuspension},
    {50.0f, 3500, 0.3f, 0.9f, false, &CSceneMobilSnow::MotionSnowFall},
    {40.0f, 4000, 0.3f, 0.9f, true, &CSceneMobilSnow::MotionPollen},
    {650.0f, 6000, 7.0f, 1.0f, false, &CSceneMobilSnow::MotionStars},
};
f32 s_RainSpeed = 120.0f;

// Motions read the life span of their own named kind, so setting that row's LifeSpan changes how
// far and how fast its particles move.
f32 LifeOf(u32 kind)
{
    return static_cast<f32>(s_KindTable[kind].m_LifeSpan);
}

// exp(-10 (t - 0.5)^2): fades a particle in and out over its life.
f32 LifeFade(f32 t)
{
    return std::exp(-10.f * (t - 0.5f) * (t - 0.5f));
}

// Colour is always white; only alpha varies between kinds and over a life.
void SetColour(f32 (&colour)[4], f32 alpha)
{
    colour[0] = colour[1] = colour[2] = 1.f;
    colour[3] = alpha;
}

u32 Draw()
{
    return GetMwRandom().Next();
}

// Null for a null tree or for a visual that is not a sprite visual, which the cursor treats as a
// tree with no sprites.
CPlugVisualSprite* SpriteVisualOf(const CPlugTree* tree)
{
    CPlugVisual* visual = tree ? tree->GetVisual() : nullptr;
    return visual && visual->IsKindOf(CPlugVisualSprite::ClassId) ? static_cast<CPlugVisualSprite*>(visual)
                                                                  : nullptr;
}

// A tree holding a dynamic sprite visual in the rotated mode with count
// sprites of the row's size and ratio, its apply shader unlit, blended as
// asked and, with a texture, modulated by it on coordinate set 0.
CPlugTree* NewSpriteGroup(const CSceneMobilSnow::SKindRow& row, CPlugBitmap* texture, u32 count,
                          bool additive, const f32 (&colour)[4])
{
    const CMwNodRef<CPlugVisualSprite> visual(new CPlugVisualSprite);
    // The sprites are rewritten on every update, so the visual must not be marked as static
    // geometry.
    if (visual->HasFlag(CPlugVisual::Flag_IsGeometryStatic))
        visual->SetIsGeometryStatic(false);
    visual->SetRenderMode(CPlugVisualSprite::ERenderMode_RotatedQuad);

    auto* tree = new CPlugTree; // owned by its parent or the solid
    tree->SetVisual(visual.Get(), nullptr, true);
    CPlugShader* shader = tree->GetShader();
    // Unlit, blend and texture are set only when the tree's shader is an apply shader; otherwise
    // the shader is left as the tree made it.
    if (shader && shader->IsKindOf(CPlugShaderApply::ClassId))
    {
        auto* apply = static_cast<CPlugShaderApply*>(shader);
        apply->SetUseAmbientDiffuse(false, false);
        if (additive)
            apply->SetBlend(GxBlend_One, GxBlend_One);
        else
            apply->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
        if (texture)
            apply->AddBitmapApply(texture, GxTexOp_Modulate, 0);
    }
    const GmVec3 origin{0.f, 0.f, 0.f};
    // Every sprite starts at the origin with the row's size and ratio; the first update moves it.
    for (u32 i = 0; i < count; ++i)
        visual->AddSprite(origin, row.m_Diam, colour, 0.f, row.m_XYRatio);
    return tree;
}

// Walks the sprites of the root visual, then of each child's visual in
// order. A visual whose sprites are used up (or a tree without a sprite
// visual) is skipped; past the last child there is no sprite left.
class CSpriteCursor
{
public:
    explicit CSpriteCursor(CPlugTree* root) : m_Root(root), m_Visual(SpriteVisualOf(root)) {}

    // The visual of the next sprite (its index is m_Index), or null.
    CPlugVisualSprite* Current()
    {
        // The loop skips children with no sprite visual or no sprites. With 3 root sprites and 2
        // in child 0, the fourth call finds index 3 past the root and moves to child 0 at index 0.
        // The caller advances m_Index after each sprite it writes.
        while (!m_Visual || m_Index >= m_Visual->GetVertexCount())
        {
            if (m_Child >= m_Root->GetChildCount())
                return nullptr;
            m_Visual = SpriteVisualOf(m_Root->GetChild(m_Child++));
            m_Index = 0;
        }
        return m_Visual;
    }

    u32 m_Index = 0;

private:
    CPlugTree* m_Root;
    CPlugVisualSprite* m_Visual;
    u32 m_Child = 0;
};
} // namespace

struct CSceneMobilSnow::SMwMembers
{
    using C = CSceneMobilSnow;
    // Kind is read from its field, but sets go through VirtualSet so that SetKind stores the
    // value.
    static inline CMwMemberInfoEnum Kind = MwMemberEnum(Member_Kind, "Kind", MW_FIELD(C, m_Kind), "Kind",
                                                        MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet,
                                                        MwToolFlags_Default, "Kind", s_KindNames);
    static inline CMwMemberInfoRealRange Intensity =
        MwMemberRealRange(Member_Intensity, "Intensity", MW_FIELD(C, m_Intensity), "Intensity",
                          MwAccess_Read | MwAccess_Write, MwToolFlags_Default, 0.f, 1.f);
    static inline CMwMemberInfo FarZ =
        MwMemberValue(EMwType_Real, Member_FarZ, "FarZ", MW_NO_FIELD, "FarZ", Computed);
    static inline CMwMemberInfo LifeSpan =
        MwMemberValue(EMwType_Natural, Member_LifeSpan, "LifeSpan", MW_NO_FIELD, "LifeSpan", Computed);
    static inline CMwMemberInfo Diam =
        MwMemberValue(EMwType_Real, Member_Diam, "Diam", MW_NO_FIELD, "Diam", Computed);
    static inline CMwMemberInfo XYRatio =
        MwMemberValue(EMwType_Real, Member_XYRatio, "XYRatio", MW_NO_FIELD, "XYRatio", Computed);
    static inline CMwMemberInfo WindRotate =
        MwMemberValue(EMwType_Bool, Member_WindRotate, "WindRotate", MW_NO_FIELD, "WindRotate", Computed);
    static inline CMwMemberInfo Param1 =
        MwMemberValue(EMwType_Real, Member_Param1, "Param1", MW_NO_FIELD, "Param1", Computed);
    static inline CMwMemberInfo* const Table[] = {&Kind, &Intensity, &FarZ,       &LifeSpan,
                                                  &Diam, &XYRatio,   &WindRotate, &Param1};
};
MW_REGISTER_MEMBERS(CSceneMobilSnow, CSceneMobilSnow::SMwMembers::Table)

CSceneMobilSnow::CSceneMobilSnow() = default;

CSceneMobilSnow::~CSceneMobilSnow() = default;

CSceneMobilSnow::SKindRow* CSceneMobilSnow::GetKindRow(u32 kind)
{
    return kind < KindCount ? &s_KindTable[kind] : nullptr;
}

f32& CSceneMobilSnow::RainSpeed()
{
    return s_RainSpeed;
}

u32 CSceneMobilSnow::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 id = MwCurrentMemberId(path);
    // Param1 follows WindRotate in the id order, so it is answered before the range test sends
    // everything outside FarZ..WindRotate to the base class.
    if (id == Member_Param1)
        return MwAnswerValue<f32>(path, out, s_RainSpeed);
    // Past this point every id is a row member. Without a row each one reads as 0, and the default
    // case is WindRotate.
    if (id < Member_FarZ || id > Member_WindRotate)
        return CSceneMobil::VirtualGet(path, out);
    const SKindRow* row = GetRow();
    switch (id)
    {
    case Member_FarZ:
        return MwAnswerValue<f32>(path, out, row ? row->m_FarZ : 0.f);
    case Member_LifeSpan:
        return MwAnswerValue<u32>(path, out, row ? row->m_LifeSpan : 0u);
    case Member_Diam:
        return MwAnswerValue<f32>(path, out, row ? row->m_Diam : 0.f);
    case Member_XYRatio:
        return MwAnswerValue<f32>(path, out, row ? row->m_XYRatio : 0.f);
    default:
        return MwAnswerValue<u32>(path, out, row && row->m_WindRotate ? 1u : 0u);
    }
}

u32 CSceneMobilSnow::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // Intensity is a plain field and goes to the base class along with every unknown id.
    if (id < Member_Kind || id > Member_Param1 || id == Member_Intensity)
        return CSceneMobil::VirtualSet(path, value);
    SKindRow* row = GetRow();
    // Kind and Param1 need no row: Kind may be set while there is none, and Param1 is the shared
    // rain speed.
    if (id != Member_Kind && id != Member_Param1 && !row)
        return MwParam_NullOrRange; // no kind, no row to change
    switch (id)
    {
    case Member_Kind:
    case Member_LifeSpan:
    case Member_WindRotate:
    {
        u32 v = 0;
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        // Kind, LifeSpan and WindRotate are taken as naturals; any nonzero value turns WindRotate
        // on.
        if (id == Member_Kind)
            SetKind(v);
        else if (id == Member_LifeSpan)
            row->m_LifeSpan = v;
        else
            row->m_WindRotate = v != 0;
        return MwParam_Ok;
    }
    default:
    {
        f32 v = 0.f;
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        // The row members write into the shared table, so the new value holds for every mobil of
        // that kind.
        f32& slot = id == Member_Param1 ? s_RainSpeed
                    : id == Member_FarZ ? row->m_FarZ
                    : id == Member_Diam ? row->m_Diam
                                        : row->m_XYRatio;
        slot = v;
        return MwParam_Ok;
    }
    }
}

void CSceneMobilSnow::SetupKind(u32 kind, std::span<CPlugBitmap* const> textures, std::span<const u32> counts)
{
    const SKindRow* row = GetKindRow(kind);
    // Only as many groups as the shorter of the two spans are built, and the first texture must be
    // non-null.
    const size_t groups = std::min(textures.size(), counts.size());
    if (!row || groups == 0 || !textures[0])
        return;
    m_Kind = kind;
    // Only Kanji blends additively (One, One); other kinds use source-alpha blending.
    const bool additive = kind == Kind_Kanji;
    CPlugTree* root = NewSpriteGroup(*row, textures[0], counts[0], additive, SnowWhite);
    // The particle count is the sum of all group counts, so that each record maps to exactly one
    // sprite across the root and its children.
    u32 total = counts[0];
    for (size_t i = 1; i < groups; ++i)
    {
        root->AddChild(NewSpriteGroup(*row, textures[i], counts[i], additive, SnowRed));
        total += counts[i];
    }
    SetTree(root); // replaces the visuals of an earlier set-up
    ResetParticles(total);
}

void CSceneMobilSnow::SetupKindPlain(u32 kind, u32 count)
{
    const SKindRow* row = GetKindRow(kind);
    if (!row)
        return;
    m_Kind = kind;
    SetTree(NewSpriteGroup(*row, nullptr, count, false, SnowWhite));
    ResetParticles(count);
}

void CSceneMobilSnow::ResetParticles(u32 count)
{
    // Each record gets end time 0, which the update treats as expired once game time is past 0. It
    // then places the record and draws a random phase.
    m_Particles.SetCount(count);
    for (SParticle& particle : m_Particles)
        particle = SParticle{};
}

void CSceneMobilSnow::UpdateAroundCamera(CHmsCamera* camera)
{
    const SKindRow* row = GetRow();
    CPlugTree* root = GetTree();
    if (!row || !camera || !root)
        return;
    const f32 farZ = row->m_FarZ;
    const u32 life = row->m_LifeSpan;
    // Kept at least 1 so that a LifeSpan set to 0 does not divide by zero when computing the age.
    const f32 lifeDivisor = static_cast<f32>(std::max(life, 1u));
    const u32 now = CSceneToy::GameTimeNow();
    const bool stars = m_Kind == Kind_Stars;

    f32 angle = 0.f;
    // One lean angle is shared by all sprites. w stays in -1..1 and the angle is sign(w) w^2 / 4,
    // so w = 0.5 gives 0.0625 and w = -1 gives -0.25.
    if (row->m_WindRotate)
    {
        const f32 time = static_cast<f32>(now);
        const f32 w = (std::sin(0.0005f * time + 2.f) + std::sin(0.0008f * time)) * 0.5f;
        angle = (w >= 0.f ? 1.f : -1.f) * w * w * 0.25f;
    }

    const GmIso4& location = camera->GetLocation();
    const GmIso4& view = camera->GetInverseLocation();
    const GmFrustum& frustum = camera->GetFrustum();
    const f32 aspect =
        (frustum.m_MaxSlopeX - frustum.m_MinSlopeX) / (frustum.m_MaxSlopeY - frustum.m_MinSlopeY);
    // The volume's half height. pi x 0.2083333 is about 0.654 rad, whose tangent is about 0.767,
    // so snow's FarZ of 50 gives h of about 38.4. Its half width is scaled by the frustum's
    // aspect.
    const f32 h = std::tan(std::numbers::pi_v<f32> * HalfAngleTurns) * farZ;
    const f32 halfW = aspect * h;

    const u32 count = m_Particles.GetCount();
    // Records whose index is greater than this still move but are drawn transparent. With 100
    // records at intensity 0.5, indices 0 to 50 stay visible.
    const f32 drawn = static_cast<f32>(count) * m_Intensity;
    CSpriteCursor cursor(root);
    for (u32 i = 0; i < count; ++i)
    {
        SParticle& particle = m_Particles[i];
        GmVec3 p;
        // The anchor is taken into camera space so it can be tested against the box: plus or minus
        // halfW, plus or minus h, depth 0..farZ.
        p.SetTransformed(particle.m_Position, view);
        const bool expired = particle.m_EndTime < now;
        // An end time more than one life ahead, which can follow a backwards jump in game time, is
        // recycled like an expired one.
        bool recycle = expired || particle.m_EndTime > now + life;
        if (!recycle && !stars)
            recycle = p.x < -halfW || p.x > halfW || p.y < -h || p.y > h || p.z < 0.f || p.z > farZ;
        if (recycle)
        {
            // Stars are never recycled for leaving the view, only by age. Their dome is centred on
            // the world origin, not moved to the camera.
            if (stars)
            {
                // Stars draw phi, u and a sign (three draws); other kinds draw y, then x (two
                // draws). A fresh end time adds one more draw.
                const f32 phi = 2.f * std::numbers::pi_v<f32> * static_cast<f32>(Draw()) / RandMax;
                const f32 u = static_cast<f32>(Draw()) / RandMax;
                const f32 sign = (Draw() & 1) ? -1.f : 1.f;
                // u in 0..1 limits |theta| to sqrt 2, about 1.41 rad, so stars sit on the sphere
                // of radius farZ within that angle of the up axis.
                const f32 theta = sign * std::sqrt(2.f * u);
                particle.m_Position.Set(farZ * std::sin(theta) * std::cos(phi), farZ * std::cos(theta),
                                        farZ * std::sin(theta) * std::sin(phi));
            }
            else
            {
                // Other kinds are reborn at a random point on the far face of the volume, taken to
                // world space by the camera location.
                const f32 y = -h + 2.f * h * static_cast<f32>(Draw()) / RandMax;
                const f32 x = -halfW + 2.f * halfW * static_cast<f32>(Draw()) / RandMax;
                particle.m_Position.SetTransformed(GmVec3{x, y, farZ}, location);
            }
            // A record that ended less than one life ago continues in rhythm: end 1000, life 3500,
            // now 1200 gives 4500. Otherwise the end is placed randomly in now+1 .. now+life, for
            // example draw 16384 with life 3500 gives now+1751.
            if (expired && particle.m_EndTime != 0 && particle.m_EndTime + life > now)
                particle.m_EndTime += life; // the next life follows on
            else
                particle.m_EndTime =
                    now + static_cast<u32>(static_cast<f64>(Draw()) / 32768.0 * static_cast<f64>(life) + 1.0);
        }
        // Age fraction: an end time of now+life gives 0 and an end time of now gives 1. The signed
        // cast keeps a negative difference negative instead of wrapping.
        const f32 t = static_cast<f32>(static_cast<s32>(now + life - particle.m_EndTime)) / lifeDivisor;

        GmVec3 position;
        f32 colour[4];
        // The motion is computed even when no sprite is left for this record; its result is then
        // dropped.
        row->m_Motion(i, particle.m_Position, t, position, colour);
        CPlugVisualSprite* visual = cursor.Current();
        if (!visual)
            continue;
        if (static_cast<f32>(i) > drawn)
            std::copy_n(SnowTransparent, 4, colour);
        visual->SetSprite(cursor.m_Index++, position, row->m_Diam, colour, angle, row->m_XYRatio);
    }

    // The box is the camera volume, centred half way to farZ. It is set on the root and on each
    // child so that all groups share the same bounds.
    GmBox box{{0.f, 0.f, farZ * 0.5f}, {halfW, h, farZ * 0.5f}};
    box.Transform(location);
    root->SetBBox(box);
    for (u32 c = 0; c < root->GetChildCount(); ++c)
        root->GetChild(c)->SetBBox(box);
}

void CSceneMobilSnow::MotionSnowFall(u32 index, const GmVec3& anchor, f32 t, GmVec3& position,
                                     f32 (&colour)[4])
{
    // Circles of radius 0.35 in x and z, with phases from index/2 and index. The fall uses snow's
    // life span: 3500/700 gives 5 units over one life.
    position = anchor + GmVec3{0.35f * std::cos(static_cast<f32>(index / 2) + 6.2f * t),
                               -(LifeOf(Kind_Snow) / 700.f) * t,
                               0.35f * std::sin(static_cast<f32>(index) + 5.f * t)};
    SetColour(colour, LifeFade(t));
}

void CSceneMobilSnow::MotionRain(u32, const GmVec3& anchor, f32 t, GmVec3& position, f32 (&colour)[4])
{
    // Life in ms x speed per second / 1000: 200 x 120 x 0.001 gives 24 units over a life, along a
    // mostly downward slant.
    const f32 travel = LifeOf(Kind_Rain) * s_RainSpeed * t * 0.001f;
    position = anchor + GmVec3{0.05f, -0.95f, 0.07f} * travel;
    SetColour(colour, LifeFade(t));
}

void CSceneMobilSnow::MotionSuspension(u32 index, const GmVec3& anchor, f32 t, GmVec3& position,
                                       f32 (&colour)[4])
{
    position = anchor + GmVec3{0.45f * std::cos(static_cast<f32>(index / 2) + 7.f * t),
                               0.45f * std::cos(static_cast<f32>(index / 3) + 9.f * t),
                               0.45f * std::sin(static_cast<f32>(index) + 5.f * t)};
    // sin(100 t) runs about 16 cycles per life. Since blink scales the exponent, alpha swings
    // between 1 and the plain life fade.
    const f32 blink = (std::sin(0.01f * LifeOf(Kind_Suspension) * t) + 1.f) / 2.f;
    SetColour(colour, std::exp(-10.f * (t - 0.5f) * (t - 0.5f) * blink));
}

void CSceneMobilSnow::MotionPollen(u32 index, const GmVec3& anchor, f32 t, GmVec3& position, f32 (&colour)[4])
{
    // The rise is 4000 x 0.00025, so pollen climbs 1 unit over a life while circling with radius
    // 0.5.
    position = anchor + GmVec3{0.5f * std::cos(static_cast<f32>(index / 2) + 6.2f * t),
                               LifeOf(Kind_Pollen) * 0.00025f * t,
                               0.5f * std::sin(static_cast<f32>(index) + 5.f * t)};
    SetColour(colour, LifeFade(t));
}

void CSceneMobilSnow::MotionStars(u32, const GmVec3& anchor, f32 t, GmVec3& position, f32 (&colour)[4])
{
    position = anchor;
    // Stars stay fixed at their anchor. sin(18 t) gives about 2.9 twinkles per life, with alpha
    // between 1 and the life fade.
    const f32 twinkle = (std::sin(0.003f * LifeOf(Kind_Stars) * t) + 1.f) / 2.f;
    SetColour(colour, std::exp(-10.f * (t - 0.5f) * (t - 0.5f) * twinkle));
}
