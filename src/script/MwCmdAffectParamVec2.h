// CMwCmdAffectParamVec2: sets a Vec2 member from a Vec2 source: a copy of its 2 floats.
#pragma once

#include "script/MwCmdAffectParam.h"
#include "script/MwCmdExpVec2.h"

class CMwCmdAffectParamVec2 : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamVec2, MwScriptClassId::CMwCmdAffectParamVec2)
public:
    CMwCmdAffectParamVec2() = default;

    void Assign() override;
    u32 GetSourceClassId() const override { return CMwCmdExpVec2::ClassId; }
};
