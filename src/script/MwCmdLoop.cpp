// CMwCmdLoop: the body, Break and Continue of the loops.
#include "script/MwCmdLoop.h"

CMwCmdLoop::~CMwCmdLoop()
{
    // Releasing on destruction keeps the body from pointing at a destroyed owner loop.
    ReleaseBlock();
}

void CMwCmdLoop::AdoptBlock()
{
    if (m_Block)
        m_Block->SetOwnerLoop(this);
}

void CMwCmdLoop::ReleaseBlock()
{
    // The body is only cleared when it still names this loop, since another loop may have adopted
    // it since.
    if (m_Block && m_Block->GetOwnerLoop() == this)
        m_Block->SetOwnerLoop(nullptr);
}

void CMwCmdLoop::SetBlock(CMwCmdBlock* block)
{
    // The old body forgets this loop before the new one adopts it.
    ReleaseBlock();
    m_Block = block;
    AdoptBlock();
}

bool CMwCmdLoop::StopBlocksUpToBody(CMwCmdInst* statement)
{
    if (!statement || !m_Block)
        return false;
    // The first pass only checks that the body encloses the statement's block, so a statement
    // outside the body marks nothing.
    CMwCmdBlock* const first = statement->GetParentBlock();
    CMwCmdBlock* block = first;
    while (block && block != m_Block.Get())
        block = block->GetParentBlock();
    if (!block)
        return false; // not inside the body: nothing to stop
    // The second pass marks each block from the statement's own block up to and including the
    // body. Example: a break inside an If within the body marks the If's block, then the body.
    for (block = first;; block = block->GetParentBlock())
    {
        block->SetFlags(block->GetFlags() | CMwCmdBlock::Flag_Stopped);
        if (block == m_Block.Get())
            return true;
    }
}

void CMwCmdLoop::Break(CMwCmdInst* statement)
{
    // A null statement sets the break flag alone; a statement outside the body sets nothing.
    if (!statement || StopBlocksUpToBody(statement))
        m_Break = 1;
}

void CMwCmdLoop::Continue(CMwCmdInst* statement)
{
    // Continue sets the same stop marks, but the break flag stays as it is.
    StopBlocksUpToBody(statement);
}

void CMwCmdLoop::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    if (m_Block)
        children.Add(m_Block.Get());
}

void CMwCmdLoop::DropScriptChildren()
{
    // The body forgets this loop before the counted reference to it goes.
    ReleaseBlock();
    m_Block.Reset();
}
