// CMwCmdExpAnd: operands and the short-circuit evaluation.
#include "script/MwCmdExpAnd.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"

MW_REGISTER_CLASS(CMwCmdExpAnd, CMwCmdExpBool)

struct CMwCmdExpAnd::SMwMembers
{
    using C = CMwCmdExpAnd;
    // Both operands are reflected as read-only Bool expression members, with ids ClassId and
    // ClassId + 1.
    static inline CMwMemberInfoClass Value1 =
        MwMemberClass(ClassId, "Value1", MW_FIELD(C, m_Value1), "Value 1", MwAccess_Read, MwToolFlags_Default,
                      &CMwCmdExpBool::s_MwClassInfo);
    static inline CMwMemberInfoClass Value2 =
        MwMemberClass(ClassId + 1, "Value2", MW_FIELD(C, m_Value2), "Value 2", MwAccess_Read,
                      MwToolFlags_Default, &CMwCmdExpBool::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Value1, &Value2};
};
MW_REGISTER_MEMBERS(CMwCmdExpAnd, CMwCmdExpAnd::SMwMembers::Table)

u32 CMwCmdExpAnd::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Other ids, the Bool chunk among them, go to CMwCmdExpBool.
    if (chunkId != ClassId)
        return CMwCmdExpBool::ArchiveChunk(ar, chunkId);
    ArchiveOperands(ar, chunkId);
    return 0;
}

void CMwCmdExpAnd::Run()
{
    // When HasOperands fails, nothing runs and the Bool keeps its previous value.
    if (!HasOperands())
        return;
    m_Value1->Run();
    // A Value1 of 0 gives 0 without running Value2, so Value2's side effects happen only when
    // Value1 is nonzero.
    if (!m_Value1->m_Bool)
    {
        m_Bool = 0;
        return;
    }
    m_Value2->Run();
    // Value2's Bool is taken unchanged, so a nonzero value such as 2 stays 2 rather than becoming
    // 1.
    m_Bool = m_Value2->m_Bool;
}
