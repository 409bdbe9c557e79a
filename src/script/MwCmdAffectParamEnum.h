// CMwCmdAffectParamEnum: sets a Enum member from a Enum source: a copy of its 4 value bytes.
#pragma once

#include "script/MwCmdAffectParam.h"
#include "script/MwCmdExpEnum.h"

class CMwCmdAffectParamEnum : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamEnum, MwScriptClassId::CMwCmdAffectParamEnum)
public:
    CMwCmdAffectParamEnum() = default;

    void Assign() override;
    u32 GetSourceClassId() const override { return CMwCmdExpEnum::ClassId; }
};
