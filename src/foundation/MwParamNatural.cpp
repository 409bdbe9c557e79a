/*
 * Stores a natural parameter as a u32. Get hands out the field's address, Set copies, and Add and
 * Sub wrap modulo 2^32. ToText reads grouping, width, zero padding and hex from one format word,
 * and FromText picks hex from the same word. The virtual methods only forward to the static Value*
 * ones, which do the work.
 */
#include "foundation/MwParamNatural.h"

#include "foundation/FastString.h"

MW_REGISTER_CLASS(CMwParamNatural, 0x01010000, CMwParam)

u32 CMwParamNatural::ValueGet(void* slot, CMwMemberPath*, CMwValueHolder* out)
{
    if (out)
        out->m_Value = slot;
    return 0;
}

u32 CMwParamNatural::ValueSet(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<u32*>(slot) = *static_cast<u32 const*>(value);
    return 0;
}

u32 CMwParamNatural::ValueAdd(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<u32*>(slot) += *static_cast<const u32*>(value);
    return 0;
}

// The subtraction wraps: 3 minus 5 stores 0xFFFFFFFE.
u32 CMwParamNatural::ValueSub(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<u32*>(slot) -= *static_cast<const u32*>(value);
    return 0;
}

// Reads the whole format word: grouping, zero padding, minimum width and
// hexadecimal.
void CMwParamNatural::ValueToText(CFastString& text, const void* value, const CMwMemberInfo*, u32* format)
{
    // A null format reads as 0, which means plain decimal with no grouping, padding or minimum
    // width.
    const u32 word = format ? *format : 0;
    text.SetNatural(*static_cast<const u32*>(value), (word & MwTextFormat_Grouping) != 0,
                    (word & MwTextFormat_WidthMask) >> MwTextFormat_WidthShift, (word & MwTextFormat_ZeroPad) != 0,
                    (word & MwTextFormat_Hex) != 0);
}

// The engine string's conversion (blanks removed, hexadecimal when the format
// word asks for it); answers 1 when the text spelled a number.
u32 CMwParamNatural::ValueFromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo*, u32* format)
{
    s32 parsed = 0;
    const bool ok = text.ToIntegerOrHex(parsed, format && (*format & MwTextFormat_Hex));
    // The number lives in out's scratch and m_Value points at it, so the holder must outlive any
    // use of m_Value. The number is stored even when ok is false.
    u32* scratch = out->Scratch<u32>();
    *scratch = static_cast<u32>(parsed);
    out->m_Value = scratch;
    // A result of 0 tells the caller that the text did not spell a number.
    return ok ? 1 : 0;
}

u32 CMwParamNatural::Get(void* field, CMwMemberPath* path, CMwValueHolder* out)
{
    return ValueGet(field, path, out);
}

u32 CMwParamNatural::Set(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSet(field, path, value);
}

u32 CMwParamNatural::Add(void* field, CMwMemberPath* path, const void* value)
{
    return ValueAdd(field, path, value);
}

u32 CMwParamNatural::Sub(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSub(field, path, value);
}

u32 CMwParamNatural::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}

void CMwParamNatural::ToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format)
{
    ValueToText(text, value, member, format);
}

u32 CMwParamNatural::FromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo* member, u32* format)
{
    return ValueFromText(out, text, member, format);
}
