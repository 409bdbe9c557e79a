/*
 * Stores a string parameter as a CFastString. Get hands out the field's address, Set replaces its
 * text, Add appends, and the text forms are the string itself. The virtual methods forward to the
 * static Value* ones, which do the work.
 */
#include "foundation/MwParamString.h"

#include "foundation/FastString.h"

MW_REGISTER_CLASS(CMwParamString, 0x01015000, CMwParam)

u32 CMwParamString::ValueGet(void* slot, CMwMemberPath*, CMwValueHolder* out)
{
    if (out)
        out->m_Value = slot;
    return 0;
}

u32 CMwParamString::ValueSet(void* slot, CMwMemberPath*, const void* value)
{
    static_cast<CFastString*>(slot)->SetString(*static_cast<const CFastString*>(value));
    return 0;
}

u32 CMwParamString::ValueAdd(void* slot, CMwMemberPath*, const void* value)
{
    // Add concatenates: "ab" plus "cd" leaves "abcd".
    static_cast<CFastString*>(slot)->Append(*static_cast<const CFastString*>(value));
    return 0;
}

void CMwParamString::ValueToText(CFastString& text, const void* value, const CMwMemberInfo*, u32*)
{
    text.SetString(*static_cast<const CFastString*>(value));
}

u32 CMwParamString::ValueFromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo*, u32*)
{
    // The caller's text must outlive out, because m_Value refers to that text directly.
    out->m_Value = &text;
    return 1;
}

u32 CMwParamString::Get(void* field, CMwMemberPath* path, CMwValueHolder* out)
{
    return ValueGet(field, path, out);
}

u32 CMwParamString::Set(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSet(field, path, value);
}

u32 CMwParamString::Add(void* field, CMwMemberPath* path, const void* value)
{
    return ValueAdd(field, path, value);
}

u32 CMwParamString::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}

void CMwParamString::ToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format)
{
    ValueToText(text, value, member, format);
}

u32 CMwParamString::FromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo* member, u32* format)
{
    return ValueFromText(out, text, member, format);
}
