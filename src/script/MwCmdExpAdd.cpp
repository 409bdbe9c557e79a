// CMwCmdExpAdd: the operation.
#include "script/MwCmdExpAdd.h"

#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdExpAdd, CMwCmdExpNumBin)

void CMwCmdExpAdd::Compute(const u32* first, const u32* second)
{
    // Integer operands go through ScriptWrapAdd; the other cases go through the lambda's f64 sum.
    Promote(first, second, ScriptWrapAdd, [](f64 a, f64 b) { return a + b; });
}
