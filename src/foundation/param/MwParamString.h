// Parameter type of strings (code 41): a CFastString (also MwId members,
// which their node converts to and from their name text). Set assigns, Add
// appends, Sub does nothing; the text form is the string itself.
#pragma once

#include "foundation/param/MwParam.h"

class CMwParamString : public TMwParamValue<CMwParamString>
{
    MW_DECLARE_CLASS(CMwParamString, 0x01015000)
public:
    CMwParamString() = default;

    // Operations on one stored value (see MwParamValueOps.h); the member
    // operations of TMwParamValue hand the field to them. Sub keeps the
    // default (nothing).
    static constexpr bool s_HasToText = true;
    static constexpr bool s_HasFromText = true;
    static u32 ValueSet(void* slot, CMwMemberPath* path, const void* value);
    static u32 ValueAdd(void* slot, CMwMemberPath* path, const void* value);
    static void ValueToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format);
    // out.value points at the text itself (no copy); answers 1.
    static u32 ValueFromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo* member,
                             u32* format);
};
