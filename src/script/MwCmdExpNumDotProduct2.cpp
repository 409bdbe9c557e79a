// CMwCmdExpNumDotProduct2: the product.
#include "script/MwCmdExpNumDotProduct2.h"

#include "foundation/base/ClassicArchive.h"
#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdExpNumDotProduct2, CMwCmdExpNum)

u32 CMwCmdExpNumDotProduct2::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // The Num chunk carries the type alone.
    if (chunkId == CMwCmdExpNum::ClassId)
    {
        ar.ArchiveNat32(&m_Type);
        return 0;
    }
    // The operands sit in the dot-product chunk shared with the Vec3 version, not in a chunk with
    // this class's ID.
    if (chunkId != ScriptDotProductOperandChunk)
        return CMwCmdExpNum::ArchiveChunk(ar, chunkId);
    ArchiveOperands(ar, chunkId);
    return 0;
}

void CMwCmdExpNumDotProduct2::Run()
{
    // A missing operand leaves the value unchanged.
    if (!HasOperands())
        return;
    m_Value1->Run();
    // a is copied before Value2 runs. b is read by reference afterwards.
    const auto a = m_Value1->m_Value;
    m_Value2->Run();
    const auto& b = m_Value2->m_Value;
    // Only the value bytes are set. For a = (1, 2) and b = (3, 4), 1·3 + 2·4 gives 11.0f, and
    // m_Type stays as archived.
    m_Value = std::bit_cast<u32>(
        ScriptNarrow(ScriptWide(a.x) * ScriptWide(b.x) + ScriptWide(a.y) * ScriptWide(b.y)));
}
