// CMwCmdExpClassIdent: reads a Class variable by name (bound once, at binding) into
// the Class value; the value can be written back to the variable.
#pragma once

#include "script/BlockVariable.h"
#include "script/MwCmdExpClass.h"
#include "script/MwCmdIdentAccess.h"

class CMwCmdExpClassIdent : public CMwCmdExpClass
{
    MW_DECLARE_CLASS(CMwCmdExpClassIdent, MwScriptClassId::CMwCmdExpClassIdent)
    MW_CHUNK_LIST(CMwCmdExpClass, {MwScriptClassId::CMwCmdExpClassIdent, MwChunk_ReadWrite})
public:
    static constexpr u32 TypeMask = (1u << BlockVariable_Class);

    CMwCmdExpClassIdent() = default;

    // The parent's chunk, then the name.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void WriteBack() override;
    u32 IsReadOnly() const override { return 0; }

    CMwCmdIdentAccess m_Access;
};
