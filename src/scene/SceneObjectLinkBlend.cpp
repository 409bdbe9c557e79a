/*
 * Moves an object from one link's location to another's over a given time. SetLinks picks the two
 * end links and whether each end is followed live or taken from a snapshot; FreezeFrom and
 * FreezeTo take these snapshots. SwitchOn records the start time on the game clock. Each Update
 * takes fractions of the two durations, slerps the rotation and interpolates the translation,
 * applies the result, blends the camera field of view between two camera links, and runs the done
 * command once both blends are complete.
 */
#include "scene/SceneObjectLinkBlend.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsCamera.h"
#include "scene/SceneObject.h"
#include "scene/ScenePocLink.h"

#include <algorithm>

MW_REGISTER_CLASS(CSceneObjectLinkBlend, CSceneObjectLink)

struct CSceneObjectLinkBlend::SMwMembers
{
    using C = CSceneObjectLinkBlend;
    static inline CMwMemberInfo TransBlendDuration = MwMemberValue(
        EMwType_Natural, Member_TransBlendDuration, "TransBlendDuration", MW_FIELD(C, m_TransBlendDuration),
        "TransBlendDuration", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo RotBlendDuration =
        MwMemberValue(EMwType_Natural, Member_RotBlendDuration, "RotBlendDuration",
                      MW_FIELD(C, m_RotBlendDuration), "RotBlendDuration", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* Table[] = {&TransBlendDuration, &RotBlendDuration};
};
MW_REGISTER_MEMBERS(CSceneObjectLinkBlend, CSceneObjectLinkBlend::SMwMembers::Table)

namespace
{
// Time of the command buffer's clock; 0 when there is no core.
u32 GameTimeNow()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? *core->GetClock().GetTime() : 0;
}

// A zero duration finishes the blend at once. For example, elapsed 250 over 1000 gives 0.25, and
// elapsed 1500 gives 1.5, which ComputeFractions clamps.
f32 Fraction(u32 elapsed, u32 duration)
{
    if (duration == 0)
        return 1.f;
    const f32 fraction = static_cast<f32>(elapsed) / static_cast<f32>(duration);
    return fraction > 0.f ? fraction : 0.f;
}
} // namespace

CSceneObjectLinkBlend::CSceneObjectLinkBlend()
{
    m_FixedFrom.SetIdentity();
    m_FixedTo.SetIdentity();
}

CSceneObjectLinkBlend::~CSceneObjectLinkBlend() = default;

bool CSceneObjectLinkBlend::CanRun() const
{
    // Both ends must be set, as well as the object.
    return CSceneObjectLink::CanRun() && m_From && m_To;
}

void CSceneObjectLinkBlend::SetLinks(CSceneObjectLink* from, CSceneObjectLink* to, bool fromLive, bool toLive)
{
    m_From = from;
    m_To = to;
    m_FromLive = fromLive ? 1u : 0u;
    m_ToLive = toLive ? 1u : 0u;
}

// The end link is updated first, so the snapshot is the object's current place; an object with no
// location leaves the snapshot as it was (identity at first).
void CSceneObjectLinkBlend::Freeze(CSceneObjectLink* link, GmIso4& fixed)
{
    if (!link)
        return;
    link->Update();
    if (const GmIso4* location = CurrentLocationOf(link->GetObject()))
        fixed = *location;
}

void CSceneObjectLinkBlend::FreezeFrom()
{
    Freeze(m_From.Get(), m_FixedFrom);
}

void CSceneObjectLinkBlend::FreezeTo()
{
    Freeze(m_To.Get(), m_FixedTo);
}

void CSceneObjectLinkBlend::SwitchOn()
{
    // Checked here as well, so that switching on an active blend does not restart its clock.
    if (IsOn() || !CanRun())
        return;
    CSceneObjectLink::SwitchOn();
    m_StartTime = GameTimeNow();
}

CSceneObjectLinkBlend::SFractions CSceneObjectLinkBlend::ComputeFractions(u32 elapsed) const
{
    SFractions fractions{Fraction(elapsed, m_TransBlendDuration), Fraction(elapsed, m_RotBlendDuration),
                         false};
    // The blend counts as complete only when both fractions are reached, judged before clamping.
    // For example, durations 500 and 1000 at elapsed 700 give 1.4 and 0.7: not complete.
    fractions.m_Complete = std::min(fractions.m_Trans, fractions.m_Rot) >= 1.f;
    fractions.m_Trans = std::min(fractions.m_Trans, 1.f);
    fractions.m_Rot = std::min(fractions.m_Rot, 1.f);
    return fractions;
}

GmIso4 CSceneObjectLinkBlend::EndLocation(CSceneObjectLink* link, bool live, const GmIso4& fixed)
{
    // A live end updates its link every frame, and falls back to the snapshot when the object has
    // no location.
    if (!live)
        return fixed;
    link->Update();
    const GmIso4* location = CurrentLocationOf(link->GetObject());
    return location ? *location : fixed;
}

void CSceneObjectLinkBlend::Update()
{
    if (!CanRun())
        return;
    // Keep the ends alive: updating a link may make it drop itself.
    CMwNodRef<CSceneObjectLink> from = m_From;
    CMwNodRef<CSceneObjectLink> to = m_To;
    const GmIso4 fromLocation = EndLocation(from.Get(), m_FromLive != 0, m_FixedFrom);
    const GmIso4 toLocation = EndLocation(to.Get(), m_ToLive != 0, m_FixedTo);

    // Elapsed time is counted from SwitchOn.
    const SFractions fractions = ComputeFractions(GameTimeNow() - m_StartTime);
    GmIso4 location;
    location.m_Rot.SetSlerp(fromLocation.m_Rot, toLocation.m_Rot, fractions.m_Rot);
    // At a fraction of 0.25, the result is 75% of the start translation plus 25% of the end.
    location.m_Trans =
        fromLocation.m_Trans * (1.f - fractions.m_Trans) + toLocation.m_Trans * fractions.m_Trans;
    ApplyLocation(location);
    // A camera blended between two camera links blends their fields of view.
    if (from->IsKindOf(CScenePocLink::ClassId) && to->IsKindOf(CScenePocLink::ClassId))
        if (CHmsCamera* camera = CScenePocLink::GetLinkedCamera(m_Object))
            camera->SetFovY((1.f - fractions.m_Trans) *
                                static_cast<CScenePocLink*>(from.Get())->GetCameraFov() +
                            fractions.m_Trans * static_cast<CScenePocLink*>(to.Get())->GetCameraFov());
    // Once complete, the done command runs on every update while the blend stays on; it is held
    // for the length of the run.
    if (fractions.m_Complete && m_DoneCmd)
        CMwNodRef<CMwCmd>(m_DoneCmd)->Run();
}
