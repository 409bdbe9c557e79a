// CMwCmdExpBoolBin: the base of the ordering comparisons of two numbers
// (Inf, InfEgal, Sup, SupEgal). Run runs Value1, keeps a copy of its 4 value
// bytes, runs Value2, then Compute sets the Bool: both Integer compare as
// signed integers, otherwise the Integer side becomes a float; any
// comparison with NaN gives 0; a first operand whose type is neither Integer
// nor Real leaves the Bool as it was. Its chunks (an empty Bool chunk, then
// the two operands) are those of every comparison.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpBool.h"
#include "script/MwCmdExpNum.h"
#include "script/MwCmdExpOperands.h"

class CMwCmdExpBoolBin : public CMwCmdExpBinaryOf<CMwCmdExpBool, CMwCmdExpNum, CMwCmdExpNum>
{
    MW_DECLARE_CLASS(CMwCmdExpBoolBin, MwScriptClassId::CMwCmdExpBoolBin)
    MW_CHUNK_LIST(CMwCmdExpBool, {MwScriptClassId::CMwCmdExpBoolBin, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdExpBoolBin() = default;

    // 0x0103B000: empty; 0x01054000: Value1, Value2.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
    // first: the copy of Value1's value bytes; second: Value2's value. Sets
    // the Bool; nothing here.
    virtual void Compute(const u32* first, const u32* second);

protected:
    // The promotion rule, then the relation (true when it holds).
    template <class FRelation>
    void Promote(const u32* first, const u32* second, FRelation relation)
    {
        const u32 t1 = m_Value1->m_Type;
        const u32 t2 = m_Value2->m_Type;
        if (t1 != CMwCmdExpNum::Type_Integer && t1 != CMwCmdExpNum::Type_Real)
            return;
        const s32 a = static_cast<s32>(*first);
        const s32 b = static_cast<s32>(*second);
        if (t1 == CMwCmdExpNum::Type_Integer && t2 != CMwCmdExpNum::Type_Real)
        {
            m_Bool = relation(a, b) ? 1 : 0;
            return;
        }
        const f32 x = t1 == CMwCmdExpNum::Type_Integer ? static_cast<f32>(a) : std::bit_cast<f32>(*first);
        const f32 y = t2 == CMwCmdExpNum::Type_Real ? std::bit_cast<f32>(*second) : static_cast<f32>(b);
        m_Bool = relation(x, y) ? 1 : 0; // false with NaN
    }
};
