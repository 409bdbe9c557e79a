// CMwCmdExpNot: not Value (member Value, field m_Operand, a Bool
// expression).
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpBool.h"
#include "script/MwCmdExpOperands.h"

class CMwCmdExpNot : public CMwCmdExpUnaryOf<CMwCmdExpBool, CMwCmdExpBool>
{
    MW_DECLARE_CLASS(CMwCmdExpNot, MwScriptClassId::CMwCmdExpNot)
    MW_CHUNK_LIST(CMwCmdExpBool, {MwScriptClassId::CMwCmdExpNot, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdExpNot() = default;

    // 0x0103B000: the Bool; 0x01045000: Value.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
};
