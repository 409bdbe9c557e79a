#include "foundation/param/MwParamReal.h"

#include "foundation/base/FastString.h"

MW_REGISTER_CLASS(CMwParamReal, CMwParam)

// Three significant digits ("%.3g"); the format word is not read.
void CMwParamReal::ValueToText(CFastString& text, const void* value, const CMwMemberInfo*, u32*)
{
    text.SetReal(*static_cast<const f32*>(value), 3);
}

// The engine string's conversion; answers 1 when the text spelled a number.
u32 CMwParamReal::ValueFromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo*, u32*)
{
    f32 parsed = 0.0f;
    const bool ok = text.ToReal(parsed);
    f32* scratch = out->Scratch<f32>();
    *scratch = parsed;
    out->m_Value = scratch;
    return ok ? 1 : 0;
}
