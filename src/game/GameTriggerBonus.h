// CGameTriggerBonus: a visible pickup of a level. Touched, it runs its
// script, switches itself off and hides its mobil; when asked to
// (IsRespawning) it comes back RespawningTime seconds after its activation,
// through one respawn command of the slow-logic scheme on the game clock of
// its timed steps (a new activation while one waits re-times it).
#pragma once

#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GameTriggerContact.h"

class CGameTriggerBonus : public CGameTriggerContact
{
    MW_DECLARE_CLASS(CGameTriggerBonus, 0x0302A000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameTriggerContact, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_IsRespawning = ClassId,
        Member_RespawningTime,
    };

    CGameTriggerBonus();
    // Uninstalls and forgets a pending respawn.
    ~CGameTriggerBonus() override;

    // Chunk ClassId: bool IsRespawning, float RespawningTime.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The contact trigger's, then the mobil shown.
    void SwitchOn() override;
    // The contact trigger's, then the mobil hidden and its root tree made
    // collidable.
    void SwitchOff() override;
    // The script, SwitchOff, then the respawn asked for.
    void Activate() override;
    // The contact trigger's, then the new mobil hidden.
    void SetMobil(CSceneMobil* mobil) override;

    // One run of the respawn command.
    void RespawnStep();

    CMwCmdFastCall* GetRespawnCommand() const { return m_RespawnCommand.Get(); }
    // The game time of the last activation, in ms.
    u32 GetActivationTime() const { return m_ActivationTime; }

    u32 m_IsRespawning = 0;
    f32 m_RespawningTime = 0.f;

private:
    CMwNodRef<CMwCmdFastCall> m_RespawnCommand;
    u32 m_ActivationTime = 0;
};
