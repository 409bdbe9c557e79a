// CMwCmdAffectIdentString: registration and Assign.
#include "script/MwCmdAffectIdentString.h"

#include "script/BlockVariable.h"

MW_REGISTER_CLASS(CMwCmdAffectIdentString, CMwCmdAffectIdent)

void CMwCmdAffectIdentString::Assign()
{
    // GetSource has already checked the class, so the cast holds; a missing source or a non-String
    // target assigns nothing.
    const auto* source = static_cast<const CMwCmdExpString*>(GetSource());
    if (!source)
        return;
    CBlockVariable* variable = GetTarget(1u << BlockVariable_String);
    if (!variable)
        return;
    // Making the storage first keeps GetString from returning null for a String variable loaded
    // but never assigned; the variable's own string then copies the source text.
    variable->MakeStorage();
    variable->GetString()->SetString(source->m_String);
}
