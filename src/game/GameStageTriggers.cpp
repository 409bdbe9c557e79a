/*
 * Holds a stage's triggers and binds each one to this prop as its stage prop. Begin switches on
 * the triggers flagged for it, Stop switches every trigger off, and a change of game hides the
 * triggers' mobils. Adds and sets made through member paths also bind the trigger to this prop.
 * The chunk stores a name counter, then every trigger followed by its inline form.
 */
#include "game/GameStageTriggers.h"

#include "game/GameNodLists.h"
#include "game/GameTrigger.h"

MW_REGISTER_CLASS(CGameStageTriggers, CGameStageProps)

struct CGameStageTriggers::SMwMembers
{
    using C = CGameStageTriggers;
    static inline CMwMemberInfoContainer Triggers =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_Triggers, "Triggers",
                          MW_FIELD(C, m_Triggers), "Triggers",
                          MwAccess_Read | MwAccess_Write | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualSet |
                              MwAccess_VirtualAdd | MwAccess_VirtualSub,
                          MwToolFlags_Default, MwAccess_Read, "Trigger", &CGameTrigger::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {&Triggers};
};
MW_REGISTER_MEMBERS(CGameStageTriggers, CGameStageTriggers::SMwMembers::Table)

CGameStageTriggers::CGameStageTriggers()
{
    m_Id = MwId::CreateFromName("Triggers");
}

CGameStageTriggers::~CGameStageTriggers()
{
    // Triggers that now point to another prop are left alone.
    for (CGameTrigger* trigger : m_Triggers)
        if (trigger && trigger->GetStageProp() == this)
            trigger->ForgetStageProp();
    GameListReleaseAll(m_Triggers);
}

void CGameStageTriggers::Begin()
{
    for (u32 i = 0; i < m_Triggers.GetCount(); ++i)
        if (m_Triggers[i]->m_SwitchOnAtBegin)
            m_Triggers[i]->SwitchOn();
}

void CGameStageTriggers::Start() {}

void CGameStageTriggers::Stop()
{
    SwitchOffAll();
}

void CGameStageTriggers::OnGameSet()
{
    // Each trigger's mobil is hidden, in list order.
    for (u32 i = 0; i < m_Triggers.GetCount(); ++i)
        m_Triggers[i]->SetMobilVisible(false);
}

void CGameStageTriggers::SwitchOffAll()
{
    for (u32 i = 0; i < m_Triggers.GetCount(); ++i)
        m_Triggers[i]->SwitchOff();
}

void CGameStageTriggers::AddTrigger(CGameTrigger* trigger)
{
    if (!trigger || GameListContains(m_Triggers, trigger))
        return;
    GameListAppend(m_Triggers, trigger);
    // The stage prop is set only after the append succeeds, so a rejected trigger keeps its old
    // prop.
    trigger->SetStageProp(this);
}

bool CGameStageTriggers::RemoveTrigger(u32 index)
{
    // Returns the helper's result. The trigger itself is not told that it was removed.
    return GameListRemove(m_Triggers, index);
}

CGameTrigger* CGameStageTriggers::FindTrigger(const MwId& id) const
{
    return GameListFindById(m_Triggers, id);
}

void CGameStageTriggers::ResolveInlineRefs()
{
    for (u32 i = 0; i < m_Triggers.GetCount(); ++i)
        m_Triggers[i]->ResolveInlineRefs();
}

// ---------------------------------------------------------------------------

u32 CGameStageTriggers::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Triggers)
        return CGameStageProps::VirtualSet(path, value);
    return GameListMemberSet(path, value, m_Triggers,
                             [this](u32 index, CGameTrigger* trigger)
                             {
                                 // The reference at the index is replaced, and the incoming
                                 // trigger is then bound to this prop. The trigger that was
                                 // replaced keeps its stage prop.
                                 MwStoreRef(m_Triggers[index], trigger);
                                 trigger->SetStageProp(this);
                             });
}

u32 CGameStageTriggers::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Triggers)
        return CGameStageProps::VirtualAdd(path, value);
    return GameListMemberAdd(path, value, m_Triggers, [this](CGameTrigger* trigger) { AddTrigger(trigger); });
}

u32 CGameStageTriggers::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Triggers)
        return CGameStageProps::VirtualSub(path, value);
    return GameListMemberSub(path, value, m_Triggers, [this](u32 index) { RemoveTrigger(index); });
}

u32 CGameStageTriggers::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CGameStageProps::ArchiveChunk(ar, chunkId);
    // This chunk always uses the current inline form, so the old-form branch of ArchiveTriggerList
    // is never taken from here.
    ArchiveTriggerList(ar, true);
    return 0;
}

void CGameStageTriggers::ArchiveTriggerList(CClassicArchive& ar, bool currentInline)
{
    // The counter comes before the count, in both directions.
    ar.ArchiveNat32(&m_NameCounter);
    u32 count = m_Triggers.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (CGameTrigger* trigger : m_Triggers)
        {
            // Each trigger's reference is written immediately before its inline form, not as a
            // block of references followed by a block of forms.
            GameArchiveNod<CGameTrigger>(ar, trigger, false);
            if (currentInline)
                trigger->ArchiveInline(ar);
            else
                trigger->ArchiveOldInline(ar);
        }
        return;
    }
    // The count is checked at 4 bytes per trigger before anything is read.
    GameCheckCount(ar, count, 4);
    std::vector<CGameTrigger*> read;
    read.reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        CGameTrigger* trigger = GameArchiveNod<CGameTrigger>(ar, nullptr, false);
        // The read vector keeps the triggers in file order.
        read.push_back(trigger);
        trigger->SetStageProp(this);
        if (currentInline)
            trigger->ArchiveInline(ar);
        else
            trigger->ArchiveOldInline(ar);
    }
    // The old list is replaced only after the whole list has been read.
    GameListReplace(m_Triggers, read);
}
