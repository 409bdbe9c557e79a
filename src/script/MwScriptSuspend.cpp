// Sleep and Wait inside procedures: the check and the Return that replaces
// the suspension.
#include "script/MwScriptSuspend.h"

#include "foundation/base/Log.h"
#include "foundation/cmd/MwScriptClassIds.h"
#include "script/MwCmdBlock.h"

bool ScriptIsInsideProcedure(const CMwCmdBlock* block)
{
    // The walk starts at block itself and ends at the main block, whose parent is null.
    for (; block; block = block->GetParentBlock())
        if (block->IsKindOf(MwScriptClassId::CMwCmdBlockProcedure))
            return true;
    return false;
}

bool ScriptReturnInsteadOfSuspend(CMwCmdBlock* block, bool& logged)
{
    if (!ScriptIsInsideProcedure(block))
        return false;
    // The flag belongs to the calling statement, so each statement logs the line at most once.
    if (!logged)
    {
        logged = true;
        LogLine.Clear();
        LogLine.Append(ScriptSuspendInProcedureText);
        LogLine.Append("\r\n");
        LogFlush();
    }
    // The Return carries no expression and stops the blocks up to the procedure, and the true
    // answer tells the caller not to suspend.
    block->Return(nullptr);
    return true;
}
