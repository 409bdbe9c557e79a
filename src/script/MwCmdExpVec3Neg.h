// CMwCmdExpVec3Neg: -a. The Vec3 chunk is empty; the own chunk holds the the
// operand (m_Operand). The first operand's value is copied before the second
// one runs.
#pragma once

#include "script/MwCmdExpOperands.h"
#include "script/MwCmdExpVec3.h"

class CMwCmdExpVec3Neg : public CMwCmdExpUnaryOf<CMwCmdExpVec3, CMwCmdExpVec3>
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Neg, MwScriptClassId::CMwCmdExpVec3Neg)
    MW_CHUNK_LIST(CMwCmdExpVec3, {MwScriptClassId::CMwCmdExpVec3Neg, MwChunk_ReadWrite})
public:
    CMwCmdExpVec3Neg() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveOperatorChunks(ar, chunkId, CMwCmdExpVec3::ClassId, ClassId);
    }
    void Run() override;
};
