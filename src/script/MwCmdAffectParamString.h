// CMwCmdAffectParamString: sets a String member from a String source: a temporary copy of its string.
#pragma once

#include "script/MwCmdAffectParam.h"
#include "script/MwCmdExpString.h"

class CMwCmdAffectParamString : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamString, MwScriptClassId::CMwCmdAffectParamString)
public:
    CMwCmdAffectParamString() = default;

    void Assign() override;
    u32 GetSourceClassId() const override { return CMwCmdExpString::ClassId; }
};
