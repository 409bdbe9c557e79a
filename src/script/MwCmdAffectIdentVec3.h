// CMwCmdAffectIdentVec3: assigns a Vec3 source to a Vec3 variable: the 3 floats (storage made when absent).
#pragma once

#include "script/MwCmdAffectIdent.h"
#include "script/MwCmdExpVec3.h"

class CMwCmdAffectIdentVec3 : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentVec3, MwScriptClassId::CMwCmdAffectIdentVec3)
public:
    CMwCmdAffectIdentVec3() = default;

    void Assign() override;
    u32 GetSourceClassId() const override { return CMwCmdExpVec3::ClassId; }
};
