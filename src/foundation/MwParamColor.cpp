/*
 * Implements the colour parameter type as a struct of three floats, on top of CMwParamStruct. Each
 * Value operation first hands the slot, viewed as three floats, to the struct helpers, which
 * handle a path that names one component. When a helper reports that the whole value is meant, the
 * operation itself copies, adds or subtracts all three floats. The virtual overrides forward to
 * the Value functions. The r, g and b descriptors are registered as the class's members.
 */
#include "foundation/MwParamColor.h"

#include "foundation/MwMemberPath.h"

MW_REGISTER_CLASS(CMwParamColor, 0x01018000, CMwParamStruct)

namespace
{
// Views the slot as a run of floats; the static_asserts on SMwColor guarantee that three floats
// cover the whole value.
f32* Floats(void* slot)
{
    return static_cast<f32*>(slot);
}
} // namespace

u32 CMwParamColor::ValueGet(void* slot, CMwMemberPath* path, CMwValueHolder* out)
{
    return StructGet(Floats(slot), ComponentCount, false, path, out);
}

u32 CMwParamColor::ValueSet(void* slot, CMwMemberPath* path, const void* value)
{
    // whole starts false, so unless the helper sets it, only the helper's own component write
    // takes place.
    bool whole = false;
    const u32 result = StructComponentOp(EComponentOp::Set, Floats(slot), ComponentCount, path, value, &whole);
    // Whole-value assignment copies all 12 bytes of the colour at once.
    if (whole)
        *static_cast<SMwColor*>(slot) = *static_cast<const SMwColor*>(value);
    return result;
}

// Whole value: component-wise sum.
u32 CMwParamColor::ValueAdd(void* slot, CMwMemberPath* path, const void* value)
{
    bool whole = false;
    const u32 result = StructComponentOp(EComponentOp::Add, Floats(slot), ComponentCount, path, value, &whole);
    if (whole)
    {
        const f32* operand = static_cast<const f32*>(value);
        for (u32 i = 0; i < ComponentCount; ++i)
            Floats(slot)[i] += operand[i];
    }
    return result;
}

// Whole value: component-wise difference.
u32 CMwParamColor::ValueSub(void* slot, CMwMemberPath* path, const void* value)
{
    bool whole = false;
    const u32 result = StructComponentOp(EComponentOp::Sub, Floats(slot), ComponentCount, path, value, &whole);
    if (whole)
    {
        const f32* operand = static_cast<const f32*>(value);
        // Example: 0.2 minus 0.5 leaves -0.3 in that component; no clamping here either.
        for (u32 i = 0; i < ComponentCount; ++i)
            Floats(slot)[i] -= operand[i];
    }
    return result;
}

u32 CMwParamColor::Get(void* field, CMwMemberPath* path, CMwValueHolder* out)
{
    return ValueGet(field, path, out);
}

u32 CMwParamColor::Set(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSet(field, path, value);
}

u32 CMwParamColor::Add(void* field, CMwMemberPath* path, const void* value)
{
    return ValueAdd(field, path, value);
}

u32 CMwParamColor::Sub(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSub(field, path, value);
}

void CMwParamColor::ForEachSubMember(CMwNod*, CMwMemberPath* in, CMwMemberPath* out, void* object,
                              MwSubMemberCallback callback, u32 user, u32 start)
{
    // Component numbering from start on is left to the struct helper, with ComponentCount bounding
    // it to indices 0 to 2.
    ForEachComponent(ComponentCount, in, out, object, callback, user, start);
}

// The components, in index order (member id = class id + index).
struct CMwParamColor::SMwMembers
{
    // Component member ids are the class id plus the component index: r is 0x01018000, g
    // 0x01018001, b 0x01018002.
    static inline CMwMemberInfo r = MwStructComponent(0x01018000, "r", "red", 0xFF);
    static inline CMwMemberInfo g = MwStructComponent(0x01018001, "g", "green", 0xFF);
    static inline CMwMemberInfo b = MwStructComponent(0x01018002, "b", "blue", 0xFF);
    // Table order must follow component indices 0, 1 and 2, matching the float layout r, g, b.
    static inline CMwMemberInfo* Table[] = {&r, &g, &b};
};
MW_REGISTER_MEMBERS(CMwParamColor, CMwParamColor::SMwMembers::Table, 3)
