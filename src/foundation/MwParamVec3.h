// Parameter type of 3-vectors (code 49): GmVec3 {x, y, z}; the index -1 in a
// path reads its length.
#pragma once

#include "foundation/MwParamStruct.h"
#include "geometry/GmVec3.h"

class CMwParamVec3 : public CMwParamStruct
{
    MW_DECLARE_CLASS(CMwParamVec3)
    MW_DECLARE_MEMBERS();
public:
    CMwParamVec3() = default;

    static constexpr u32 ComponentCount = 3;

    // The whole value with no element left, else the component named by the
    // index element at the cursor (see CMwParamStruct).
    u32 Get(void* field, CMwMemberPath* path, CMwValueHolder* out) override;
    u32 Set(void* field, CMwMemberPath* path, const void* value) override;
    u32 Add(void* field, CMwMemberPath* path, const void* value) override;
    u32 Sub(void* field, CMwMemberPath* path, const void* value) override;
    // One index element per component from number start on.
    void ForEachSubMember(CMwNod* nod, CMwMemberPath* in, CMwMemberPath* out, void* object,
                          MwSubMemberCallback callback, u32 user, u32 start) override;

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
static_assert(sizeof(GmVec3) == CMwParamVec3::ComponentCount * sizeof(f32), "a struct value is a run of floats");
