// CMwCmdInst: registration and the neutral statement operations.
#include "script/MwCmdInst.h"

#include "foundation/base/Log.h"
#include "script/MwCmdBlock.h"

#include <utility>

MW_REGISTER_ABSTRACT(CMwCmdInst, CMwCmdScript)

bool CMwCmdInst::Resume(u32)
{
    return true;
}

void CMwCmdInst::Break(CMwCmdInst*) {}

void CMwCmdInst::Continue(CMwCmdInst*) {}

namespace
{
void DropChildRunFrames(CMwCmdScript* statement, u32 runIndex);

// Gives back the frame of run k of the block and those of the blocks below
// it that the run was suspended in (frame k + 1 of each, as resuming finds them).
void DropRunFrames(CMwCmdBlock* block, u32 runIndex)
{
    if (runIndex + 1 >= block->GetFrameCount())
        return;
    const u32 pc = block->GetFrame(runIndex + 1).m_SavedPc;
    if (CMwCmdScript* statement = pc < block->GetCmdCount() ? block->GetCmd(pc) : nullptr)
    {
        if (statement->IsKindOf(CMwCmdBlock::ClassId))
            DropRunFrames(static_cast<CMwCmdBlock*>(statement), runIndex);
        else
            DropChildRunFrames(statement, runIndex);
    }
    block->PopFrame(runIndex + 1, 1);
    if (block->GetFrameCount() == 1)
        block->SetFlags(block->GetFlags() & ~CMwCmdBlock::Flag_Sleeping);
}

void DropChildRunFrames(CMwCmdScript* statement, u32 runIndex)
{
    CFastBuffer<CMwCmdScript*> children;
    statement->GetScriptChildren(children);
    for (CMwCmdScript* child : children)
        if (child->IsKindOf(CMwCmdBlock::ClassId))
            DropRunFrames(static_cast<CMwCmdBlock*>(child), runIndex);
}
} // namespace

bool CMwCmdInst::ResumeChosenBlock(CMwCmdBlock* chosen, u32 runIndex, CMwCmdBlock*& resumed)
{
    resumed = nullptr;
    if (!chosen || runIndex + 1 >= chosen->GetFrameCount())
    {
        LogLine.Clear();
        LogLine.AppendFormat("Script run %u cannot resume: its statement now chooses %s\r\n", runIndex,
                             chosen ? "another block" : "no block");
        LogFlush();
        DropChildRunFrames(this, runIndex);
        return false;
    }
    // A block further down that cannot resume gave back its own frames.
    if (!chosen->ResumeAt(runIndex))
        return false;
    resumed = chosen;
    return true;
}

CMwCmdBlock* CMwCmdInst::TakeResumedBlock(CMwCmdBlock*& resumed)
{
    CMwCmdBlock* block = std::exchange(resumed, nullptr);
    return block && block->IsSleeping() ? block : nullptr;
}
