// CMwCmdExpVec3Function: calls a script function for a Vec3 value (see
// MwCmdExpFunction.h); writes its base's chunk empty.
#pragma once

#include "script/MwCmdExpFunction.h"
#include "script/MwCmdExpVec3.h"

class CMwCmdExpVec3Function : public CMwCmdExpFunctionOf<CMwCmdExpVec3>
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Function, MwScriptClassId::CMwCmdExpVec3Function)
    MW_CHUNK_LIST(CMwCmdExpVec3, {MwScriptClassId::CMwCmdExpVec3Function, MwChunk_ReadWrite})
public:
    CMwCmdExpVec3Function() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveCall(ar, chunkId, ClassId, true);
    }
};
