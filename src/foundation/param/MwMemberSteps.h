// The steps of a node's computed member access (its VirtualGet, VirtualSet,
// VirtualAdd and VirtualSub): the member at a path's cursor, taking an
// assigned value, answering a computed value or a node, the element index of
// a removal and the forwarding of a path that goes on past a node member.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

#include <type_traits>

// Id of the member at the path's cursor; 0 when there is none.
inline u32 MwCurrentMemberId(CMwMemberPath* path)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    return member ? member->m_MemberId : 0;
}

// Takes the member element and reads the assigned value; false (nothing
// taken) when there is no value. Not for node members: their value is the
// node pointer itself (MwValueNod), not the address of one.
template <class T>
bool MwTakeValue(CMwMemberPath* path, const void* value, T& out)
{
    static_assert(!std::is_convertible_v<T, const CMwNod*>,
                  "a node member's value is the node itself: read it with MwValueNod");
    if (!value)
        return false;
    path->Pop(nullptr);
    out = *static_cast<const T*>(value);
    return true;
}

// The node an assignment to a node member hands over: the value is the node
// pointer itself (null clears the member), as for every node field.
inline CMwNod* MwValueNod(const void* value)
{
    return static_cast<CMwNod*>(const_cast<void*>(value));
}

// Takes the member element and answers a computed value from the holder's
// scratch room.
template <class T>
u32 MwAnswerValue(CMwMemberPath* path, CMwValueHolder* out, T value)
{
    path->Pop(nullptr);
    if (out)
    {
        *out->Scratch<T>() = value;
        out->m_Value = out->Scratch<T>();
    }
    return MwParam_Ok;
}

// Takes a node member's element and answers for the node: with elements
// left on the path the rest goes to that node (NullOrRange without one),
// otherwise the value is the node pointer itself, as node fields give it.
inline u32 MwAnswerNod(CMwMemberPath* path, CMwValueHolder* out, CMwNod* nod)
{
    path->Pop(nullptr);
    if (path->HasCurrent())
        return nod ? nod->ParamGet(path, out) : MwParam_NullOrRange;
    if (out)
        out->m_Value = nod;
    return MwParam_Ok;
}

// The element index of a removal, taken from the path or, when the path
// has none, from the value (a u32); false when there is neither.
inline bool MwPopElementIndex(CMwMemberPath* path, const void* value, u32& index)
{
    if (path->PopIndex(&index) == MwParam_Ok)
        return true;
    if (!value)
        return false;
    index = *static_cast<const u32*>(value);
    return true;
}

// Takes a node member's element for a set, add or remove; true when the path
// goes on past it, with result the node's own answer for the rest
// (NullOrRange without a node). False: the operation is the member's own.
template <class Operation>
bool MwForwardPastNod(CMwMemberPath* path, CMwNod* nod, u32& result, Operation operation)
{
    path->Pop(nullptr);
    if (!path->HasCurrent())
        return false;
    result = nod ? operation(*nod) : MwParam_NullOrRange;
    return true;
}
