// CMwCmdExpBoolParam: reads a reflected member into the Bool value: the 4 bytes of a boolean (or any 4-byte value). The
// member is reached through the embedded member-access record; its parent chunk written empty.
#pragma once

#include "script/MwCmdExpBool.h"
#include "script/MwCmdExpParam.h"

class CMwCmdExpBoolParam : public CMwCmdExpParamOf<CMwCmdExpBool>
{
    MW_DECLARE_CLASS(CMwCmdExpBoolParam, MwScriptClassId::CMwCmdExpBoolParam)
    MW_CHUNK_LIST(CMwCmdExpBool, {MwScriptClassId::CMwCmdExpBoolParam, MwChunk_Read},
                  {MwScriptClassId::CMwCmdExpBoolParam + 1, MwChunk_ReadWrite})
public:
    CMwCmdExpBoolParam() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override { return ArchiveParam(ar, chunkId, ClassId); }

protected:
    void TakeValue(const void* value) override;
};
