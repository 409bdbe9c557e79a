/*
 * Keeps a list of member triggers under one group, each held by a counted reference. Switching the
 * group on or off, resolving inline references and forgetting the stage prop are passed on to the
 * members. Members come in through AddTrigger, the member-table hooks or an inline read, and each
 * path refuses other groups. Adding moves a trigger out of the stage prop's own list and gives it
 * the group's prop. An inline read builds the whole new list before it replaces the old one.
 */
#include "game/GameTriggerGroup.h"

#include "foundation/base/ClassicArchive.h"
#include "game/GameNodLists.h"
#include "game/GameStageTriggers.h"

#include <vector>

MW_REGISTER_CLASS(CGameTriggerGroup, CGameTrigger)

struct CGameTriggerGroup::SMwMembers
{
    using C = CGameTriggerGroup;
    // The container is changed only through the VirtualSet, VirtualAdd and VirtualSub hooks below,
    // so each change passes the group checks.
    static inline CMwMemberInfoContainer Triggers =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_Triggers, "Triggers",
                          MW_FIELD(C, m_Triggers), "Triggers",
                          MwAccess_Read | MwAccess_Write | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualSet |
                              MwAccess_VirtualAdd | MwAccess_VirtualSub,
                          MwToolFlags_Default, MwAccess_Read, "Trigger", &CGameTrigger::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {&Triggers};
};
MW_REGISTER_MEMBERS(CGameTriggerGroup, CGameTriggerGroup::SMwMembers::Table)

CGameTriggerGroup::CGameTriggerGroup() = default;

CGameTriggerGroup::~CGameTriggerGroup()
{
    // Releases the reference held on each member.
    GameListReleaseAll(m_Triggers);
}

void CGameTriggerGroup::ForgetStageProp()
{
    // The prop is read before the base call so the members are matched against the group's prop as
    // it was; members naming another prop are left alone.
    CGameStageTriggers* prop = GetStageProp();
    CGameTrigger::ForgetStageProp();
    for (CGameTrigger* trigger : m_Triggers)
        if (trigger && trigger->GetStageProp() == prop)
            trigger->ForgetStageProp();
}

void CGameTriggerGroup::SwitchOn()
{
    CGameTrigger::SwitchOn();
    // The group's own state is set first, then the members in list order.
    for (u32 i = 0; i < m_Triggers.GetCount(); ++i)
        m_Triggers[i]->SwitchOn();
}

void CGameTriggerGroup::SwitchOff()
{
    CGameTrigger::SwitchOff();
    for (u32 i = 0; i < m_Triggers.GetCount(); ++i)
        m_Triggers[i]->SwitchOff();
}

void CGameTriggerGroup::ResolveInlineRefs()
{
    // Only the members' references are resolved here; the base's ResolveInlineRefs is not called.
    for (u32 i = 0; i < m_Triggers.GetCount(); ++i)
        m_Triggers[i]->ResolveInlineRefs();
}

void CGameTriggerGroup::AddTrigger(CGameTrigger* trigger)
{
    // IsKindOf(ClassId) refuses a group of this or any derived class, which keeps groups from
    // nesting.
    if (!trigger || trigger->IsKindOf(ClassId) || GameListContains(m_Triggers, trigger))
        return;
    CGameStageTriggers* prop = GetStageProp();
    // Appended before the prop search, so the trigger is held here before the prop's list lets it
    // go.
    GameListAppend(m_Triggers, trigger);
    if (!prop)
        return;
    // A linear search: only the first matching entry is removed.
    for (u32 i = 0; i < prop->GetTriggerCount(); ++i)
        if (prop->GetTrigger(i) == trigger)
        {
            prop->RemoveTrigger(i);
            break;
        }
    trigger->SetStageProp(prop);
}

bool CGameTriggerGroup::RemoveTrigger(u32 index)
{
    return GameListRemove(m_Triggers, index);
}

u32 CGameTriggerGroup::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Triggers)
        return CGameTrigger::VirtualSet(path, value);
    // A write at an index goes through the lambda, which applies the same no-group and
    // no-duplicate rules as AddTrigger.
    return GameListMemberSet(path, value, m_Triggers,
                             [this](u32 index, CGameTrigger* trigger)
                             {
                                 // A refused trigger leaves the slot at that index unchanged.
                                 if (trigger->IsKindOf(ClassId) || GameListContains(m_Triggers, trigger))
                                     return;
                                 // Stores the new reference in place of the old one at that index.
                                 MwStoreRef(m_Triggers[index], trigger);
                                 if (GetStageProp())
                                     trigger->SetStageProp(GetStageProp());
                             });
}

u32 CGameTriggerGroup::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Triggers)
        return CGameTrigger::VirtualAdd(path, value);
    // Adds go through AddTrigger, so they take the trigger out of the prop's list as well.
    return GameListMemberAdd(path, value, m_Triggers, [this](CGameTrigger* trigger) { AddTrigger(trigger); });
}

u32 CGameTriggerGroup::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Triggers)
        return CGameTrigger::VirtualSub(path, value);
    return GameListMemberSub(path, value, m_Triggers, [this](u32 index) { RemoveTrigger(index); });
}

// ---------------------------------------------------------------------------

void CGameTriggerGroup::ArchiveOldInline(CClassicArchive& ar)
{
    // The old form has neither the base's inline part nor the extra word.
    ArchiveMembers(ar, false);
}

void CGameTriggerGroup::ArchiveInline(CClassicArchive& ar)
{
    CGameTrigger::ArchiveInline(ar);
    u32 word = 0;
    ar.ArchiveNat32(&word);
    ArchiveMembers(ar, true);
}

void CGameTriggerGroup::ArchiveMembers(CClassicArchive& ar, bool current)
{
    // On writing, n is the list's count; on reading, the archived count replaces it.
    u32 count = m_Triggers.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (CGameTrigger* trigger : m_Triggers)
        {
            GameArchiveNod<CGameTrigger>(ar, trigger, false);
            if (current)
                trigger->ArchiveInline(ar);
            else
                trigger->ArchiveOldInline(ar);
        }
        return;
    }
    // The count is checked before any reserve, so a corrupt n fails here instead of driving a huge
    // allocation.
    GameCheckCount(ar, count, 4);
    // Held here until the whole list is read: a failed read lets them go.
    std::vector<CMwNodRef<CGameTrigger>> read;
    read.reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        CGameTrigger* trigger = GameArchiveNod<CGameTrigger>(ar, nullptr, false);
        if (trigger->IsKindOf(ClassId))
            throw CClassicBufferException(); // groups do not nest
        read.emplace_back(trigger);
        // The member gets the group's prop before its own inline form is read.
        trigger->GiveStageProp(GetStageProp());
        if (current)
            trigger->ArchiveInline(ar);
        else
            trigger->ArchiveOldInline(ar);
    }
    std::vector<CGameTrigger*> members;
    members.reserve(count);
    for (const CMwNodRef<CGameTrigger>& trigger : read)
        members.push_back(trigger.Get());
    // The list is replaced only after every member is read, so a throw part-way leaves the old
    // members in place.
    GameListReplace(m_Triggers, members);
}
