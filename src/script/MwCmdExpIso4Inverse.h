// CMwCmdExpIso4Inverse: the inverse of the Iso4 A (m_Operand) taken as an
// orthonormal transform: rotation R_A transposed, translation -(R_A^T t_A);
// the rotation is not checked. The Iso4 chunk is empty; the operand is in
// chunk 0x01063000, shared with CMwCmdExpIso4Mult.
#pragma once

#include "script/MwCmdExpIso4.h"
#include "script/MwCmdExpIso4Mult.h"
#include "script/MwCmdExpOperands.h"

class CMwCmdExpIso4Inverse : public CMwCmdExpUnaryOf<CMwCmdExpIso4, CMwCmdExpIso4>
{
    MW_DECLARE_CLASS(CMwCmdExpIso4Inverse, MwScriptClassId::CMwCmdExpIso4Inverse)
    MW_CHUNK_LIST(CMwCmdExpIso4, {ScriptIso4OperandChunk, MwChunk_ReadWrite})
public:
    CMwCmdExpIso4Inverse() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveOperatorChunks(ar, chunkId, CMwCmdExpIso4::ClassId, ScriptIso4OperandChunk);
    }
    void Run() override;
};
