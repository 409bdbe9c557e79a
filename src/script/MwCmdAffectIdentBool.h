// CMwCmdAffectIdentBool: assigns a Bool source to a Bool variable: the value word.
#pragma once

#include "script/MwCmdAffectIdent.h"
#include "script/MwCmdExpBool.h"

class CMwCmdAffectIdentBool : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentBool, MwScriptClassId::CMwCmdAffectIdentBool)
public:
    CMwCmdAffectIdentBool() = default;

    void Assign() override;
    u32 GetSourceClassId() const override { return CMwCmdExpBool::ClassId; }
};
