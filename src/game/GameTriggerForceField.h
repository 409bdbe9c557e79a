// CGameTriggerForceField: once touched by its collision mobil, steers that
// mobil's body towards the trigger mobil and turns its heading towards
// TargetDirection, until switched off. The force runs as one command of the
// force-field scheme. At the start it notes the body's speed S0, its Z axis
// Z0, its distance D0 to the trigger mobil and the squared radius R2 (the
// square of the x half-size of the trigger mobil's box); each step then
// blends by k = |d|^2 / R2 between heading for the trigger mobil at
// m_SpeedFactor x D0 along TargetDirection (k = 0) and keeping its own
// motion at S0 and heading Z0 (k = 1).
//
// The collision corpus is found again at every step (the collision mobil's
// item in the zone of its sector), never kept: the force stops when it is
// gone. A start without a collision mobil, a trigger mobil, either of them
// in a sector with their corpus there, or with R2 = 0 installs nothing.
#pragma once

#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GameTriggerContact.h"
#include "geometry/GmVec3.h"

class CHmsCorpus;

class CGameTriggerForceField : public CGameTriggerContact
{
    MW_DECLARE_CLASS(CGameTriggerForceField, 0x0302C000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameTriggerContact, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_Read}, {ClassId + 3, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_SpeedFactor = ClassId,
    };
    enum : u32
    {
        // Chunks ClassId to ClassId + 2 hold nothing (read only).
        Chunk_Current = ClassId + 3, // m_SpeedFactor, then TargetDirection's x, y, z
    };

    CGameTriggerForceField();
    // Uninstalls and forgets the force command.
    ~CGameTriggerForceField() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The contact trigger's, then the collision mobil cleared (CollideWithAll
    // on) and the force command uninstalled and forgotten.
    void SwitchOff() override;
    // The script, then the force start (see the source).
    void Activate() override;
    void SetMobilVisible(bool visible) override;

    // One run of the force command.
    void ForceStep();

    CMwCmdFastCall* GetForceCommand() const { return m_ForceCommand.Get(); }
    f32 GetInitialSpeed() const { return m_InitialSpeed; }
    f32 GetInitialDistance() const { return m_InitialDistance; }
    const GmVec3& GetInitialHeading() const { return m_InitialHeading; }
    f32 GetSquaredRadius() const { return m_SquaredRadius; }

    GmVec3 m_TargetDirection{0.f, 1.f, 0.f};
    f32 m_SpeedFactor = 0.5f;

private:
    // The collision mobil's corpus in the zone of its sector; null when any
    // link is missing.
    CHmsCorpus* FindCollisionCorpus() const;
    // The trigger mobil's position in its sector; false when it has none.
    bool GetTriggerPosition(GmVec3& out) const;

    GmVec3 m_InitialHeading{0.f, 0.f, 0.f};
    f32 m_InitialSpeed = 0.f;
    f32 m_InitialDistance = 0.f;
    f32 m_SquaredRadius = 0.f;
    CMwNodRef<CMwCmdFastCall> m_ForceCommand;
};
