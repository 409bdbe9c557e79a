// CMwCmdExpIso4Function: calls a script function for a Iso4 value (see
// MwCmdExpFunction.h); writes its base's chunk empty.
#pragma once

#include "script/MwCmdExpFunction.h"
#include "script/MwCmdExpIso4.h"

class CMwCmdExpIso4Function : public CMwCmdExpFunctionOf<CMwCmdExpIso4>
{
    MW_DECLARE_CLASS(CMwCmdExpIso4Function, MwScriptClassId::CMwCmdExpIso4Function)
    MW_CHUNK_LIST(CMwCmdExpIso4, {MwScriptClassId::CMwCmdExpIso4Function, MwChunk_ReadWrite})
public:
    CMwCmdExpIso4Function() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveCall(ar, chunkId, ClassId, true);
    }
};
