// CMwCmdInst: the base of statements. Statements that hold blocks pass a
// resumed run on to the block that was running; loops stop on Break.
#pragma once

#include "script/MwCmdScript.h"

class CMwCmdInst : public CMwCmdScript
{
    MW_DECLARE_CLASS(CMwCmdInst, MwScriptClassId::CMwCmdInst)
public:
    CMwCmdInst() = default;

    // The suspended run with this index goes on at this statement: true, or
    // false when it cannot (the statement logged why and the run ends, its
    // frames given back as for a missing frame). Nothing here: true.
    virtual bool Resume(u32 runIndex);
    // The loop stops (statement: the break, or null when a nested block
    // suspends or returns); nothing here.
    virtual void Break(CMwCmdInst* statement);
    virtual void Continue(CMwCmdInst* statement);

protected:
    // For the statements that hold blocks: resumes run k in the block chosen
    // again and remembers it in resumed for the Run that follows. When the
    // choice gives no block, or a block that holds no frame for the run, the
    // run cannot resume: one log line, and the frames the run left in this
    // statement's other blocks are given back.
    bool ResumeChosenBlock(CMwCmdBlock* chosen, u32 runIndex, CMwCmdBlock*& resumed);
    // The block remembered by a resume, still brought up for its run (null
    // otherwise); the memory is cleared.
    static CMwCmdBlock* TakeResumedBlock(CMwCmdBlock*& resumed);
};
