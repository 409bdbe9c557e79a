// Sleep and Wait inside a procedure or function body. The resume walk does
// not enter procedure bodies, so a run suspended there could never go on at
// the suspended statement: such a Sleep (or a Wait whose condition is false)
// does not suspend; it logs one line (once per statement) and acts as a
// Return without expression, which stops the blocks up to the procedure.
#pragma once

#include "foundation/base/MwTypes.h"

class CMwCmdBlock;

inline constexpr const char* ScriptSuspendInProcedureText =
    "Script Warning : Sleep or Wait inside a procedure or function acts as a Return.";

// True when the blocks from block outward reach a procedure (or function)
// block before the main block.
bool ScriptIsInsideProcedure(const CMwCmdBlock* block);

// When block lies inside a procedure: logs the line (unless logged is set,
// which it then sets), returns from the procedure through block's Return with
// no expression, and answers true. Otherwise answers false and does nothing.
bool ScriptReturnInsteadOfSuspend(CMwCmdBlock* block, bool& logged);
