// Archive helpers of the control chunks: counts checked against the bytes
// that remain before anything is allocated, and lists of counted node
// references whose nodes must be of one class. Menu files are outside input:
// a count beyond the data or a node of another class fails the read as a
// short read does (CClassicBufferException).
#pragma once

#include "control/ControlArchiveCount.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwNod.h"
#include "scene/SceneNodList.h"
#include "system/SystemNodArchive.h"

#include <vector>

// Archives a u32 count. On reading, a count whose items (each at least
// itemBytes in a binary archive, one line in a text archive) cannot fit in
// the bytes that remain fails the read.
inline u32 ControlArchiveCount(CClassicArchive& ar, u32 count, u32 itemBytes, const char* what)
{
    ar.ArchiveNat32(&count);
    if (!ar.IsWriting())
        ControlCheckCount(ar, count, itemBytes, 1, what);
    return count;
}

// A node reference of a class (none allowed); on reading the node is counted
// into the slot, which drops its former node.
template <class T>
void ControlArchiveRef(CClassicArchive& ar, CMwNodRef<T>& slot, u32 classId)
{
    CMwNod* nod = slot.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, classId);
    if (!ar.IsWriting())
        slot = static_cast<T*>(nod);
}

// The smallest number of bytes one node reference takes in a binary archive.
inline constexpr u32 ControlNodRefBytes = 4;

// Reads count node references of a class (or none) into counted handles.
template <class T>
std::vector<CMwNodRef<T>> ControlReadNodRefs(CClassicArchive& ar, u32 count, u32 classId)
{
    std::vector<CMwNodRef<T>> nodes;
    nodes.reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, classId);
        nodes.emplace_back(static_cast<T*>(nod));
    }
    return nodes;
}

// u32 n then n references. Reading replaces the list: each node read takes a
// reference, the former entries are released.
template <class T>
void ControlArchiveNodList(CClassicArchive& ar, CFastBuffer<T*>& list, u32 classId, const char* what)
{
    if (ar.IsWriting())
    {
        u32 count = ControlArchiveCount(ar, list.GetCount(), ControlNodRefBytes, what);
        for (u32 i = 0; i < count; ++i)
        {
            CMwNod* nod = list[i];
            CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, classId);
        }
        return;
    }
    const u32 count = ControlArchiveCount(ar, 0, ControlNodRefBytes, what);
    std::vector<CMwNodRef<T>> nodes = ControlReadNodRefs<T>(ar, count, classId);
    SceneListReleaseAll(list, [](T*) {});
    for (CMwNodRef<T>& nod : nodes)
        list.Add(nod.Detach());
}
