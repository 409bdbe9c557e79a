// CMwCmdBreak: ends its loop: the blocks from its own up to the loop's body
// stop and the loop's break flag is set.
#pragma once

#include "script/MwCmdLoopJump.h"

class CMwCmdBreak : public CMwCmdLoopJump
{
    MW_DECLARE_CLASS(CMwCmdBreak, MwScriptClassId::CMwCmdBreak)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdBreak, MwChunk_ReadWrite})
public:
    CMwCmdBreak() = default;

    void Run() override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
};
