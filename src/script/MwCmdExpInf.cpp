// CMwCmdExpInf: the relation.
#include "script/MwCmdExpInf.h"

MW_REGISTER_CLASS(CMwCmdExpInf, CMwCmdExpBoolBin)

void CMwCmdExpInf::Compute(const u32* first, const u32* second)
{
    // Generic parameters let one comparison serve every operand type Promote passes.
    Promote(first, second, [](auto a, auto b) { return a < b; });
}
