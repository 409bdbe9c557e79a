// CMwCmdExpNumDotProduct2: the dot product of the Vec2 operands a (Value1) and b
// (Value2), computed in double and stored as a float; the type read from the
// file stays (a valid script stores Real). Chunks: 0x01046000 with the type
// alone, then the operands in 0x01055000, shared by both dot products.
#pragma once

#include "script/MwCmdExpNum.h"
#include "script/MwCmdExpOperands.h"
#include "script/MwCmdExpVec2.h"

// The operand chunk of the two dot products.
inline constexpr u32 ScriptDotProductOperandChunk = MwScriptClassId::CMwCmdExpNumFunction;

class CMwCmdExpNumDotProduct2 : public CMwCmdExpBinaryOf<CMwCmdExpNum, CMwCmdExpVec2, CMwCmdExpVec2>
{
    MW_DECLARE_CLASS(CMwCmdExpNumDotProduct2, MwScriptClassId::CMwCmdExpNumDotProduct2)
    MW_CHUNK_LIST(CMwCmdExpNum, {ScriptDotProductOperandChunk, MwChunk_ReadWrite})
public:
    CMwCmdExpNumDotProduct2() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
};
