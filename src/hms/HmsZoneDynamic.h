// CHmsZoneDynamic: the zone in which rigid bodies move. Besides all a plain
// zone does it keeps the corpuses that take part in the simulation in lists
// of their own (contact interest, replay, dynamic), owns a collision zone of
// the shared collision manager, runs the physics step as a timed command
// (EMwScheme_ZoneDynamics), turns the contacts found into contact records, separations
// and impulses, hands the records to the items' contact callbacks and, once
// a frame (EMwScheme_ZoneBlend), places every moving corpus between its body's last
// two states.
//
// The lists are arrays of corpus pointers; removal moves the last one into
// the freed place. Item callbacks run inside the step: they may add forces
// and read the records, never add or remove corpuses of the zone.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "hms/HmsContactList.h"
#include "hms/HmsZone.h"

class CHmsCollisionZone;
class CMwCmdFastCall;
struct CHmsContact;

class CHmsZoneDynamic : public CHmsZone
{
    MW_DECLARE_CLASS(CHmsZoneDynamic, 0x06005000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_IsPhysics = ClassId,
        Member_DynaStateType = ClassId + 0x1,
        Member_DynaBlendVal = ClassId + 0x2,
        Member_ReplayStateType = ClassId + 0x3,
        Member_ReplayBlendVal = ClassId + 0x4,
        Member_LinearFluidFrictionCoef = ClassId + 0x5,
        Member_AngularFluidFrictionCoef = ClassId + 0x6,
        Member_DynamicCorpuss = ClassId + 0x7,
        Member_ForceFieldCorpuss = ClassId + 0x8,
        Member_RefluxRatio = ClassId + 0x9,
        Member_DpThreshold = ClassId + 0xA,
        Member_Memory = ClassId + 0xB,
        Member_EpsilonMax = ClassId + 0xC,
        Member_EpsilonMin = ClassId + 0xD,
        Member_EpsilonRepl = ClassId + 0xE,
        Member_DesactivationSpeed = ClassId + 0xF,
    };
    enum EBlendType : u32
    {
        Blend_Time = 0,
        Blend_Constant = 1,
        Blend_BeforeCollision = 2,
    };
    static constexpr u32 MaxSubSteps = 1000;

    // Shared by every rigid-body zone.
    static inline u32 s_DynaStateType = Blend_Time;
    static inline f32 s_DynaBlendVal = 0.0f;
    static inline u32 s_ReplayStateType = Blend_Time;
    static inline f32 s_ReplayBlendVal = 0.0f;
    static inline f32 s_DesactivationSpeed = 0.01f; // kept for data files

    CHmsZoneDynamic();
    ~CHmsZoneDynamic() override;

    // ---- CMwNod ----
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // ---- CHmsZone ----
    void RemoveCorpus(CHmsCorpus* corpus) override;
    void OnCollisionGroupChanging(CHmsCorpus* corpus) override;
    void OnCollisionGroupChanged(CHmsCorpus* corpus) override;
    void OnContactInterestChanging(CHmsCorpus* corpus) override;
    void OnContactInterestChanged(CHmsCorpus* corpus) override;
    // A corpus whose item became a zombie leaves the physics for the replay
    // blend, and comes back to it when the flag is cleared.
    void OnZombieChanged(CHmsCorpus* corpus) override;
    void DeleteCorpus(CHmsCorpus* corpus) override;
    CHmsCollisionZone* GetCollisionZone() override;
    void AddCorpus(CHmsCorpus* corpus) override;

    // ---- Simulation ----
    // Installs or uninstalls the physics-step command.
    void SetPhysics(bool on);
    bool IsPhysics() const;
    // The timed step (scheme 140).
    void PhysicsStep();
    // Force and torque of the corpus's body for one step or sub-step of h s.
    void ApplyForces(CHmsCorpus* corpus, f32 h);
    // Contact records, separations and impulses of the contact list.
    void DispatchContacts();
    // Separation and impulses of one contact whose pair row resolves.
    void ResolveContact(CHmsRawContact& contact, CHmsContact* recordA, CHmsContact* recordB);
    // The per-frame blend (scheme 29).
    void InterpolateBodies();
    // The number of sub-steps of a body for a step of L seconds.
    static u32 GetSubStepCount(const GmVec3& v, const GmVec3& w, f32 L, f32 maxDistPerStep);

    // ---- Lists ----
    const CFastBuffer<CHmsCorpus*>& GetInterestCorpuses() const { return m_InterestCorpuss; }
    const CFastBuffer<CHmsCorpus*>& GetReplayCorpuses() const { return m_ReplayCorpuss; }
    const CFastBuffer<CHmsCorpus*>& GetDynamicCorpuses() const { return m_DynamicCorpuss; }
    CHmsContactList& GetContactList() { return m_Contacts; }
    CMwCmdFastCall* GetPhysicsCommand() const { return m_PhysicsCmd.Get(); }
    CMwCmdFastCall* GetBlendCommand() const { return m_BlendCmd.Get(); }

    f32 m_LinearFluidFrictionCoef = 1.0f;
    f32 m_AngularFluidFrictionCoef = 1.0f;
    // Kept for data files and scripts; nothing reads them.
    f32 m_RefluxRatio = 0.9f;
    f32 m_DpThreshold = 0.01f;
    f32 m_Memory = 0.6f;
    f32 m_EpsilonMax = 0.9f;
    f32 m_EpsilonMin = 0.02f;

private:
    // Out of the collision group and the three lists; the contacts that
    // name it go.
    void TakeOutOfLists(CHmsCorpus* corpus);
    // Sub-steps of one body, then its older state from before the step.
    void StepBody(CHmsCorpus* corpus, f32 L);
    // One collision call of the corpus and the dispatch of its contacts.
    void CollideAndDispatch(CHmsCorpus* corpus);

    CFastBuffer<CHmsCorpus*> m_InterestCorpuss;
    CFastBuffer<CHmsCorpus*> m_ReplayCorpuss;
    CFastBuffer<CHmsCorpus*> m_DynamicCorpuss;
    CHmsContactList m_Contacts;
    CMwNodRef<CMwCmdFastCall> m_PhysicsCmd;
    CMwNodRef<CMwCmdFastCall> m_BlendCmd;
    CHmsCollisionZone* m_Collision = nullptr; // the manager owns it
};
