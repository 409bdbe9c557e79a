// CMwCmdLoop: what While and For share (not a registered class): the break
// flag, the body block (counted) whose owner loop the statement is, and the
// Break and Continue of the jumps that name the loop.
#pragma once

#include "script/MwCmdBlock.h"
#include "script/MwCmdInst.h"

class CMwCmdLoop : public CMwCmdInst
{
public:
    CMwCmdLoop() = default;
    ~CMwCmdLoop() override;

    // With a statement: sets the stopped bit on every block from the
    // statement's block up to the body, then the break flag; nothing when
    // the body does not enclose the statement. Without one (a nested block
    // suspends or returns): the break flag alone.
    void Break(CMwCmdInst* statement) override;
    // The same without the break flag: the loop goes on with its next pass.
    void Continue(CMwCmdInst* statement) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override;

    // The body; the loop becomes its owner loop.
    void SetBlock(CMwCmdBlock* block);
    CMwCmdBlock* GetBlock() const { return m_Block.Get(); }
    u32 GetBreak() const { return m_Break; }

    u32 m_Break = 0;

protected:
    // Makes this loop the body's owner loop again (after reading and binding).
    void AdoptBlock();
    // Lets the body forget this loop when it is still its owner.
    void ReleaseBlock();
    bool StopBlocksUpToBody(CMwCmdInst* statement);

    CMwNodRef<CMwCmdBlock> m_Block;
};
