// CMwCmdExpSupEgal: Value1 >= Value2 (see CMwCmdExpBoolBin for the promotion).
#pragma once

#include "script/MwCmdExpBoolBin.h"

class CMwCmdExpSupEgal : public CMwCmdExpBoolBin
{
    MW_DECLARE_CLASS(CMwCmdExpSupEgal, MwScriptClassId::CMwCmdExpSupEgal)
public:
    CMwCmdExpSupEgal() = default;

    void Compute(const u32* first, const u32* second) override;
};
