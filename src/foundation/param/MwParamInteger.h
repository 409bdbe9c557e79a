// Parameter type of integers (code 14): an s32. Add and Sub wrap; the text is
// decimal with optional digit grouping and minimum width.
#pragma once

#include "foundation/param/MwParam.h"

class CMwParamInteger : public TMwParamWord<CMwParamInteger, s32>
{
    MW_DECLARE_CLASS(CMwParamInteger, 0x0100E000)
public:
    CMwParamInteger() = default;

    // Operations on one stored value (see MwParamValueOps.h); the member
    // operations of TMwParamValue hand the field to them; Set, Add and Sub
    // are those of TMwParamWord.
    static constexpr bool s_HasToText = true;
    static constexpr bool s_HasFromText = true;
    static void ValueToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format);
    static u32 ValueFromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo* member,
                             u32* format);
};
