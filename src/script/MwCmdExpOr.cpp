// CMwCmdExpOr: operands and the short-circuit evaluation.
#include "script/MwCmdExpOr.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"

// Registers the class under CMwCmdExpBool.
MW_REGISTER_CLASS(CMwCmdExpOr, CMwCmdExpBool)

struct CMwCmdExpOr::SMwMembers
{
    using C = CMwCmdExpOr;
    // Exposes the first operand read-only as a node of class CMwCmdExpBool under member id
    // ClassId; Value2 below takes ClassId + 1.
    static inline CMwMemberInfoClass Value1 =
        MwMemberClass(ClassId, "Value1", MW_FIELD(C, m_Value1), "Value 1", MwAccess_Read, MwToolFlags_Default,
                      &CMwCmdExpBool::s_MwClassInfo);
    static inline CMwMemberInfoClass Value2 =
        MwMemberClass(ClassId + 1, "Value2", MW_FIELD(C, m_Value2), "Value 2", MwAccess_Read,
                      MwToolFlags_Default, &CMwCmdExpBool::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Value1, &Value2};
};
MW_REGISTER_MEMBERS(CMwCmdExpOr, CMwCmdExpOr::SMwMembers::Table)

u32 CMwCmdExpOr::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Any other chunk, including the Bool chunk, goes to CMwCmdExpBool.
    if (chunkId != ClassId)
        return CMwCmdExpBool::ArchiveChunk(ar, chunkId);
    // Both operands, first then second, each required.
    ArchiveOperands(ar, chunkId);
    return 0;
}

void CMwCmdExpOr::Run()
{
    // With an operand missing, m_Bool keeps its previous value.
    if (!HasOperands())
        return;
    m_Value1->Run();
    // Any nonzero Bool counts as true, and this result is set to exactly 1.
    if (m_Value1->m_Bool)
    {
        m_Bool = 1;
        return;
    }
    m_Value2->Run();
    // Value2's Bool is copied unchanged, so the result is whatever value Value2 holds.
    m_Bool = m_Value2->m_Bool;
}
