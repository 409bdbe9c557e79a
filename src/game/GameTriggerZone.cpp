/*
 * Turns the contact trigger into a zone that fires once and then switches itself off, and can
 * switch itself on again after ReactivateTime seconds. Activate runs the plain trigger action and
 * switches off; with IsReactivating it also records the game time and makes the reactivation
 * command if none exists. ReactivationStep, run by that command, compares the game step time with
 * that record and, once enough time has passed, stops the command and switches the zone on. This
 * class hides the mobil whenever it switches it or finishes loading it. After loading, and again
 * when pending inline references resolve while the zone is off, the item is taken out of
 * collision.
 */
#include "game/GameTriggerZone.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameRecording.h"
#include "hms/HmsItem.h"
#include "scene/SceneMobil.h"

MW_REGISTER_CLASS(CGameTriggerZone, CGameTriggerContact)

struct CGameTriggerZone::SMwMembers
{
    using C = CGameTriggerZone;
    static inline CMwMemberInfo IsReactivating =
        MwMemberValue(EMwType_Bool, Member_IsReactivating, "IsReactivating", MW_FIELD(C, m_IsReactivating),
                      "IsReactivating", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo ReactivateTime =
        MwMemberValue(EMwType_Real, Member_ReactivateTime, "ReactivateTime", MW_FIELD(C, m_ReactivateTime),
                      "Reactivate Time", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* Table[] = {&IsReactivating, &ReactivateTime};
};
MW_REGISTER_MEMBERS(CGameTriggerZone, CGameTriggerZone::SMwMembers::Table)

CGameTriggerZone::CGameTriggerZone() = default;

CGameTriggerZone::~CGameTriggerZone()
{
    GameStopCommand(m_ReactivationCommand);
}

u32 CGameTriggerZone::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // The old chunk is only read: a write through it stores nothing.
    if (chunkId == Chunk_Old)
    {
        if (!ar.IsWriting())
            ar.ArchiveReal(&m_ReactivateTime);
        return 0;
    }
    if (chunkId != Chunk_Current)
        return CGameTriggerContact::ArchiveChunk(ar, chunkId);
    ar.ArchiveBool(&m_IsReactivating);
    // ReactivateTime is stored only while IsReactivating is set; a read with the flag false leaves
    // the current ReactivateTime in place.
    if (m_IsReactivating)
        ar.ArchiveReal(&m_ReactivateTime);
    return 0;
}

void CGameTriggerZone::OnLoaded()
{
    CGameTriggerContact::OnLoaded();
    ApplyLoadedState();
}

void CGameTriggerZone::ResolveInlineRefs()
{
    // The pending state is taken before the base resolves, so the loaded state is applied only by
    // the call that completed the resolution, and only when the zone is off; an active zone keeps
    // what SwitchOn gave it.
    const bool pending = HasPendingInlineRefs();
    CGameTriggerContact::ResolveInlineRefs();
    if (pending && !HasPendingInlineRefs() && !IsActive())
        ApplyLoadedState();
}

void CGameTriggerZone::ApplyLoadedState()
{
    CSceneMobil* mobil = GetMobil();
    if (!mobil)
        return;
    mobil->Hide();
    if (CHmsItem* item = mobil->GetItem())
    {
        item->SetCollisionGroup(EHmsCollisionGroup_None);
        item->SetContactInterest(EHmsContactInterest_Minimal);
    }
}

void CGameTriggerZone::SwitchOn()
{
    CGameTriggerContact::SwitchOn();
    if (CSceneMobil* mobil = GetMobil())
        mobil->Hide();
}

void CGameTriggerZone::SwitchOff()
{
    CGameTriggerContact::SwitchOff();
    CSceneMobil* mobil = GetMobil();
    if (!mobil)
        return;
    mobil->Hide();
    if (CHmsItem* item = mobil->GetItem())
        item->SetCollisionGroup(EHmsCollisionGroup_None);
}

// With IsReactivating, one reactivation command waits (a pending one is
// kept) from the activation time, now in seconds.
void CGameTriggerZone::Activate()
{
    // The plain trigger's Activate is called, skipping the contact trigger's own.
    CGameTrigger::Activate();
    SwitchOff();
    if (!m_IsReactivating)
        return;
    if (!m_ReactivationCommand)
        GameStartCommand(m_ReactivationCommand, this, &CGameTriggerZone::ReactivationStep,
                         EMwScheme_SlowLogic);
    // The step time in milliseconds becomes seconds: 12500 gives 12.5. A second activation while a
    // command is pending only moves this time forward.
    m_ActivationTime = static_cast<f32>(GameStepTime()) * 0.001f;
}

void CGameTriggerZone::ReactivationStep()
{
    const f32 now = static_cast<f32>(GameStepTime()) * 0.001f;
    // With an activation at 12.5 s and ReactivateTime 3, a step at 15.4 s returns (2.9 < 3), and a
    // step at 15.5 s reactivates the zone.
    if (now - m_ActivationTime < m_ReactivateTime)
        return;
    // The command is stopped and forgotten before SwitchOn, so the next Activate makes a fresh
    // one.
    GameStopCommand(m_ReactivationCommand);
    SwitchOn();
}
