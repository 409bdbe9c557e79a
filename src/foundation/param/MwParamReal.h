// Parameter type of reals (code 36): an f32. The text has three significant
// digits ("%.3g").
#pragma once

#include "foundation/param/MwParam.h"

class CMwParamReal : public TMwParamWord<CMwParamReal, f32>
{
    MW_DECLARE_CLASS(CMwParamReal, 0x01013000)
public:
    CMwParamReal() = default;

    // Operations on one stored value (see MwParamValueOps.h); the member
    // operations of TMwParamValue hand the field to them; Set, Add and Sub
    // are those of TMwParamWord.
    static constexpr bool s_HasToText = true;
    static constexpr bool s_HasFromText = true;
    static void ValueToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format);
    static u32 ValueFromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo* member,
                             u32* format);
};
