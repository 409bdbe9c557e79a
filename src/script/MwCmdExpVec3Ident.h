// CMwCmdExpVec3Ident: reads a Vec3 variable by name into the Vec3 value; the
// value can be written back to the variable.
#pragma once

#include "script/MwCmdExpIdent.h"
#include "script/MwCmdExpVec3.h"

class CMwCmdExpVec3Ident : public CMwCmdExpIdentOf<CMwCmdExpVec3, 1u << BlockVariable_Vec3>
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Ident, MwScriptClassId::CMwCmdExpVec3Ident)
    MW_CHUNK_LIST(CMwCmdExpVec3, {MwScriptClassId::CMwCmdExpVec3Ident, MwChunk_ReadWrite})
public:
    CMwCmdExpVec3Ident() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveIdent(ar, chunkId, ClassId, true);
    }
};
