// CMwCmdContinue: ends the current pass of its loop: the blocks from its own up
// to the loop's body stop; the loop goes on.
#pragma once

#include "script/MwCmdLoopJump.h"

class CMwCmdContinue : public CMwCmdLoopJump
{
    MW_DECLARE_CLASS(CMwCmdContinue, MwScriptClassId::CMwCmdContinue)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdContinue, MwChunk_ReadWrite})
public:
    CMwCmdContinue() = default;

    void Run() override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
};
