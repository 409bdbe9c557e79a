#include "foundation/param/MwParamNatural.h"

#include "foundation/base/FastString.h"

MW_REGISTER_CLASS(CMwParamNatural, CMwParam)

// Reads the whole format word: grouping, zero padding, minimum width and
// hexadecimal.
void CMwParamNatural::ValueToText(CFastString& text, const void* value, const CMwMemberInfo*, u32* format)
{
    const u32 word = format ? *format : 0;
    text.SetNatural(*static_cast<const u32*>(value), (word & MwTextFormat_Grouping) != 0,
                    (word & MwTextFormat_WidthMask) >> MwTextFormat_WidthShift,
                    (word & MwTextFormat_ZeroPad) != 0, (word & MwTextFormat_Hex) != 0);
}

// The engine string's conversion (blanks removed, hexadecimal when the format
// word asks for it), unsigned so that every value SetNatural writes reads
// back; answers 1 when the text spelled a number.
u32 CMwParamNatural::ValueFromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo*,
                                   u32* format)
{
    u32* scratch = out->Scratch<u32>();
    const bool ok = text.ToNaturalOrHex(*scratch, format && (*format & MwTextFormat_Hex));
    out->m_Value = scratch;
    return ok ? 1 : 0;
}
