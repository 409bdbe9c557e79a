// CMwCmdExpDiff: inequality of two values.
#include "script/MwCmdExpDiff.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

MW_REGISTER_CLASS(CMwCmdExpDiff, CMwCmdExpBool)

namespace
{
// Read, Write and VirtualSet: assignments to Value1 and Value2 come through VirtualSet below.
constexpr u32 SetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
} // namespace

struct CMwCmdExpDiff::SMwMembers
{
    using C = CMwCmdExpDiff;
    // Member id ClassId is the id VirtualSet matches for Value1; Value2 takes ClassId + 1.
    static inline CMwMemberInfoClass Value1 =
        MwMemberClass(ClassId, "Value1", MW_FIELD(C, m_Value1), "Value 1", SetByNod, MwToolFlags_Default,
                      &CMwCmdExp::s_MwClassInfo);
    static inline CMwMemberInfoClass Value2 =
        MwMemberClass(ClassId + 1, "Value2", MW_FIELD(C, m_Value2), "Value 2", SetByNod, MwToolFlags_Default,
                      &CMwCmdExp::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Value1, &Value2};
};
MW_REGISTER_MEMBERS(CMwCmdExpDiff, CMwCmdExpDiff::SMwMembers::Table)

u32 CMwCmdExpDiff::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Other chunk ids, the Bool one included, go to the Bool base.
    if (chunkId != ClassId)
        return CMwCmdExpBool::ArchiveChunk(ar, chunkId);
    ArchiveOperands(ar, chunkId);
    return 0;
}

void CMwCmdExpDiff::Run()
{
    // With an operand missing, m_Bool keeps its previous value.
    if (!HasOperands())
        return;
    m_Value1->Run();
    m_Value2->Run();
    // The inverse of equality: operands of different kinds give 1, as does any IsEqual that fails.
    m_Bool = ScriptExpressionsEqual(m_Value1.Get(), m_Value2.Get()) ? 0 : 1;
}

u32 CMwCmdExpDiff::VirtualSet(CMwMemberPath* path, const void* value)
{
    // A null path, or a member other than the two operands, falls through to the Bool base.
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (member && member->m_MemberId == ClassId)
        return ScriptSetEqualityOperand(this, m_Value1, path, value);
    if (member && member->m_MemberId == ClassId + 1)
        return ScriptSetEqualityOperand(this, m_Value2, path, value);
    return CMwCmdExpBool::VirtualSet(path, value);
}
