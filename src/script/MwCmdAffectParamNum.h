// CMwCmdAffectParamNum: sets a member from a Num source by the number kind:
// 0 and 1 a 32-bit integer (a Real source truncated toward zero through
// ScriptRealToInteger), 2 a float (an Integer source converted); any other
// kind (0xFFFFFFFF of a statement never given one included) sets nothing.
#pragma once

#include "script/MwCmdAffectParam.h"
#include "script/MwCmdExpNum.h"

class CMwCmdAffectParamNum : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamNum, MwScriptClassId::CMwCmdAffectParamNum)
public:
    CMwCmdAffectParamNum() = default;

    void Assign() override;
    u32 GetSourceClassId() const override { return CMwCmdExpNum::ClassId; }
};
