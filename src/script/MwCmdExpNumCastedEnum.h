// CMwCmdExpNumCastedEnum: the index of an Enum expression's value as a Num
// (the operand, m_Operand). The type read from the file stays (a valid
// script stores Integer). Chunks: 0x01046000 with the type alone, then
// 0x010A8000 with the operand.
#pragma once

#include "script/MwCmdExpEnum.h"
#include "script/MwCmdExpNum.h"
#include "script/MwCmdExpOperands.h"

class CMwCmdExpNumCastedEnum : public CMwCmdExpUnaryOf<CMwCmdExpNum, CMwCmdExpEnum>
{
    MW_DECLARE_CLASS(CMwCmdExpNumCastedEnum, MwScriptClassId::CMwCmdExpNumCastedEnum)
    MW_CHUNK_LIST(CMwCmdExpNum, {MwScriptClassId::CMwCmdExpNumCastedEnum, MwChunk_ReadWrite})
public:
    CMwCmdExpNumCastedEnum() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
};
