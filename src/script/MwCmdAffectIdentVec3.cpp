// CMwCmdAffectIdentVec3: registration and Assign.
#include "script/MwCmdAffectIdentVec3.h"

#include "script/BlockVariable.h"

MW_REGISTER_CLASS(CMwCmdAffectIdentVec3, CMwCmdAffectIdent)

void CMwCmdAffectIdentVec3::Assign()
{
    // GetSource has already checked the class, so the cast holds; a missing source or a non-Vec3
    // target assigns nothing.
    const auto* source = static_cast<const CMwCmdExpVec3*>(GetSource());
    if (!source)
        return;
    CBlockVariable* variable = GetTarget(1u << BlockVariable_Vec3);
    if (!variable)
        return;
    // SetValueFrom makes the storage when it is absent, then copies the three floats (12 bytes).
    variable->SetValueFrom(&source->m_Value);
}
