// TMwPointedValues: the computed members of a value node that shows values
// held elsewhere. Member k (member id FirstMemberId + k, k below Count) reads
// and writes the value that pointer k points at. Every pointer starts on one
// value held here, so a member that nobody redirected reads and writes that
// one value.
//
// The node keeps one as a field (the value first, then the pointers) and
// hands its VirtualGet / VirtualSet to it:
//
//     u32 CMwNodReals::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
//     {
//         return m_Reals.Get(path, out) ? MwParam_Ok : CMwNod::VirtualGet(path, out);
//     }
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"

// The descriptor of one such member: no field, read and assigned through the
// node only, tool flags 0x380.
constexpr CMwMemberInfo MwPointedValueMember(u32 typeCode, u32 memberId, const char* name, const char* label)
{
    return MwMemberValue(typeCode, memberId, name, MW_NO_FIELD, label,
                         MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet, 0x380);
}

// The member table of nine such members in a class's SMwMembers: Name "1" ..
// Name "9", labelled Label " 1" .. Label " 9", ids First + 0 .. First + 8.
#define MW_POINTED_VALUE_MEMBERS(TypeCode, First, Name, Label)                           \
    static inline CMwMemberInfo Members[9] = {                                           \
        MwPointedValueMember(TypeCode, (First) + 0, Name "1", Label " 1"),               \
        MwPointedValueMember(TypeCode, (First) + 1, Name "2", Label " 2"),               \
        MwPointedValueMember(TypeCode, (First) + 2, Name "3", Label " 3"),               \
        MwPointedValueMember(TypeCode, (First) + 3, Name "4", Label " 4"),               \
        MwPointedValueMember(TypeCode, (First) + 4, Name "5", Label " 5"),               \
        MwPointedValueMember(TypeCode, (First) + 5, Name "6", Label " 6"),               \
        MwPointedValueMember(TypeCode, (First) + 6, Name "7", Label " 7"),               \
        MwPointedValueMember(TypeCode, (First) + 7, Name "8", Label " 8"),               \
        MwPointedValueMember(TypeCode, (First) + 8, Name "9", Label " 9")};              \
    static inline CMwMemberInfo* const Table[] = {&Members[0], &Members[1], &Members[2], \
                                                  &Members[3], &Members[4], &Members[5], \
                                                  &Members[6], &Members[7], &Members[8]};

template <class T, u32 FirstMemberId, u32 Count>
class TMwPointedValues
{
public:
    TMwPointedValues() : m_Own()
    {
        for (T*& pointer : m_Pointers)
            pointer = &m_Own;
    }
    // The pointers point into the object itself: it is never copied.
    TMwPointedValues(const TMwPointedValues&) = delete;
    TMwPointedValues& operator=(const TMwPointedValues&) = delete;

    // For one of the members at the cursor: takes it and points out at its
    // value; true. False, the path untouched, for any other member.
    bool Get(CMwMemberPath* path, CMwValueHolder* out)
    {
        const s32 index = IndexAtCursor(path);
        if (index < 0)
            return false;
        path->Pop(nullptr);
        if (out)
            out->m_Value = m_Pointers[index];
        return true;
    }

    // For one of the members at the cursor: takes it and stores the value
    // pointed to (nothing for a null value); true. False, the path untouched,
    // for any other member.
    bool Set(CMwMemberPath* path, const void* value)
    {
        const s32 index = IndexAtCursor(path);
        if (index < 0)
            return false;
        path->Pop(nullptr);
        if (value)
            *m_Pointers[index] = *static_cast<const T*>(value);
        return true;
    }

    // Points member index at a value; null points it back at the value held
    // here. An index not below Count is ignored.
    void PointAt(u32 index, T* value)
    {
        if (index < Count)
            m_Pointers[index] = value ? value : &m_Own;
    }

    T GetOwn() const { return m_Own; }

private:
    // The position (0 .. Count - 1) of the member at the cursor; -1 for any other.
    static s32 IndexAtCursor(const CMwMemberPath* path)
    {
        const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
        if (!member || member->m_MemberId < FirstMemberId || member->m_MemberId - FirstMemberId >= Count)
            return -1;
        return static_cast<s32>(member->m_MemberId - FirstMemberId);
    }

    T m_Own;
    T* m_Pointers[Count];
};
