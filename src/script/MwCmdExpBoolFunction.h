// CMwCmdExpBoolFunction: calls a script function for a Bool value (see
// MwCmdExpFunction.h); keeps the Bool value in its base's chunk.
#pragma once

#include "script/MwCmdExpBool.h"
#include "script/MwCmdExpFunction.h"

class CMwCmdExpBoolFunction : public CMwCmdExpFunctionOf<CMwCmdExpBool>
{
    MW_DECLARE_CLASS(CMwCmdExpBoolFunction, MwScriptClassId::CMwCmdExpBoolFunction)
    MW_CHUNK_LIST(CMwCmdExpBool, {MwScriptClassId::CMwCmdExpBoolFunction, MwChunk_ReadWrite})
public:
    CMwCmdExpBoolFunction() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveCall(ar, chunkId, ClassId, false);
    }
};
