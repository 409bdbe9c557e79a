// Parameter type of booleans (code 1): a u32, 0 false, any other value true.
// Set copies, Add ORs, Sub ANDs; the text is "True" or "False" (no parsing).
#pragma once

#include "foundation/param/MwParam.h"

class CMwParamBool : public TMwParamWord<CMwParamBool, u32>
{
    MW_DECLARE_CLASS(CMwParamBool, 0x0100C000)
public:
    CMwParamBool() = default;

    // Operations on one stored value (see MwParamValueOps.h); the member
    // operations of TMwParamValue hand the field to them; Set copies the word
    // (TMwParamWord), Add ORs and Sub ANDs.
    static constexpr bool s_HasToText = true;
    static u32 ValueAdd(void* slot, CMwMemberPath* path, const void* value);
    static u32 ValueSub(void* slot, CMwMemberPath* path, const void* value);
    static void ValueToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format);
};
