// CMwCmdExpNumDotProduct3: the dot product of the Vec3 operands a (Value1) and b
// (Value2), computed in double and stored as a float; the type read from the
// file stays (a valid script stores Real). Chunks: 0x01046000 with the type
// alone, then the operands in 0x01055000, shared by both dot products.
#pragma once

#include "script/MwCmdExpNum.h"
#include "script/MwCmdExpNumDotProduct2.h"
#include "script/MwCmdExpOperands.h"
#include "script/MwCmdExpVec3.h"

class CMwCmdExpNumDotProduct3 : public CMwCmdExpBinaryOf<CMwCmdExpNum, CMwCmdExpVec3, CMwCmdExpVec3>
{
    MW_DECLARE_CLASS(CMwCmdExpNumDotProduct3, MwScriptClassId::CMwCmdExpNumDotProduct3)
    MW_CHUNK_LIST(CMwCmdExpNum, {ScriptDotProductOperandChunk, MwChunk_ReadWrite})
public:
    CMwCmdExpNumDotProduct3() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
};
