// CGameTriggerGroup: switches a set of member triggers on and off together.
// The members leave their triggers prop's list and are held (counted) by
// the group, in its Triggers list, with the group's stage prop; the prop's
// Begin sees only the group. Groups do not nest: a group is never a member,
// whether added or read from a file. The group's own Activate is the base
// one (its own script); it does not activate the members.
//
// The members travel in the group's inline forms: u32 n, then n times a
// member's reference and that member's inline form (of the same kind).
#pragma once

#include "foundation/base/ExactArray.h"
#include "game/GameTrigger.h"

class CGameTriggerGroup : public CGameTrigger
{
    MW_DECLARE_CLASS(CGameTriggerGroup, 0x03033000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Triggers = ClassId,
    };

    CGameTriggerGroup();
    // Every member let go.
    ~CGameTriggerGroup() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;

    void ArchiveOldInline(CClassicArchive& ar) override;
    // The base's word, one more u32 (0 written, ignored when read), then the
    // members. Reading checks n against the bytes left; a null member or a
    // group fails the read.
    void ArchiveInline(CClassicArchive& ar) override;
    // The members'.
    void ResolveInlineRefs() override;
    // Sets IsActive, then every member's SwitchOn in list order.
    void SwitchOn() override;
    // Clears IsActive, then every member's SwitchOff in list order.
    void SwitchOff() override;
    // The group's and the members' that name the same prop.
    void ForgetStageProp() override;

    // A member or a group changes nothing. A trigger of the stage prop's
    // list is taken out of it (its reference moves here); any other gets a
    // new reference. It is appended and given the group's stage prop
    // (SetStageProp, which names an unnamed trigger); without a stage prop
    // it is appended as it is.
    void AddTrigger(CGameTrigger* trigger);
    // Lets the member at the index go (it stays out of the prop's list);
    // false beyond the list.
    bool RemoveTrigger(u32 index);

    u32 GetTriggerCount() const { return m_Triggers.GetCount(); }
    CGameTrigger* GetTrigger(u32 index) const { return m_Triggers[index]; }

private:
    void ArchiveMembers(CClassicArchive& ar, bool current);

    CExactArray<CGameTrigger*> m_Triggers; // one reference each
};
