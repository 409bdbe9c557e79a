/*
 * Gives the exec instruction its two chunk forms and its hooks into the script tree, all passed on
 * to the owned expressions; running it does nothing.
 */
#include "system/SystemCmdExec.h"

#include "foundation/base/ClassicArchive.h"
#include "system/SystemCmdScript.h"

MW_REGISTER_CLASS(CSystemCmdExec, CMwCmdInst)

u32 CSystemCmdExec::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Both the old chunk id and the next one are handled here; any other id goes to the base
    // instruction.
    if (chunkId != ClassId && chunkId != ClassId + 1)
        return CMwCmdInst::ArchiveChunk(ar, chunkId);
    // Only the newer chunk carries the second expression, so reading the old form leaves the
    // second expression as it was.
    m_Expressions.Archive(ar, chunkId == ClassId + 1);
    // In both chunk forms the flag comes after the expressions.
    ar.ArchiveBool(&m_Flag);
    return 0;
}

void CSystemCmdExec::Run() {}

void CSystemCmdExec::SetParentBlock(CMwCmdBlock* block)
{
    m_ParentBlock = block;
    m_Expressions.SetParentBlock(block);
}

void CSystemCmdExec::SetThisNod(CMwNod* nod)
{
    m_Expressions.SetThisNod(nod);
}

void CSystemCmdExec::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    m_Expressions.GetChildren(children);
}
