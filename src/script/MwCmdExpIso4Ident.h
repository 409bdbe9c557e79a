// CMwCmdExpIso4Ident: reads a Iso4 variable by name into the Iso4 value; the
// value can be written back to the variable.
#pragma once

#include "script/MwCmdExpIdent.h"
#include "script/MwCmdExpIso4.h"

class CMwCmdExpIso4Ident : public CMwCmdExpIdentOf<CMwCmdExpIso4, 1u << BlockVariable_Iso4>
{
    MW_DECLARE_CLASS(CMwCmdExpIso4Ident, MwScriptClassId::CMwCmdExpIso4Ident)
    MW_CHUNK_LIST(CMwCmdExpIso4, {MwScriptClassId::CMwCmdExpIso4Ident, MwChunk_ReadWrite})
public:
    CMwCmdExpIso4Ident() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveIdent(ar, chunkId, ClassId, true);
    }
};
