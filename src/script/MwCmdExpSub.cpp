// CMwCmdExpSub: the operation.
#include "script/MwCmdExpSub.h"

#include "script/MwScriptNumbers.h"

// Registers the class under CMwCmdExpNumBin.
MW_REGISTER_CLASS(CMwCmdExpSub, CMwCmdExpNumBin)

void CMwCmdExpSub::Compute(const u32* first, const u32* second)
{
    // For Integers, -2147483648 - 1 wraps to 2147483647.
    Promote(first, second, ScriptWrapSub, [](f64 a, f64 b) { return a - b; });
}
