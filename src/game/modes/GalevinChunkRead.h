// The checked reads of the second racing mode's chunks: race files are
// outside input, so a node reference must name a node of the class its slot
// holds (another node is let go and the slot left empty, with a log line),
// and a count must fit in the bytes left.
#pragma once

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/nod/MwNod.h"
#include "game/GameRecording.h"
#include "system/SystemNodArchive.h"

#include <vector>

// Reads one node reference (with its body when inline); a node of another
// class is dropped and null answered. Uncounted for a slot held as a
// dependency (which may name a node still being read).
template <class T>
T* GalevinReadNodOfClass(CClassicArchive& ar, const char* slotName, bool uncounted = false)
{
    CMwNod* nod = nullptr;
    if (uncounted)
        ar.ArchiveUncountedNodRef(nod);
    else
        ar.ArchiveNodRef(nod);
    if (!nod || nod->IsKindOf(T::ClassId))
        return static_cast<T*>(nod);
    LogLine.Clear();
    LogLine.AppendFormat("Galevin: %s of class %08X dropped\r\n", slotName, nod->GetClassId());
    LogFlush();
    CSystemNodArchive::DropReadNod(ar, nod);
    return nullptr;
}

// u32 n checked against the bytes left, then n node references; the nodes
// of the class are answered in order (no reference taken), the others and
// the empty references are left out.
template <class T>
std::vector<T*> GalevinReadNodList(CClassicArchive& ar, const char* slotName)
{
    u32 count = 0;
    ar.ArchiveNat32(&count);
    GameCheckCount(ar, count, 4);
    std::vector<T*> nods;
    nods.reserve(count);
    for (u32 i = 0; i < count; ++i)
        if (T* nod = GalevinReadNodOfClass<T>(ar, slotName))
            nods.push_back(nod);
    return nods;
}
