// CMwCmdAffectIdentEnum: assigns a Enum source to a Enum variable: the value word.
#pragma once

#include "script/MwCmdAffectIdent.h"
#include "script/MwCmdExpEnum.h"

class CMwCmdAffectIdentEnum : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentEnum, MwScriptClassId::CMwCmdAffectIdentEnum)
public:
    CMwCmdAffectIdentEnum() = default;

    void Assign() override;
    u32 GetSourceClassId() const override { return CMwCmdExpEnum::ClassId; }
};
