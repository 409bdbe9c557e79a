// CMwMemberPath: the elements of one reflected access (members, element
// indices, identifiers, procedure arguments) with a cursor that a walk moves.
//
// Elements are stored last first: position 0 holds the path's last element,
// position count - 1 its first. A walk starts with the cursor at count - 1;
// each step takes the element at the cursor and moves the cursor down; the
// walk ends at -1.
//
// The path is a counted node. It is not in the class registry (it answers
// CMwNod's record and id); the foundation engine creates one for 0x01002000.
#pragma once

#include "foundation/MwNod.h"
#include "foundation/MwTypes.h"

#include <initializer_list>

struct CMwMemberInfo;

// Element kinds.
enum : u32
{
    MwPathKind_Member = 0,   // value: CMwMemberInfo*
    MwPathKind_Index = 1,    // value: u32 element / component / argument number, or 0xFFFFFFFF (length)
    MwPathKind_Id = 2,       // value: an MwId word
    MwPathKind_ArgBool = 0x10000001,
    MwPathKind_ArgNod = 0x10000002,
    MwPathKind_ArgEnum = 0x10000003,
    MwPathKind_ArgIso4 = 0x10000004,
    MwPathKind_ArgVec2 = 0x10000005,
    MwPathKind_ArgVec3 = 0x10000006,
    MwPathKind_ArgInteger = 0x10000007,
    MwPathKind_ArgNatural = 0x10000008,
    MwPathKind_ArgReal = 0x10000009,
    MwPathKind_ArgString = 0x1000000A,
    MwPathKind_FirstArg = 0x10000000,
};

class CMwMemberPath : public CMwNod
{
public:
    static constexpr u32 PathClassId = 0x01002000;

    CMwMemberPath();
    explicit CMwMemberPath(u32 capacity);
    ~CMwMemberPath() override;

    // n > 0: new arrays of n elements, the elements in use carried over (at
    // most n), cursor = count - 1. n = 0: frees the arrays, count and capacity 0.
    u32 Reserve(u32 n);
    // A new last element; 4 (nothing changed) when the path is full. The cursor
    // does not move.
    u32 Append(uptr value, u32 kind);
    // The path becomes the member elements of the ids, the first id first;
    // cursor = n - 1. 1 without change when n is 0 and the path has no arrays.
    // An id without a descriptor gives a member element with a null descriptor.
    u32 SetFromMemberIds(u32 n, const u32* memberIds);
    u32 SetFromMemberIds(std::initializer_list<u32> memberIds);
    // Stores the value at the cursor and moves the cursor down; 5 (nothing
    // done) when the cursor stands on no element.
    u32 Pop(uptr* out);

    u32 GetCount() const { return m_Count; }
    u32 GetCapacity() const { return m_Capacity; }
    s32 GetCursor() const { return m_Cursor; }
    void SetCursor(s32 cursor) { m_Cursor = cursor; }
    // Puts the cursor on the first element (count - 1) for a new walk.
    void ResetCursor() { m_Cursor = static_cast<s32>(m_Count) - 1; }
    // True when the cursor stands on an element.
    bool HasCurrent() const { return m_Cursor >= 0 && static_cast<u32>(m_Cursor) < m_Count; }
    u32 GetKind(u32 position) const { return m_Kinds[position]; }
    uptr GetValue(u32 position) const { return m_Values[position]; }
    // The member descriptor at the cursor; null when the cursor stands on no
    // element or on an element that is not a member.
    CMwMemberInfo* GetCurrentMember() const;

private:
    void FreeArrays();

    u32 m_Count;
    u32 m_Capacity;
    uptr* m_Values;
    u32* m_Kinds;
    s32 m_Cursor;
};
