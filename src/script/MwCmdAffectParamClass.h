// CMwCmdAffectParamClass: sets a Class member from a Class source: the node itself.
#pragma once

#include "script/MwCmdAffectParam.h"
#include "script/MwCmdExpClass.h"

class CMwCmdAffectParamClass : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamClass, MwScriptClassId::CMwCmdAffectParamClass)
public:
    CMwCmdAffectParamClass() = default;

    void Assign() override;
    u32 GetSourceClassId() const override { return CMwCmdExpClass::ClassId; }
};
