// CSystemCmdAssert: script instruction stored with its expressions; running
// it does nothing.
#pragma once

#include "foundation/nod/MwNod.h"
#include "script/MwCmdScriptClasses.h"
#include "system/SystemCmdScript.h"

class CSystemCmdAssert : public CMwCmdInst
{
    // The class id is also the id of its single chunk, which is both read and written.
    MW_DECLARE_CLASS(CSystemCmdAssert, 0x0B011000)
    MW_CHUNK_LIST(CMwCmdInst, {0x0B011000, MwChunk_ReadWrite})
public:
    CSystemCmdAssert() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Empty: the expressions are stored and linked into the tree, but nothing is evaluated.
    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    // Both references are cleared; the second one may already be null.
    void DropScriptChildren() override { m_Expressions.Set(nullptr, nullptr); }

    CMwCmdScript* GetFirst() const { return m_Expressions.GetFirst(); }
    CMwCmdScript* GetSecond() const { return m_Expressions.GetSecond(); }
    void SetExpressions(CMwCmdExp* first, CMwCmdExp* second) { m_Expressions.Set(first, second); }

private:
    // Owns the two expressions; the second may be null.
    CSystemCmdExpressions m_Expressions;
};
