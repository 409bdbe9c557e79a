/*
 * Implements the boolean parameter type on a u32 slot. The static Value functions do the work, and
 * the virtual overrides forward to them with the same arguments, so both entry points behave
 * alike.
 */
#include "foundation/MwParamBool.h"

#include "foundation/FastString.h"

MW_REGISTER_CLASS(CMwParamBool, 0x0100C000, CMwParam)

u32 CMwParamBool::ValueGet(void* slot, CMwMemberPath*, CMwValueHolder* out)
{
    if (out)
        out->m_Value = slot;
    return 0;
}

u32 CMwParamBool::ValueSet(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<u32*>(slot) = *static_cast<const u32*>(value);
    return 0;
}

u32 CMwParamBool::ValueAdd(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<u32*>(slot) |= *static_cast<const u32*>(value);
    return 0;
}

u32 CMwParamBool::ValueSub(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<u32*>(slot) &= *static_cast<const u32*>(value);
    return 0;
}

void CMwParamBool::ValueToText(CFastString& text, const void* value, const CMwMemberInfo*, u32*)
{
    // Any nonzero word, not just 1, prints as "True".
    text.Set(*static_cast<const u32*>(value) != 0 ? "True" : "False");
}

u32 CMwParamBool::Get(void* field, CMwMemberPath* path, CMwValueHolder* out)
{
    return ValueGet(field, path, out);
}

u32 CMwParamBool::Set(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSet(field, path, value);
}

u32 CMwParamBool::Add(void* field, CMwMemberPath* path, const void* value)
{
    return ValueAdd(field, path, value);
}

u32 CMwParamBool::Sub(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSub(field, path, value);
}

u32 CMwParamBool::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}

void CMwParamBool::ToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format)
{
    ValueToText(text, value, member, format);
}
