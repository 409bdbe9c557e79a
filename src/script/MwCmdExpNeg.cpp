// CMwCmdExpNeg: the operand and the negation.
#include "script/MwCmdExpNeg.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdExpNeg, CMwCmdExpNum)

struct CMwCmdExpNeg::SMwMembers
{
    // m_Operand is reflected as the read-only member Value, of class CMwCmdExpNum.
    static inline CMwMemberInfoClass Value =
        MwMemberClass(ClassId, "Value", MW_FIELD(CMwCmdExpNeg, m_Operand), "Value", MwAccess_Read,
                      MwToolFlags_Default, &CMwCmdExpNum::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Value};
};
MW_REGISTER_MEMBERS(CMwCmdExpNeg, CMwCmdExpNeg::SMwMembers::Table)

u32 CMwCmdExpNeg::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Every other chunk goes to the base, including the Num chunk with the type and the value.
    if (chunkId != ClassId)
        return CMwCmdExpNum::ArchiveChunk(ar, chunkId);
    // This class's own chunk holds only the operand.
    ArchiveOperand(ar, chunkId);
    return 0;
}

void CMwCmdExpNeg::Run()
{
    // With no operand, the type and value keep their earlier contents.
    if (!m_Operand)
        return;
    m_Operand->Run();
    // Every type except Integer is read as a float's bits. Even an unknown type gives a Real.
    if (m_Operand->m_Type == Type_Integer)
        SetInteger(ScriptWrapNeg(m_Operand->GetInteger()));
    else
        SetReal(-m_Operand->GetRealBits());
}
