// CMwCmdExpEnumIdent: reads a Enum variable by name into the Enum value; the
// value can be written back to the variable.
#pragma once

#include "script/MwCmdExpEnum.h"
#include "script/MwCmdExpIdent.h"

class CMwCmdExpEnumIdent : public CMwCmdExpIdentOf<CMwCmdExpEnum, 1u << BlockVariable_Enum>
{
    MW_DECLARE_CLASS(CMwCmdExpEnumIdent, MwScriptClassId::CMwCmdExpEnumIdent)
    MW_CHUNK_LIST(CMwCmdExpEnum, {MwScriptClassId::CMwCmdExpEnumIdent, MwChunk_ReadWrite})
public:
    CMwCmdExpEnumIdent() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveIdent(ar, chunkId, ClassId, false);
    }
};
