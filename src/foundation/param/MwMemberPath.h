// CMwMemberPath: the elements of one reflected access (members, element
// indices, identifiers, procedure arguments) with a cursor that a walk moves.
//
// Elements are stored last first: position 0 holds the path's last element,
// position count - 1 its first. A walk starts with the cursor at count - 1;
// each step takes the element at the cursor and moves the cursor down; the
// walk ends at -1. Append adds a new LAST element (at position 0, the
// elements already there moving up one position), so a path is built from its
// first element to its last:
//
//     CMwMemberPath path(2);
//     path.Append(reinterpret_cast<uptr>(colorMember), MwPathKind_Member);
//     path.Append(2, MwPathKind_Index);     // [Color, 2]
//     path.ResetCursor();                   // cursor on Color (position 1)
//
// A procedure call's path is the procedure member followed by one argument
// element per argument, appended from the last argument to the first, so that
// argument k lies at position k.
//
// The path is a counted node. It is not in the class registry (it answers
// CMwNod's record and id); the foundation engine creates one for 0x01002000.
// Values are pointer-sized: a descriptor or argument pointer, or a number.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"

#include <initializer_list>

class CClassicArchive;
class CFastString;
struct CMwMemberInfo;

// Element kinds.
enum : u32
{
    MwPathKind_Member = 0, // value: CMwMemberInfo*
    MwPathKind_Index = 1,  // value: u32 element / component / argument number, or 0xFFFFFFFF (length)
    MwPathKind_Id = 2,     // value: an MwId word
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
    MwPathKind_LastArg = 0x1000000A,
};

// The index element value that stands for the length of a 2- or 3-vector.
inline constexpr u32 MwPathIndex_Length = 0xFFFFFFFFu;

// True for the kinds a path may hold (member, index, id, the ten arguments).
constexpr bool MwPathKindIsValid(u32 kind)
{
    return kind <= MwPathKind_Id || (kind > MwPathKind_FirstArg && kind <= MwPathKind_LastArg);
}

class CMwMemberPath : public CMwNod
{
public:
    static constexpr u32 ClassId = 0x01002000;

    // Empty: count, capacity and cursor 0, no arrays.
    CMwMemberPath();
    // Empty with that capacity reserved.
    explicit CMwMemberPath(u32 capacity);
    ~CMwMemberPath() override;
    CMwMemberPath(const CMwMemberPath&) = delete;
    CMwMemberPath& operator=(const CMwMemberPath&) = delete;
    using CMwNod::CopyFrom;

    // ---- Storage (results: 0 success) ----
    // n > 0: new arrays of n elements, the elements in use carried over (at
    // most n), cursor = count - 1. n = 0: frees the arrays, count and capacity
    // 0 (nothing when there are no arrays).
    u32 Reserve(u32 n);
    // A new last element (position 0; the others move up one position). 4,
    // changing nothing, when the path is full. The cursor does not move.
    u32 Append(uptr value, u32 kind);
    // Replaces the last element's value; 5 when the path is empty.
    u32 SetLast(uptr value);
    // Drops the last element; 5 when the path is empty.
    u32 RemoveLast();
    // This path's elements followed by all of other's: capacity = count = the
    // sum, cursor = count - 1. Nothing changes when other is empty.
    u32 AppendPath(const CMwMemberPath& other);
    // Capacity = other's capacity + extra; count, cursor and elements copied.
    u32 CopyFrom(const CMwMemberPath& other, u32 extra = 0);
    // A new path (reference count 0) made by CopyFrom(*this, extra).
    CMwMemberPath* Clone(u32 extra = 0) const;
    // This path becomes other's elements at positions low..high (cursor on its
    // first element); returns the count. A range that is empty (low > high)
    // or not inside other leaves this path empty and returns 0.
    u32 CopyRange(const CMwMemberPath& other, u32 high, u32 low);
    // Other's walked part: positions cursor + 1 .. count - 1.
    u32 CopyWalkedPart(const CMwMemberPath& other);
    // Other's remaining part: positions 0 .. cursor.
    u32 CopyRemainingPart(const CMwMemberPath& other);
    // Same count and, element by element, the same kind and value.
    bool IsEqual(const CMwMemberPath& other) const;
    // The path becomes the member elements of the ids, the first id first;
    // cursor = n - 1. 1 without change when n is 0 and the path has no arrays.
    // An id without a descriptor gives a member element with a null descriptor
    // (which every walk refuses).
    u32 SetFromMemberIds(u32 n, const u32* memberIds);
    u32 SetFromMemberIds(std::initializer_list<u32> memberIds);

    // ---- Walking ----
    // Stores the value at the cursor and moves the cursor down; 5 (nothing
    // done) when the cursor stands on no element.
    u32 Pop(uptr* out);
    // Takes the index element at the cursor: 0 and out set; 1, cursor and out
    // unchanged, when the element there is not an index element; 5 when the
    // cursor stands on no element.
    u32 PopIndex(u32* out);
    // Takes the id element at the cursor (the cursor moves down) and finds the
    // first of the count nodes whose identifier equals it (nodes that are null
    // or have no identifier are skipped): out = its position, 0; none: 2, out
    // unchanged. 1 (cursor unchanged) when the element is not an id element,
    // 5 when the cursor stands on no element.
    template <class T>
    u32 PopIdIndex(u32* out, T* const* nodes, u32 count);
    // The same without moving the cursor.
    template <class T>
    u32 FindIdIndex(u32* out, T* const* nodes, u32 count) const;
    // The value of procedure argument k when its element has that kind, else
    // null. cache is the caller's, started at -1; the first call stores in it
    // the position of the first argument element (count - 1 when there is
    // none before the path's first element).
    void* GetProcArg(u32 k, u32 kind, s32& cache) const;
    // mask AND the access flags of the nearest member element before the
    // cursor (towards the first element): its element flags when it is a
    // container, else its own flags. 0 when there is none.
    u32 TestAccessFlags(u32 mask) const;
    // True when at most two elements remain from the cursor on and each is an
    // index or id element.
    bool IsIndexOnly() const;

    // ---- Building from names (results: 0 success, 1 no node / component
    // not found, i + 1 name i not resolved) ----
    // The path of the n names starting at a node (classId 0xFFFFFFFF: the
    // node's class). Node references are read on the way to follow the class
    // of the node they hold. The path's previous elements are dropped.
    u32 ParseNamesOnNod(CMwNod* nod, u32 n, const char* const* names, u32 classId = 0xFFFFFFFFu);
    // The same from a class alone; accepts a final "count", "add" or "remove"
    // after a member (not put into the path).
    u32 ParseNames(u32 classId, u32 n, const char* const* names);
    // Appends the index element of a component name of a struct type (colour,
    // iso4, 2- and 3-vector; "length" for the vectors): 0; otherwise 1.
    u32 ParseSubMember(u32 typeCode, const char* name);

    // ---- Output ----
    // Reads or writes the path (count, kinds, then each element's value). A
    // read refuses a count larger than the bytes left, a kind that a path
    // cannot hold or a member id without a descriptor: the path is left empty
    // and CClassicBufferException is thrown, as for a short read.
    u32 Archive(CClassicArchive& ar) override;
    // Appends the text form: "/Name" per member, "[n]" per index, "[##Name]"
    // per id, "<*>" before the element at the cursor.
    void ToText(CFastString& text) const;

    // ---- Access ----
    u32 GetCount() const { return m_Count; }
    u32 GetCapacity() const { return m_Capacity; }
    s32 GetCursor() const { return m_Cursor; }
    void SetCursor(s32 cursor) { m_Cursor = cursor; }
    // Puts the cursor on the first element (count - 1) for a new walk.
    void ResetCursor() { m_Cursor = static_cast<s32>(m_Count) - 1; }
    // True when the cursor stands on an element.
    bool HasCurrent() const { return m_Cursor >= 0 && static_cast<u32>(m_Cursor) < m_Count; }
    // Kind and value of the element at a position (below the count).
    u32 GetKind(u32 position) const { return m_Kinds[position]; }
    uptr GetValue(u32 position) const { return m_Values[position]; }
    // Kind of the element at the cursor; 0xFFFFFFFF when there is none.
    u32 GetCurrentKind() const { return HasCurrent() ? m_Kinds[m_Cursor] : 0xFFFFFFFFu; }
    // The member descriptor at the cursor; null when the cursor stands on no
    // element or on an element that is not a member.
    CMwMemberInfo* GetCurrentMember() const;

private:
    void FreeArrays();
    // Replaces the arrays by new ones of capacity n (n > 0), keeping nothing.
    void NewArrays(u32 n);
    // Frees the arrays and takes these of that capacity in their place.
    void TakeArrays(uptr* values, u32* kinds, u32 capacity);
    template <class T>
    u32 FindIdAtCursor(u32* out, T* const* nodes, u32 count) const;
    u32 ParseNamesFrom(CMwNod* nod, bool withNodes, u32 n, const char* const* names, u32 classId);
    // The two directions of Archive; an element's value in the stream.
    void WriteTo(CClassicArchive& ar) const;
    void WriteElement(CClassicArchive& ar, u32 i) const;
    void ReadFrom(CClassicArchive& ar);
    static uptr ReadElementValue(CClassicArchive& ar, u32 kind);

    u32 m_Count;
    u32 m_Capacity;
    uptr* m_Values;
    u32* m_Kinds;
    s32 m_Cursor;
};

// ---------------------------------------------------------------------------
// Helpers of the parameter types and handlers.

// For members that are CExactArrays of node pointers: the slot of the element
// that the element at the cursor selects (an id element through PopIdIndex,
// an index element by its value); the element is taken. Null, refusing the
// access, for an id no node carries, an index at or beyond the count, or an
// element of another kind (the cursor then stays).
template <class T>
T** GetElementSlotByPath(CExactArray<T*>& array, CMwMemberPath* path);

// For fields holding a node pointer: with no element left, 0; otherwise the
// referenced node's ParamAdd / ParamSub with the rest of the path (2 when the
// field holds no node).
u32 ForwardParamAdd(void* field, CMwMemberPath* path, const void* value);
u32 ForwardParamSub(void* field, CMwMemberPath* path, const void* value);

// ---------------------------------------------------------------------------
template <class T>
u32 CMwMemberPath::FindIdAtCursor(u32* out, T* const* nodes, u32 count) const
{
    if (!HasCurrent())
        return MwParam_PathEmpty;
    if (m_Kinds[m_Cursor] != MwPathKind_Id)
        return MwParam_NotFound;
    const MwId id(static_cast<u32>(m_Values[m_Cursor]));
    for (u32 i = 0; i < count && nodes; ++i)
    {
        CMwNod* nod = nodes[i];
        if (!nod)
            continue;
        const MwId* nodId = nod->GetMwIdPtr();
        if (nodId && *nodId == id)
        {
            *out = i;
            return MwParam_Ok;
        }
    }
    return MwParam_NullOrRange;
}

template <class T>
u32 CMwMemberPath::PopIdIndex(u32* out, T* const* nodes, u32 count)
{
    const u32 result = FindIdAtCursor(out, nodes, count);
    if (result == MwParam_Ok || result == MwParam_NullOrRange)
        --m_Cursor;
    return result;
}

template <class T>
u32 CMwMemberPath::FindIdIndex(u32* out, T* const* nodes, u32 count) const
{
    return FindIdAtCursor(out, nodes, count);
}

template <class T>
T** GetElementSlotByPath(CExactArray<T*>& array, CMwMemberPath* path)
{
    if (!path)
        return nullptr;
    u32 index = 0;
    if (path->GetCurrentKind() == MwPathKind_Id)
    {
        if (path->PopIdIndex(&index, array.GetData(), array.GetCount()) != MwParam_Ok)
            return nullptr;
    }
    else if (path->PopIndex(&index) != MwParam_Ok)
    {
        return nullptr;
    }
    if (index >= array.GetCount())
        return nullptr;
    return &array.GetData()[index];
}
