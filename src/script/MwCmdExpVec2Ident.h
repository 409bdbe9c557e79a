// CMwCmdExpVec2Ident: reads a Vec2 variable by name into the Vec2 value; the
// value can be written back to the variable.
#pragma once

#include "script/MwCmdExpIdent.h"
#include "script/MwCmdExpVec2.h"

class CMwCmdExpVec2Ident : public CMwCmdExpIdentOf<CMwCmdExpVec2, 1u << BlockVariable_Vec2>
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Ident, MwScriptClassId::CMwCmdExpVec2Ident)
    MW_CHUNK_LIST(CMwCmdExpVec2, {MwScriptClassId::CMwCmdExpVec2Ident, MwChunk_ReadWrite})
public:
    CMwCmdExpVec2Ident() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveIdent(ar, chunkId, ClassId, true);
    }
};
