// CMwCmdBreak: running and the archive form.
#include "script/MwCmdBreak.h"

#include "script/MwCmdLoop.h"

// Registers the class under the instruction base.
MW_REGISTER_CLASS(CMwCmdBreak, CMwCmdInst)

void CMwCmdBreak::Run()
{
    // A statement with no loop link does nothing; otherwise the loop does the stopping, starting
    // from this statement.
    if (m_Loop)
        m_Loop->Break(this);
}

u32 CMwCmdBreak::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Only its own chunk carries the loop link. Any other id goes straight to the node base.
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    ArchiveLoop(ar, chunkId);
    return 0;
}
