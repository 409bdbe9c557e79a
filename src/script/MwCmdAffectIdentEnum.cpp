// CMwCmdAffectIdentEnum: registration and Assign.
#include "script/MwCmdAffectIdentEnum.h"

#include "script/BlockVariable.h"

MW_REGISTER_CLASS(CMwCmdAffectIdentEnum, CMwCmdAffectIdent)

void CMwCmdAffectIdentEnum::Assign()
{
    // GetSource has already checked the class, so the cast holds; a missing source or a non-Enum
    // target assigns nothing.
    const auto* source = static_cast<const CMwCmdExpEnum*>(GetSource());
    if (!source)
        return;
    CBlockVariable* variable = GetTarget(1u << BlockVariable_Enum);
    if (!variable)
        return;
    // The enum value word is copied unchanged, with no check against the variable's qualifier.
    variable->SetWord(source->m_Value);
}
