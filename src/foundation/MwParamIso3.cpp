/*
 * Gives the 2-D transform, stored as six floats, its parameter operations. When the path names one
 * component, the shared struct steps read, set, add or subtract that single f32. Only when the
 * path has no element left does the whole-value branch run: Set copies the GmIso3, and Add and Sub
 * compose transforms instead of summing floats. The member table at the end names the six
 * components in the same order as the floats.
 */
#include "foundation/MwParamIso3.h"

#include "foundation/MwMemberPath.h"

MW_REGISTER_CLASS(CMwParamIso3, 0x01017000, CMwParamStruct)

namespace
{
f32* Floats(void* slot)
{
    return static_cast<f32*>(slot);
}
} // namespace

u32 CMwParamIso3::ValueGet(void* slot, CMwMemberPath* path, CMwValueHolder* out)
{
    // Passing false means index -1 is not accepted as a length here, because a transform is not a
    // vector.
    return StructGet(Floats(slot), ComponentCount, false, path, out);
}

u32 CMwParamIso3::ValueSet(void* slot, CMwMemberPath* path, const void* value)
{
    bool whole = false;
    // The component step runs first. whole tells this method whether to apply the whole-value
    // operation, and result carries the step's 1 or 2 when the element was not a usable index.
    const u32 result = StructComponentOp(EComponentOp::Set, Floats(slot), ComponentCount, path, value, &whole);
    if (whole)
        *static_cast<GmIso3*>(slot) = *static_cast<const GmIso3*>(value);
    return result;
}

// Whole value: this = value o this.
u32 CMwParamIso3::ValueAdd(void* slot, CMwMemberPath* path, const void* value)
{
    bool whole = false;
    const u32 result = StructComponentOp(EComponentOp::Add, Floats(slot), ComponentCount, path, value, &whole);
    // This is composition, not a component sum. The stored transform is applied first and value
    // after it, so a pure shift by (1,0) moves the result one unit along x.
    if (whole)
        static_cast<GmIso3*>(slot)->PreMultiply(*static_cast<const GmIso3*>(value));
    return result;
}

// Whole value: this = value^-1 o this.
u32 CMwParamIso3::ValueSub(void* slot, CMwMemberPath* path, const void* value)
{
    bool whole = false;
    const u32 result = StructComponentOp(EComponentOp::Sub, Floats(slot), ComponentCount, path, value, &whole);
    if (whole)
        static_cast<GmIso3*>(slot)->PreMultiplyInverse(*static_cast<const GmIso3*>(value));
    return result;
}

u32 CMwParamIso3::Get(void* field, CMwMemberPath* path, CMwValueHolder* out)
{
    return ValueGet(field, path, out);
}

u32 CMwParamIso3::Set(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSet(field, path, value);
}

u32 CMwParamIso3::Add(void* field, CMwMemberPath* path, const void* value)
{
    return ValueAdd(field, path, value);
}

u32 CMwParamIso3::Sub(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSub(field, path, value);
}

void CMwParamIso3::ForEachSubMember(CMwNod*, CMwMemberPath* in, CMwMemberPath* out, void* object,
                              MwSubMemberCallback callback, u32 user, u32 start)
{
    // The nod argument is ignored, and enumeration begins at component number start.
    ForEachComponent(ComponentCount, in, out, object, callback, user, start);
}

// The components, in index order (member id = class id + index).
struct CMwParamIso3::SMwMembers
{
    static inline CMwMemberInfo AxeXx = MwStructComponent(0x01017000, "AxeXx", "Axe X/x", 0x11);
    static inline CMwMemberInfo AxeXy = MwStructComponent(0x01017001, "AxeXy", "Axe X/y", 0x11);
    static inline CMwMemberInfo AxeYx = MwStructComponent(0x01017002, "AxeYx", "Axe Y/x", 0x11);
    static inline CMwMemberInfo AxeYy = MwStructComponent(0x01017003, "AxeYy", "Axe Y/y", 0x11);
    static inline CMwMemberInfo tx = MwStructComponent(0x01017004, "tx", "tx", 0xFF);
    static inline CMwMemberInfo ty = MwStructComponent(0x01017005, "ty", "ty", 0xFF);
    // The order must match the float layout, because member id is class id plus index: AxeYx at
    // index 2 has id 0x01017002 and names the third float.
    static inline CMwMemberInfo* Table[] = {&AxeXx, &AxeXy, &AxeYx, &AxeYy, &tx, &ty};
};
MW_REGISTER_MEMBERS(CMwParamIso3, CMwParamIso3::SMwMembers::Table, 6)
