// CMwCmdExpIso4Ident: binding, reading and writing back the variable.
#include "script/MwCmdExpIso4Ident.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CMwCmdExpIso4Ident, CMwCmdExpIso4)

u32 CMwCmdExpIso4Ident::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId == CMwCmdExpIso4::ClassId)
        return 0; // the value is not stored
    if (chunkId != ClassId)
        return CMwCmdExpIso4::ArchiveChunk(ar, chunkId);
    m_Access.Archive(ar);
    return 0;
}

void CMwCmdExpIso4Ident::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdExpIso4::SetParentBlock(block);
    m_Access.Bind(block);
}

void CMwCmdExpIso4Ident::Run()
{
    if (CBlockVariable* variable = m_Access.Get(TypeMask))
        variable->GetValue(&m_Value);
}

void CMwCmdExpIso4Ident::WriteBack()
{
    if (CBlockVariable* variable = m_Access.Get(TypeMask))
        variable->SetValueFrom(&m_Value);
}
