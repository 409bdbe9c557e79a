// CMwCmdExpClassFunction: calls a script function for a Class value (see
// MwCmdExpFunction.h); writes its base's chunk empty.
#pragma once

#include "script/MwCmdExpClass.h"
#include "script/MwCmdExpFunction.h"

class CMwCmdExpClassFunction : public CMwCmdExpFunctionOf<CMwCmdExpClass>
{
    MW_DECLARE_CLASS(CMwCmdExpClassFunction, MwScriptClassId::CMwCmdExpClassFunction)
    MW_CHUNK_LIST(CMwCmdExpClass, {MwScriptClassId::CMwCmdExpClassFunction, MwChunk_ReadWrite})
public:
    CMwCmdExpClassFunction() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveCall(ar, chunkId, ClassId, true);
    }
};
