// CMwCmdExpEnumParam: reads a reflected member into the Enum value: the 4 bytes of an enumerated value (or any 4-byte value). The
// member is reached through the embedded member-access record; its parent chunk as the enumerated expression's.
#pragma once

#include "script/MwCmdExpEnum.h"
#include "script/MwCmdExpParam.h"

class CMwCmdExpEnumParam : public CMwCmdExpParamOf<CMwCmdExpEnum>
{
    MW_DECLARE_CLASS(CMwCmdExpEnumParam, MwScriptClassId::CMwCmdExpEnumParam)
    MW_CHUNK_LIST(CMwCmdExpEnum, {MwScriptClassId::CMwCmdExpEnumParam, MwChunk_Read},
                  {MwScriptClassId::CMwCmdExpEnumParam + 1, MwChunk_ReadWrite})
public:
    CMwCmdExpEnumParam() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override { return ArchiveParam(ar, chunkId, ClassId); }

protected:
    void TakeValue(const void* value) override;
    // The parent chunk as the enumerated expression has it (value, member id).
    void ArchiveParentBody(CClassicArchive& ar) override
    {
        CMwCmdExpEnum::ArchiveChunk(ar, CMwCmdExpEnum::ClassId);
    }
};
