// CMwCmdFor: runs its block once per value of its loop variable, from Min
// to Max (both included, counting down when Min >= Max; Max is asked again
// after every pass). The block holds no frame per run of its own: the For
// pushes and pops the body's frames, so the counter may live in them.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdExpNum.h"
#include "script/MwCmdLoop.h"

class CBlockVariable;

class CMwCmdFor : public CMwCmdLoop
{
    MW_DECLARE_CLASS(CMwCmdFor, MwScriptClassId::CMwCmdFor)
    MW_CHUNK_LIST(CMwCmdInst, {MwScriptClassId::CMwCmdFor, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    CMwCmdFor() = default;

    // A loop variable that is missing or keeps a pointer in its value word
    // (String, Class, Vec2, Vec3, Iso4) runs nothing and is logged once per
    // binding: "For Failed : bad loop variable <name>". The counter is kept
    // in 64 bits: the loop ends when it leaves the 32-bit range.
    void Run() override;
    // The body resumes; the next Run takes the counter back from the variable.
    bool Resume(u32 runIndex) override;
    // Binds the bounds and the body, clears the body's frame-per-run bit and
    // looks the loop variable up from the body outward.
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    const char* GetMissingPart() const override { return m_Min && m_Max ? nullptr : ScriptChildLeftOut; }

    CBlockVariable* GetVariable() const { return m_Variable; }

    CFastString m_VariableName;
    CMwNodRef<CMwCmdExpNum> m_Min;
    CMwNodRef<CMwCmdExpNum> m_Max;

private:
    void PrepareBlock();
    // The loop variable when its value word holds a number; else null, and
    // the name is logged once.
    CBlockVariable* CounterVariable();

    CBlockVariable* m_Variable = nullptr; // a live record, found at binding
    bool m_Logged = false;
};
