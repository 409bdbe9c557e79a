// CMwCmdAffectIdentString: assigns a String source to a String variable: a copy of the string (the variable's own, made when absent).
#pragma once

#include "script/MwCmdAffectIdent.h"
#include "script/MwCmdExpString.h"

class CMwCmdAffectIdentString : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentString, MwScriptClassId::CMwCmdAffectIdentString)
public:
    CMwCmdAffectIdentString() = default;

    void Assign() override;
    u32 GetSourceClassId() const override { return CMwCmdExpString::ClassId; }
};
