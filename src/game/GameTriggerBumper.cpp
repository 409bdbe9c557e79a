#include "game/GameTriggerBumper.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameRecording.h"
#include "hms/HmsItem.h"
#include "scene/SceneMobil.h"

MW_REGISTER_CLASS(CGameTriggerBumper, CGameTriggerContact)

struct CGameTriggerBumper::SMwMembers
{
    using C = CGameTriggerBumper;
    static inline CMwMemberInfo Intensity =
        MwMemberValue(EMwType_Real, Member_Intensity, "Intensity", MW_FIELD(C, m_Intensity), "Intensity",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* Table[] = {&Intensity};
};
MW_REGISTER_MEMBERS(CGameTriggerBumper, CGameTriggerBumper::SMwMembers::Table)

namespace
{
// The period in ms of the timed step being run (at least 1).
u32 StepPeriod()
{
    CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance();
    const u32 period = scheduler ? scheduler->GetClock().GetStepPeriod() : 1;
    return period != 0 ? period : 1;
}
} // namespace

CGameTriggerBumper::CGameTriggerBumper()
{
    KeepMobilOutOfCollisionWhenRead();
}

CGameTriggerBumper::~CGameTriggerBumper() = default;

u32 CGameTriggerBumper::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CGameTriggerContact::ArchiveChunk(ar, chunkId);
    ar.ArchiveReal(&m_Intensity);
    ar.ArchiveReal(&m_Direction.x);
    ar.ArchiveReal(&m_Direction.y);
    ar.ArchiveReal(&m_Direction.z);
    return 0;
}

void CGameTriggerBumper::SwitchOff()
{
    CGameTriggerContact::SwitchOff();
    CSceneMobil* mobil = GetMobil();
    if (!mobil || !mobil->GetItem())
        return;
    mobil->GetItem()->SetCollisionGroup(EHmsCollisionGroup_None);
    mobil->GetItem()->SetContactInterest(EHmsContactInterest_Minimal);
}

void CGameTriggerBumper::SetMobilVisible(bool visible)
{
    CSceneMobil* mobil = GetMobil();
    if (!mobil)
        return;
    if (visible)
        mobil->Show();
    else
        mobil->Hide();
}

// The last collided mobil M is looked up in the list: a mobil already there
// whose last activation was exactly one step period ago was in contact at
// the previous step and is not pushed again. Otherwise M's item, reset, gets
// the impulse Intensity x Direction turned into its own axes (the transpose
// of its rotation in the zone of the trigger mobil's first corpus), at its
// translation there. Without M, the trigger mobil, their items or M's place
// in that zone, nothing is pushed.
void CGameTriggerBumper::Activate()
{
    CGameTrigger::Activate();
    CSceneMobil* mobil = GetLastCollidedMobil();
    if (!mobil)
        return;
    const u32 now = GameStepTime();
    bool found = false;
    for (SBump& bump : m_BumpList)
    {
        if (bump.m_Mobil != mobil)
            continue;
        found = true;
        const u32 last = bump.m_Time;
        bump.m_Time = now;
        if (now - last == StepPeriod())
            return;
        break;
    }
    if (!found)
        m_BumpList.Add(SBump{mobil, now});

    const GmVec3 impulse = m_Direction * m_Intensity;
    CSceneMobil* own = GetMobil();
    CHmsItem* ownItem = own ? own->GetItem() : nullptr;
    CHmsItem* item = mobil->GetItem();
    CHmsZone* zone = ownItem ? ownItem->GetCorpusZone(0) : nullptr;
    const GmIso4* location = item && zone ? item->GetLocationInZone(zone) : nullptr;
    if (!location)
        return;
    const GmIso4 at = *location; // the reset below may move what it points into
    const GmVec3 local{at.m_Rot.GetColumn(0).Dot(impulse), at.m_Rot.GetColumn(1).Dot(impulse),
                       at.m_Rot.GetColumn(2).Dot(impulse)};
    item->ResetDynamics();
    item->AddImpulseAt(local, at.m_Trans);
}
