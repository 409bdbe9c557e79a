// CMwCmdAffectParamNum: registration and Assign.
#include "script/MwCmdAffectParamNum.h"

#include "script/MwScriptNumbers.h"

MW_REGISTER_CLASS(CMwCmdAffectParamNum, CMwCmdAffectParam)

void CMwCmdAffectParamNum::Assign()
{
    const auto* source = static_cast<const CMwCmdExpNum*>(GetSource());
    if (!source)
        return;
    // A source of any other type sets nothing.
    if (source->m_Type != CMwCmdExpNum::Type_Integer && source->m_Type != CMwCmdExpNum::Type_Real)
        return;
    const bool integer = source->m_Type == CMwCmdExpNum::Type_Integer;
    // m_NumberKind picks the stored form, whatever the source's type.
    switch (m_NumberKind)
    {
    case NumberKind_Integer:
    case NumberKind_Natural:
    {
        // Integer and Natural kinds both store a signed 32-bit value; a Real source goes through
        // ScriptRealToInteger on its raw bits.
        s32 value = integer ? source->GetInteger() : ScriptRealToInteger(source->GetRealBits());
        SetMember(MwExpKind_Num, &value);
        return;
    }
    case NumberKind_Real:
    {
        f32 value = source->GetRealValue();
        SetMember(MwExpKind_Num, &value);
        return;
    }
    // Any other number kind sets nothing.
    default:
        return;
    }
}
