/*
 * Drives a traffic vehicle along one scene path of a watched traffic path. The slot's scene path
 * feeds a motion path, and a motion player plays it; the player's base command sets the lap time
 * through its period and the start point through its phase. SetTrafficPath and the TrafficPath
 * member both go through WatchTrafficPath and then Refresh, while SetTimeOffset only moves the
 * phase. The motion path and player are made by the first Refresh that finds a traffic path, and
 * until then SetTimeOffset only stores the offset. The dependency callbacks clear the raw path
 * pointer when the path goes away.
 */
#include "scene/toys/SceneMobilTraffic.h"

#include "anim/MotionCmdBase.h"
#include "anim/MotionPath.h"
#include "anim/MotionPlayer.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"
#include "foundation/time/MwGameClock.h"
#include "scene/ScenePath.h"
#include "scene/toys/SceneTrafficPath.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CSceneMobilTraffic, CSceneMobil)

namespace
{
// Indexed by the EKind values, so the order must stay Kind_SmoothTurns, Kind_SharpTurns.
constexpr const char* s_TrafficKindNames[] = {"Smooth turns", "Sharp turns"};
// Indexed by the ESpeed values: slow, average, fast.
constexpr const char* s_TrafficSpeedNames[] = {"Slow", "Average", "Fast"};

// The phase of an offset along a path of that length: 0 for a length of 0
// or less (or not a number).
f32 PhaseOf(f32 offset, f32 length)
{
    // Nothing is clamped. An offset of 25 on a length of 100 gives 0.25, an offset of 150 gives
    // 1.5, and a negative offset gives a negative phase.
    return length > 0.f ? offset / length : 0.f;
}
} // namespace

struct CSceneMobilTraffic::SMwMembers
{
    using C = CSceneMobilTraffic;
    static constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
    // Routed members are handled by VirtualSet, so setting them refreshes or re-phases the motion.
    // VirtualSet has no case for Kind or Speed, so a new slot is only picked up by a later
    // Refresh.
    static constexpr u32 Routed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
    static inline CMwMemberInfoEnum Kind =
        MwMemberEnum(Member_Kind, "Kind", MW_FIELD(C, m_Kind), "Kind", Plain, MwToolFlags_Default, "Kind",
                     s_TrafficKindNames);
    static inline CMwMemberInfoEnum Speed =
        MwMemberEnum(Member_Speed, "Speed", MW_FIELD(C, m_Speed), "Speed", Plain, MwToolFlags_Default,
                     "Speed", s_TrafficSpeedNames);
    static inline CMwMemberInfoClass TrafficPath =
        MwMemberClass(Member_TrafficPath, "TrafficPath", MW_FIELD(C, m_TrafficPath), "TrafficPath", Routed,
                      MwToolFlags_Default, &CSceneTrafficPath::s_MwClassInfo);
    static inline CMwMemberInfo TrafficPathTimeOffset =
        MwMemberValue(EMwType_Real, Member_TrafficPathTimeOffset, "TrafficPathTimeOffset",
                      MW_FIELD(C, m_TimeOffset), "Traffic time offset", Routed);
    static inline CMwMemberInfo* const Table[] = {&Kind, &Speed, &TrafficPath, &TrafficPathTimeOffset};
};
MW_REGISTER_MEMBERS(CSceneMobilTraffic, CSceneMobilTraffic::SMwMembers::Table)

CSceneMobilTraffic::CSceneMobilTraffic() = default;

CSceneMobilTraffic::~CSceneMobilTraffic()
{
    // Drops the dependant registration first, so the path cannot call back into this vehicle once
    // it is gone.
    WatchTrafficPath(nullptr);
    CSceneTrafficPath::ForgetDroppedVehicle(this);
    if (m_MotionPlayer)
        m_MotionPlayer->Stop();
}

// ---------------------------------------------------------------------------
// Route

void CSceneMobilTraffic::WatchTrafficPath(CSceneTrafficPath* path)
{
    // Returning on the same path avoids removing and re-adding the same registration.
    if (path == m_TrafficPath)
        return;
    if (m_TrafficPath)
        m_TrafficPath->DependantRemoveIfPresent(this);
    m_TrafficPath = path;
    if (m_TrafficPath)
        m_TrafficPath->DependantAdd(this);
}

void CSceneMobilTraffic::OnDependencyDestroyed(CMwNod* nod)
{
    // The pointer is only cleared, with no removal call, because the path itself is going; the
    // base class then handles its own dependencies.
    if (nod == m_TrafficPath)
        m_TrafficPath = nullptr;
    CSceneMobil::OnDependencyDestroyed(nod);
}

void CSceneMobilTraffic::OnDependencyReleased(CMwNod* nod)
{
    // The path's last reference went: it is deleted once we let go.
    if (nod == m_TrafficPath)
        m_TrafficPath = nullptr;
    CSceneMobil::OnDependencyReleased(nod);
}

void CSceneMobilTraffic::SetTrafficPath(CSceneTrafficPath* path)
{
    WatchTrafficPath(path);
    // A new route starts at its beginning, so the phase becomes 0.
    m_TimeOffset = 0.f;
    // This switches the vehicle on even if the scene had switched its vehicles off. A null path
    // stops the player.
    Refresh(true);
}

void CSceneMobilTraffic::ApplyClock(u32 periodMs, f32 phase, bool setPeriod)
{
    // A running clock ignores a new phase: it is paused while it changes.
    const bool playing = m_MotionPlayer->IsPlaying();
    if (playing)
        m_MotionPlayer->Pause();
    // The player must exist: both callers check or create m_MotionPlayer first.
    CMotionCmdBase* clock = m_MotionPlayer->GetBaseCmd();
    if (setPeriod)
        clock->SetPeriod(periodMs);
    clock->SetPhase(phase);
    // With setPeriod (from Refresh) a stopped player starts playing. With only a phase (from
    // SetTimeOffset) a stopped player stays stopped, and the phase is kept for its next play.
    if (playing || setPeriod)
        m_MotionPlayer->Play();
}

void CSceneMobilTraffic::SetTimeOffset(f32 offset)
{
    m_TimeOffset = offset;
    // The stored offset is applied by the next Refresh.
    if (!m_TrafficPath || !m_MotionPlayer)
        return;
    const f32 length = m_TrafficPath->GetScenePathLength(GetScenePathIndex());
    ApplyClock(0, PhaseOf(m_TimeOffset, length), false);
}

void CSceneMobilTraffic::Refresh(bool on)
{
    // Switching off keeps the motion path and player, so the next Refresh reuses them.
    if (!on || !m_TrafficPath)
    {
        if (m_MotionPlayer)
            m_MotionPlayer->Stop();
        return;
    }
    // m_MotionPath stands for both objects, since they are only ever made together.
    if (!m_MotionPath)
    {
        m_MotionPath = new CMotionPath;
        m_MotionPlayer = new CMotionPlayer;
        m_MotionPlayer->SetOwner(this);
        m_MotionPlayer->AddTrack(m_MotionPath.Get());
        AddMotion(m_MotionPlayer.Get(), false);
        m_MotionPath->SetRequirePathId(false);
    }
    CScenePath* scenePath = m_TrafficPath->GetScenePath(GetScenePathIndex());
    if (!scenePath)
    {
        // Nothing to follow in that slot.
        m_MotionPlayer->Stop();
        return;
    }
    // The path is set before the clock, so the new period and phase apply to this path.
    m_MotionPath->SetPath(scenePath);
    const f32 length = scenePath->GetLength();
    // A length of 12.5 gives 12500 ms per lap. A length of 0 gives 1 ms.
    const u32 period = length > 0.f ? MwClampTimeMs(static_cast<f64>(length) * 1000.0) : 1u;
    ApplyClock(period, PhaseOf(m_TimeOffset, length), true);
}

// ---------------------------------------------------------------------------
// Members and archive

u32 CSceneMobilTraffic::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_TrafficPath:
    {
        // After popping the TrafficPath step, any step left would name a member of the path
        // itself, and that is refused.
        path->Pop(nullptr);
        if (path->HasCurrent())
            return MwParam_NullOrRange; // the path's own members are not set through the vehicle
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // A null value is accepted and clears the route, which stops the player through Refresh.
        if (nod && !nod->IsKindOf(CSceneTrafficPath::ClassId))
            return MwParam_NullOrRange;
        SetTrafficPath(static_cast<CSceneTrafficPath*>(nod));
        return MwParam_Ok;
    }
    case Member_TrafficPathTimeOffset:
    {
        f32 offset = 0.f;
        // On a failed take, the offset and phase keep their old values.
        if (!MwTakeValue(path, value, offset))
            return MwParam_NullOrRange;
        SetTimeOffset(offset);
        return MwParam_Ok;
    }
    default:
        return CSceneMobil::VirtualSet(path, value);
    }
}

u32 CSceneMobilTraffic::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
        return 0;
    case ChunkKindSpeed:
        // Kind then Speed, as two u32 values.
        ar.ArchiveNat32(&m_Kind);
        ar.ArchiveNat32(&m_Speed);
        return 0;
    default:
        return CSceneMobil::ArchiveChunk(ar, chunkId);
    }
}

u32 CSceneMobilTraffic::ArchiveLinks(CClassicArchive& ar)
{
    // Written as LinksVersion; a read replaces it with the file's version.
    u32 version = LinksVersion;
    ar.ArchiveNat32(&version);
    CMwNod* nod = m_TrafficPath;
    // Uncounted, matching m_TrafficPath, which holds no reference.
    CSystemNodArchive::ArchiveUncountedNodRefOfClass(ar, nod, CSceneTrafficPath::ClassId);
    ar.ArchiveReal(&m_TimeOffset);
    if (!ar.IsWriting())
        WatchTrafficPath(static_cast<CSceneTrafficPath*>(nod));
    // Version 1 blocks end after the offset; later ones continue with the mobil's own links.
    if (version > 1)
        return CSceneMobil::ArchiveLinks(ar);
    return 0;
}
