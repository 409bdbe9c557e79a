// CMwCmdExpStringIdent: reads a String variable by name (bound once, at binding) into
// the String value; the value can be written back to the variable.
#pragma once

#include "script/BlockVariable.h"
#include "script/MwCmdExpString.h"
#include "script/MwCmdIdentAccess.h"

class CMwCmdExpStringIdent : public CMwCmdExpString
{
    MW_DECLARE_CLASS(CMwCmdExpStringIdent, MwScriptClassId::CMwCmdExpStringIdent)
    MW_CHUNK_LIST(CMwCmdExpString, {MwScriptClassId::CMwCmdExpStringIdent, MwChunk_ReadWrite})
public:
    static constexpr u32 TypeMask = (1u << BlockVariable_String);

    CMwCmdExpStringIdent() = default;

    // The parent's chunk with an empty body, then the name.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void WriteBack() override;
    u32 IsReadOnly() const override { return 0; }

    CMwCmdIdentAccess m_Access;
};
