// CMwCmdExpStringIdent: binding, reading and writing back the variable.
#include "script/MwCmdExpStringIdent.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CMwCmdExpStringIdent, CMwCmdExpString)

u32 CMwCmdExpStringIdent::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId == CMwCmdExpString::ClassId)
        return 0; // the value is not stored
    if (chunkId != ClassId)
        return CMwCmdExpString::ArchiveChunk(ar, chunkId);
    m_Access.Archive(ar);
    return 0;
}

void CMwCmdExpStringIdent::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdExpString::SetParentBlock(block);
    m_Access.Bind(block);
}

void CMwCmdExpStringIdent::Run()
{
    if (CBlockVariable* variable = m_Access.Get(TypeMask))
        variable->GetValue(&m_String);
}

void CMwCmdExpStringIdent::WriteBack()
{
    if (CBlockVariable* variable = m_Access.Get(TypeMask))
        variable->SetValueFrom(&m_String);
}
