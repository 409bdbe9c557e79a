// CMwCmdExpIso4Param: reads a reflected member into the Iso4 value: the 12 floats. The
// member is reached through the embedded member-access record; its parent chunk written empty.
#pragma once

#include "script/MwCmdExpIso4.h"
#include "script/MwCmdExpParam.h"

class CMwCmdExpIso4Param : public CMwCmdExpParamOf<CMwCmdExpIso4>
{
    MW_DECLARE_CLASS(CMwCmdExpIso4Param, MwScriptClassId::CMwCmdExpIso4Param)
    MW_CHUNK_LIST(CMwCmdExpIso4, {MwScriptClassId::CMwCmdExpIso4Param, MwChunk_Read},
                  {MwScriptClassId::CMwCmdExpIso4Param + 1, MwChunk_ReadWrite})
public:
    CMwCmdExpIso4Param() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override { return ArchiveParam(ar, chunkId, ClassId); }

protected:
    void TakeValue(const void* value) override;
};
