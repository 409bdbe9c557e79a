// CMwCmdExpClassParam: reads a node-reference member (or a node element of a
// container) into the Class value. Each evaluation starts from null; a node
// not of the expected class reads as null. No reference is taken. Its parent
// chunk is the Class expression's (the expected class id).
#pragma once

#include "script/MwCmdExpClass.h"
#include "script/MwCmdExpParam.h"

class CMwCmdExpClassParam : public CMwCmdExpParamOf<CMwCmdExpClass>
{
    MW_DECLARE_CLASS(CMwCmdExpClassParam, MwScriptClassId::CMwCmdExpClassParam)
    MW_CHUNK_LIST(CMwCmdExpClass, {MwScriptClassId::CMwCmdExpClassParam, MwChunk_Read},
                  {MwScriptClassId::CMwCmdExpClassParam + 1, MwChunk_ReadWrite})
public:
    CMwCmdExpClassParam() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override { return ArchiveParam(ar, chunkId, ClassId); }

protected:
    void BeforeRun() override { m_Value = nullptr; }
    void TakeValue(const void* value) override;
    void ArchiveParentBody(CClassicArchive& ar) override
    {
        CMwCmdExpClass::ArchiveChunk(ar, CMwCmdExpClass::ClassId);
    }
};
