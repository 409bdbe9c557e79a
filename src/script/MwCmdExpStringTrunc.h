// CMwCmdExpStringTrunc: the text of m_Source cut at the first occurrence of
// m_Separator's text (case-sensitive; an empty separator is found at 0): the
// part before it (m_KeepLeft not 0) or after it, with the separator when
// m_IncludeSeparator's Bool is not 0; the whole text when the separator does
// not occur. Chunks: an empty String chunk, then 0x010A3000 with the three
// operands and the keep-left flag.
#pragma once

#include "script/MwCmdExpBool.h"
#include "script/MwCmdExpString.h"

class CMwCmdExpStringTrunc : public CMwCmdExpString
{
    MW_DECLARE_CLASS(CMwCmdExpStringTrunc, MwScriptClassId::CMwCmdExpStringTrunc)
    MW_CHUNK_LIST(CMwCmdExpString, {MwScriptClassId::CMwCmdExpStringTrunc, MwChunk_ReadWrite})
public:
    CMwCmdExpStringTrunc() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    const char* GetMissingPart() const override
    {
        return m_Source && m_Separator && m_IncludeSeparator ? nullptr : ScriptChildLeftOut;
    }
    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override;

    CMwNodRef<CMwCmdExpString> m_Source;
    CMwNodRef<CMwCmdExpString> m_Separator;
    CMwNodRef<CMwCmdExpBool> m_IncludeSeparator;
    u32 m_KeepLeft = 0;
};
