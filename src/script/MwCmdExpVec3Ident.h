// CMwCmdExpVec3Ident: reads a Vec3 variable by name (bound once, at binding) into
// the Vec3 value; the value can be written back to the variable.
#pragma once

#include "script/BlockVariable.h"
#include "script/MwCmdExpVec3.h"
#include "script/MwCmdIdentAccess.h"

class CMwCmdExpVec3Ident : public CMwCmdExpVec3
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Ident, MwScriptClassId::CMwCmdExpVec3Ident)
    MW_CHUNK_LIST(CMwCmdExpVec3, {MwScriptClassId::CMwCmdExpVec3Ident, MwChunk_ReadWrite})
public:
    static constexpr u32 TypeMask = (1u << BlockVariable_Vec3);

    CMwCmdExpVec3Ident() = default;

    // The parent's chunk with an empty body, then the name.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void WriteBack() override;
    u32 IsReadOnly() const override { return 0; }

    CMwCmdIdentAccess m_Access;
};
