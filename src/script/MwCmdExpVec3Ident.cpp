// CMwCmdExpVec3Ident: binding, reading and writing back the variable.
#include "script/MwCmdExpVec3Ident.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CMwCmdExpVec3Ident, CMwCmdExpVec3)

u32 CMwCmdExpVec3Ident::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId == CMwCmdExpVec3::ClassId)
        return 0; // the value is not stored
    if (chunkId != ClassId)
        return CMwCmdExpVec3::ArchiveChunk(ar, chunkId);
    m_Access.Archive(ar);
    return 0;
}

void CMwCmdExpVec3Ident::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdExpVec3::SetParentBlock(block);
    m_Access.Bind(block);
}

void CMwCmdExpVec3Ident::Run()
{
    if (CBlockVariable* variable = m_Access.Get(TypeMask))
        variable->GetValue(&m_Value);
}

void CMwCmdExpVec3Ident::WriteBack()
{
    if (CBlockVariable* variable = m_Access.Get(TypeMask))
        variable->SetValueFrom(&m_Value);
}
