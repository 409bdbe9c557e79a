// CMwCmdExpNumBin: the base of the two-operand arithmetic operators (Add,
// Sub, Mult, Div, Power). Run runs Value1, keeps a copy of its 4 value bytes,
// runs Value2, then Compute sets the type and value by the promotion rule:
// Real when either operand is Real, Integer when both are Integer, nothing
// when the first operand's type is neither. Its chunks (the type alone, then
// the two operands) are those of every arithmetic operator.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpNum.h"
#include "script/MwCmdExpOperands.h"

class CMwCmdExpNumBin : public CMwCmdExpBinaryOf<CMwCmdExpNum, CMwCmdExpNum, CMwCmdExpNum>
{
    MW_DECLARE_CLASS(CMwCmdExpNumBin, MwScriptClassId::CMwCmdExpNumBin)
    MW_CHUNK_LIST(CMwCmdExpNum, {MwScriptClassId::CMwCmdExpNumBin, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdExpNumBin() = default;

    // 0x01046000: the type alone; 0x01053000: Value1, Value2.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
    // first: the copy of Value1's value bytes; second: Value2's value. Sets
    // the type and the value; nothing here.
    virtual void Compute(const u32* first, const u32* second);

protected:
    // The promotion rule, the integer or the real operation applied to the
    // operands (reals in double, stored as float).
    template <class FInteger, class FReal>
    void Promote(const u32* first, const u32* second, FInteger integerOp, FReal realOp)
    {
        const u32 t1 = m_Value1->m_Type;
        const u32 t2 = m_Value2->m_Type;
        if (t1 != Type_Integer && t1 != Type_Real)
            return;
        const s32 a = static_cast<s32>(*first);
        const s32 b = static_cast<s32>(*second);
        if (t1 == Type_Integer && t2 != Type_Real)
        {
            SetInteger(integerOp(a, b));
            return;
        }
        // The Integer side becomes a float first.
        const f32 x = t1 == Type_Integer ? static_cast<f32>(a) : std::bit_cast<f32>(*first);
        const f32 y = t2 == Type_Real ? std::bit_cast<f32>(*second) : static_cast<f32>(b);
        SetReal(static_cast<f32>(realOp(static_cast<f64>(x), static_cast<f64>(y))));
    }
};
