// CMwCmdWhile: running, resuming, binding and the archive form.
#include "script/MwCmdWhile.h"

#include "foundation/base/ClassicArchive.h"
#include "script/MwScriptArchive.h"

MW_REGISTER_CLASS(CMwCmdWhile, CMwCmdInst)

struct CMwCmdWhile::SMwMembers
{
    using C = CMwCmdWhile;
    static inline CMwMemberInfoClass Condition =
        MwMemberClass(ClassId, "Condition", MW_FIELD(C, m_Condition), "Condition", MwAccess_Read,
                      MwToolFlags_Default, &CMwCmdExpBool::s_MwClassInfo);
    // The block member takes the id after the condition's, ClassId + 1.
    static inline CMwMemberInfoClass Block =
        MwMemberClass(ClassId + 1, "Block", MW_FIELD(C, m_Block), "Block", MwAccess_Read, MwToolFlags_Default,
                      &CMwCmdBlock::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Condition, &Block};
};
MW_REGISTER_MEMBERS(CMwCmdWhile, CMwCmdWhile::SMwMembers::Table)

bool CMwCmdWhile::Test()
{
    // A missing condition counts as false, so the loop never enters its block.
    if (!m_Condition)
        return false;
    m_Condition->Run();
    return m_Condition->m_Bool != 0;
}

void CMwCmdWhile::Run()
{
    // The break flag is cleared at each run, so a break left over from an earlier run cannot end
    // this one.
    m_Break = 0;
    // A block brought up by a resume is entered without running the condition, because Resume has
    // just tested it, so its side effects happen once per pass.
    bool go = TakeResumedBlock(m_Resumed) != nullptr || Test();
    // With no block the condition still runs once, and nothing else does.
    while (go && m_Block)
    {
        m_Block->Run();
        // A harness's statement limit also ends loops whose block runs nothing.
        if (m_Break || ScriptStatementLimitReached())
            break;
        // The condition is tested again after each pass; for example, i < 3 with a block that adds
        // 1 to i from 0 runs the block three times and the condition four times.
        go = Test();
    }
}

bool CMwCmdWhile::Resume(u32 runIndex)
{
    // A false condition hands a null block on, which ends the resumed run instead of re-entering
    // the loop.
    return ResumeChosenBlock(Test() ? m_Block.Get() : nullptr, runIndex, m_Resumed);
}

void CMwCmdWhile::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdInst::SetParentBlock(block);
    if (m_Condition)
        m_Condition->SetParentBlock(block);
    if (m_Block)
        m_Block->SetParentBlock(block);
    AdoptBlock();
}

void CMwCmdWhile::SetThisNod(CMwNod* nod)
{
    if (m_Condition)
        m_Condition->SetThisNod(nod);
    if (m_Block)
        m_Block->SetThisNod(nod);
}

void CMwCmdWhile::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    if (m_Condition)
        children.Add(m_Condition.Get());
    CMwCmdLoop::GetScriptChildren(children);
}

void CMwCmdWhile::DropScriptChildren()
{
    m_Condition.Reset();
    CMwCmdLoop::DropScriptChildren();
}

u32 CMwCmdWhile::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // Unlike Wait, the condition is optional here, and a loop read without one runs as false.
    ScriptArchiveChild(ar, m_Condition, CMwCmdExpBool::ClassId, false, this, chunkId);
    // ReleaseBlock and AdoptBlock bracket the read of m_Block, so they act on the old block and on
    // the new one respectively.
    ReleaseBlock();
    ScriptArchiveChild(ar, m_Block, CMwCmdBlock::ClassId, false, this, chunkId);
    AdoptBlock();
    return 0;
}
