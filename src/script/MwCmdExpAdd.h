// CMwCmdExpAdd: Value1 + Value2; Integers wrap modulo 2^32.
#pragma once

#include "script/MwCmdExpNumBin.h"

class CMwCmdExpAdd : public CMwCmdExpNumBin
{
    MW_DECLARE_CLASS(CMwCmdExpAdd, MwScriptClassId::CMwCmdExpAdd)
public:
    CMwCmdExpAdd() = default;

    void Compute(const u32* first, const u32* second) override;
};
