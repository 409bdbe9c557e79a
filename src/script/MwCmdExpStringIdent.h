// CMwCmdExpStringIdent: reads a String variable by name into the String value; the
// value can be written back to the variable.
#pragma once

#include "script/MwCmdExpIdent.h"
#include "script/MwCmdExpString.h"

class CMwCmdExpStringIdent : public CMwCmdExpIdentOf<CMwCmdExpString, 1u << BlockVariable_String>
{
    MW_DECLARE_CLASS(CMwCmdExpStringIdent, MwScriptClassId::CMwCmdExpStringIdent)
    MW_CHUNK_LIST(CMwCmdExpString, {MwScriptClassId::CMwCmdExpStringIdent, MwChunk_ReadWrite})
public:
    CMwCmdExpStringIdent() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveIdent(ar, chunkId, ClassId, true);
    }
};
