// CSceneToyBird: a bird placed on its own in a scene. The birds of a scene
// form a flock around a master bird, which owns the flock's parameters and
// its step command (buffer 135): each member that is due is steered by
// separation, grouping and velocity matching with the members it sees (the
// master always among them) and by avoidance of a sphere location, through
// the linear and angular velocities of its item in its own axes; each update
// also shows the next child of the bird's tree (a frame animation).
//
// A bird is alone (no master), a member (another bird is its master) or a
// master (it is its own master and has parameters). The members read and
// write the parameters of the bird's master: a bird without a master, or
// whose master has no parameters, reads 0 and ignores sets.
//
// Masters, members and the sphere location are not counted: each is watched
// (the watcher is a dependant of the node it points to) and forgotten when it
// is released or destroyed. A master that leaves takes its step command out
// of the toy's container, so that it never runs again.
//
// Draws come from the process-wide generator (GetMwRandom), as Next() /
// 32768. A distance scale of 0 adds no term.
//
// Chunks (each begins with the master's reference; the rest only when the
// bird is its own master): ClassId + 1 the parameters, the sphere location
// and the members; ClassId (read only) the same without the sphere terms and
// location.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "scene/SceneToy.h"

class CSceneLocation;
class CSceneToyBird;

// The parameters and members of a flock of birds, kept by its master.
struct SBirdFlockParams
{
    f32 Range = 100.f;
    f32 CosViewAngle = -0.25f;
    f32 MinSpeed = 10.f;
    f32 MaxSpeed = 30.f;
    u32 UpdateFrequency = 300; // ms
    f32 Variance = 0.15f;
    f32 Volatility = 0.7f;
    f32 vAvoidance = 10.f;
    f32 kAvoidance = -2.f;
    f32 vGrouping = 3.f;
    f32 kGrouping = 1.f;
    f32 vMatching = 5.f;
    f32 kMatching = -1.f;
    f32 vSphereAvoidance = 10.f;
    f32 kSphereAvoidance = -2.f;
    CSceneLocation* SphereLocation = nullptr; // watched, not counted
    CFastBuffer<CSceneToyBird*> Members;      // watched, not counted
    f32 MaxFlockSize = 100.f;                 // kept and editable; nothing reads it
    CMwCmdFastCall* StepCmd = nullptr;        // held by the master's m_Mechs
};

class CSceneToyBird : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyBird, 0x0A06F000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneToy, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_MakeFlockMaster = ClassId,
        Member_LeaveFlock,
        Member_SphereLocation,
        Member_Volatility,
        Member_Range,
        Member_CosViewAngle,
        Member_MinSpeed,
        Member_MaxSpeed,
        Member_UpdateFrequency,
        Member_Variance,
        Member_MaxFlockSize,
        Member_vAvoidance,
        Member_kAvoidance,
        Member_vGrouping,
        Member_kGrouping,
        Member_vMatching,
        Member_kMatching,
        Member_vSphereAvoidance,
        Member_kSphereAvoidance,
    };
    static constexpr u32 StepScheme = EMwScheme_SlowLogic;

    CSceneToyBird() = default;
    // LeaveFlock, then the toy's destructor.
    ~CSceneToyBird() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The parameters through the master; SphereLocation answers the node
    // (a path going on past it goes on in the location).
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Past SphereLocation: forwarded to the location.
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    // The master, a member or the sphere location forgotten.
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    // A new empty solid, the item neither colliding nor told of contacts,
    // a solid body (nothing calls it).
    virtual void PrepareFlight();

    // Gathers every bird of its scene (only itself outside a scene) into its
    // flock, re-times every member and adds its step command once.
    void MakeFlockMaster();
    // Leaves the current flock and joins the master's (a bird with
    // parameters); nothing when already there.
    void JoinFlock(CSceneToyBird* master);
    // The item's dynamics reset; out of the master's members; a master
    // dissolves its flock, takes its step command out and drops its
    // parameters.
    void LeaveFlock();

    // The master's step (buffer 135): each member that is due steered.
    void FlockStep();
    // Steers the member from the birds of the list (the master's parameters).
    void SteerFlockBird(CSceneToyBird* bird, u32 now, const CFastBuffer<CSceneToyBird*>& list);
    // The birds the member sees (the master appended when not among them).
    void FindFlockNeighbours(CSceneToyBird* bird, CFastBuffer<CSceneToyBird*>& list);
    // A randomised wait around P ms with the master's Variance.
    u32 Wait(u32 period) const;

    CSceneToyBird* GetFlockMaster() const { return m_FlockMaster; }
    SBirdFlockParams* GetFlockParams() const { return m_FlockParams; }
    // The parameters of the bird's master; null without them.
    SBirdFlockParams* GetMasterParams() const;
    CMwCmdFastCall* GetStepCmd() const { return m_FlockParams ? m_FlockParams->StepCmd : nullptr; }
    void SetSphereLocation(CSceneLocation* location);
    u32 GetFrameIndex() const { return m_FrameIndex; }

    u32 m_NextUpdateTime = 0; // ms of the game clock

private:
    // The parameters, made at their defaults when missing.
    SBirdFlockParams& MakeParams();
    // Appends the member (watched); false when already listed.
    bool AddMember(CSceneToyBird* bird);
    // Takes the member out (the last entry moves into its place).
    void RemoveMember(CSceneToyBird* bird, bool unwatch);
    void SetFlockMaster(CSceneToyBird* master);
    // True when the node was the master, a member or the sphere location
    // (each forgotten).
    bool Forget(CMwNod* nod);
    void AddStepCmd();
    void ArchiveFlock(CClassicArchive& ar, bool withSphere);
    void NextFrame();

    u32 m_FrameIndex = 0;
    CSceneToyBird* m_FlockMaster = nullptr;    // watched, not counted; itself on a master
    SBirdFlockParams* m_FlockParams = nullptr; // owned, on a master only
};
