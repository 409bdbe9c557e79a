// CMwCmdExpInfEgal: the relation.
#include "script/MwCmdExpInfEgal.h"

MW_REGISTER_CLASS(CMwCmdExpInfEgal, CMwCmdExpBoolBin)

void CMwCmdExpInfEgal::Compute(const u32* first, const u32* second)
{
    // Same generic form as CMwCmdExpInf; equal operands give true here.
    Promote(first, second, [](auto a, auto b) { return a <= b; });
}
