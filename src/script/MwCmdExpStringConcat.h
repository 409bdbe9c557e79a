// CMwCmdExpStringConcat: the text of a (m_Value1) followed by the text of b
// (m_Value2), both expressions of any typed class, as their ToString gives
// them ("1 234xy", "True0.5"). Chunks: an empty String chunk, then the own
// chunk (0x00105100) with the two operands.
#pragma once

#include "script/MwCmdExpOperands.h"
#include "script/MwCmdExpString.h"

class CMwCmdExpStringConcat : public CMwCmdExpBinaryOf<CMwCmdExpString, CMwCmdExp, CMwCmdExp>
{
    MW_DECLARE_CLASS(CMwCmdExpStringConcat, MwScriptClassId::CMwCmdExpStringConcat)
    MW_CHUNK_LIST(CMwCmdExpString, {MwScriptClassId::CMwCmdExpStringConcat, MwChunk_ReadWrite})
public:
    CMwCmdExpStringConcat() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveOperatorChunks(ar, chunkId, CMwCmdExpString::ClassId, ClassId);
    }
    void Run() override;
};
