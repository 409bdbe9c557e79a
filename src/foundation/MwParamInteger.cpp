#include "foundation/MwParamInteger.h"

#include "foundation/FastString.h"
#include "foundation/NumericLocale.h"

#include <cstdlib>

MW_REGISTER_CLASS(CMwParamInteger, 0x0100E000, CMwParam)

u32 CMwParamInteger::ValueGet(void* slot, CMwMemberPath*, CMwValueHolder* out)
{
    if (out)
        out->m_Value = slot;
    return 0;
}

u32 CMwParamInteger::ValueSet(void* slot, CMwMemberPath*, const void* value)
{
    *static_cast<s32*>(slot) = *static_cast<s32 const*>(value);
    return 0;
}

// Wrapping 32-bit arithmetic, done on the unsigned words.
u32 CMwParamInteger::ValueAdd(void* slot, CMwMemberPath*, const void* value)
{
    s32* v = static_cast<s32*>(slot);
    *v = static_cast<s32>(static_cast<u32>(*v) + static_cast<u32>(*static_cast<const s32*>(value)));
    return 0;
}

u32 CMwParamInteger::ValueSub(void* slot, CMwMemberPath*, const void* value)
{
    s32* v = static_cast<s32*>(slot);
    *v = static_cast<s32>(static_cast<u32>(*v) - static_cast<u32>(*static_cast<const s32*>(value)));
    return 0;
}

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

u32 CMwParamInteger::Get(void* field, CMwMemberPath* path, CMwValueHolder* out)
{
    return ValueGet(field, path, out);
}

u32 CMwParamInteger::Set(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSet(field, path, value);
}

u32 CMwParamInteger::Add(void* field, CMwMemberPath* path, const void* value)
{
    return ValueAdd(field, path, value);
}

u32 CMwParamInteger::Sub(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSub(field, path, value);
}

u32 CMwParamInteger::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}

void CMwParamInteger::ToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format)
{
    ValueToText(text, value, member, format);
}

u32 CMwParamInteger::FromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo* member, u32* format)
{
    return ValueFromText(out, text, member, format);
}
