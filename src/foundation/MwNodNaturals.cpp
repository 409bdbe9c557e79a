/*
 * Exposes nine natural-number members, Natural1 to Natural9, that have no field of their own and
 * are served by VirtualGet and VirtualSet. Each member owns a slot holding a pointer to a u32.
 * PointAt aims a slot at an outside counter, and a slot that was never set, or was given null,
 * points at m_Zero. An incoming member path is matched by the member id at its cursor. A natural
 * member consumes that one element and reads or writes through its slot, and any other element
 * goes to CMwNod.
 */
#include "foundation/MwNodNaturals.h"

#include "foundation/MwMemberInfo.h"
#include "foundation/MwMemberPath.h"

MW_REGISTER_CLASS(CMwNodNaturals, 0x0101F000, CMwNod)

namespace
{
constexpr u32 NaturalFlags = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;

constexpr CMwMemberInfo NaturalMember(u32 index, const char* name, const char* label)
{
    // Member id is FirstMemberId + index, so Natural1 to Natural9 get ids FirstMemberId to
    // FirstMemberId + 8; NaturalIndexAtCursor subtracts FirstMemberId again to find the slot.
    return MwMemberValue(EMwType_Natural, CMwNodNaturals::FirstMemberId + index, name, MW_NO_FIELD, label,
                         NaturalFlags, 0x380);
}
} // namespace

struct CMwNodNaturals::SMwMembers
{
    static inline CMwMemberInfo Natural1 = NaturalMember(0, "Natural1", "Natural 1");
    static inline CMwMemberInfo Natural2 = NaturalMember(1, "Natural2", "Natural 2");
    static inline CMwMemberInfo Natural3 = NaturalMember(2, "Natural3", "Natural 3");
    static inline CMwMemberInfo Natural4 = NaturalMember(3, "Natural4", "Natural 4");
    static inline CMwMemberInfo Natural5 = NaturalMember(4, "Natural5", "Natural 5");
    static inline CMwMemberInfo Natural6 = NaturalMember(5, "Natural6", "Natural 6");
    static inline CMwMemberInfo Natural7 = NaturalMember(6, "Natural7", "Natural 7");
    static inline CMwMemberInfo Natural8 = NaturalMember(7, "Natural8", "Natural 8");
    static inline CMwMemberInfo Natural9 = NaturalMember(8, "Natural9", "Natural 9");
    // The table lists the members in index order, and the registration below gives the same count
    // of 9.
    static inline CMwMemberInfo* const Table[] = {&Natural1, &Natural2, &Natural3, &Natural4, &Natural5,
                                                  &Natural6, &Natural7, &Natural8, &Natural9};
};
MW_REGISTER_MEMBERS(CMwNodNaturals, CMwNodNaturals::SMwMembers::Table, 9)

CMwNodNaturals::CMwNodNaturals()
    : m_Zero(0)
{
    // Every slot starts at m_Zero, so a read before PointAt yields 0; a Set on any unset slot
    // writes m_Zero, which all unset slots share.
    for (u32*& natural : m_Naturals)
        natural = &m_Zero;
}

void CMwNodNaturals::PointAt(u32 index, u32* counter)
{
    // An index out of range is ignored; a null counter puts the slot back on m_Zero.
    if (index < NaturalCount)
        m_Naturals[index] = counter ? counter : &m_Zero;
}

s32 CMwNodNaturals::NaturalIndexAtCursor(const CMwMemberPath* path)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    // Example: member id FirstMemberId + 3 gives index 3, Natural4's slot. A null path, a cursor
    // on no element, a non-member element or an id outside the range gives -1.
    if (!member || member->m_MemberId < FirstMemberId || member->m_MemberId >= FirstMemberId + NaturalCount)
        return -1;
    return static_cast<s32>(member->m_MemberId - FirstMemberId);
}

u32 CMwNodNaturals::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const s32 index = NaturalIndexAtCursor(path);
    if (index < 0)
        return CMwNod::VirtualGet(path, out);
    // The member element is consumed even when out is null, so the caller's walk goes on past it.
    path->Pop(nullptr);
    if (out)
        out->m_Value = m_Naturals[index];
    return MwParam_Ok;
}

u32 CMwNodNaturals::VirtualSet(CMwMemberPath* path, const void* value)
{
    const s32 index = NaturalIndexAtCursor(path);
    if (index < 0)
        return CMwNod::VirtualSet(path, value);
    path->Pop(nullptr);
    // A null value still consumes the element and reports success without writing anything.
    if (value)
        *m_Naturals[index] = *static_cast<const u32*>(value);
    return MwParam_Ok;
}
