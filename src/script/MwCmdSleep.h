// CMwCmdSleep: suspends the run for the milliseconds its Num expression gives
// (an Integer as is, a Real truncated toward zero through
// ScriptRealToInteger; a negative Integer is a huge unsigned time). The
// resumed run goes on at the next statement. Inside a procedure or function
// body it acts as a Return instead (CMwCmdBlockProcedure::StopSuspensionInProcedure).
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpNum.h"
#include "script/MwCmdInst.h"

class CMwCmdSleep : public CMwCmdInst
{
    MW_DECLARE_CLASS(CMwCmdSleep, MwScriptClassId::CMwCmdSleep)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdSleep, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdSleep() = default;

    void Run() override;
    // Steps the block past this statement.
    bool Resume(u32 runIndex) override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override { m_Time.Reset(); }
    // The time is required.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    const char* GetMissingPart() const override { return m_Time ? nullptr : ScriptChildLeftOut; }

    // The milliseconds of a time value: Integer as is, Real truncated.
    static u32 Milliseconds(const CMwCmdExpNum& time);

    CMwNodRef<CMwCmdExpNum> m_Time;
};
