// CMwCmdAffectIdentIso4: assigns a Iso4 source to a Iso4 variable: the 12 floats (storage made when absent).
#pragma once

#include "script/MwCmdAffectIdent.h"
#include "script/MwCmdExpIso4.h"

class CMwCmdAffectIdentIso4 : public CMwCmdAffectIdent
{
    MW_DECLARE_CLASS(CMwCmdAffectIdentIso4, MwScriptClassId::CMwCmdAffectIdentIso4)
public:
    CMwCmdAffectIdentIso4() = default;

    void Assign() override;
    u32 GetSourceClassId() const override { return CMwCmdExpIso4::ClassId; }
};
