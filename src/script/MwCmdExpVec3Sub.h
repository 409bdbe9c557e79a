// CMwCmdExpVec3Sub: a - b, component by component. The Vec3 chunk is empty;
// the own chunk holds the operands Value1, Value2 (m_Value1, m_Value2). The
// first operand's value is copied before the second one runs.
#pragma once

#include "script/MwCmdExpOperands.h"
#include "script/MwCmdExpVec3.h"

class CMwCmdExpVec3Sub : public CMwCmdExpBinaryOf<CMwCmdExpVec3, CMwCmdExpVec3, CMwCmdExpVec3>
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Sub, MwScriptClassId::CMwCmdExpVec3Sub)
    MW_CHUNK_LIST(CMwCmdExpVec3, {MwScriptClassId::CMwCmdExpVec3Sub, MwChunk_ReadWrite})
public:
    CMwCmdExpVec3Sub() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveOperatorChunks(ar, chunkId, CMwCmdExpVec3::ClassId, ClassId);
    }
    void Run() override;
};
