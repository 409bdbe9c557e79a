// CMwCmdSwitchType: runs the case of the first class id that the node held
// in a variable is of, or the default block (no match, or a match whose case
// is null or beyond the cases). A null node, or no variable of the name,
// logs "SwitchType Failed : Null nod" and runs nothing.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdBlockCast.h"
#include "script/MwCmdInst.h"

class CMwCmdSwitchType : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdSwitchType, MwScriptClassId::CMwCmdSwitchType)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdSwitchType, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdSwitchType() = default;

    // After a resume, the block the resume chose goes on.
    void Run() override;
    // Chooses again and resumes that block; another block, none or a null
    // node now ends the run (one log line).
    bool Resume(u32 runIndex) override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override;
    // The class ids and the cases come with counts of their own.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    CFastString m_VariableName;
    CFastBuffer<u32> m_ClassIds;
    CFastBuffer<CMwNodRef<CMwCmdBlockCast>> m_CaseArray;
    CMwNodRef<CMwCmdBlock> m_DefaultBlock;

private:
    // The node of the variable, null when there is none.
    CMwNod* FindNod() const;
    CMwCmdBlock* Choose(CMwNod* nod) const;

    CMwCmdBlock* m_Resumed = nullptr; // the block a resume brought up
};
