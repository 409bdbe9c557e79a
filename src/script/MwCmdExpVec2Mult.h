// CMwCmdExpVec2Mult: s v: the real value of the Num s (an Integer converted)
// times each component of v. The Vec2 chunk is empty; the own chunk holds the
// operands Value1, Value2 (m_Value1, m_Value2). The first operand's value is
// copied before the second one runs.
#pragma once

#include "script/MwCmdExpNum.h"
#include "script/MwCmdExpOperands.h"
#include "script/MwCmdExpVec2.h"

class CMwCmdExpVec2Mult : public CMwCmdExpBinaryOf<CMwCmdExpVec2, CMwCmdExpNum, CMwCmdExpVec2>
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Mult, MwScriptClassId::CMwCmdExpVec2Mult)
    MW_CHUNK_LIST(CMwCmdExpVec2, {MwScriptClassId::CMwCmdExpVec2Mult, MwChunk_ReadWrite})
public:
    CMwCmdExpVec2Mult() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveOperatorChunks(ar, chunkId, CMwCmdExpVec2::ClassId, ClassId);
    }
    void Run() override;
};
