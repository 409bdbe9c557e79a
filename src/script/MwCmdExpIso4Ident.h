// CMwCmdExpIso4Ident: reads a Iso4 variable by name (bound once, at binding) into
// the Iso4 value; the value can be written back to the variable.
#pragma once

#include "script/BlockVariable.h"
#include "script/MwCmdExpIso4.h"
#include "script/MwCmdIdentAccess.h"

class CMwCmdExpIso4Ident : public CMwCmdExpIso4
{
    MW_DECLARE_CLASS(CMwCmdExpIso4Ident, MwScriptClassId::CMwCmdExpIso4Ident)
    MW_CHUNK_LIST(CMwCmdExpIso4, {MwScriptClassId::CMwCmdExpIso4Ident, MwChunk_ReadWrite})
public:
    static constexpr u32 TypeMask = (1u << BlockVariable_Iso4);

    CMwCmdExpIso4Ident() = default;

    // The parent's chunk with an empty body, then the name.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void WriteBack() override;
    u32 IsReadOnly() const override { return 0; }

    CMwCmdIdentAccess m_Access;
};
