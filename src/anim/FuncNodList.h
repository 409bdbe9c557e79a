// Lists of counted nodes (a growable array of plain pointers, each holding
// one reference, that reflection reads): naming a newcomer, removing an
// entry, emptying, and the chunk form "u32 count, then one reference per
// entry".
#pragma once

#include "anim/FuncKeysArchive.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberPath.h"
#include "system/SystemNodArchive.h"

// Names a newcomer so that its identifier differs from every listed one: an
// unassigned identifier becomes the default name, and while a listed node
// has the same identifier the newcomer is renamed "%s_%2d" from its name
// with 1, 2, ... ("NewFuncGroup_ 1").

template <class T>
void FuncGiveUniqueName(MwId& id, const char* defaultName, const CFastBuffer<T*>& listed)
{
    if (id.IsUnassigned())
        id = MwId::CreateFromName(defaultName);
    const CFastString base = id.GetName();
    s32 n = 0;
    // Each listed node matches one name at most, so the passes end.
    for (bool matched = true; matched;)
    {
        matched = false;
        for (T* nod : listed)
        {
            const MwId* own = nod ? nod->GetMwIdPtr() : nullptr;
            if (!own || *own != id)
                continue;
            ++n;
            CFastString name;
            name.Format("%s_%2d", base.GetText(), n);
            id = MwId::CreateFromName(name.GetText());
            matched = true;
        }
    }
}

// Releases entry index of a list of counted nodes and closes the gap; the
// new count. Nothing at or beyond the count.
template <class T>
u32 FuncRemoveCounted(CFastBuffer<T*>& list, u32 index)
{
    if (index >= list.GetCount())
        return list.GetCount();
    const CMwNodRef<T> nod = CMwNodRef<T>::Adopt(list[index]);
    list.RemoveAt(index);
    return list.GetCount();
}

// Empties a list of counted nodes, the list emptied before any node goes.
template <class T>
void FuncReleaseAll(CFastBuffer<T*>& list)
{
    const u32 count = list.GetCount();
    CFastBuffer<T*> held;
    held.Adopt(list.Detach(), count);
    for (T* nod : held)
        CMwNodRef<T>::Adopt(nod).Reset();
}

// Appends the node, taking a reference.
template <class T>
void FuncAppendCounted(CFastBuffer<T*>& list, T* nod)
{
    T*& slot = list.Add(nullptr);
    MwStoreRef(slot, nod);
}

// u32 count, then one reference per entry. A read checks the count against
// the bytes left before anything is allocated, refuses a reference of
// another class than T (the read fails as a short read does, the list kept
// as it was), drops null entries and only then replaces the list, taking
// one reference per entry read (before the old entries are released).
template <class T>
void FuncArchiveCountedList(CClassicArchive& ar, CFastBuffer<T*>& list, const char* what)
{
    if (ar.IsWriting())
    {
        u32 count = list.GetCount();
        ar.ArchiveNat32(&count);
        for (u32 i = 0; i < count; ++i)
        {
            CMwNod* nod = list[i];
            ar.ArchiveNodRef(nod);
        }
        return;
    }
    u32 count = 0;
    ar.ArchiveNat32(&count);
    // A reference takes at least a u32 in binary and one character in text.
    FuncCheckCount(ar, count, ar.IsText() ? 1u : 4u, what);
    CFastBuffer<T*> read;
    read.Reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, T::ClassId);
        if (nod)
            read.Add(static_cast<T*>(nod));
    }
    // The new entries are counted before the old ones go.
    for (T* nod : read)
        static_cast<void>(CMwNodRef<T>(nod).Detach());
    const u32 oldCount = list.GetCount();
    CFastBuffer<T*> old;
    old.Adopt(list.Detach(), oldCount);
    const u32 newCount = read.GetCount();
    list.Adopt(read.Detach(), newCount);
    FuncReleaseAll(old);
}

// The member set of a node slot: when the member path goes on (its cursor
// still stands at an element) the set goes into the node held in the slot
// with ParamSet and its code is answered (NullOrRange for an empty slot);
// otherwise the value (a node) is stored in the slot as it is, without a
// counted reference, and 0 is answered. For slots that do not count their
// node.
inline u32 ForwardParamSet(CMwNod** slot, CMwMemberPath* path, const void* value)
{
    if (path->GetCursor() >= 0)
        return *slot ? (*slot)->ParamSet(path, value) : u32{MwParam_NullOrRange};
    *slot = static_cast<CMwNod*>(const_cast<void*>(value));
    return MwParam_Ok;
}

// A set, add or remove on the member of a counted list (the cursor on the
// member): a path that goes on past element i ([member, index i, ...])
// goes into that node; the list and its entries themselves change only
// through their owner's operations, so an operation on them is refused
// (NotFound), as is an index at or past the count (NullOrRange).
template <class T, class Operation>
u32 FuncIntoCountedList(const CFastBuffer<T*>& list, CMwMemberPath* path, Operation operation)
{
    path->Pop(nullptr);
    u32 index = 0;
    if (path->PopIndex(&index) != MwParam_Ok)
        return MwParam_NotFound;
    if (index >= list.GetCount() || !list[index])
        return MwParam_NullOrRange;
    if (!path->HasCurrent())
        return MwParam_NotFound;
    return operation(*list[index]);
}
