// CSceneMobilTraffic: a vehicle of the ambient road traffic. It follows one
// of the six scene paths of its traffic path, slot Kind x 3 + Speed, through
// a path motion: one lap takes the path's length x 1000 ms and the vehicle
// starts TimeOffset length units along it. The scene switches all its
// vehicles on or off at once with Refresh.
//
// The traffic path is kept without a reference and watched: when it goes
// away the vehicle forgets it.
//
// Chunk ClassId carries nothing; ClassId + 1: u32 Kind, u32 Speed. Links
// block: u32 version (2), the traffic path's reference (uncounted), f32
// TimeOffset, then from version 2 the mobil's own links block.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "scene/SceneMobil.h"

class CMotionPath;
class CMotionPlayer;
class CSceneTrafficPath;

class CSceneMobilTraffic : public CSceneMobil
{
    MW_DECLARE_CLASS(CSceneMobilTraffic, 0x0A068000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneMobil, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Kind = ClassId,
        Member_Speed = ClassId + 1,
        Member_TrafficPath = ClassId + 2,
        Member_TrafficPathTimeOffset = ClassId + 3,
        ChunkKindSpeed = ClassId + 1,
        LinksVersion = 2,
    };
    enum EKind : u32
    {
        Kind_SmoothTurns = 0,
        Kind_SharpTurns = 1,
    };
    enum ESpeed : u32
    {
        Speed_Slow = 0,
        Speed_Average = 1,
        Speed_Fast = 2,
    };

    CSceneMobilTraffic();
    // The path forgets this vehicle; DropVehicles' slot too.
    ~CSceneMobilTraffic() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 ArchiveLinks(CClassicArchive& ar) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    // The route set, the offset back to 0, then Refresh(1).
    void SetTrafficPath(CSceneTrafficPath* path);
    CSceneTrafficPath* GetTrafficPath() const { return m_TrafficPath; }
    // With a traffic path and a motion the clock's phase becomes offset /
    // length (0 for a length of 0 or less).
    void SetTimeOffset(f32 offset);
    f32 GetTimeOffset() const { return m_TimeOffset; }

    // Off (or without a traffic path): the player stops. On: the motion path
    // and its player are made once; the chosen scene path is followed (none
    // in its slot: the player stops), the clock's period is trunc(length x
    // 1000) ms (the shortest for a length of 0 or less), the player plays
    // from the phase offset / length.
    void Refresh(bool on);

    // The scene path slot of the kind and speed.
    u32 GetScenePathIndex() const { return m_Kind * 3 + m_Speed; }
    CMotionPath* GetMotionPath() const { return m_MotionPath.Get(); }
    CMotionPlayer* GetMotionPlayer() const { return m_MotionPlayer.Get(); }

    u32 m_Kind = Kind_SmoothTurns;
    u32 m_Speed = Speed_Slow;

private:
    // Keeps the path and watches it (no reference).
    void WatchTrafficPath(CSceneTrafficPath* path);
    // The clock's period and phase for a path of that length; the clock is
    // taken off the scheduler while they change and put back after.
    void ApplyClock(u32 periodMs, f32 phase, bool setPeriod);

    CSceneTrafficPath* m_TrafficPath = nullptr; // not counted: watched as a dependant
    f32 m_TimeOffset = 0.f;
    CMwNodRef<CMotionPath> m_MotionPath;
    CMwNodRef<CMotionPlayer> m_MotionPlayer;
};
