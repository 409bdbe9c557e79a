// CMwCmdExpVec2Param: reads a reflected member into the Vec2 value: the 2 floats. The
// member is reached through the embedded member-access record; its parent chunk written empty.
#pragma once

#include "script/MwCmdExpParam.h"
#include "script/MwCmdExpVec2.h"

class CMwCmdExpVec2Param : public CMwCmdExpParamOf<CMwCmdExpVec2>
{
    MW_DECLARE_CLASS(CMwCmdExpVec2Param, MwScriptClassId::CMwCmdExpVec2Param)
    MW_CHUNK_LIST(CMwCmdExpVec2, {MwScriptClassId::CMwCmdExpVec2Param, MwChunk_Read},
                  {MwScriptClassId::CMwCmdExpVec2Param + 1, MwChunk_ReadWrite})
public:
    CMwCmdExpVec2Param() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override { return ArchiveParam(ar, chunkId, ClassId); }

protected:
    void TakeValue(const void* value) override;
};
