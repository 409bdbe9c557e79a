// CMwCmdReturn: runs its expression (any, or none), then stops the blocks up
// to the procedure or main block through its block's Return.
#pragma once

#include "script/MwCmdExp.h"
#include "script/MwCmdInst.h"

class CMwCmdReturn : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdReturn, MwScriptClassId::CMwCmdReturn)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdReturn, MwChunk_ReadWrite})
public:
    CMwCmdReturn() = default;

    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override { m_Value.Reset(); }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    CMwNodRef<CMwCmdExp> m_Value;
};
