// CMwCmdAffectIdentVec2: registration and Assign.
#include "script/MwCmdAffectIdentVec2.h"

#include "script/BlockVariable.h"

MW_REGISTER_CLASS(CMwCmdAffectIdentVec2, CMwCmdAffectIdent)

void CMwCmdAffectIdentVec2::Assign()
{
    // GetSource has already checked the class, so the cast holds; a missing source or a non-Vec2
    // target assigns nothing.
    const auto* source = static_cast<const CMwCmdExpVec2*>(GetSource());
    if (!source)
        return;
    CBlockVariable* variable = GetTarget(1u << BlockVariable_Vec2);
    if (!variable)
        return;
    // SetValueFrom makes the storage when it is absent, then copies the two floats (8 bytes).
    variable->SetValueFrom(&source->m_Value);
}
