/*
 * Drives each grass tile from one set of settings shared by all tiles. On every view,
 * UpdateForView first captures the tile's base location. It then culls the tile by depth and by
 * the angle of its axis, picks one of four quarter-turn orientations, adds a sway and chooses a
 * fade shader by depth. The fade shaders are duplicates of a tile's shader with falling alpha,
 * kept in one static list that BuildFadeShaders fills; OnLoaded fills it when it is empty and a
 * change of NumDisappearLevels rebuilds it. A count of live grass nodes releases the list when the
 * last node goes, and the virtual members read and write the static settings from any grass node.
 */
#include "plug/tree/PlugTreeGrass.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmMat3.h"
#include "geometry/GmMath.h"
#include "light/GxLightAccess.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/tree/PlugTreeDuplicate.h"
#include "plug/visual/PlugVisualMath.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(CPlugTreeGrass, CPlugTree)

namespace
{
// The members have no field: every read and write goes through VirtualGet and VirtualSet, which
// work on the shared settings.
constexpr u32 Setting = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// Exponent of the alpha curve that BuildFadeShaders gives each fade level.
constexpr f32 FadeExponent = 3.5f;
// cos 45°: the boundary between orientation sectors in UpdateForView.
constexpr f32 HalfTurnCos = 0.7071f;

// The fade shaders, one reference held on each.
CExactArray<CPlugShader*>& FadeShaders()
{
    // A function-local static, so the list exists on first use; ReleaseFadeShaders drops the
    // references it holds.
    static CExactArray<CPlugShader*> s_Shaders;
    return s_Shaders;
}

u32& LiveCount()
{
    // Raised by each constructor and lowered by each destructor; reaching zero releases the fade
    // shaders.
    static u32 s_Count = 0;
    return s_Count;
}

// Quarter turns about the y axis, index 0 being the identity. The middle row and column are
// (0,1,0) in all four, so entries 1 and 7 are zero, and the sway in UpdateForView writes into
// them.
const GmMat3 s_Orientations[4] = {
    {{1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {{0, 0, -1, 0, 1, 0, 1, 0, 0}},
    {{-1, 0, 0, 0, 1, 0, 0, 0, -1}},
    {{0, 0, 1, 0, 1, 0, -1, 0, 0}},
};

// The game time of the current frame; 0 without a scheduler.
u32 GameTime()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? *core->GetClock().GetTime() : 0;
}
} // namespace

struct CPlugTreeGrass::SMwMembers
{
    static inline CMwMemberInfoRealRange CullingAngle =
        MwMemberRealRange(Member_CullingAngle, "CullingAngle", MW_NO_FIELD, "Culling cos(angle)", Setting,
                          MwToolFlags_Default, 0.f, 1.f);
    static inline CMwMemberInfoRealRange FarZ = MwMemberRealRange(Member_FarZ, "FarZ", MW_NO_FIELD, "far z",
                                                                  Setting, MwToolFlags_Default, 0.f, 100.f);
    static inline CMwMemberInfo Animate =
        MwMemberValue(EMwType_Bool, Member_Animate, "Animate", MW_NO_FIELD, "Animate", Setting);
    static inline CMwMemberInfo AnimPeriod =
        MwMemberValue(EMwType_Natural, Member_AnimPeriod, "AnimPeriod", MW_NO_FIELD, "Period", Setting);
    static inline CMwMemberInfo AnimAmplitude =
        MwMemberValue(EMwType_Real, Member_AnimAmplitude, "AnimAmplitude", MW_NO_FIELD, "Amplitude", Setting);
    static inline CMwMemberInfo NumDisappearLevels =
        MwMemberValue(EMwType_Natural, Member_NumDisappearLevels, "NumDisappearLevels", MW_NO_FIELD,
                      "NumDisappearLevels", Setting);
    static inline CMwMemberInfo* const Table[] = {&CullingAngle, &FarZ,          &Animate,
                                                  &AnimPeriod,   &AnimAmplitude, &NumDisappearLevels};
};
MW_REGISTER_MEMBERS(CPlugTreeGrass, CPlugTreeGrass::SMwMembers::Table)

CPlugTreeGrass::CPlugTreeGrass() : m_BaseLocation(GmIso4Identity), m_Phase(0.f), m_Orientation(0)
{
    // A zero first rotation entry marks that no base location has been taken yet; the first
    // UpdateForView copies it from m_Location.
    m_BaseLocation.m_Rot.m[0] = 0.f;
    // Asks the tree to call UpdateForView for this node on each view.
    SetFlag(Flag_HasViewUpdate, true);
    ++LiveCount();
}

CPlugTreeGrass::~CPlugTreeGrass()
{
    // Only the last grass node destroyed releases the shared shaders; grass nodes loaded later
    // rebuild them in OnLoaded.
    if (--LiveCount() == 0)
        ReleaseFadeShaders();
}

// ---------------------------------------------------------------- shared state

CPlugTreeGrass::SSettings& CPlugTreeGrass::Settings()
{
    static SSettings s_Settings;
    return s_Settings;
}

u32 CPlugTreeGrass::GetLiveCount()
{
    return LiveCount();
}

const GmMat3& CPlugTreeGrass::GetOrientation(u32 index)
{
    // The index wraps: 5 gives orientation 1.
    return s_Orientations[index & 3];
}

void CPlugTreeGrass::ReleaseFadeShaders()
{
    CExactArray<CPlugShader*>& shaders = FadeShaders();
    for (CPlugShader*& shader : shaders)
        MwStoreRef(shader, nullptr);
    // Emptied after the release so GetFadeShaderCount answers 0 and the next OnLoaded rebuilds.
    shaders.Clear();
}

u32 CPlugTreeGrass::GetFadeShaderCount()
{
    return FadeShaders().GetCount();
}

CPlugShader* CPlugTreeGrass::GetFadeShader(u32 level)
{
    return level < FadeShaders().GetCount() ? FadeShaders()[level] : nullptr;
}

void CPlugTreeGrass::BuildFadeShaders(const CPlugTree* node)
{
    ReleaseFadeShaders();
    SSettings& settings = Settings();
    // Clamps the shared setting to at least 1, even when no shader follows, so the alpha division
    // below never divides by zero.
    if (settings.m_NumDisappearLevels == 0)
        settings.m_NumDisappearLevels = 1;
    CPlugShader* source = node ? node->GetShader() : nullptr;
    // Without a shader there is nothing to fade: the list stays empty.
    if (!source)
        return;
    const u32 n = settings.m_NumDisappearLevels;
    CExactArray<CPlugShader*>& shaders = FadeShaders();
    for (u32 i = 0; i < n; ++i)
    {
        // One duplicate per level; a failed duplicate is skipped, so the list can hold fewer than
        // n shaders, and GetFadeShader answers null past its end.
        CMwNodRef<CPlugShader> shader = DuplicateTreeResource(source);
        if (!shader)
            continue;
        // Only generic shaders become white emissive with a fading alpha; shaders of other kinds
        // are added unchanged.
        if (shader->IsKindOf(CPlugShaderGeneric::ClassId))
        {
            CPlugShaderGeneric* generic = static_cast<CPlugShaderGeneric*>(shader.Get());
            const f32 white[3] = {1.f, 1.f, 1.f};
            generic->SetEmissive(true, white, false);
            generic->SetUseAmbientDiffuse(false, true);
            // With n = 10: level 0 gives alpha 1, level 5 gives 0.5^3.5 ≈ 0.088, level 9 gives
            // 0.1^3.5 ≈ 0.0003.
            const f32 alpha = std::pow(1.f - static_cast<f32>(i) / static_cast<f32>(n), FadeExponent);
            const f32 diffuse[4] = {0.f, 0.f, 0.f, alpha};
            generic->SetDiffuse(false, diffuse);
        }
        const u32 at = shaders.GetCount();
        shaders.AddCount(1);
        // The new slot is set to null before the store, so the store starts from no reference.
        shaders[at] = nullptr;
        MwStoreRef(shaders[at], shader.Get());
    }
}

// ---------------------------------------------------------------- per frame

void CPlugTreeGrass::UpdateForView(const GmFrustum&, const GmBox& viewBox, const GmIso4& view, const GmIso4&,
                                   bool& visible)
{
    const SSettings& settings = Settings();
    // The test is on one element: a base turned by a quarter turn is taken
    // again from the location the last update wrote.
    if (m_BaseLocation.m_Rot.m[0] == 0.f)
    {
        m_BaseLocation = m_Location;
        const GmVec3& t = m_BaseLocation.m_Trans;
        // A phase from the tile's position, within −π..π, so that neighbouring tiles sway out of
        // step; it is taken only together with the base.
        m_Phase = GmPi * std::cos(0.2f * t.x + 0.05f * t.y + 0.01f * t.z);
    }
    // The tile's axis (column 2 of the base rotation, or world z when the node ignores its
    // location), turned into view space as a.
    const GmVec3 axis = UsesLocation() ? m_BaseLocation.m_Rot.GetColumn(2) : GmVec3{0.f, 0.f, 1.f};
    const GmVec3 a = PlugRotate(view.m_Rot, axis);
    // Near depth of the view box in units of tile height times FarZ: with FarZ 5, height 2 and
    // near depth 6, c = 6 / 10 = 0.6.
    const f32 c = (viewBox.m_Center.z - viewBox.m_HalfSize.z) / (2.f * m_BBox.m_HalfSize.z * settings.m_FarZ);

    const bool seen = std::fabs(a.z) > settings.m_CullingAngle || std::fabs(a.x) > settings.m_CullingAngle;
    // With FarZ 5, a tile with c below 0.4 is always visible, one with c from 0.4 to 1 only when
    // seen, and one beyond 1 never.
    visible = c < 2.f / settings.m_FarZ || (c <= 1.f && seen);
    SetFlag(Flag_IsVisible, visible);
    if (!visible)
        return;

    // Within one far step the orientation is kept.
    if (c >= 1.f / settings.m_FarZ)
    {
        if (c < 2.f / settings.m_FarZ)
        {
            // Direction to the view box centre; near zero it becomes the zero vector, so d is 0
            // and orientation 1 is chosen.
            GmVec3 u = viewBox.m_Center;
            if (u.GetSquaredLength() > PlugSquaredEpsilon)
                u.Normalize();
            else
                u.Set(0.f, 0.f, 0.f);
            const f32 d = u.Dot(a);
            // Sectors of d: below −0.7071 gives 2, up to 0 gives 3, up to 0.7071 gives 1, from
            // there on 0.
            m_Orientation = d < -HalfTurnCos ? 2 : d < 0.f ? 3 : d < HalfTurnCos ? 1 : 0;
        }
        else if (std::fabs(a.x) > std::fabs(a.z))
            m_Orientation = a.x > 0.f ? 1 : 3;
        else
            m_Orientation = a.z > 0.f ? 0 : 2;
    }

    GmIso4 turn = GmIso4Identity;
    turn.m_Rot = s_Orientations[m_Orientation];
    // A period of 0 has no sway to show (and nothing to divide by).
    if (settings.m_Animate && settings.m_AnimPeriod)
    {
        // Time within the period: at game time 10000 with period 8000, t = 2000 and h = π/2.
        const f32 t = static_cast<f32>(GameTime() % settings.m_AnimPeriod);
        const f32 h = 2.f * GmPi / static_cast<f32>(settings.m_AnimPeriod) * t;
        // Overwrites the entries that are zero in every orientation, shearing the tile by up to
        // AnimAmplitude; the first wave runs at twice the frequency of the second.
        turn.m_Rot.m[1] = settings.m_AnimAmplitude * std::cos(2.f * h + m_Phase);
        turn.m_Rot.m[7] = settings.m_AnimAmplitude * std::cos(h + m_Phase + 1.f);
    }
    // The turn applies to the stored base, not to the last location, so sways and turns never
    // build up from frame to frame.
    m_Location.SetProduct(turn, m_BaseLocation);

    const u32 levels = settings.m_NumDisappearLevels;
    // With 10 levels, c = 0.35 gives 3.5 and so level 3; c ≥ 1 gives level 9; c below 0.1 gives
    // level 0.
    const f32 scaled = c * static_cast<f32>(levels);
    u32 level = 0;
    if (levels && scaled >= 1.f)
        level = scaled >= static_cast<f32>(levels) ? levels - 1 : static_cast<u32>(scaled);
    // A missing level leaves the current shader in place.
    if (CPlugShader* fade = GetFadeShader(level))
        SetShader(fade);
}

void CPlugTreeGrass::CollectByShader(TreeBatchList& list, const TreeMergeParams&,
                                     const TreeCollectLocation& parent)
{
    // A closed Copy batch: no other node can join it.
    AddTreeBatch(list, TreeBatch::Kind_Copy, true, this, AccumulateLocation(parent));
}

// ---------------------------------------------------------------- load and members

void CPlugTreeGrass::OnLoaded()
{
    CPlugTree::OnLoaded();
    SetFlag(Flag_HasViewUpdate, true);
    // Only when empty: the first loaded grass node with a shader supplies the source, and a node
    // without one leaves the list empty for the next load to try again.
    if (GetFadeShaderCount() == 0)
        BuildFadeShaders(this);
}

u32 CPlugTreeGrass::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const SSettings& s = Settings();
    // Every grass node answers the same shared values.
    switch (MwCurrentMemberId(path))
    {
    case Member_CullingAngle:
        return MwAnswerValue<f32>(path, out, s.m_CullingAngle);
    case Member_FarZ:
        return MwAnswerValue<f32>(path, out, s.m_FarZ);
    case Member_Animate:
        // The flag is answered as a natural.
        return MwAnswerValue<u32>(path, out, s.m_Animate);
    case Member_AnimPeriod:
        return MwAnswerValue<u32>(path, out, s.m_AnimPeriod);
    case Member_AnimAmplitude:
        return MwAnswerValue<f32>(path, out, s.m_AnimAmplitude);
    case Member_NumDisappearLevels:
        return MwAnswerValue<u32>(path, out, s.m_NumDisappearLevels);
    default:
        return CPlugTree::VirtualGet(path, out);
    }
}

u32 CPlugTreeGrass::VirtualSet(CMwMemberPath* path, const void* value)
{
    SSettings& s = Settings();
    bool taken = false;
    switch (MwCurrentMemberId(path))
    {
    case Member_CullingAngle:
        taken = MwTakeValue(path, value, s.m_CullingAngle);
        break;
    case Member_FarZ:
        taken = MwTakeValue(path, value, s.m_FarZ);
        break;
    case Member_Animate:
        taken = MwTakeValue(path, value, s.m_Animate);
        break;
    case Member_AnimPeriod:
        taken = MwTakeValue(path, value, s.m_AnimPeriod);
        break;
    case Member_AnimAmplitude:
        taken = MwTakeValue(path, value, s.m_AnimAmplitude);
        break;
    case Member_NumDisappearLevels:
        taken = MwTakeValue(path, value, s.m_NumDisappearLevels);
        // Rebuilds from this node's shader; the new list serves every tile.
        if (taken)
            BuildFadeShaders(this);
        break;
    default:
        return CPlugTree::VirtualSet(path, value);
    }
    // A value that was not taken is reported as null or out of range.
    return taken ? MwParam_Ok : MwParam_NullOrRange;
}
