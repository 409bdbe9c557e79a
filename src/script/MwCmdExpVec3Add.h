// CMwCmdExpVec3Add: a + b, component by component. The Vec3 chunk is empty;
// the own chunk holds the operands Value1, Value2 (m_Value1, m_Value2). The
// first operand's value is copied before the second one runs.
#pragma once

#include "script/MwCmdExpOperands.h"
#include "script/MwCmdExpVec3.h"

class CMwCmdExpVec3Add : public CMwCmdExpBinaryOf<CMwCmdExpVec3, CMwCmdExpVec3, CMwCmdExpVec3>
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Add, MwScriptClassId::CMwCmdExpVec3Add)
    MW_CHUNK_LIST(CMwCmdExpVec3, {MwScriptClassId::CMwCmdExpVec3Add, MwChunk_ReadWrite})
public:
    CMwCmdExpVec3Add() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveOperatorChunks(ar, chunkId, CMwCmdExpVec3::ClassId, ClassId);
    }
    void Run() override;
};
