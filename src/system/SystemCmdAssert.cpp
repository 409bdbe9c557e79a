#include "system/SystemCmdAssert.h"

#include "foundation/base/ClassicArchive.h"
#include "system/SystemCmdScript.h"

MW_REGISTER_CLASS(CSystemCmdAssert, CMwCmdInst)

u32 CSystemCmdAssert::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwCmdInst::ArchiveChunk(ar, chunkId);
    SystemScriptArchiveRef(ar, m_First, CMwCmdExp::ClassId);
    SystemScriptArchiveRef(ar, m_Second, CMwCmdExp::ClassId);
    return 0;
}

void CSystemCmdAssert::Run() {}

void CSystemCmdAssert::SetParentBlock(CMwCmdScript* block)
{
    m_ParentBlock = block;
    SystemScriptSetParent(m_First, block);
    SystemScriptSetParent(m_Second, block);
}

void CSystemCmdAssert::SetThisNod(CMwNod* nod)
{
    SystemScriptSetThis(m_First, nod);
    SystemScriptSetThis(m_Second, nod);
}
