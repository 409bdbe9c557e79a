// CMwCmdExpVec2Neg: -a. The Vec2 chunk is empty; the own chunk holds the the
// operand (m_Operand). The first operand's value is copied before the second
// one runs.
#pragma once

#include "script/MwCmdExpOperands.h"
#include "script/MwCmdExpVec2.h"

class CMwCmdExpVec2Neg : public CMwCmdExpUnaryOf<CMwCmdExpVec2, CMwCmdExpVec2>
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Neg, MwScriptClassId::CMwCmdExpVec2Neg)
    MW_CHUNK_LIST(CMwCmdExpVec2, {MwScriptClassId::CMwCmdExpVec2Neg, MwChunk_ReadWrite})
public:
    CMwCmdExpVec2Neg() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveOperatorChunks(ar, chunkId, CMwCmdExpVec2::ClassId, ClassId);
    }
    void Run() override;
};
