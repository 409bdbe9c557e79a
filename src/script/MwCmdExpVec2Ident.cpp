// CMwCmdExpVec2Ident: binding, reading and writing back the variable.
#include "script/MwCmdExpVec2Ident.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CMwCmdExpVec2Ident, CMwCmdExpVec2)

u32 CMwCmdExpVec2Ident::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId == CMwCmdExpVec2::ClassId)
        return 0; // the value is not stored
    if (chunkId != ClassId)
        return CMwCmdExpVec2::ArchiveChunk(ar, chunkId);
    m_Access.Archive(ar);
    return 0;
}

void CMwCmdExpVec2Ident::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdExpVec2::SetParentBlock(block);
    m_Access.Bind(block);
}

void CMwCmdExpVec2Ident::Run()
{
    if (CBlockVariable* variable = m_Access.Get(TypeMask))
        variable->GetValue(&m_Value);
}

void CMwCmdExpVec2Ident::WriteBack()
{
    if (CBlockVariable* variable = m_Access.Get(TypeMask))
        variable->SetValueFrom(&m_Value);
}
