// CSceneExtraFlockingCharacters: a crowd of walking characters. Start lays a
// grid of instances of one character model around the flock's own location
// (SpawnRowCount rows along world x, SpawnColCount columns along world z,
// vAvoidance / 2 apart); every 10 ms the walker step steers each walker that
// is due: it keeps apart from, groups with and aligns with the walkers it
// sees and follows the attractors of SpawnCount 0, by turning about its
// vertical axis only. Its "State" animation group plays "Walk" or "Idle"
// from the desired speed (the walk cycle's period from that speed), and a
// vertical cast through collision group 4 keeps it on the ground. Kill sends
// the walkers that reached the first attractor back to the flock's origin.
//
// Draws come from the process-wide generator (GetMwRandom), as Next() /
// 32768. A distance scale of 0 (vAvoidance, vGrouping, vMatching or an
// attractor's Radius) adds no term; MaxSpeed equal to MinSpeed gives the
// turn rate's largest factor.
//
// The data is stored under the bird flock's chunk ids: 0x0A06A001 the
// parameters, the model and the attractors; 0x0A06A000 (read only) the older
// form, two more reals after Volatility, read after the defaults are reset.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwId.h"
#include "scene/SceneMobil.h"

class CMotionGroupPlayers;
class CSceneMobilFlockAttractor;
class CSceneToyCharacter;

enum EFlockWalkerState : u32
{
    EFlockWalkerState_Walk = 0,
    EFlockWalkerState_Idle = 1,
};

struct SFlockWalker
{
    u32 NextUpdateTime = 0;                             // ms of the game clock
    CSceneMobilFlockAttractor* HomeAttractor = nullptr; // always null for walkers
    u32 State = EFlockWalkerState_Idle;
};

class CSceneExtraFlockingCharacters : public CSceneMobil
{
    MW_DECLARE_CLASS(CSceneExtraFlockingCharacters, 0x0A06C000)
    MW_DECLARE_MEMBERS();

public:
    // The chunk ids of the bird flock, whose layout this one follows.
    static constexpr u32 ChunkOld = 0x0A06A000;
    static constexpr u32 ChunkCurrent = 0x0A06A001;
    MW_CHUNK_LIST(CSceneMobil, {ChunkOld, MwChunk_Read}, {ChunkCurrent, MwChunk_ReadWrite})

    enum : u32
    {
        Member_Start = ClassId,
        Member_Stop,
        Member_Kill,
        Member_Model,
        Member_Attractors,
        Member_Volatility,
        Member_Range,
        Member_CosViewAngle,
        Member_MinSpeed,
        Member_MaxSpeed,
        Member_UpdateFrequency,
        Member_Variance,
        Member_vAvoidance,
        Member_kAvoidance,
        Member_vGrouping,
        Member_kGrouping,
        Member_vMatching,
        Member_kMatching,
        Member_SpawnColCount,
        Member_SpawnRowCount,
    };
    static constexpr u32 StepScheme = EMwScheme_SimulationStep;
    // The ground cast: collision group, height above the walker, length down.
    static constexpr u32 GroundGroup = 4;
    static constexpr f32 GroundCastAbove = 5.f;
    static constexpr f32 GroundCastLength = 20.f;
    // Kill resets the walkers closer than this squared distance.
    static constexpr f32 KillSquaredDistance = 20.f;
    // At most this many walkers are made (a grid read from a file may ask for
    // billions).
    static constexpr u32 MaxWalkers = 1024;

    // The parameters at their defaults (no solid made), stopped; the motion
    // ids "Walk", "Idle" and "State" made.
    CSceneExtraFlockingCharacters();
    // Stop, then the model and the attractors released.
    ~CSceneExtraFlockingCharacters() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    // Nothing (the mobil's after-load step is not run).
    void OnLoaded() override {}
    // The mobil's entry, then a stored running flock restarted.
    void OnAddedToScene() override;

    // A new empty solid, then every parameter at its default.
    virtual void ResetDefaults();

    void Start();
    void Stop();
    // The walkers within sqrt(20) of the first attractor back at the flock's
    // location, idle.
    void Kill();
    // The walker step (buffer 133).
    void StepWalkers();
    // The desired velocity F in the walker's axes: separation, grouping and
    // heading matching with the neighbours, and the pull of the attractors of
    // SpawnCount 0.
    GmVec3 DesiredVelocity(CSceneToyCharacter* walker, const CFastBuffer<CSceneToyCharacter*>& neighbours);
    // Steers one walker that is due.
    void SteerWalker(u32 now, CSceneToyCharacter* walker, SFlockWalker& state,
                     const CFastBuffer<CSceneToyCharacter*>& neighbours);
    // The walkers that walker i sees (D = own position minus the other's,
    // f its forward axis): within Range and |D| x CosViewAngle < D . f.
    void FindNeighbours(u32 i, const GmVec3& position, const GmVec3& forward);
    // A randomised wait around P ms: lo + (draw / 32768) x (hi - lo + 1).
    u32 Wait(u32 period) const;
    // The turn rate about the vertical axis for the desired velocity F.
    f32 TurnRate(const GmVec3& f) const;
    // The walk cycle's period for a desired forward speed:
    // trunc(2.4 / clamp(speed, MinSpeed, MaxSpeed) x 1000) ms.
    u32 WalkPeriod(f32 speed) const;

    // Null or a CSceneToyCharacter; anything else is ignored (false).
    bool SetWalkerModel(CMwNod* model);
    CSceneToyCharacter* GetWalkerModel() const { return m_Model.Get(); }
    // Null, a node of another class and one already listed are ignored.
    void AddAttractor(CMwNod* attractor);
    // Releases attractor i (order kept); nothing beyond the count.
    void RemoveAttractor(u32 index);
    u32 GetAttractorCount() const { return m_Attractors.GetCount(); }
    CSceneMobilFlockAttractor* GetAttractor(u32 i) const { return m_Attractors[i]; }

    u32 GetWalkerCount() const { return m_Walkers.GetCount(); }
    CSceneToyCharacter* GetWalker(u32 i) const { return m_Walkers[i]; }
    SFlockWalker& GetWalkerState(u32 i) { return m_WalkerStates[i]; }
    u32 GetNeighbourCount() const { return m_Neighbours.GetCount(); }
    CSceneToyCharacter* GetNeighbour(u32 i) const { return m_Neighbours[i]; }
    bool IsRunning() const { return m_IsRunning != 0; }
    CMwCmdFastCall* GetStepCmd() const { return m_StepCmd.Get(); }
    // The walker's "State" group of its active manager; null without one.
    CMotionGroupPlayers* GetStateGroup(CSceneToyCharacter* walker) const;

    f32 m_Range;
    f32 m_CosViewAngle;
    f32 m_MinSpeed;
    f32 m_MaxSpeed;
    u32 m_UpdateFrequency;
    f32 m_Variance;
    f32 m_Volatility;
    f32 m_vAvoidance;
    f32 m_kAvoidance;
    f32 m_vGrouping;
    f32 m_kGrouping;
    f32 m_vMatching;
    f32 m_kMatching;
    u32 m_SpawnRowCount;
    u32 m_SpawnColCount;

private:
    void StopKeepingStep(bool keepStep);
    void SetDefaults();
    void SetTreesVisible(bool visible);
    // The player of the id gets phase 0 on its clock and the group plays it.
    void PlayState(CSceneToyCharacter* walker, MwId id);
    // Keeps the walker on what lies below it in collision group 4.
    void StickToGround(CSceneToyCharacter* walker);

    CFastBuffer<CSceneMobilFlockAttractor*> m_Attractors; // each counted
    u32 m_IsRunning = 0;
    CMwNodRef<CSceneToyCharacter> m_Model;
    CMwNodRef<CMwCmdFastCall> m_StepCmd;
    CFastBuffer<CSceneToyCharacter*> m_Walkers; // each counted
    CFastBuffer<SFlockWalker> m_WalkerStates;
    MwId m_IdWalk;
    MwId m_IdIdle;
    MwId m_IdState;
    // The scratch list of one walker's neighbours.
    CFastBuffer<CSceneToyCharacter*> m_Neighbours;
};
