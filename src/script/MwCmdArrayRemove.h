// CMwCmdArrayRemove: runs its Num element expression and removes the entry of
// that index from the container member its access record names, on the node
// the record resolves (ParamSub with the address of the element's 4-byte
// value word). The container member itself must grant the remove right
// (0x08) and the path must end at a container; otherwise nothing is removed
// and one line is logged (once per record for the right, once per statement
// for a path that does not end at a container).
//
// Chunks: 0x010A1000 (read only) the record in its old form, then the element;
// 0x010A1001 the record in its current form, then the element (required).
#pragma once

#include "script/MwCmdContainerInst.h"
#include "script/MwCmdExpNum.h"

class CMwCmdArrayRemove : public CMwCmdContainerInst<CMwCmdExpNum>
{
    MW_DECLARE_CLASS(CMwCmdArrayRemove, MwScriptClassId::CMwCmdArrayRemove)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdArrayRemove, MwChunk_Read},
                  {MwScriptClassId::CMwCmdArrayRemove + 1, MwChunk_ReadWrite})
public:
    void Run() override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
};
