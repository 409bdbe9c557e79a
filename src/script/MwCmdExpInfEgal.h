// CMwCmdExpInfEgal: Value1 <= Value2 (see CMwCmdExpBoolBin for the promotion).
#pragma once

#include "script/MwCmdExpBoolBin.h"

class CMwCmdExpInfEgal : public CMwCmdExpBoolBin
{
    MW_DECLARE_CLASS(CMwCmdExpInfEgal, MwScriptClassId::CMwCmdExpInfEgal)
public:
    CMwCmdExpInfEgal() = default;

    void Compute(const u32* first, const u32* second) override;
};
