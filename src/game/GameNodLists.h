// What the stage, its props and the triggers share: lists of counted nodes
// that reflection reads (plain pointers, one reference each), their member
// access (an element added or removed through the owner, a longer path
// passed on to the indexed element), node lists read from chunks (every
// count checked against the bytes left, every element of its class and not
// null), and nodes held as dependencies.
#pragma once

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ExactArray.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameRecording.h"
#include "light/GxLightAccess.h"
#include "system/SystemNodArchive.h"

#include <utility>
#include <vector>

// ---- Lists of counted nodes ----

// Appends the node with a reference of its own.
template <class T>
void GameListAppend(CExactArray<T*>& list, T* nod)
{
    list.AddCount(1);
    list[list.GetCount() - 1] = CMwNodRef<T>(nod).Detach();
}

// Removes the element (the others keep their order), then lets it go; false
// for an index beyond the list.
template <class T>
bool GameListRemove(CExactArray<T*>& list, u32 index)
{
    if (index >= list.GetCount())
        return false;
    const CMwNodRef<T> released = CMwNodRef<T>::Adopt(list[index]);
    list.RemoveRange(index, 1);
    return true;
}

// Empties the list, then lets every element go in order.
template <class T>
void GameListReleaseAll(CExactArray<T*>& list)
{
    std::vector<T*> held(list.begin(), list.end());
    list.Clear();
    for (T* nod : held)
        const CMwNodRef<T> released = CMwNodRef<T>::Adopt(nod);
}

// The list becomes the nodes, each with a reference of its own; the old
// elements are let go afterwards.
template <class T>
void GameListReplace(CExactArray<T*>& list, const std::vector<T*>& nods)
{
    std::vector<T*> old(list.begin(), list.end());
    list.Clear();
    list.SetCount(static_cast<u32>(nods.size()));
    for (u32 i = 0; i < list.GetCount(); ++i)
        list[i] = CMwNodRef<T>(nods[i]).Detach();
    for (T* nod : old)
        const CMwNodRef<T> released = CMwNodRef<T>::Adopt(nod);
}

template <class T>
bool GameListContains(const CExactArray<T*>& list, const CMwNod* nod)
{
    for (T* element : list)
        if (element == nod)
            return true;
    return false;
}

// The first element whose identifier equals the given one (elements without
// an identifier passed over); null when none.
template <class T>
T* GameListFindById(const CExactArray<T*>& list, const MwId& id)
{
    for (T* element : list)
    {
        const MwId* own = element ? element->GetMwIdPtr() : nullptr;
        if (own && *own == id)
            return element;
    }
    return nullptr;
}

// ---- Member access to such lists (the path's cursor on the list member) ----

// Adding: at the end of the path the node, of class T, goes to the adder; a
// path that goes on names an element, which the rest is added to.
template <class T, class Adder>
u32 GameListMemberAdd(CMwMemberPath* path, const void* value, const CExactArray<T*>& list, Adder adder)
{
    path->Pop(nullptr);
    if (path->HasCurrent())
    {
        u32 index = 0;
        if (path->PopIndex(&index) != MwParam_Ok || index >= list.GetCount() || !list[index])
            return MwParam_NullOrRange;
        return path->HasCurrent() ? list[index]->ParamAdd(path, value) : MwParam_NullOrRange;
    }
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (!nod || !nod->IsKindOf(T::ClassId))
        return MwParam_NotFound;
    adder(static_cast<T*>(nod));
    return MwParam_Ok;
}

// Removing: the element index from the path (or the value); with more path
// the rest is removed from that element, else the remover takes the index.
template <class T, class Remover>
u32 GameListMemberSub(CMwMemberPath* path, const void* value, const CExactArray<T*>& list, Remover remover)
{
    path->Pop(nullptr);
    u32 index = 0;
    if (!MwPopElementIndex(path, value, index) || index >= list.GetCount())
        return MwParam_NullOrRange;
    if (path->HasCurrent())
        return list[index] ? list[index]->ParamSub(path, value) : MwParam_NullOrRange;
    remover(index);
    return MwParam_Ok;
}

// Setting: the path names an element; with more path the rest is set in
// that element, else the element is replaced by the node, of class T (the
// replacer takes the index and the node).
template <class T, class Replacer>
u32 GameListMemberSet(CMwMemberPath* path, const void* value, const CExactArray<T*>& list, Replacer replacer)
{
    path->Pop(nullptr);
    u32 index = 0;
    if (path->PopIndex(&index) != MwParam_Ok || index >= list.GetCount())
        return MwParam_NullOrRange;
    if (path->HasCurrent())
        return list[index] ? list[index]->ParamSet(path, value) : MwParam_NullOrRange;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (!nod || !nod->IsKindOf(T::ClassId))
        return MwParam_NotFound;
    replacer(index, static_cast<T*>(nod));
    return MwParam_Ok;
}

// ---- Node lists of chunks ----

// A node reference of class T; reading, a node of another class fails the
// read (as a short read does), and so does none unless allowed. A reader
// that keeps the node without counting it says so (uncounted): such a
// reference may name a node still being read, such as its holder.
template <class T>
T* GameArchiveNod(CClassicArchive& ar, T* nod, bool noneAllowed, bool uncounted = false)
{
    CMwNod* read = nod;
    if (uncounted)
        CSystemNodArchive::ArchiveUncountedNodRefOfClass(ar, read, T::ClassId);
    else
        CSystemNodArchive::ArchiveNodRefOfClass(ar, read, T::ClassId);
    if (!ar.IsWriting() && !read && !noneAllowed)
        throw CClassicBufferException();
    return static_cast<T*>(read);
}

// u32 n, then n node references of class T, none refused. Reading checks n
// against the bytes left first; the nodes read are answered, no reference
// taken.
template <class T>
std::vector<T*> GameArchiveNodList(CClassicArchive& ar, const CExactArray<T*>& list)
{
    u32 count = list.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (T* nod : list)
            GameArchiveNod<T>(ar, nod, false);
        return {};
    }
    GameCheckCount(ar, count, 4);
    std::vector<T*> nods;
    nods.reserve(count);
    for (u32 i = 0; i < count; ++i)
        nods.push_back(GameArchiveNod<T>(ar, nullptr, false));
    return nods;
}

// ---- Nodes held as dependencies ----

// The slot moves to the node: the owner depends on the new node and stops
// depending on the old one (which goes when nothing else holds it).
template <class T>
void GameMoveDependency(CMwNod* owner, T*& slot, T* nod)
{
    if (slot == nod)
        return;
    if (nod)
        nod->DependantAdd(owner);
    T* old = std::exchange(slot, nod);
    if (old)
        old->DependantRemoveAndCollect(owner);
}
