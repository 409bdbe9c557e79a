// CMwCmdIf: runs its if block when its Bool condition is true, else its
// else block when there is one.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdBlock.h"
#include "script/MwCmdExpBool.h"
#include "script/MwCmdInst.h"

class CMwCmdIf : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdIf, MwScriptClassId::CMwCmdIf)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdIf, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdIf() = default;

    // After a resume, the block the resume chose goes on (the condition is
    // not asked twice).
    void Run() override;
    // Asks the condition again and resumes the block it chooses; a choice
    // that is now another block, or none, ends the run (one log line) and
    // the statements after the If do not run in it.
    bool Resume(u32 runIndex) override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override;
    // Condition and if block are required.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    const char* GetMissingPart() const override
    {
        return m_Condition && m_IfBlock ? nullptr : ScriptChildLeftOut;
    }

    CMwNodRef<CMwCmdExpBool> m_Condition;
    CMwNodRef<CMwCmdBlock> m_IfBlock;
    CMwNodRef<CMwCmdBlock> m_ElseBlock;

private:
    CMwCmdBlock* Choose();

    CMwCmdBlock* m_Resumed = nullptr; // the block a resume brought up
};
