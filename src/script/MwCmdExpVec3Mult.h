// CMwCmdExpVec3Mult: s v: the real value of the Num s (an Integer converted)
// times each component of v. The Vec3 chunk is empty; the own chunk holds the
// operands Value1, Value2 (m_Value1, m_Value2). The first operand's value is
// copied before the second one runs.
#pragma once

#include "script/MwCmdExpNum.h"
#include "script/MwCmdExpOperands.h"
#include "script/MwCmdExpVec3.h"

class CMwCmdExpVec3Mult : public CMwCmdExpBinaryOf<CMwCmdExpVec3, CMwCmdExpNum, CMwCmdExpVec3>
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Mult, MwScriptClassId::CMwCmdExpVec3Mult)
    MW_CHUNK_LIST(CMwCmdExpVec3, {MwScriptClassId::CMwCmdExpVec3Mult, MwChunk_ReadWrite})
public:
    CMwCmdExpVec3Mult() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveOperatorChunks(ar, chunkId, CMwCmdExpVec3::ClassId, ClassId);
    }
    void Run() override;
};
