// CMwCmdAffectIdentBool: registration and Assign.
#include "script/MwCmdAffectIdentBool.h"

#include "script/BlockVariable.h"

MW_REGISTER_CLASS(CMwCmdAffectIdentBool, CMwCmdAffectIdent)

void CMwCmdAffectIdentBool::Assign()
{
    // GetSource has already checked the class, so the cast holds; a missing source or a non-Bool
    // target assigns nothing.
    const auto* source = static_cast<const CMwCmdExpBool*>(GetSource());
    if (!source)
        return;
    CBlockVariable* variable = GetTarget(1u << BlockVariable_Bool);
    if (!variable)
        return;
    // The Bool goes straight into the value word.
    variable->SetWord(source->m_Bool);
}
