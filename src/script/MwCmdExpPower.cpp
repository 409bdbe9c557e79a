// CMwCmdExpPower: the operation.
#include "script/MwCmdExpPower.h"

#include "script/MwScriptNumbers.h"

#include <cmath>

MW_REGISTER_CLASS(CMwCmdExpPower, CMwCmdExpNumBin)

void CMwCmdExpPower::Compute(const u32* first, const u32* second)
{
    // For two Integers 2 and -1, pow gives 0.5, which ScriptRealToInteger truncates to 0.
    Promote(
        first, second,
        [](s32 a, s32 b) { return ScriptRealToInteger(std::pow(static_cast<f64>(a), static_cast<f64>(b))); },
        [](f64 a, f64 b) { return std::pow(a, b); });
}
