// CMwCmdExpEnumCastedNum: the enumerated value whose index is a Num's 4
// value bytes taken as an unsigned integer (the operand, m_Operand). An index
// that is not below the text count of the node's enumerated member, or a
// node without one (its Enum chunk left out of the file), keeps the value
// and logs "Error in enum cast : trying to set value " with the number as a
// signed grouped decimal. Chunks: the full Enum chunk, then 0x010A9000 with
// the operand.
#pragma once

#include "script/MwCmdExpEnum.h"
#include "script/MwCmdExpNum.h"
#include "script/MwCmdExpOperands.h"

class CMwCmdExpEnumCastedNum : public CMwCmdExpUnaryOf<CMwCmdExpEnum, CMwCmdExpNum>
{
    MW_DECLARE_CLASS(CMwCmdExpEnumCastedNum, MwScriptClassId::CMwCmdExpEnumCastedNum)
    MW_CHUNK_LIST(CMwCmdExpEnum, {MwScriptClassId::CMwCmdExpEnumCastedNum, MwChunk_ReadWrite})
public:
    CMwCmdExpEnumCastedNum() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
};
