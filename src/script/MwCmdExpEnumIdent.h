// CMwCmdExpEnumIdent: reads a Enum variable by name (bound once, at binding) into
// the Enum value; the value can be written back to the variable.
#pragma once

#include "script/BlockVariable.h"
#include "script/MwCmdExpEnum.h"
#include "script/MwCmdIdentAccess.h"

class CMwCmdExpEnumIdent : public CMwCmdExpEnum
{
    MW_DECLARE_CLASS(CMwCmdExpEnumIdent, MwScriptClassId::CMwCmdExpEnumIdent)
    MW_CHUNK_LIST(CMwCmdExpEnum, {MwScriptClassId::CMwCmdExpEnumIdent, MwChunk_ReadWrite})
public:
    static constexpr u32 TypeMask = (1u << BlockVariable_Enum);

    CMwCmdExpEnumIdent() = default;

    // The parent's chunk, then the name.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void WriteBack() override;
    u32 IsReadOnly() const override { return 0; }

    CMwCmdIdentAccess m_Access;
};
