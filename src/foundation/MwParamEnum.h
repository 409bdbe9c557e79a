// Parameter type of enums (code 13): a u32 index into the descriptor's value
// names. Set copies, Add and Sub are u32 + and -; the text is the value's name
// ("Index hors limite!!" for an index the descriptor does not name).
#pragma once

#include "foundation/MwParam.h"

class CMwParamEnum : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamEnum)
public:
    CMwParamEnum() = default;

    u32 Get(void* field, CMwMemberPath* path, CMwValueHolder* out) override;
    u32 Set(void* field, CMwMemberPath* path, const void* value) override;
    u32 Add(void* field, CMwMemberPath* path, const void* value) override;
    u32 Sub(void* field, CMwMemberPath* path, const void* value) override;
    // A value, not a node: stores null.
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override;
    bool HasToText() const override { return s_HasToText; }
    void ToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format) override;

    // Operations on one stored value (see MwParamValueOps.h).
    static constexpr bool s_HasToText = true;
    static constexpr bool s_HasFromText = false;
    static u32 ValueGet(void* slot, CMwMemberPath* path, CMwValueHolder* out);
    static u32 ValueSet(void* slot, CMwMemberPath* path, const void* value);
    static u32 ValueAdd(void* slot, CMwMemberPath* path, const void* value);
    static u32 ValueSub(void* slot, CMwMemberPath* path, const void* value);
    static CMwNod* ValueSubNod(const void*) { return nullptr; }
    static void ValueToText(CFastString& text, const void* value, const CMwMemberInfo* member, u32* format);
    static u32 ValueFromText(CMwValueHolder*, const CFastString&, const CMwMemberInfo*, u32*) { return 0; }
};
