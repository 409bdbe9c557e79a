// CMwCmdExpAnd: Value1 and Value2, short-circuit: a false Value1 gives 0 without
// running Value2.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpBool.h"
#include "script/MwCmdExpOperands.h"

class CMwCmdExpAnd : public CMwCmdExpBinaryOf<CMwCmdExpBool, CMwCmdExpBool, CMwCmdExpBool>
{
    MW_DECLARE_CLASS(CMwCmdExpAnd, MwScriptClassId::CMwCmdExpAnd)
    MW_CHUNK_LIST(CMwCmdExpBool, {MwScriptClassId::CMwCmdExpAnd, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdExpAnd() = default;

    // 0x0103B000: the Bool; its own chunk: Value1, Value2 (Bool expressions).
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
};
