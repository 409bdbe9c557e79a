// CMwCmdLog: writes its String expression's current value as one log line,
// without running the expression (a literal holds its text from the file, a
// computed string its last evaluation).
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpString.h"
#include "script/MwCmdInst.h"

class CMwCmdLog : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdLog, MwScriptClassId::CMwCmdLog)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdLog, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdLog() = default;

    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override { m_Text.Reset(); }
    // The text is required.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    const char* GetMissingPart() const override { return m_Text ? nullptr : ScriptChildLeftOut; }

    CMwNodRef<CMwCmdExpString> m_Text;
};
