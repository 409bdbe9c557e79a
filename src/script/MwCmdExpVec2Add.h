// CMwCmdExpVec2Add: a + b, component by component. The Vec2 chunk is empty;
// the own chunk holds the operands Value1, Value2 (m_Value1, m_Value2). The
// first operand's value is copied before the second one runs.
#pragma once

#include "script/MwCmdExpOperands.h"
#include "script/MwCmdExpVec2.h"

class CMwCmdExpVec2Add : public CMwCmdExpBinaryOf<CMwCmdExpVec2, CMwCmdExpVec2, CMwCmdExpVec2>
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Add, MwScriptClassId::CMwCmdExpVec2Add)
    MW_CHUNK_LIST(CMwCmdExpVec2, {MwScriptClassId::CMwCmdExpVec2Add, MwChunk_ReadWrite})
public:
    CMwCmdExpVec2Add() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveOperatorChunks(ar, chunkId, CMwCmdExpVec2::ClassId, ClassId);
    }
    void Run() override;
};
