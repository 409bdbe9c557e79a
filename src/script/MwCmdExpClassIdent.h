// CMwCmdExpClassIdent: reads a Class variable by name into the Class value; the
// value can be written back to the variable.
#pragma once

#include "script/MwCmdExpClass.h"
#include "script/MwCmdExpIdent.h"

class CMwCmdExpClassIdent : public CMwCmdExpIdentOf<CMwCmdExpClass, 1u << BlockVariable_Class>
{
    MW_DECLARE_CLASS(CMwCmdExpClassIdent, MwScriptClassId::CMwCmdExpClassIdent)
    MW_CHUNK_LIST(CMwCmdExpClass, {MwScriptClassId::CMwCmdExpClassIdent, MwChunk_ReadWrite})
public:
    CMwCmdExpClassIdent() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        return ArchiveIdent(ar, chunkId, ClassId, false);
    }
    // Keeps the node only when it is of the expected class.
    void Run() override;
};
