// CMwCmdExpBoolIdent: binding, reading and writing back the variable.
#include "script/MwCmdExpBoolIdent.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CMwCmdExpBoolIdent, CMwCmdExpBool)

u32 CMwCmdExpBoolIdent::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId == CMwCmdExpBool::ClassId)
        return 0; // the value is not stored
    if (chunkId != ClassId)
        return CMwCmdExpBool::ArchiveChunk(ar, chunkId);
    m_Access.Archive(ar);
    return 0;
}

void CMwCmdExpBoolIdent::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdExpBool::SetParentBlock(block);
    m_Access.Bind(block);
}

void CMwCmdExpBoolIdent::Run()
{
    if (CBlockVariable* variable = m_Access.Get(TypeMask))
        variable->GetValue(&m_Bool);
}

void CMwCmdExpBoolIdent::WriteBack()
{
    if (CBlockVariable* variable = m_Access.Get(TypeMask))
        variable->SetValueFrom(&m_Bool);
}
