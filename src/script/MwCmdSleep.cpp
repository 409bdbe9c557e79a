// CMwCmdSleep: the suspension, the resume, binding and the archive form.
#include "script/MwCmdSleep.h"

#include "foundation/base/ClassicArchive.h"
#include "script/MwCmdBlock.h"
#include "script/MwCmdBlockProcedure.h"
#include "script/MwScriptArchive.h"
#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdSleep, CMwCmdInst)

struct CMwCmdSleep::SMwMembers
{
    // The time expression is exposed read only, as a node of class CMwCmdExpNum.
    static inline CMwMemberInfoClass Time =
        MwMemberClass(ClassId, "Time", MW_FIELD(CMwCmdSleep, m_Time), "Time", MwAccess_Read,
                      MwToolFlags_Default, &CMwCmdExpNum::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Time};
};
MW_REGISTER_MEMBERS(CMwCmdSleep, CMwCmdSleep::SMwMembers::Table)

u32 CMwCmdSleep::Milliseconds(const CMwCmdExpNum& time)
{
    // A Real time goes from its bits to f64, then through ScriptRealToInteger and a cast to u32;
    // for example 2.7 gives 2 milliseconds.
    if (time.m_Type == CMwCmdExpNum::Type_Real)
        return static_cast<u32>(ScriptRealToInteger(static_cast<f64>(time.GetRealBits())));
    return time.m_Value;
}

void CMwCmdSleep::Run()
{
    // Without a time or a parent block the statement suspends nothing.
    if (!m_Time || !m_ParentBlock)
        return;
    // The expression runs first so that the value Milliseconds reads is current.
    m_Time->Run();
    // Returning here, before Sleep, means no suspension is recorded inside a procedure.
    if (CMwCmdBlockProcedure::StopSuspensionInProcedure(m_ParentBlock))
        return;
    m_ParentBlock->Sleep(Milliseconds(*m_Time));
}

bool CMwCmdSleep::Resume(u32)
{
    // Moving the pc one step on makes the resumed run start at the next statement instead of
    // sleeping again; the answer is true even when unbound.
    if (m_ParentBlock)
        m_ParentBlock->SetPc(m_ParentBlock->GetPc() + 1);
    return true;
}

void CMwCmdSleep::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdInst::SetParentBlock(block);
    // The time expression gets the same parent block as the statement.
    if (m_Time)
        m_Time->SetParentBlock(block);
}

void CMwCmdSleep::SetThisNod(CMwNod* nod)
{
    if (m_Time)
        m_Time->SetThisNod(nod);
}

void CMwCmdSleep::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    if (m_Time)
        children.Add(m_Time.Get());
}

u32 CMwCmdSleep::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // Chunks other than the class id go to CMwNod; in this chunk the time is archived as a
    // required CMwCmdExpNum child.
    ScriptArchiveChild(ar, m_Time, CMwCmdExpNum::ClassId, true, this, chunkId);
    return 0;
}
