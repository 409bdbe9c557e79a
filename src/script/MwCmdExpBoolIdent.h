// CMwCmdExpBoolIdent: reads a Bool variable by name into the Bool value; the
// value can be written back to the variable.
#pragma once

#include "script/MwCmdExpBool.h"
#include "script/MwCmdExpIdent.h"

class CMwCmdExpBoolIdent : public CMwCmdExpIdentOf<CMwCmdExpBool, 1u << BlockVariable_Bool>
{
    MW_DECLARE_CLASS(CMwCmdExpBoolIdent, MwScriptClassId::CMwCmdExpBoolIdent)
    MW_CHUNK_LIST(CMwCmdExpBool, {MwScriptClassId::CMwCmdExpBoolIdent, MwChunk_ReadWrite})
public:
    CMwCmdExpBoolIdent() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveIdent(ar, chunkId, ClassId, true);
    }
};
