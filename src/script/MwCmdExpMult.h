// CMwCmdExpMult: Value1 x Value2; Integers wrap modulo 2^32.
#pragma once

#include "script/MwCmdExpNumBin.h"

class CMwCmdExpMult : public CMwCmdExpNumBin
{
    MW_DECLARE_CLASS(CMwCmdExpMult, MwScriptClassId::CMwCmdExpMult)
public:
    CMwCmdExpMult() = default;

    void Compute(const u32* first, const u32* second) override;
};
