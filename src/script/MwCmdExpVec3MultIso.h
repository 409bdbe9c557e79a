// CMwCmdExpVec3MultIso: the point p (Value1) transformed by the Iso4 T
// (Value2): R p + t, with R row-major (row i gives component i). The Vec3
// chunk is empty; the own chunk holds the operands Value1, Value2 (m_Value1,
// m_Value2). The first operand's value is copied before the second one runs.
#pragma once

#include "script/MwCmdExpIso4.h"
#include "script/MwCmdExpOperands.h"
#include "script/MwCmdExpVec3.h"

class CMwCmdExpVec3MultIso : public CMwCmdExpBinaryOf<CMwCmdExpVec3, CMwCmdExpVec3, CMwCmdExpIso4>
{
    MW_DECLARE_CLASS(CMwCmdExpVec3MultIso, MwScriptClassId::CMwCmdExpVec3MultIso)
    MW_CHUNK_LIST(CMwCmdExpVec3, {MwScriptClassId::CMwCmdExpVec3MultIso, MwChunk_ReadWrite})
public:
    CMwCmdExpVec3MultIso() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveOperatorChunks(ar, chunkId, CMwCmdExpVec3::ClassId, ClassId);
    }
    void Run() override;
};
