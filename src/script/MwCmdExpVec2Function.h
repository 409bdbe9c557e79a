// CMwCmdExpVec2Function: calls a script function for a Vec2 value (see
// MwCmdExpFunction.h); writes its base's chunk empty.
#pragma once

#include "script/MwCmdExpFunction.h"
#include "script/MwCmdExpVec2.h"

class CMwCmdExpVec2Function : public CMwCmdExpFunctionOf<CMwCmdExpVec2>
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Function, MwScriptClassId::CMwCmdExpVec2Function)
    MW_CHUNK_LIST(CMwCmdExpVec2, {MwScriptClassId::CMwCmdExpVec2Function, MwChunk_ReadWrite})
public:
    CMwCmdExpVec2Function() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveCall(ar, chunkId, ClassId, true);
    }
};
