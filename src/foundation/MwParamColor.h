// Parameter type of colours (code 9): three floats, red, green, blue.
#pragma once

#include "foundation/MwParamStruct.h"

// A colour value as members hold it: three floats, red, green, blue (any
// record of three floats in that order has the same layout).
struct SMwColor
{
    f32 r;
    f32 g;
    f32 b;
};
static_assert(sizeof(SMwColor) == 12, "SMwColor is three floats");

class CMwParamColor : public CMwParamStruct
{
    MW_DECLARE_CLASS(CMwParamColor)
    MW_DECLARE_MEMBERS();
public:
    CMwParamColor() = default;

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
static_assert(sizeof(SMwColor) == CMwParamColor::ComponentCount * sizeof(f32), "a struct value is a run of floats");
