// CMwCmdInst: the base of statements. Statements that hold blocks pass a
// resumed run on to the block that was running; loops stop on Break.
#pragma once

#include "script/MwCmdScript.h"

class CMwCmdInst : public CMwCmdScript
{
    MW_DECLARE_CLASS(CMwCmdInst, MwScriptClassId::CMwCmdInst)
public:
    CMwCmdInst() = default;

    // The suspended run with this index goes on at this statement; nothing here.
    virtual void Resume(u32 runIndex);
    // The loop stops (statement: the break, or null when a nested block
    // suspends or returns); nothing here.
    virtual void Break(CMwCmdInst* statement);
    virtual void Continue(CMwCmdInst* statement);
};
