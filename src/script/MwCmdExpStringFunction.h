// CMwCmdExpStringFunction: calls a script function for a String value (see
// MwCmdExpFunction.h); writes its base's chunk empty.
#pragma once

#include "script/MwCmdExpFunction.h"
#include "script/MwCmdExpString.h"

class CMwCmdExpStringFunction : public CMwCmdExpFunctionOf<CMwCmdExpString>
{
    MW_DECLARE_CLASS(CMwCmdExpStringFunction, MwScriptClassId::CMwCmdExpStringFunction)
    MW_CHUNK_LIST(CMwCmdExpString, {MwScriptClassId::CMwCmdExpStringFunction, MwChunk_ReadWrite})
public:
    CMwCmdExpStringFunction() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveCall(ar, chunkId, ClassId, true);
    }
};
