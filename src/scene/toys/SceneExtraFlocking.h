// CSceneExtraFlocking: an ambient flock of birds. Start spawns SpawnCount
// birds at each attractor (one world unit apart along world x), plain mobils
// made from one model that fly as kinematic bodies: every 10 ms the
// neighbour step steers each bird that is due (separation, grouping and
// matching with the birds it sees, attraction or repulsion by the attractor
// points, a ground term, landing, standing and taking off), and every frame
// the frame step shows the model's gliding, flapping or standing children.
//
// Draws come from the process-wide generator (GetMwRandom), as Next() /
// 32768.
//
// A distance scale of 0 (vAvoidance, vGrouping, vMatching, vGroundAvoid or
// an attractor's Radius) adds no term; an AnimPeriod of 0 counts as 1.
//
// Chunks: ClassId the parameters, the model and the attractors; ClassId + 1
// the sound. References of another class are dropped when read.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "scene/SceneMobil.h"

class CPlugSound;
class CSceneMobilFlockAttractor;

enum EFlockBirdState : u32
{
    EFlockBirdState_Glide = 0,
    EFlockBirdState_Flap = 1,
    EFlockBirdState_Stand = 2,
};

struct SFlockBird
{
    u32 NextUpdateTime = 0;                             // ms of the game clock
    u32 StateChangeTime = 0;                            // 0: never set
    CSceneMobilFlockAttractor* HomeAttractor = nullptr; // not counted
    u32 State = EFlockBirdState_Glide;
};

class CSceneExtraFlocking : public CSceneMobil
{
    MW_DECLARE_CLASS(CSceneExtraFlocking, 0x0A06A000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneMobil, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Start = ClassId,
        Member_Stop,
        Member_BirdModel,
        Member_Sound,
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
        Member_vGroundAvoid,
        Member_kGroundAvoid,
        Member_GroundAltitude,
        Member_StandingDuration,
        Member_AnimPeriod,
    };
    static constexpr u32 StepScheme = EMwScheme_SimulationStep;
    static constexpr u32 FramesScheme = EMwScheme_Update;
    // At most this many birds are made (a SpawnCount read from a file may ask
    // for billions).
    static constexpr u32 MaxBirds = 4096;

    // The parameters at their defaults (no solid made), stopped.
    CSceneExtraFlocking();
    // Stop, then the model, the sound and the attractors released.
    ~CSceneExtraFlocking() override;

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
    // The neighbour step (buffer 133).
    void StepNeighbours();
    // The frame step (buffer 22).
    void UpdateBirdFrames();
    // A randomised wait around P ms: lo + (draw / 32768) x (hi - lo + 1).
    u32 Wait(u32 period) const;
    // Steers one bird that is due.
    void SteerBird(u32 now, CSceneMobil* bird, SFlockBird& state, const CFastBuffer<CSceneMobil*>& neighbours,
                   const CFastBuffer<SFlockBird*>& neighbourStates);

    // Null, a CPlugSolid or a CSceneMobil; anything else is ignored (false).
    bool SetBirdModel(CMwNod* model);
    CMwNod* GetBirdModel() const { return m_BirdModel.Get(); }
    void SetSound(CPlugSound* sound);
    CPlugSound* GetSound() const { return m_Sound.Get(); }
    // Null, a node of another class and one already listed are ignored.
    void AddAttractor(CMwNod* attractor);
    // Releases attractor i (order kept); nothing beyond the count.
    void RemoveAttractor(u32 index);
    u32 GetAttractorCount() const { return m_Attractors.GetCount(); }
    CSceneMobilFlockAttractor* GetAttractor(u32 i) const { return m_Attractors[i]; }

    u32 GetBirdCount() const { return m_Birds.GetCount(); }
    CSceneMobil* GetBird(u32 i) const { return m_Birds[i]; }
    SFlockBird& GetBirdState(u32 i) { return m_BirdStates[i]; }
    bool IsRunning() const { return m_IsRunning != 0; }
    CMwCmdFastCall* GetStepCmd() const { return m_StepCmd.Get(); }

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
    f32 m_vGroundAvoid;
    f32 m_kGroundAvoid;
    f32 m_GroundAltitude;
    u32 m_StandingDuration;
    u32 m_AnimPeriod;

    // The neighbours of bird i (D = own position minus the other's, f the
    // bird's forward axis): within Range and |D| x CosViewAngle < D . f.
    void FindNeighbours(u32 i, const GmVec3& position, const GmVec3& forward);
    u32 GetNeighbourCount() const { return m_Neighbours.GetCount(); }
    CSceneMobil* GetNeighbour(u32 i) const { return m_Neighbours[i]; }

private:
    // Stop; with keepStep the step command stays as it is (the restart from
    // inside the step).
    void StopKeepingStep(bool keepStep);
    void SetDefaults();
    void SetTreesVisible(bool visible);

    u32 m_IsRunning = 0;
    CMwNodRef<CMwNod> m_BirdModel;
    CMwNodRef<CPlugSound> m_Sound;
    CFastBuffer<CSceneMobilFlockAttractor*> m_Attractors; // each counted
    CMwNodRef<CMwCmdFastCall> m_StepCmd;
    CMwNodRef<CMwCmdFastCall> m_FramesCmd;
    CFastBuffer<CSceneMobil*> m_Birds; // each counted
    CFastBuffer<SFlockBird> m_BirdStates;
    // The scratch lists of one bird's neighbours.
    CFastBuffer<CSceneMobil*> m_Neighbours;
    CFastBuffer<SFlockBird*> m_NeighbourStates;
};
