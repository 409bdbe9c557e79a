// CMwCmdExpSupEgal: the relation.
#include "script/MwCmdExpSupEgal.h"

// Registered with CMwCmdExpBoolBin as its parent class.
MW_REGISTER_CLASS(CMwCmdExpSupEgal, CMwCmdExpBoolBin)

void CMwCmdExpSupEgal::Compute(const u32* first, const u32* second)
{
    // Promote calls the generic lambda with both values in the type it picks, so equal values give
    // true.
    Promote(first, second, [](auto a, auto b) { return a >= b; });
}
