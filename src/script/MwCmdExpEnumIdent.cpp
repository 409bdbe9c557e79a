// CMwCmdExpEnumIdent: binding, reading and writing back the variable.
#include "script/MwCmdExpEnumIdent.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CMwCmdExpEnumIdent, CMwCmdExpEnum)

u32 CMwCmdExpEnumIdent::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwCmdExpEnum::ArchiveChunk(ar, chunkId);
    m_Access.Archive(ar);
    return 0;
}

void CMwCmdExpEnumIdent::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdExpEnum::SetParentBlock(block);
    m_Access.Bind(block);
}

void CMwCmdExpEnumIdent::Run()
{
    if (CBlockVariable* variable = m_Access.Get(TypeMask))
        variable->GetValue(&m_Value);
}

void CMwCmdExpEnumIdent::WriteBack()
{
    if (CBlockVariable* variable = m_Access.Get(TypeMask))
        variable->SetValueFrom(&m_Value);
}
