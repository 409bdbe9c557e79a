// CMwCmdIf: choosing, resuming, binding and the archive form.
#include "script/MwCmdIf.h"

#include "foundation/base/ClassicArchive.h"
#include "script/MwScriptArchive.h"

// The If registers under CMwCmdInst, so it runs, resumes and archives as a statement.
MW_REGISTER_CLASS(CMwCmdIf, CMwCmdInst)

struct CMwCmdIf::SMwMembers
{
    using C = CMwCmdIf;
    // The three member ids follow the class id (ClassId, ClassId + 1, ClassId + 2), and each
    // member is read-only.
    static inline CMwMemberInfoClass Condition =
        MwMemberClass(ClassId, "Condition", MW_FIELD(C, m_Condition), "Condition", MwAccess_Read,
                      MwToolFlags_Default, &CMwCmdInst::s_MwClassInfo);
    static inline CMwMemberInfoClass IfBlock =
        MwMemberClass(ClassId + 1, "IfBlock", MW_FIELD(C, m_IfBlock), "If block", MwAccess_Read,
                      MwToolFlags_Default, &CMwCmdInst::s_MwClassInfo);
    static inline CMwMemberInfoClass ElseBlock =
        MwMemberClass(ClassId + 2, "ElseBlock", MW_FIELD(C, m_ElseBlock), "Else block", MwAccess_Read,
                      MwToolFlags_Default, &CMwCmdInst::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Condition, &IfBlock, &ElseBlock};
};
MW_REGISTER_MEMBERS(CMwCmdIf, CMwCmdIf::SMwMembers::Table)

CMwCmdBlock* CMwCmdIf::Choose()
{
    // Without a condition no block is chosen: Run then does nothing, and Resume treats the run as
    // having no block to go on in.
    if (!m_Condition)
        return nullptr;
    // The condition runs first so that m_Bool holds a fresh value. A false condition with no else
    // block gives null.
    m_Condition->Run();
    return m_Condition->m_Bool ? m_IfBlock.Get() : m_ElseBlock.Get();
}

void CMwCmdIf::Run()
{
    // A block that the preceding Resume brought up, and that is still sleeping, goes on without a
    // second evaluation of the condition; otherwise the condition chooses afresh.
    CMwCmdBlock* block = TakeResumedBlock(m_Resumed);
    if (!block)
        block = Choose();
    if (block)
        block->Run();
}

bool CMwCmdIf::Resume(u32 runIndex)
{
    // Example: a run suspended in the if block whose condition is now false chooses the else
    // block. If that block holds no frame for the run, the run logs, gives back its frames and
    // returns false.
    return ResumeChosenBlock(Choose(), runIndex, m_Resumed);
}

void CMwCmdIf::SetParentBlock(CMwCmdBlock* block)
{
    // Every child gets the If's own parent block, including the if and else blocks.
    CMwCmdInst::SetParentBlock(block);
    if (m_Condition)
        m_Condition->SetParentBlock(block);
    if (m_IfBlock)
        m_IfBlock->SetParentBlock(block);
    if (m_ElseBlock)
        m_ElseBlock->SetParentBlock(block);
}

void CMwCmdIf::SetThisNod(CMwNod* nod)
{
    if (m_Condition)
        m_Condition->SetThisNod(nod);
    if (m_IfBlock)
        m_IfBlock->SetThisNod(nod);
    if (m_ElseBlock)
        m_ElseBlock->SetThisNod(nod);
}

// The children are listed as condition, if block, else block, and absent ones are skipped.
void CMwCmdIf::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    if (m_Condition)
        children.Add(m_Condition.Get());
    if (m_IfBlock)
        children.Add(m_IfBlock.Get());
    if (m_ElseBlock)
        children.Add(m_ElseBlock.Get());
}

void CMwCmdIf::DropScriptChildren()
{
    // Resetting drops the counted references to the children.
    m_Condition.Reset();
    m_IfBlock.Reset();
    m_ElseBlock.Reset();
}

u32 CMwCmdIf::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Chunks other than the If's own go to CMwNod.
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // The order here is the archive order. The condition and if block are passed as required,
    // while a missing else block is accepted.
    ScriptArchiveChild(ar, m_Condition, CMwCmdExpBool::ClassId, true, this, chunkId);
    ScriptArchiveChild(ar, m_IfBlock, CMwCmdBlock::ClassId, true, this, chunkId);
    ScriptArchiveChild(ar, m_ElseBlock, CMwCmdBlock::ClassId, false, this, chunkId);
    return 0;
}
