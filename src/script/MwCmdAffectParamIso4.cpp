// CMwCmdAffectParamIso4: registration and Assign.
#include "script/MwCmdAffectParamIso4.h"

MW_REGISTER_CLASS(CMwCmdAffectParamIso4, CMwCmdAffectParam)

void CMwCmdAffectParamIso4::Assign()
{
    const auto* source = static_cast<const CMwCmdExpIso4*>(GetSource());
    // Without a source nothing is set; otherwise SetMember gets the address of a local copy of the
    // source's value.
    if (!source)
        return;
    GmIso4 value = source->m_Value;
    SetMember(MwExpKind_Iso4, &value);
}
