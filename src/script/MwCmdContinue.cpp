// CMwCmdContinue: running and the archive form.
#include "script/MwCmdContinue.h"

#include "script/MwCmdLoop.h"

// Registers the class under the instruction base.
MW_REGISTER_CLASS(CMwCmdContinue, CMwCmdInst)

void CMwCmdContinue::Run()
{
    // A statement with no loop link does nothing; otherwise the loop ends the current pass,
    // starting from this statement.
    if (m_Loop)
        m_Loop->Continue(this);
}

u32 CMwCmdContinue::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Only its own chunk carries the loop link. Any other id goes straight to the node base.
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    ArchiveLoop(ar, chunkId);
    return 0;
}
