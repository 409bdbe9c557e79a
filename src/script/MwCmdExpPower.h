// CMwCmdExpPower: Value1 raised to Value2, by pow in double; for two Integers the
// result is truncated toward zero and its low 32 bits kept (ScriptRealToInteger).
#pragma once

#include "script/MwCmdExpNumBin.h"

class CMwCmdExpPower : public CMwCmdExpNumBin
{
    MW_DECLARE_CLASS(CMwCmdExpPower, MwScriptClassId::CMwCmdExpPower)
public:
    CMwCmdExpPower() = default;

    void Compute(const u32* first, const u32* second) override;
};
