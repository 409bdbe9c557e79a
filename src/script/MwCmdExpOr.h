// CMwCmdExpOr: Value1 or Value2, short-circuit: a true Value1 gives 1 without
// running Value2.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpBool.h"
#include "script/MwCmdExpOperands.h"

class CMwCmdExpOr : public CMwCmdExpBinaryOf<CMwCmdExpBool, CMwCmdExpBool, CMwCmdExpBool>
{
    MW_DECLARE_CLASS(CMwCmdExpOr, MwScriptClassId::CMwCmdExpOr)
    MW_CHUNK_LIST(CMwCmdExpBool, {MwScriptClassId::CMwCmdExpOr, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdExpOr() = default;

    // 0x0103B000: the Bool; its own chunk: Value1, Value2 (Bool expressions).
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
};
