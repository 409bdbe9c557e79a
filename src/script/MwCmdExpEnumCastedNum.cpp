// CMwCmdExpEnumCastedNum: the checked cast of a number to an enumerated
// value.
#include "script/MwCmdExpEnumCastedNum.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberInfo.h"

MW_REGISTER_CLASS(CMwCmdExpEnumCastedNum, CMwCmdExpEnum)

u32 CMwCmdExpEnumCastedNum::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwCmdExpEnum::ArchiveChunk(ar, chunkId);
    // The own chunk holds only the operand; the index and member come from the Enum chunk.
    ArchiveOperand(ar, chunkId);
    return 0;
}

void CMwCmdExpEnumCastedNum::Run()
{
    if (!m_Operand)
        return;
    m_Operand->Run();
    // An Integer -1 becomes 4294967295 here, fails the range test and is logged back as -1.
    const u32 index = m_Operand->m_Value;
    // Without m_Enum every index fails; a failed cast keeps the previous value.
    if (m_Enum && index < m_Enum->m_ValueCount)
    {
        m_Value = index;
        return;
    }
    LogLine.Clear();
    LogLine << "Error in enum cast : trying to set value " << static_cast<s32>(index) << "\r\n";
    LogFlush();
}
