// CMwCmdAffectParamClass: registration and Assign.
#include "script/MwCmdAffectParamClass.h"

MW_REGISTER_CLASS(CMwCmdAffectParamClass, CMwCmdAffectParam)

void CMwCmdAffectParamClass::Assign()
{
    const auto* source = static_cast<const CMwCmdExpClass*>(GetSource());
    if (!source)
        return;
    // Unlike Bool and Enum, the node pointer itself is handed over as the value, not the address
    // of a copy.
    SetMember(MwExpKind_Class, source->GetValue());
}
