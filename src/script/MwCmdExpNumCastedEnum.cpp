// CMwCmdExpNumCastedEnum: the cast of an enumerated value to its index.
#include "script/MwCmdExpNumCastedEnum.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CMwCmdExpNumCastedEnum, CMwCmdExpNum)

u32 CMwCmdExpNumCastedEnum::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // The Num chunk carries the type alone, and the value is not archived.
    if (chunkId == CMwCmdExpNum::ClassId)
    {
        ar.ArchiveNat32(&m_Type);
        return 0;
    }
    if (chunkId != ClassId)
        return CMwCmdExpNum::ArchiveChunk(ar, chunkId);
    // The class chunk holds only the Enum operand.
    ArchiveOperand(ar, chunkId);
    return 0;
}

void CMwCmdExpNumCastedEnum::Run()
{
    // With no operand, the value stays unchanged.
    if (!m_Operand)
        return;
    m_Operand->Run();
    // The operand's 4 bytes are copied unchanged and m_Type is not touched, so they are read by
    // the archived type.
    m_Value = m_Operand->m_Value;
}
