/*
 * Gives the assert instruction its chunk archiving and its hooks into the script tree, all passed
 * on to the owned expressions; running the instruction does nothing.
 */
#include "system/SystemCmdAssert.h"

#include "foundation/base/ClassicArchive.h"
#include "system/SystemCmdScript.h"

MW_REGISTER_CLASS(CSystemCmdAssert, CMwCmdInst)

u32 CSystemCmdAssert::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Only this class's own chunk is handled here; any other id goes to the base instruction.
    if (chunkId != ClassId)
        return CMwCmdInst::ArchiveChunk(ar, chunkId);
    // The assert chunk always carries both expression references.
    m_Expressions.Archive(ar, true);
    return 0;
}

void CSystemCmdAssert::Run() {}

void CSystemCmdAssert::SetParentBlock(CMwCmdBlock* block)
{
    // The block is kept on the instruction and then handed to both expressions, so the whole
    // subtree shares one parent block.
    m_ParentBlock = block;
    m_Expressions.SetParentBlock(block);
}

void CSystemCmdAssert::SetThisNod(CMwNod* nod)
{
    m_Expressions.SetThisNod(nod);
}

void CSystemCmdAssert::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    m_Expressions.GetChildren(children);
}
