// Parameter type of untyped pointers (code 32): a pointer-sized value. Set
// copies it; Add and Sub do nothing; there is no text form.
#pragma once

#include "foundation/MwParam.h"

class CMwParamPointer : public CMwParam
{
    MW_DECLARE_CLASS(CMwParamPointer)
public:
    CMwParamPointer() = default;

    u32 Get(void* field, CMwMemberPath* path, CMwValueHolder* out) override;
    u32 Set(void* field, CMwMemberPath* path, const void* value) override;
    u32 Add(void* field, CMwMemberPath* path, const void* value) override;
    u32 Sub(void* field, CMwMemberPath* path, const void* value) override;
    // A value, not a node: stores null.
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override;

    // Operations on one stored value (see MwParamValueOps.h).
    static constexpr bool s_HasToText = false;
    static constexpr bool s_HasFromText = false;
    static u32 ValueGet(void* slot, CMwMemberPath* path, CMwValueHolder* out);
    static u32 ValueSet(void* slot, CMwMemberPath* path, const void* value);
    static u32 ValueAdd(void* slot, CMwMemberPath* path, const void* value);
    static u32 ValueSub(void* slot, CMwMemberPath* path, const void* value);
    static CMwNod* ValueSubNod(const void*) { return nullptr; }
    static void ValueToText(CFastString&, const void*, const CMwMemberInfo*, u32*) {}
    static u32 ValueFromText(CMwValueHolder*, const CFastString&, const CMwMemberInfo*, u32*) { return 0; }
};
