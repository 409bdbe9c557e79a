#include "foundation/param/MwParamInteger.h"

#include "foundation/base/FastString.h"
#include "foundation/base/NumericLocale.h"

#include <cstdlib>

MW_REGISTER_CLASS(CMwParamInteger, CMwParam)

namespace
{
u32 FormatWidth(const u32* format)
{
    return format ? (*format & MwTextFormat_WidthMask) >> MwTextFormat_WidthShift : 0;
}
} // namespace

// Decimal; of the format word only grouping and the minimum width are read.
void CMwParamInteger::ValueToText(CFastString& text, const void* value, const CMwMemberInfo*, u32* format)
{
    const bool grouping = format && (*format & MwTextFormat_Grouping);
    text.SetInteger(*static_cast<const s32*>(value), grouping, FormatWidth(format));
}

// The C library's decimal conversion of the text as it is: leading blanks
// skipped, stops at the first character that is not part of the number, 0
// when there is none. A number beyond 32 bits keeps its low 32 bits. The
// conversion never fails (answers 1).
u32 CMwParamInteger::ValueFromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo*, u32*)
{
    long long parsed = 0;
    {
        CNumericLocaleScope scope;
        parsed = std::strtoll(text.GetText(), nullptr, 10);
    }
    s32* scratch = out->Scratch<s32>();
    *scratch = static_cast<s32>(static_cast<u32>(static_cast<unsigned long long>(parsed)));
    out->m_Value = scratch;
    return 1;
}
