// CMwCmdExpDiff: Value1 differs from Value2: the negation of CMwCmdExpEgal's
// comparison (operands of different expression kinds differ). Value1 and
// Value2 may be assigned through reflection.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpBool.h"
#include "script/MwCmdExpEgal.h"
#include "script/MwCmdExpOperands.h"

class CMwCmdExpDiff : public CMwCmdExpBinaryOf<CMwCmdExpBool, CMwCmdExp, CMwCmdExp>
{
    MW_DECLARE_CLASS(CMwCmdExpDiff, MwScriptClassId::CMwCmdExpDiff)
    MW_CHUNK_LIST(CMwCmdExpBool, {MwScriptClassId::CMwCmdExpDiff, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdExpDiff() = default;

    // 0x0103B000: the Bool; 0x0103E000: Value1, Value2.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
};
