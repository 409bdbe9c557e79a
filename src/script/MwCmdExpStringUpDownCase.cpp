// CMwCmdExpStringUpDownCase: the case conversion.
#include "script/MwCmdExpStringUpDownCase.h"

#include "foundation/base/ClassicArchive.h"

// Registers the class under CMwCmdExpString.
MW_REGISTER_CLASS(CMwCmdExpStringUpDownCase, CMwCmdExpString)

u32 CMwCmdExpStringUpDownCase::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // The String chunk has no body, since Run computes m_String.
    if (chunkId == CMwCmdExpString::ClassId)
        return 0;
    if (chunkId != ClassId)
        return CMwCmdExpString::ArchiveChunk(ar, chunkId);
    // The required operand, then the case flag.
    ArchiveOperand(ar, chunkId);
    ar.ArchiveBool(&m_UpperCase);
    return 0;
}

void CMwCmdExpStringUpDownCase::Run()
{
    // Without an operand the previous text stays.
    if (!m_Operand)
        return;
    m_Operand->Run();
    // The operand's text is copied and then converted in place, so the operand itself keeps "Ab1"
    // while this gives "AB1" or "ab1".
    m_String.SetString(m_Operand->m_String);
    if (m_UpperCase)
        m_String.MakeUpper();
    else
        m_String.MakeLower();
}
