/*
 * Implements the string type's value operations on CFastString slots. Set replaces the text and
 * Add appends it. ToText copies the value out, and FromText hands the caller's text on as the
 * value.
 */
#include "foundation/param/MwParamString.h"

#include "foundation/base/FastString.h"

MW_REGISTER_CLASS(CMwParamString, CMwParam)

u32 CMwParamString::ValueSet(void* slot, CMwMemberPath*, const void* value)
{
    static_cast<CFastString*>(slot)->SetString(*static_cast<const CFastString*>(value));
    return 0;
}

u32 CMwParamString::ValueAdd(void* slot, CMwMemberPath*, const void* value)
{
    static_cast<CFastString*>(slot)->Append(*static_cast<const CFastString*>(value));
    return 0;
}

void CMwParamString::ValueToText(CFastString& text, const void* value, const CMwMemberInfo*, u32*)
{
    text.SetString(*static_cast<const CFastString*>(value));
}

u32 CMwParamString::ValueFromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo*, u32*)
{
    // out keeps the address of the caller's text, so that text must outlive every use of out.
    out->m_Value = &text;
    return 1;
}
