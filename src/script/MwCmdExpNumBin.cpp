// CMwCmdExpNumBin: operands, chunks and the evaluation order of the
// arithmetic operators.
#include "script/MwCmdExpNumBin.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"

MW_REGISTER_CLASS(CMwCmdExpNumBin, CMwCmdExpNum)

struct CMwCmdExpNumBin::SMwMembers
{
    using C = CMwCmdExpNumBin;
    // The operands are reflected as read-only Num members, Value1 under ClassId and Value2 under
    // ClassId + 1.
    static inline CMwMemberInfoClass Value1 =
        MwMemberClass(ClassId, "Value1", MW_FIELD(C, m_Value1), "Value 1", MwAccess_Read, MwToolFlags_Default,
                      &CMwCmdExpNum::s_MwClassInfo);
    static inline CMwMemberInfoClass Value2 =
        MwMemberClass(ClassId + 1, "Value2", MW_FIELD(C, m_Value2), "Value 2", MwAccess_Read,
                      MwToolFlags_Default, &CMwCmdExpNum::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Value1, &Value2};
};
MW_REGISTER_MEMBERS(CMwCmdExpNumBin, CMwCmdExpNumBin::SMwMembers::Table)

u32 CMwCmdExpNumBin::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Here the Num chunk holds only the type. The value is left for Run and Compute to produce.
    if (chunkId == CMwCmdExpNum::ClassId)
    {
        ar.ArchiveNat32(&m_Type);
        return 0;
    }
    if (chunkId == ClassId)
    {
        // This class's chunk holds both operands, Value1 first.
        ArchiveOperands(ar, chunkId);
        return 0;
    }
    return CMwCmdExpNum::ArchiveChunk(ar, chunkId);
}

void CMwCmdExpNumBin::Run()
{
    // If either operand is missing, the type and value keep their earlier contents.
    if (!HasOperands())
        return;
    m_Value1->Run();
    // The copy keeps Value1's result fixed before Value2 runs, so Compute gets the bytes Value1
    // produced even if running Value2 rewrites that node.
    const u32 first = m_Value1->m_Value;
    m_Value2->Run();
    // Value2's bytes are passed by address, and its type is read by Promote from m_Value2.
    Compute(&first, &m_Value2->m_Value);
}

// A plain CMwCmdExpNumBin therefore keeps whatever type and value it had after Run.
void CMwCmdExpNumBin::Compute(const u32*, const u32*) {}
