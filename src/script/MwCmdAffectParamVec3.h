// CMwCmdAffectParamVec3: sets a Vec3 member from a Vec3 source: a copy of its 3 floats.
#pragma once

#include "script/MwCmdAffectParam.h"
#include "script/MwCmdExpVec3.h"

class CMwCmdAffectParamVec3 : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamVec3, MwScriptClassId::CMwCmdAffectParamVec3)
public:
    CMwCmdAffectParamVec3() = default;

    void Assign() override;
    u32 GetSourceClassId() const override { return CMwCmdExpVec3::ClassId; }
};
