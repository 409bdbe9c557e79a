// Arrays of counted node references that reflection reads as containers
// (CExactArray<T*>, each element holding one reference), as the sound mood,
// the interactive music and the music scheme keep their sounds, schemes and
// files: appending, removing and releasing, the member interface's adds and
// removes on them, and their chunk form (a u32 count, then each node as a
// reference with its body).
#pragma once

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ExactArray.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "system/SystemNodArchive.h"

#include <vector>

// Appends the node (the array grows to the new count), one reference held.
template <class T>
void AudioNodArrayAppend(CExactArray<T*>& list, T* nod)
{
    const u32 count = list.GetCount();
    list.SetCount(count + 1);
    list[count] = CMwNodRef<T>(nod).Detach();
}

// Removes the node at the index (the others keep their order) and releases
// it; nothing at or past the count.
template <class T>
void AudioNodArrayRemoveAt(CExactArray<T*>& list, u32 index)
{
    if (index >= list.GetCount())
        return;
    T* nod = list[index];
    list.RemoveRange(index, 1);
    (void)CMwNodRef<T>::Adopt(nod);
}

// Empties the array, then releases every node it held.
template <class T>
void AudioNodArrayReleaseAll(CExactArray<T*>& list)
{
    std::vector<T*> held(list.begin(), list.end());
    list.Clear();
    for (T* nod : held)
        (void)CMwNodRef<T>::Adopt(nod);
}

// Replaces the array's nodes by the ones read (each handle's reference goes
// to the array), then releases the nodes it held before.
template <class T>
void AudioNodArrayReplace(CExactArray<T*>& list, std::vector<CMwNodRef<T>>& read)
{
    std::vector<T*> old(list.begin(), list.end());
    list.Clear();
    list.SetCount(static_cast<u32>(read.size()));
    for (u32 i = 0; i < list.GetCount(); ++i)
        list[i] = read[i].Detach();
    read.clear();
    for (T* nod : old)
        (void)CMwNodRef<T>::Adopt(nod);
}

// The element named at the path's cursor (an index or an identifier): Ok
// with its index; an element at or past the count answers NullOrRange.
template <class T>
u32 AudioNodArrayPopElement(CMwMemberPath* path, const CExactArray<T*>& list, u32& index)
{
    u32 result = MwParam_NotFound;
    if (path->GetCurrentKind() == MwPathKind_Index)
        result = path->PopIndex(&index);
    else if (path->GetCurrentKind() == MwPathKind_Id)
        result = path->PopIdIndex(&index, list.GetData(), list.GetCount());
    if (result != MwParam_Ok)
        return result;
    return index < list.GetCount() && list[index] ? MwParam_Ok : MwParam_NullOrRange;
}

// An add through the member interface, the member's element taken. With no
// further path the value, a node of class T, goes to the adder; with an
// element and a member of it the add goes on to that element.
template <class T, class Adder>
u32 AudioNodArrayMemberAdd(CMwMemberPath* path, const void* value, const CExactArray<T*>& list, Adder adder)
{
    if (!path->HasCurrent())
    {
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (!nod || !nod->IsKindOf(T::ClassId))
            return MwParam_NullOrRange;
        CMwNodRef<CMwNod> held(nod);
        adder(static_cast<T*>(nod));
        return MwParam_Ok;
    }
    u32 index = 0;
    const u32 result = AudioNodArrayPopElement(path, list, index);
    if (result != MwParam_Ok)
        return result;
    if (!path->HasCurrent())
        return MwParam_NotFound;
    CMwNodRef<T> held(list[index]);
    return held->ParamAdd(path, value);
}

// A removal through the member interface, the member's element taken. With
// no further path the value is the index of the element to remove; with an
// element and nothing after it that element goes; with more path the
// removal goes on to the element. An index at or past the count removes
// nothing (NullOrRange).
template <class T, class Remover>
u32 AudioNodArrayMemberSub(CMwMemberPath* path, const void* value, const CExactArray<T*>& list,
                           Remover remover)
{
    u32 index = 0;
    if (!path->HasCurrent())
    {
        if (!value)
            return MwParam_NullOrRange;
        index = *static_cast<const u32*>(value);
        if (index >= list.GetCount())
            return MwParam_NullOrRange;
        remover(index);
        return MwParam_Ok;
    }
    const u32 result = AudioNodArrayPopElement(path, list, index);
    if (result != MwParam_Ok)
        return result;
    if (!path->HasCurrent())
    {
        remover(index);
        return MwParam_Ok;
    }
    CMwNodRef<T> held(list[index]);
    return held->ParamSub(path, value);
}

// A set through the member interface, the member's element taken: only an
// element's own member can be set (the array changes by adds and removes).
template <class T>
u32 AudioNodArrayMemberSet(CMwMemberPath* path, const void* value, const CExactArray<T*>& list)
{
    if (!path->HasCurrent())
        return MwParam_NotFound;
    u32 index = 0;
    const u32 result = AudioNodArrayPopElement(path, list, index);
    if (result != MwParam_Ok)
        return result;
    if (!path->HasCurrent())
        return MwParam_NotFound;
    CMwNodRef<T> held(list[index]);
    return held->ParamSet(path, value);
}

// Writes the count and each node of the array as a reference.
template <class T>
void AudioNodArrayWrite(CClassicArchive& ar, const CExactArray<T*>& list)
{
    u32 count = list.GetCount();
    ar.ArchiveNat32(&count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = list[i];
        ar.ArchiveNodRef(nod);
    }
}

// Reads a count and that many node references of class T into out (none
// entries are skipped). A count beyond the bytes that remain (each entry
// takes at least a 32-bit word in binary, a byte in text) or a node of
// another class fails the read before anything is stored.
template <class T>
void AudioNodArrayRead(CClassicArchive& ar, std::vector<CMwNodRef<T>>& out, const char* what)
{
    u32 count = 0;
    ar.ReadNat32(&count);
    const CClassicBuffer* stream = ar.GetBuffer();
    if (!stream || static_cast<u64>(count) * (ar.IsText() ? 1u : 4u) > stream->GetRemaining())
    {
        CFastString reason(what);
        reason.Append(CFastString(": a count beyond the bytes that remain"));
        throw CClassicBufferException(0, reason);
    }
    out.clear();
    out.reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, T::ClassId);
        if (nod)
            out.emplace_back(static_cast<T*>(nod));
    }
}
