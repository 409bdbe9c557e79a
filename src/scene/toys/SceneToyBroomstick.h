// CSceneToyBroomstick: a flying rider. Each simulation step (buffer 133) its
// item is pushed along its own z axis (Propulsion, times TurboFactor with the
// turbo input), braked on demand and turned by setting its angular velocity
// from the two analogue inputs; each frame (buffer 22) the active character
// manager plays, in its group "Move", the flight animation the inputs choose.
// A per-frame script replaces the animation choice and a per-step script the
// flight forces (the script then writes Force and AngSpeed).
//
// The tuning values (Propulsion, TurboFactor, BrakeFactor, UpDownSpeed,
// LeftRightSpeed) are reset to 10, 10, 10, 1, 1 at the start of every step:
// a value set through a member or read from a file lasts until then only.
// The forces go straight onto the item's body (the item's force callback is
// not used), in the item's own axes.
//
// Contact normals are summed per step time and normalised at the next step.
//
// Chunks: ClassId (read only) the three reals Propulsion, UpDownSpeed,
// LeftRightSpeed; ClassId + 1 the two scripts (node references; a node that
// is not a script main block is dropped).
#pragma once

#include "foundation/nod/MwId.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "scene/toys/SceneToyCharacter.h"

class CMwCmdBlockMain;

class CSceneToyBroomstick : public CSceneToyCharacter
{
    MW_DECLARE_CLASS(CSceneToyBroomstick, 0x0A02D000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneToyCharacter, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_InputBrake = ClassId,
        Member_InputTurbo,
        Member_InputLeftRight,
        Member_InputUpDown,
        Member_AsyncScript,
        Member_SyncScript,
        Member_Propulsion,
        Member_UpDownSpeed,
        Member_LeftRightSpeed,
        Member_Now,
        Member_LinearSpeed,
        Member_AngSpeed,
        Member_Pos,
        Member_Rot,
        Member_CollisionTime,
        Member_CollisionNormal,
        Member_Game,
        Member_Force,
    };
    static constexpr u32 AnimationScheme = EMwScheme_Update;
    static constexpr u32 FlightScheme = EMwScheme_SimulationStep;

    CSceneToyBroomstick();
    // Releases both scripts, then the character.
    ~CSceneToyBroomstick() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Manager 0 made active, then the character's entry.
    void OnAddedToScene() override;
    // The normal summed for the time of the step being run (a contact of a
    // new step starts a new sum), then the character's hand-over.
    void OnContact(CHmsContact* contact) override;

    // The tuning values reset and a new empty solid (nothing calls it).
    virtual void ResetTuning();

    // Counted; the script is told the rider's class and the rider as its
    // this node.
    void SetAsyncScript(CMwCmdBlockMain* script);
    void SetSyncScript(CMwCmdBlockMain* script);
    CMwCmdBlockMain* GetAsyncScript() const { return m_AsyncScript.Get(); }
    CMwCmdBlockMain* GetSyncScript() const { return m_SyncScript.Get(); }

    // The per-frame command: state refreshed, then the script or the
    // animation choice.
    void UpdateAnimation();
    // The per-step command: tuning reset, state refreshed, the collision
    // normal normalised, then the script's force or the built-in forces.
    void StepFlight();
    // The name of the player the inputs choose ("Brake", "Accel",
    // "TurnLeft", "TurnRight" or "StandFly").
    const MwId& ChooseAnimation() const;

    u32 m_InputBrake = 0;
    u32 m_InputTurbo = 0;
    f32 m_InputLeftRight = 0.f;
    f32 m_InputUpDown = 0.f;
    f32 m_Propulsion = 10.f;
    f32 m_TurboFactor = 10.f;
    f32 m_BrakeFactor = 10.f;
    f32 m_UpDownSpeed = 1.f;
    f32 m_LeftRightSpeed = 1.f;
    u32 m_Now = 0;
    GmVec3 m_LinearSpeed{0.f, 0.f, 0.f};
    GmVec3 m_AngSpeed{0.f, 0.f, 0.f};
    GmVec3 m_Pos{0.f, 0.f, 0.f};
    GmIso4 m_Rot = GmIso4Identity;
    u32 m_CollisionTime = 0;
    GmVec3 m_CollisionNormal{0.f, 0.f, 0.f};
    GmVec3 m_Force{0.f, 0.f, 0.f};

private:
    void RefreshState(u32 time);
    void ResetTuningValues();
    void BindScript(CMwCmdBlockMain* script);

    CMwNodRef<CMwCmdBlockMain> m_AsyncScript;
    CMwNodRef<CMwCmdBlockMain> m_SyncScript;
    CMwNodRef<CMwNod> m_Game; // read only; nothing sets it
    MwId m_IdMove;
    MwId m_IdStandFly;
    MwId m_IdAccel;
    MwId m_IdBrake;
    MwId m_IdTurnLeft;
    MwId m_IdTurnRight;
};
