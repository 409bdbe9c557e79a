// CMwCmdExpSub: Value1 - Value2; Integers wrap modulo 2^32.
#pragma once

#include "script/MwCmdExpNumBin.h"

class CMwCmdExpSub : public CMwCmdExpNumBin
{
    MW_DECLARE_CLASS(CMwCmdExpSub, MwScriptClassId::CMwCmdExpSub)
public:
    CMwCmdExpSub() = default;

    void Compute(const u32* first, const u32* second) override;
};
