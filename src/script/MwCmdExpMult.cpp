// CMwCmdExpMult: the operation.
#include "script/MwCmdExpMult.h"

#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdExpMult, CMwCmdExpNumBin)

void CMwCmdExpMult::Compute(const u32* first, const u32* second)
{
    // Two Integer operands go through ScriptWrapMult. A Real operand on either side multiplies
    // both in double, giving a Real.
    Promote(first, second, ScriptWrapMult, [](f64 a, f64 b) { return a * b; });
}
