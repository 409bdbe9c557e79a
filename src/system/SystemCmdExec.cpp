#include "system/SystemCmdExec.h"

#include "foundation/base/ClassicArchive.h"
#include "system/SystemCmdScript.h"

MW_REGISTER_CLASS(CSystemCmdExec, CMwCmdInst)

u32 CSystemCmdExec::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId && chunkId != ClassId + 1)
        return CMwCmdInst::ArchiveChunk(ar, chunkId);
    SystemScriptArchiveRef(ar, m_First, CMwCmdExp::ClassId);
    if (chunkId == ClassId + 1)
        SystemScriptArchiveRef(ar, m_Second, CMwCmdExp::ClassId);
    ar.ArchiveBool(&m_Flag);
    return 0;
}

void CSystemCmdExec::Run() {}

void CSystemCmdExec::SetParentBlock(CMwCmdScript* block)
{
    m_ParentBlock = block;
    SystemScriptSetParent(m_First, block);
    SystemScriptSetParent(m_Second, block);
}

void CSystemCmdExec::SetThisNod(CMwNod* nod)
{
    SystemScriptSetThis(m_First, nod);
    SystemScriptSetThis(m_Second, nod);
}
