// Parameter type of naturals (code 27): a u32. Add and Sub wrap; the text
// reads the whole format word (grouping, zero padding, width, hexadecimal).
#pragma once

#include "foundation/param/MwParam.h"

class CMwParamNatural : public TMwParamWord<CMwParamNatural, u32>
{
    MW_DECLARE_CLASS(CMwParamNatural, 0x01010000)
public:
    CMwParamNatural() = default;

    // Operations on one stored value (see MwParamValueOps.h); the member
    // operations of TMwParamValue hand the field to them; Set, Add and Sub
    // are those of TMwParamWord.
    static constexpr bool s_HasToText = true;
    static constexpr bool s_HasFromText = true;
    static void ValueToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format);
    static u32 ValueFromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo* member,
                             u32* format);
};
