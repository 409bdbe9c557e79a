// CMwCmdSwitch: runs the case block of the value of an enumerated member
// read, or the default block where that case is null or beyond the cases.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdBlock.h"
#include "script/MwCmdInst.h"

class CMwCmdExpEnumParam;

class CMwCmdSwitch : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdSwitch, MwScriptClassId::CMwCmdSwitch)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdSwitch, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdSwitch();
    ~CMwCmdSwitch() override;

    // After a resume, the block the resume chose goes on.
    void Run() override;
    // Reads the value again and resumes the block it chooses; a choice that
    // is now another block, or none, ends the run (one log line).
    bool Resume(u32 runIndex) override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override;
    // The enum read is required; cases may be null.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    const char* GetMissingPart() const override { return m_EnumParam ? nullptr : ScriptChildLeftOut; }

    CMwNodRef<CMwCmdExpEnumParam> m_EnumParam;
    CFastBuffer<CMwNodRef<CMwCmdBlock>> m_CaseArray;
    CMwNodRef<CMwCmdBlock> m_DefaultBlock;

private:
    CMwCmdBlock* Choose();

    CMwCmdBlock* m_Resumed = nullptr; // the block a resume brought up
};
