// CMwCmdAffectIdentIso4: registration and Assign.
#include "script/MwCmdAffectIdentIso4.h"

#include "script/BlockVariable.h"

MW_REGISTER_CLASS(CMwCmdAffectIdentIso4, CMwCmdAffectIdent)

void CMwCmdAffectIdentIso4::Assign()
{
    // GetSource has already checked the class, so the cast holds; a missing source or a non-Iso4
    // target assigns nothing.
    const auto* source = static_cast<const CMwCmdExpIso4*>(GetSource());
    if (!source)
        return;
    CBlockVariable* variable = GetTarget(1u << BlockVariable_Iso4);
    if (!variable)
        return;
    // SetValueFrom makes the storage when it is absent, then copies the 48-byte transform.
    variable->SetValueFrom(&source->m_Value);
}
