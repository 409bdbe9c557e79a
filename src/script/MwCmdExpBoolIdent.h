// CMwCmdExpBoolIdent: reads a Bool variable by name (bound once, at binding) into
// the Bool value; the value can be written back to the variable.
#pragma once

#include "script/BlockVariable.h"
#include "script/MwCmdExpBool.h"
#include "script/MwCmdIdentAccess.h"

class CMwCmdExpBoolIdent : public CMwCmdExpBool
{
    MW_DECLARE_CLASS(CMwCmdExpBoolIdent, MwScriptClassId::CMwCmdExpBoolIdent)
    MW_CHUNK_LIST(CMwCmdExpBool, {MwScriptClassId::CMwCmdExpBoolIdent, MwChunk_ReadWrite})
public:
    static constexpr u32 TypeMask = (1u << BlockVariable_Bool);

    CMwCmdExpBoolIdent() = default;

    // The parent's chunk with an empty body, then the name.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void WriteBack() override;
    u32 IsReadOnly() const override { return 0; }

    CMwCmdIdentAccess m_Access;
};
