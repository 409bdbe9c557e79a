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

#include "script/MwCmdExpNum.h"
#include "script/MwCmdInst.h"
#include "script/MwCmdParamAccess.h"

class CMwCmdArrayRemove : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdArrayRemove, MwScriptClassId::CMwCmdArrayRemove)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdArrayRemove, MwChunk_Read},
                  {MwScriptClassId::CMwCmdArrayRemove + 1, MwChunk_ReadWrite})
public:
    CMwCmdArrayRemove() : m_Access(this) {}

    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    CMwCmdParamAccess m_Access;
    CMwNodRef<CMwCmdExpNum> m_Element;

private:
    bool m_Logged = false;
};
