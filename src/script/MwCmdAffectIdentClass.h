// CMwCmdAffectIdentClass: assigns a Class source to a Class variable: the node (a dependency link, no counted reference).
#pragma once

#include "script/MwCmdAffectIdent.h"
#include "script/MwCmdExpClass.h"

class CMwCmdAffectIdentClass : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentClass, MwScriptClassId::CMwCmdAffectIdentClass)
public:
    CMwCmdAffectIdentClass() = default;

    void Assign() override;
    u32 GetSourceClassId() const override { return CMwCmdExpClass::ClassId; }
};
