// CMwCmdExpVec2Ident: reads a Vec2 variable by name (bound once, at binding) into
// the Vec2 value; the value can be written back to the variable.
#pragma once

#include "script/BlockVariable.h"
#include "script/MwCmdExpVec2.h"
#include "script/MwCmdIdentAccess.h"

class CMwCmdExpVec2Ident : public CMwCmdExpVec2
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Ident, MwScriptClassId::CMwCmdExpVec2Ident)
    MW_CHUNK_LIST(CMwCmdExpVec2, {MwScriptClassId::CMwCmdExpVec2Ident, MwChunk_ReadWrite})
public:
    static constexpr u32 TypeMask = (1u << BlockVariable_Vec2);

    CMwCmdExpVec2Ident() = default;

    // The parent's chunk with an empty body, then the name.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void WriteBack() override;
    u32 IsReadOnly() const override { return 0; }

    CMwCmdIdentAccess m_Access;
};
