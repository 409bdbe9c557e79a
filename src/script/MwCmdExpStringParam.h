// CMwCmdExpStringParam: reads a reflected member into the String value: a copy of the string. The
// member is reached through the embedded member-access record; its parent chunk written empty.
#pragma once

#include "script/MwCmdExpParam.h"
#include "script/MwCmdExpString.h"

class CMwCmdExpStringParam : public CMwCmdExpParamOf<CMwCmdExpString>
{
    MW_DECLARE_CLASS(CMwCmdExpStringParam, MwScriptClassId::CMwCmdExpStringParam)
    MW_CHUNK_LIST(CMwCmdExpString, {MwScriptClassId::CMwCmdExpStringParam, MwChunk_Read},
                  {MwScriptClassId::CMwCmdExpStringParam + 1, MwChunk_ReadWrite})
public:
    CMwCmdExpStringParam() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override { return ArchiveParam(ar, chunkId, ClassId); }

protected:
    void TakeValue(const void* value) override;
};
