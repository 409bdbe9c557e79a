// CMwCmdAffectParamBool: sets a Bool member from a Bool source: a copy of its 4 value bytes.
#pragma once

#include "script/MwCmdAffectParam.h"
#include "script/MwCmdExpBool.h"

class CMwCmdAffectParamBool : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamBool, MwScriptClassId::CMwCmdAffectParamBool)
public:
    CMwCmdAffectParamBool() = default;

    void Assign() override;
    u32 GetSourceClassId() const override { return CMwCmdExpBool::ClassId; }
};
