// CMwCmdWhile: runs its block while its Bool condition holds; the block's
// owner loop, stopped by Break (a break statement, or a nested block that
// suspends or returns).
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpBool.h"
#include "script/MwCmdLoop.h"

class CMwCmdWhile : public CMwCmdLoop
{
    MW_DECLARE_CLASS(CMwCmdWhile, MwScriptClassId::CMwCmdWhile)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdWhile, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdWhile() = default;

    // Condition, block; a resumed run re-enters the block without asking the
    // condition again (its resume did). A missing condition or block runs
    // nothing.
    void Run() override;
    // Asks the condition: still true, the block resumes; false, the run ends.
    bool Resume(u32 runIndex) override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    CMwNodRef<CMwCmdExpBool> m_Condition;

private:
    bool Test();

    CMwCmdBlock* m_Resumed = nullptr; // the block a resume brought up
};
