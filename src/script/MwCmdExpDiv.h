// CMwCmdExpDiv: Value1 / Value2; Integer division truncates toward zero, a zero
// divisor gives 0 and -2147483648 / -1 gives -2147483648; Reals follow IEEE.
#pragma once

#include "script/MwCmdExpNumBin.h"

class CMwCmdExpDiv : public CMwCmdExpNumBin
{
    MW_DECLARE_CLASS(CMwCmdExpDiv, MwScriptClassId::CMwCmdExpDiv)
public:
    CMwCmdExpDiv() = default;

    void Compute(const u32* first, const u32* second) override;
};
