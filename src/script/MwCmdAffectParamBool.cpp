// CMwCmdAffectParamBool: registration and Assign.
#include "script/MwCmdAffectParamBool.h"

MW_REGISTER_CLASS(CMwCmdAffectParamBool, CMwCmdAffectParam)

void CMwCmdAffectParamBool::Assign()
{
    const auto* source = static_cast<const CMwCmdExpBool*>(GetSource());
    if (!source)
        return;
    // The Bool is copied into a local word whose address stays valid until SetMember returns.
    u32 value = source->m_Bool;
    SetMember(MwExpKind_Bool, &value);
}
