// CMwCmdCall: calls the action member its access record names, on the node
// the record resolves (ParamSet with no value). The member must be an action
// and grant the call right (0x02); otherwise nothing is called and one line
// is logged (once per statement for a member that is not an action, once per
// record for a missing right).
//
// Chunks: 0x01034000 (read only) the record in its old form; 0x01034001 the
// record in its current form.
#pragma once

#include "script/MwCmdInst.h"
#include "script/MwCmdParamAccess.h"

// Logged once per statement: the member named is not an action (the path's
// text follows).
inline constexpr const char* ScriptCallNotActionFormat =
    "Script Warning : Call of a member that is not an action %s";

class CMwCmdCall : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdCall, MwScriptClassId::CMwCmdCall)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdCall, MwChunk_Read},
                  {MwScriptClassId::CMwCmdCall + 1, MwChunk_ReadWrite})
public:
    CMwCmdCall() : m_Access(this) {}

    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override { m_Access.DropScriptChildren(); }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    CMwCmdParamAccess m_Access;

protected:
    const char* GetMissingPart() const override { return m_Access.GetMissingRecord(); }

private:
    bool m_Logged = false;
};
