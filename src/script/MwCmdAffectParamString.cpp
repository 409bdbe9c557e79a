// CMwCmdAffectParamString: registration and Assign.
#include "script/MwCmdAffectParamString.h"

MW_REGISTER_CLASS(CMwCmdAffectParamString, CMwCmdAffectParam)

void CMwCmdAffectParamString::Assign()
{
    const auto* source = static_cast<const CMwCmdExpString*>(GetSource());
    if (!source)
        return;
    // The source's string goes into a local CFastString whose address SetMember receives; a
    // missing source sets nothing.
    CFastString value;
    value.SetString(source->m_String);
    SetMember(MwExpKind_String, &value);
}
