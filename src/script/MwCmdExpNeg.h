// CMwCmdExpNeg: -Value. An Integer operand gives its two's-complement
// negation (-(-2147483648) is -2147483648), any other type the float's
// negation as a Real (0.0 gives -0.0). Its chunks: the full Num chunk, then
// the operand (member Value, field m_Operand).
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpNum.h"
#include "script/MwCmdExpOperands.h"

class CMwCmdExpNeg : public CMwCmdExpUnaryOf<CMwCmdExpNum, CMwCmdExpNum>
{
    MW_DECLARE_CLASS(CMwCmdExpNeg, MwScriptClassId::CMwCmdExpNeg)
    MW_CHUNK_LIST(CMwCmdExpNum, {MwScriptClassId::CMwCmdExpNeg, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdExpNeg() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
};
