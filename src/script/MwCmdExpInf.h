// CMwCmdExpInf: Value1 < Value2 (see CMwCmdExpBoolBin for the promotion).
#pragma once

#include "script/MwCmdExpBoolBin.h"

class CMwCmdExpInf : public CMwCmdExpBoolBin
{
    MW_DECLARE_CLASS(CMwCmdExpInf, MwScriptClassId::CMwCmdExpInf)
public:
    CMwCmdExpInf() = default;

    void Compute(const u32* first, const u32* second) override;
};
