// CMwCmdExpDiv: the operation.
#include "script/MwCmdExpDiv.h"

#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdExpDiv, CMwCmdExpNumBin)

void CMwCmdExpDiv::Compute(const u32* first, const u32* second)
{
    // ScriptIntegerDiv serves Integers; Reals use the f64 quotient, so a zero divisor gives
    // infinity or NaN.
    Promote(first, second, ScriptIntegerDiv, [](f64 a, f64 b) { return a / b; });
}
