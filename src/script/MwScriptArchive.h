// Archive helpers of the script classes. Script bytes come from data files:
// every child must be of the class its field needs and every count must fit
// the bytes that remain; otherwise the read fails with one log line naming
// the class and chunk, then a CClassicBufferException (the chunk loop's
// failure path, after which the loader releases what it made).
#pragma once

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"

class CMwCmdScript;

// Logs "Script read error: class <id> chunk <id>: <reason>" and throws.
[[noreturn]] void ScriptReadFail(const CMwNod* owner, u32 chunkId, const char* reason);

// Reads or writes one child reference; on reading, a node that is not of
// classId (or a null one when required) fails the read, and the node read is
// held counted by the reference.
void ScriptArchiveChildNod(CClassicArchive& ar, CMwNod*& slot, bool& replaced, u32 classId, bool required,
                           const CMwNod* owner, u32 chunkId);
// The same for a link that its holder does not count (a loop jump's loop, a
// call's procedure or function, held as dependencies): it may name a node
// whose reading has not ended, such as the loop around the jump or the
// function that calls itself.
void ScriptArchiveLinkNod(CClassicArchive& ar, CMwNod*& slot, bool& replaced, u32 classId, bool required,
                          const CMwNod* owner, u32 chunkId);

template <class T>
void ScriptArchiveChild(CClassicArchive& ar, CMwNodRef<T>& ref, u32 classId, bool required,
                        const CMwNod* owner, u32 chunkId)
{
    CMwNod* nod = ref.Get();
    bool replaced = false;
    ScriptArchiveChildNod(ar, nod, replaced, classId, required, owner, chunkId);
    if (replaced)
        ref = static_cast<T*>(nod);
}

// Reads or writes a u32 count; on reading, a count beyond the bytes that
// remain fails the read (every element takes at least one byte).
u32 ScriptArchiveCount(CClassicArchive& ar, u32 count, const CMwNod* owner, u32 chunkId);

// A list of counted children: count then references, each of classId (null
// allowed unless required).
template <class T>
void ScriptArchiveChildren(CClassicArchive& ar, CFastBuffer<CMwNodRef<T>>& list, u32 classId, bool required,
                           const CMwNod* owner, u32 chunkId)
{
    const u32 count = ScriptArchiveCount(ar, list.GetCount(), owner, chunkId);
    if (!ar.IsWriting())
    {
        list.Clear();
        for (u32 i = 0; i < count; ++i)
            list.Add(CMwNodRef<T>());
    }
    for (u32 i = 0; i < count; ++i)
        ScriptArchiveChild(ar, list[i], classId, required, owner, chunkId);
}
