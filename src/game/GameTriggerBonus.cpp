/*
 * Adds respawning to the contact trigger. A touch runs the script and switches the bonus off,
 * hiding its mobil. With IsRespawning, a slow-logic command polls the game step time until
 * RespawningTime seconds have passed, then switches the bonus back on. The mobil is hidden
 * whenever it is set.
 */
#include "game/GameTriggerBonus.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameRecording.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneMobil.h"

MW_REGISTER_CLASS(CGameTriggerBonus, CGameTriggerContact)

struct CGameTriggerBonus::SMwMembers
{
    using C = CGameTriggerBonus;
    static inline CMwMemberInfo IsRespawning =
        MwMemberValue(EMwType_Bool, Member_IsRespawning, "IsRespawning", MW_FIELD(C, m_IsRespawning),
                      "Is Respawning", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo RespawningTime =
        MwMemberValue(EMwType_Real, Member_RespawningTime, "RespawningTime", MW_FIELD(C, m_RespawningTime),
                      "Respawning Time", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* Table[] = {&IsRespawning, &RespawningTime};
};
MW_REGISTER_MEMBERS(CGameTriggerBonus, CGameTriggerBonus::SMwMembers::Table)

CGameTriggerBonus::CGameTriggerBonus() = default;

CGameTriggerBonus::~CGameTriggerBonus()
{
    GameStopCommand(m_RespawnCommand);
}

u32 CGameTriggerBonus::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CGameTriggerContact::ArchiveChunk(ar, chunkId);
    ar.ArchiveBool(&m_IsRespawning);
    ar.ArchiveReal(&m_RespawningTime);
    return 0;
}

void CGameTriggerBonus::SwitchOn()
{
    CGameTriggerContact::SwitchOn();
    if (CSceneMobil* mobil = GetMobil())
        mobil->Show();
}

void CGameTriggerBonus::SwitchOff()
{
    CGameTriggerContact::SwitchOff();
    CSceneMobil* mobil = GetMobil();
    if (!mobil)
        return;
    mobil->Hide();
    if (CPlugTree* tree = mobil->GetTree())
        tree->SetFlag(CPlugTree::Flag_IsCollidable, true);
}

void CGameTriggerBonus::SetMobil(CSceneMobil* mobil)
{
    CGameTriggerContact::SetMobil(mobil);
    if (mobil)
        mobil->Hide();
}

// With IsRespawning, one respawn command (made unless one exists) waits
// from the activation time, now in ms.
void CGameTriggerBonus::Activate()
{
    CGameTrigger::Activate();
    // Switching off also stops the contact test command, so nothing fires again until the respawn
    // or another SwitchOn.
    SwitchOff();
    if (!m_IsRespawning)
        return;
    if (!m_RespawnCommand)
        GameStartCommand(m_RespawnCommand, this, &CGameTriggerBonus::RespawnStep, EMwScheme_SlowLogic);
    m_ActivationTime = GameStepTime();
}

void CGameTriggerBonus::RespawnStep()
{
    // The activation time is in ms and RespawningTime in seconds. Activated at 5000 ms with 2.5 s,
    // the bonus still waits at a step time of 7499 ms and switches on at the first step at or
    // after 7500 ms.
    if (static_cast<f32>(m_ActivationTime) * 0.001f + m_RespawningTime >
        static_cast<f32>(GameStepTime()) * 0.001f)
        return;
    GameStopCommand(m_RespawnCommand);
    SwitchOn();
}
