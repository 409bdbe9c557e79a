// CMwCmdWait: runs its Bool condition; when false, the run is suspended until
// the main block's wake-up finds it true, then goes on at the next statement;
// when already true, nothing happens. Inside a procedure or function body a
// false condition acts as a Return instead (CMwCmdBlockProcedure::StopSuspensionInProcedure).
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpBool.h"
#include "script/MwCmdInst.h"

class CMwCmdWait : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdWait, MwScriptClassId::CMwCmdWait)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdWait, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdWait() = default;

    void Run() override;
    // Steps the block past this statement.
    bool Resume(u32 runIndex) override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override { m_Condition.Reset(); }
    // The condition is required.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    const char* GetMissingPart() const override { return m_Condition ? nullptr : ScriptChildLeftOut; }

    CMwNodRef<CMwCmdExpBool> m_Condition;
};
