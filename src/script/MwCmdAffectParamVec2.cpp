// CMwCmdAffectParamVec2: registration and Assign.
#include "script/MwCmdAffectParamVec2.h"

MW_REGISTER_CLASS(CMwCmdAffectParamVec2, CMwCmdAffectParam)

void CMwCmdAffectParamVec2::Assign()
{
    const auto* source = static_cast<const CMwCmdExpVec2*>(GetSource());
    // Without a source nothing is set; otherwise SetMember gets the address of a local copy of the
    // source's value.
    if (!source)
        return;
    GmVec2 value = source->m_Value;
    SetMember(MwExpKind_Vec2, &value);
}
