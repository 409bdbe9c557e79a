// CSystemCmdExec: script instruction stored with its expressions and a flag;
// running it does nothing.
#pragma once

#include "foundation/nod/MwNod.h"
#include "script/MwCmdScriptClasses.h"
#include "system/SystemCmdScript.h"

class CSystemCmdExec : public CMwCmdInst
{
    MW_DECLARE_CLASS(CSystemCmdExec, 0x0B010000)
    MW_CHUNK_LIST(CMwCmdInst, {0x0B010000, MwChunk_Read}, {0x0B010001, MwChunk_ReadWrite})
public:
    CSystemCmdExec() = default;

    // 0x0B010000 (the old form, read only): first expression, flag;
    // 0x0B010001: both expressions, flag.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override { m_Expressions.Set(nullptr, nullptr); }

    CMwCmdScript* GetFirst() const { return m_Expressions.GetFirst(); }
    CMwCmdScript* GetSecond() const { return m_Expressions.GetSecond(); }
    void SetExpressions(CMwCmdExp* first, CMwCmdExp* second) { m_Expressions.Set(first, second); }
    u32 GetFlag() const { return m_Flag; }
    void SetFlag(u32 flag) { m_Flag = flag; }

private:
    CSystemCmdExpressions m_Expressions;
    u32 m_Flag = 0;
};
