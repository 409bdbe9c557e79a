// CMwCmdExpNumDotProduct3: the product.
#include "script/MwCmdExpNumDotProduct3.h"

#include "foundation/base/ClassicArchive.h"
#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdExpNumDotProduct3, CMwCmdExpNum)

u32 CMwCmdExpNumDotProduct3::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // The Num chunk carries the type alone.
    if (chunkId == CMwCmdExpNum::ClassId)
    {
        ar.ArchiveNat32(&m_Type);
        return 0;
    }
    // The operands sit in the chunk shared with CMwCmdExpNumDotProduct2.
    if (chunkId != ScriptDotProductOperandChunk)
        return CMwCmdExpNum::ArchiveChunk(ar, chunkId);
    ArchiveOperands(ar, chunkId);
    return 0;
}

void CMwCmdExpNumDotProduct3::Run()
{
    // A missing operand leaves the value unchanged.
    if (!HasOperands())
        return;
    m_Value1->Run();
    // a is copied before Value2 runs. b is read by reference afterwards.
    const auto a = m_Value1->m_Value;
    m_Value2->Run();
    const auto& b = m_Value2->m_Value;
    // All three products are summed in double and narrowed once. For (1, 2, 3) and (4, 5, 6) the
    // sum is 4 + 10 + 18 = 32.0f, and the type is unchanged.
    m_Value = std::bit_cast<u32>(ScriptNarrow(ScriptWide(a.x) * ScriptWide(b.x) +
                                              ScriptWide(a.y) * ScriptWide(b.y) +
                                              ScriptWide(a.z) * ScriptWide(b.z)));
}
