// Parameter type of enums (code 13): a u32 index into the descriptor's value
// names. Set copies, Add and Sub are u32 + and -; the text is the value's name
// ("Index hors limite!!" for an index the descriptor does not name).
#pragma once

#include "foundation/param/MwParam.h"

class CMwParamEnum : public TMwParamWord<CMwParamEnum, u32>
{
    MW_DECLARE_CLASS(CMwParamEnum, 0x0100D000)
public:
    CMwParamEnum() = default;

    // Operations on one stored value (see MwParamValueOps.h); the member
    // operations of TMwParamValue hand the field to them; Set, Add and Sub
    // are those of TMwParamWord.
    static constexpr bool s_HasToText = true;
    static void ValueToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format);
};
