// CMwCmdAffectParamIso4: sets a Iso4 member from a Iso4 source: a copy of its 12 floats.
#pragma once

#include "script/MwCmdAffectParam.h"
#include "script/MwCmdExpIso4.h"

class CMwCmdAffectParamIso4 : public CMwCmdAffectParam
{
    MW_DECLARE_CLASS(CMwCmdAffectParamIso4, MwScriptClassId::CMwCmdAffectParamIso4)
public:
    CMwCmdAffectParamIso4() = default;

    void Assign() override;
    u32 GetSourceClassId() const override { return CMwCmdExpIso4::ClassId; }
};
