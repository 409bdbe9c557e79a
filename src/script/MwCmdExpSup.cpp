// CMwCmdExpSup: the relation.
#include "script/MwCmdExpSup.h"

// Registers the class under CMwCmdExpBoolBin.
MW_REGISTER_CLASS(CMwCmdExpSup, CMwCmdExpBoolBin)

void CMwCmdExpSup::Compute(const u32* first, const u32* second)
{
    // One generic lambda serves both Integer and Real operands and is true only when Value1
    // exceeds Value2.
    Promote(first, second, [](auto a, auto b) { return a > b; });
}
