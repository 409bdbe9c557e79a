// CMwCmdAffectParamVec3: registration and Assign.
#include "script/MwCmdAffectParamVec3.h"

MW_REGISTER_CLASS(CMwCmdAffectParamVec3, CMwCmdAffectParam)

void CMwCmdAffectParamVec3::Assign()
{
    const auto* source = static_cast<const CMwCmdExpVec3*>(GetSource());
    // Without a source nothing is set; otherwise SetMember gets the address of a local copy of the
    // source's value.
    if (!source)
        return;
    GmVec3 value = source->m_Value;
    SetMember(MwExpKind_Vec3, &value);
}
