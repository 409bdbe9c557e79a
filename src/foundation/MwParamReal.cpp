/*
 * Stores a real parameter as an f32. Get hands out the field's address, Set copies, and Add and
 * Sub use float arithmetic. ToText prints three significant digits, and FromText parses through
 * the engine string. Each virtual method forwards to its static Value* counterpart, and none of
 * them reads the path or the descriptor.
 */
#include "foundation/MwParamReal.h"

#include "foundation/FastString.h"

MW_REGISTER_CLASS(CMwParamReal, 0x01013000, CMwParam)

u32 CMwParamReal::ValueGet(void* slot, CMwMemberPath*, CMwValueHolder* out)
{
    if (out)
        out->m_Value = slot;
    return 0;
}

u32 CMwParamReal::ValueSet(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<f32*>(slot) = *static_cast<f32 const*>(value);
    return 0;
}

// This is plain float addition, so rounding applies: 1e8 plus 1 stays 1e8.
u32 CMwParamReal::ValueAdd(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<f32*>(slot) += *static_cast<const f32*>(value);
    return 0;
}

u32 CMwParamReal::ValueSub(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<f32*>(slot) -= *static_cast<const f32*>(value);
    return 0;
}

// Three significant digits ("%.3g"); the format word is not read.
void CMwParamReal::ValueToText(CFastString& text, const void* value, const CMwMemberInfo*, u32*)
{
    // The 3 is the number of significant digits, so 1234.5 prints as 1.23e+03 and 0.5 prints as
    // 0.5.
    text.SetReal(*static_cast<const f32*>(value), 3);
}

// The engine string's conversion; answers 1 when the text spelled a number.
u32 CMwParamReal::ValueFromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo*, u32*)
{
    f32 parsed = 0.0f;
    const bool ok = text.ToReal(parsed);
    // The value is stored in out's scratch even when the parse fails, so m_Value always points at
    // a value. A result of 0 signals the failure.
    f32* scratch = out->Scratch<f32>();
    *scratch = parsed;
    out->m_Value = scratch;
    return ok ? 1 : 0;
}

u32 CMwParamReal::Get(void* field, CMwMemberPath* path, CMwValueHolder* out)
{
    return ValueGet(field, path, out);
}

u32 CMwParamReal::Set(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSet(field, path, value);
}

u32 CMwParamReal::Add(void* field, CMwMemberPath* path, const void* value)
{
    return ValueAdd(field, path, value);
}

u32 CMwParamReal::Sub(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSub(field, path, value);
}

u32 CMwParamReal::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}

void CMwParamReal::ToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format)
{
    ValueToText(text, value, member, format);
}

u32 CMwParamReal::FromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo* member, u32* format)
{
    return ValueFromText(out, text, member, format);
}
