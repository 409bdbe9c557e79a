// CMwCmdExpClassIdent: binding, reading and writing back the variable.
#include "script/MwCmdExpClassIdent.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CMwCmdExpClassIdent, CMwCmdExpClass)

u32 CMwCmdExpClassIdent::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwCmdExpClass::ArchiveChunk(ar, chunkId);
    m_Access.Archive(ar);
    return 0;
}

void CMwCmdExpClassIdent::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdExpClass::SetParentBlock(block);
    m_Access.Bind(block);
}

void CMwCmdExpClassIdent::Run()
{
    CBlockVariable* variable = m_Access.Get(TypeMask);
    if (!variable)
        return;
    m_Value = variable->GetNod();
    if (m_Value && !m_Value->IsKindOf(m_ExpectedClassId))
        m_Value = nullptr;
}

void CMwCmdExpClassIdent::WriteBack()
{
    if (CBlockVariable* variable = m_Access.Get(TypeMask))
        variable->SetNod(m_Value);
}
