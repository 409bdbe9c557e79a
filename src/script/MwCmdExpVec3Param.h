// CMwCmdExpVec3Param: reads a reflected member into the Vec3 value: the 3 floats (of a 3-vector or a colour). The
// member is reached through the embedded member-access record; its parent chunk written empty.
#pragma once

#include "script/MwCmdExpParam.h"
#include "script/MwCmdExpVec3.h"

class CMwCmdExpVec3Param : public CMwCmdExpParamOf<CMwCmdExpVec3>
{
    MW_DECLARE_CLASS(CMwCmdExpVec3Param, MwScriptClassId::CMwCmdExpVec3Param)
    MW_CHUNK_LIST(CMwCmdExpVec3, {MwScriptClassId::CMwCmdExpVec3Param, MwChunk_Read},
                  {MwScriptClassId::CMwCmdExpVec3Param + 1, MwChunk_ReadWrite})
public:
    CMwCmdExpVec3Param() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override { return ArchiveParam(ar, chunkId, ClassId); }

protected:
    void TakeValue(const void* value) override;
};
