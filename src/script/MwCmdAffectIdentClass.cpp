// CMwCmdAffectIdentClass: registration and Assign.
#include "script/MwCmdAffectIdentClass.h"

#include "script/BlockVariable.h"

MW_REGISTER_CLASS(CMwCmdAffectIdentClass, CMwCmdAffectIdent)

void CMwCmdAffectIdentClass::Assign()
{
    // GetSource has already checked the class, so the cast holds; a missing source or a non-Class
    // target assigns nothing.
    const auto* source = static_cast<const CMwCmdExpClass*>(GetSource());
    if (!source)
        return;
    CBlockVariable* variable = GetTarget(1u << BlockVariable_Class);
    if (!variable)
        return;
    // SetNod holds the node by a dependency link, not a counted reference.
    variable->SetNod(source->GetValue());
}
