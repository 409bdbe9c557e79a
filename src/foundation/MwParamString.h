// Parameter type of strings (code 41): a CFastString (also MwId members,
// which their node converts to and from their name text). Set assigns, Add
// appends, Sub does nothing; the text form is the string itself.
#pragma once

#include "foundation/MwParam.h"

class CMwParamString : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamString)
public:
    CMwParamString() = default;

    u32 Get(void* field, CMwMemberPath* path, CMwValueHolder* out) override;
    u32 Set(void* field, CMwMemberPath* path, const void* value) override;
    u32 Add(void* field, CMwMemberPath* path, const void* value) override;
    // A value, not a node: stores null.
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override;
    bool HasToText() const override { return s_HasToText; }
    bool HasFromText() const override { return s_HasFromText; }
    void ToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format) override;
    // out.value points at the text itself (no copy); answers 1.
    u32 FromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo* member, u32* format) override;

    // Operations on one stored value (see MwParamValueOps.h).
    static constexpr bool s_HasToText = true;
    static constexpr bool s_HasFromText = true;
    static u32 ValueGet(void* slot, CMwMemberPath* path, CMwValueHolder* out);
    static u32 ValueSet(void* slot, CMwMemberPath* path, const void* value);
    static u32 ValueAdd(void* slot, CMwMemberPath* path, const void* value);
    static u32 ValueSub(void*, CMwMemberPath*, const void*) { return 0; }
    static CMwNod* ValueSubNod(const void*) { return nullptr; }
    static void ValueToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format);
    static u32 ValueFromText(CMwValueHolder* out, const CFastString& text, const CMwMemberInfo* member, u32* format);
};
