// CMwCmdAffectParamEnum: registration and Assign.
#include "script/MwCmdAffectParamEnum.h"

MW_REGISTER_CLASS(CMwCmdAffectParamEnum, CMwCmdAffectParam)

void CMwCmdAffectParamEnum::Assign()
{
    const auto* source = static_cast<const CMwCmdExpEnum*>(GetSource());
    if (!source)
        return;
    // Like Bool, a local copy of the word is passed by address; the member's fit test decides
    // whether it is accepted.
    u32 value = source->m_Value;
    SetMember(MwExpKind_Enum, &value);
}
