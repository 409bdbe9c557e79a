/*
 * Stores a 3-vector parameter as three floats. A path element picks one component, or for reads
 * the length through index -1, and the shared struct steps handle that case. With no element left,
 * Set copies the GmVec3, and Add and Sub work component by component. The virtual methods forward
 * to the static Value* ones, and ForEachSubMember lists the three components for enumeration. The
 * member table names x, y, z in float order.
 */
#include "foundation/MwParamVec3.h"

#include "foundation/MwMemberPath.h"

MW_REGISTER_CLASS(CMwParamVec3, 0x01016000, CMwParamStruct)

namespace
{
f32* Floats(void* slot)
{
    return static_cast<f32*>(slot);
}
} // namespace

u32 CMwParamVec3::ValueGet(void* slot, CMwMemberPath* path, CMwValueHolder* out)
{
    // Passing true lets index -1 read the vector's length into out's scratch.
    return StructGet(Floats(slot), ComponentCount, true, path, out);
}

u32 CMwParamVec3::ValueSet(void* slot, CMwMemberPath* path, const void* value)
{
    bool whole = false;
    // When the path names a component, only that float changes, and result carries the step's 1 or
    // 2 for a bad element.
    const u32 result = StructComponentOp(EComponentOp::Set, Floats(slot), ComponentCount, path, value, &whole);
    if (whole)
        *static_cast<GmVec3*>(slot) = *static_cast<const GmVec3*>(value);
    return result;
}

// Whole value: component-wise sum.
u32 CMwParamVec3::ValueAdd(void* slot, CMwMemberPath* path, const void* value)
{
    bool whole = false;
    const u32 result = StructComponentOp(EComponentOp::Add, Floats(slot), ComponentCount, path, value, &whole);
    if (whole)
    {
        const f32* operand = static_cast<const f32*>(value);
        // For example, (1,2,3) plus (0.5,0,-1) gives (1.5,2,2).
        for (u32 i = 0; i < ComponentCount; ++i)
            Floats(slot)[i] += operand[i];
    }
    return result;
}

// Whole value: component-wise difference.
u32 CMwParamVec3::ValueSub(void* slot, CMwMemberPath* path, const void* value)
{
    bool whole = false;
    const u32 result = StructComponentOp(EComponentOp::Sub, Floats(slot), ComponentCount, path, value, &whole);
    if (whole)
    {
        const f32* operand = static_cast<const f32*>(value);
        // For example, (1,2,3) minus (1,1,1) gives (0,1,2).
        for (u32 i = 0; i < ComponentCount; ++i)
            Floats(slot)[i] -= operand[i];
    }
    return result;
}

u32 CMwParamVec3::Get(void* field, CMwMemberPath* path, CMwValueHolder* out)
{
    return ValueGet(field, path, out);
}

u32 CMwParamVec3::Set(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSet(field, path, value);
}

u32 CMwParamVec3::Add(void* field, CMwMemberPath* path, const void* value)
{
    return ValueAdd(field, path, value);
}

u32 CMwParamVec3::Sub(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSub(field, path, value);
}

void CMwParamVec3::ForEachSubMember(CMwNod*, CMwMemberPath* in, CMwMemberPath* out, void* object,
                              MwSubMemberCallback callback, u32 user, u32 start)
{
    ForEachComponent(ComponentCount, in, out, object, callback, user, start);
}

// The components, in index order (member id = class id + index).
struct CMwParamVec3::SMwMembers
{
    static inline CMwMemberInfo x = MwStructComponent(0x01016000, "x", "x", 0xFF);
    static inline CMwMemberInfo y = MwStructComponent(0x01016001, "y", "y", 0xFF);
    static inline CMwMemberInfo z = MwStructComponent(0x01016002, "z", "z", 0xFF);
    // The order must match the floats, because member id is class id plus index: y at index 1 has
    // id 0x01016001.
    static inline CMwMemberInfo* Table[] = {&x, &y, &z};
};
// The count 3 must equal the number of entries in Table.
MW_REGISTER_MEMBERS(CMwParamVec3, CMwParamVec3::SMwMembers::Table, 3)
