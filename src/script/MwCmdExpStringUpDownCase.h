// CMwCmdExpStringUpDownCase: the text of a String expression (m_Operand) in
// upper case (m_UpperCase not 0) or lower case; only A-Z and a-z change.
// Chunks: an empty String chunk, then 0x010A7000 with the operand and the
// flag.
#pragma once

#include "script/MwCmdExpOperands.h"
#include "script/MwCmdExpString.h"

class CMwCmdExpStringUpDownCase : public CMwCmdExpUnaryOf<CMwCmdExpString, CMwCmdExpString>
{
    MW_DECLARE_CLASS(CMwCmdExpStringUpDownCase, MwScriptClassId::CMwCmdExpStringUpDownCase)
    MW_CHUNK_LIST(CMwCmdExpString, {MwScriptClassId::CMwCmdExpStringUpDownCase, MwChunk_ReadWrite})
public:
    CMwCmdExpStringUpDownCase() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;

    u32 m_UpperCase = 0;
};
