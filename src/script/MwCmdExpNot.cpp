// CMwCmdExpNot: the operand and the negation.
#include "script/MwCmdExpNot.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"

MW_REGISTER_CLASS(CMwCmdExpNot, CMwCmdExpBool)

struct CMwCmdExpNot::SMwMembers
{
    // m_Operand is reflected as the read-only member Value, of class CMwCmdExpBool.
    static inline CMwMemberInfoClass Value =
        MwMemberClass(ClassId, "Value", MW_FIELD(CMwCmdExpNot, m_Operand), "Value", MwAccess_Read,
                      MwToolFlags_Default, &CMwCmdExpBool::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Value};
};
MW_REGISTER_MEMBERS(CMwCmdExpNot, CMwCmdExpNot::SMwMembers::Table)

u32 CMwCmdExpNot::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Other chunk IDs, such as the Bool chunk, are handled by CMwCmdExpBool.
    if (chunkId != ClassId)
        return CMwCmdExpBool::ArchiveChunk(ar, chunkId);
    // The class chunk carries the operand alone.
    ArchiveOperand(ar, chunkId);
    return 0;
}

void CMwCmdExpNot::Run()
{
    // With no operand, m_Bool keeps its earlier value.
    if (!m_Operand)
        return;
    m_Operand->Run();
    // Any nonzero operand gives 0 and zero gives 1, so the result is always exactly 0 or 1.
    m_Bool = m_Operand->m_Bool ? 0 : 1;
}
