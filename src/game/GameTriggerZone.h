// CGameTriggerZone: an invisible region of a level that fires once when
// touched (its script runs, it switches itself off) and, when asked to
// (IsReactivating), switches itself on again ReactivateTime seconds later.
// The wait runs as one reactivation command of the slow-logic scheme on the
// game clock of its timed steps; a second activation while one is pending
// re-times that one.
#pragma once

#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GameTriggerContact.h"

class CGameTriggerZone : public CGameTriggerContact
{
    MW_DECLARE_CLASS(CGameTriggerZone, 0x03035000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameTriggerContact, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_IsReactivating = ClassId,
        Member_ReactivateTime,
    };
    enum : u32
    {
        // float ReactivateTime (read only).
        Chunk_Old = ClassId,
        // bool IsReactivating, then ReactivateTime only when it is true.
        Chunk_Current,
    };

    CGameTriggerZone();
    // Uninstalls and forgets a pending reactivation.
    ~CGameTriggerZone() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The mobil hidden, its collision group 0 and its contact interest 1.
    void OnLoaded() override;
    // A mobil bound once the prop has a stage (after the load) gets the
    // same.
    void ResolveInlineRefs() override;

    // The contact trigger's, then the mobil hidden.
    void SwitchOn() override;
    // The contact trigger's, then the mobil hidden and its collision group 0.
    void SwitchOff() override;
    // The script, SwitchOff, then the reactivation asked for (see the source).
    void Activate() override;

    // One run of the reactivation command.
    void ReactivationStep();

    CMwCmdFastCall* GetReactivationCommand() const { return m_ReactivationCommand.Get(); }
    // The game time of the last activation, in seconds.
    f32 GetActivationTime() const { return m_ActivationTime; }

    u32 m_IsReactivating = 0;
    f32 m_ReactivateTime = 0.f;

private:
    void ApplyLoadedState();

    CMwNodRef<CMwCmdFastCall> m_ReactivationCommand;
    f32 m_ActivationTime = 0.f;
};
