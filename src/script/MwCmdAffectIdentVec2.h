// CMwCmdAffectIdentVec2: assigns a Vec2 source to a Vec2 variable: the 2 floats (storage made when absent).
#pragma once

#include "script/MwCmdAffectIdent.h"
#include "script/MwCmdExpVec2.h"

class CMwCmdAffectIdentVec2 : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentVec2, MwScriptClassId::CMwCmdAffectIdentVec2)
public:
    CMwCmdAffectIdentVec2() = default;

    void Assign() override;
    u32 GetSourceClassId() const override { return CMwCmdExpVec2::ClassId; }
};
