// CMwCmdExpSup: Value1 > Value2 (see CMwCmdExpBoolBin for the promotion).
#pragma once

#include "script/MwCmdExpBoolBin.h"

class CMwCmdExpSup : public CMwCmdExpBoolBin
{
    MW_DECLARE_CLASS(CMwCmdExpSup, MwScriptClassId::CMwCmdExpSup)
public:
    CMwCmdExpSup() = default;

    void Compute(const u32* first, const u32* second) override;
};
