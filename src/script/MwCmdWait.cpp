// CMwCmdWait: the suspension, the resume, binding and the archive form.
#include "script/MwCmdWait.h"

#include "foundation/base/ClassicArchive.h"
#include "script/MwCmdBlock.h"
#include "script/MwCmdBlockProcedure.h"
#include "script/MwScriptArchive.h"

MW_REGISTER_CLASS(CMwCmdWait, CMwCmdInst)

struct CMwCmdWait::SMwMembers
{
    static inline CMwMemberInfoClass Condition =
        MwMemberClass(ClassId, "Condition", MW_FIELD(CMwCmdWait, m_Condition), "Condition", MwAccess_Read,
                      MwToolFlags_Default, &CMwCmdExpBool::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Condition};
};
MW_REGISTER_MEMBERS(CMwCmdWait, CMwCmdWait::SMwMembers::Table)

void CMwCmdWait::Run()
{
    // Without a condition or a parent block the statement does nothing, because there is no block
    // to suspend.
    if (!m_Condition || !m_ParentBlock)
        return;
    m_Condition->Run();
    // A true condition lets the run go on at the next statement, and no suspension happens.
    if (m_Condition->m_Bool)
        return;
    // Inside a procedure the helper has already acted as a Return, so the block must not also be
    // told to wait.
    if (CMwCmdBlockProcedure::StopSuspensionInProcedure(m_ParentBlock))
        return;
    // The parent block holds the condition and asks it again on wake-up; this statement's Resume
    // then moves the block on.
    m_ParentBlock->Wait(m_Condition.Get());
}

bool CMwCmdWait::Resume(u32)
{
    // The program counter is stepped past this statement, and true is answered even when there is
    // no parent block to step.
    if (m_ParentBlock)
        m_ParentBlock->SetPc(m_ParentBlock->GetPc() + 1);
    return true;
}

void CMwCmdWait::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdInst::SetParentBlock(block);
    if (m_Condition)
        m_Condition->SetParentBlock(block);
}

void CMwCmdWait::SetThisNod(CMwNod* nod)
{
    if (m_Condition)
        m_Condition->SetThisNod(nod);
}

void CMwCmdWait::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    if (m_Condition)
        children.Add(m_Condition.Get());
}

u32 CMwCmdWait::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // The condition is read with required set, so a missing one fails the read.
    ScriptArchiveChild(ar, m_Condition, CMwCmdExpBool::ClassId, true, this, chunkId);
    return 0;
}
