// Archive helpers of the script classes (see MwScriptArchive.h).
#include "script/MwScriptArchive.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"

void ScriptReadFail(const CMwNod* owner, u32 chunkId, const char* reason)
{
    // The shared log line is cleared first so it holds only this message, and a null owner prints
    // class 0.
    LogLine.Clear();
    LogLine.AppendFormat("Script read error: class %08X chunk %08X: %s\r\n", owner ? owner->GetClassId() : 0u,
                         chunkId, reason);
    // The line is flushed before the throw, so it is written even though the exception unwinds
    // past every caller.
    LogFlush();
    throw CClassicBufferException(0, CFastString(reason));
}

namespace
{
void ArchiveNod(CClassicArchive& ar, CMwNod*& slot, bool& replaced, u32 classId, bool required,
                const CMwNod* owner, u32 chunkId, bool counted)
{
    // Replaced starts false, so on writing the caller leaves its field alone.
    replaced = false;
    if (ar.IsWriting())
    {
        // On writing, the slot is written as it is, with no class or required check.
        ar.ArchiveNodRef(slot);
        return;
    }
    CMwNod* nod = nullptr;
    // An uncounted read lets a link name a node whose own reading has not ended yet.
    if (counted)
        ar.ArchiveNodRef(nod);
    else
        ar.ArchiveUncountedNodRef(nod);
    // A null node is accepted and stored unless required is set.
    if (!nod && required)
        ScriptReadFail(owner, chunkId, "a required node is missing");
    if (nod && !nod->IsKindOf(classId))
        ScriptReadFail(owner, chunkId, "node of another class than expected");
    // The slot changes only after both checks pass, because a failed check has already thrown.
    slot = nod;
    replaced = true;
}
} // namespace

void ScriptArchiveChildNod(CClassicArchive& ar, CMwNod*& slot, bool& replaced, u32 classId, bool required,
                           const CMwNod* owner, u32 chunkId)
{
    ArchiveNod(ar, slot, replaced, classId, required, owner, chunkId, true);
}

void ScriptArchiveLinkNod(CClassicArchive& ar, CMwNod*& slot, bool& replaced, u32 classId, bool required,
                          const CMwNod* owner, u32 chunkId)
{
    ArchiveNod(ar, slot, replaced, classId, required, owner, chunkId, false);
}

u32 ScriptArchiveCount(CClassicArchive& ar, u32 count, const CMwNod* owner, u32 chunkId)
{
    ar.ArchiveNat32(&count);
    if (!ar.IsWriting())
    {
        const CClassicBuffer* buffer = ar.GetBuffer();
        // A missing buffer fails too; for example, a count of 10 with 4 bytes left fails, since
        // each element takes at least one byte.
        if (!buffer || count > buffer->GetRemaining())
            ScriptReadFail(owner, chunkId, "count beyond the bytes that remain");
    }
    return count;
}
