/*
 * Gives the rigid 3-D transform, stored as twelve floats, its parameter operations. When the path
 * names one component, the shared struct steps read, set, add or subtract that single f32. Only
 * when the path has no element left does the whole-value branch run: Set copies the GmIso4, and
 * Add and Sub compose transforms instead of summing floats. Get never offers a length, since the
 * value is not a vector. The member table at the end names the nine rotation floats and then tx,
 * ty, tz in storage order.
 */
#include "foundation/MwParamIso4.h"

#include "foundation/MwMemberPath.h"

MW_REGISTER_CLASS(CMwParamIso4, 0x0101A000, CMwParamStruct)

namespace
{
f32* Floats(void* slot)
{
    return static_cast<f32*>(slot);
}
} // namespace

u32 CMwParamIso4::ValueGet(void* slot, CMwMemberPath* path, CMwValueHolder* out)
{
    // Passing false means index -1 is not accepted as a length here, because a transform is not a
    // vector.
    return StructGet(Floats(slot), ComponentCount, false, path, out);
}

u32 CMwParamIso4::ValueSet(void* slot, CMwMemberPath* path, const void* value)
{
    bool whole = false;
    // The component step runs first. whole tells this method whether to apply the whole-value
    // copy, and result carries the step's 1 or 2 when the element was not a usable index.
    const u32 result = StructComponentOp(EComponentOp::Set, Floats(slot), ComponentCount, path, value, &whole);
    if (whole)
        *static_cast<GmIso4*>(slot) = *static_cast<const GmIso4*>(value);
    return result;
}

// Whole value: this = value o this.
u32 CMwParamIso4::ValueAdd(void* slot, CMwMemberPath* path, const void* value)
{
    bool whole = false;
    const u32 result = StructComponentOp(EComponentOp::Add, Floats(slot), ComponentCount, path, value, &whole);
    // This is composition, not a component sum. The stored transform is applied first and value
    // after it, so adding a pure translation shifts only tx, ty, tz.
    if (whole)
        static_cast<GmIso4*>(slot)->PreMultiply(*static_cast<const GmIso4*>(value));
    return result;
}

// Whole value: this = value^-1 o this.
u32 CMwParamIso4::ValueSub(void* slot, CMwMemberPath* path, const void* value)
{
    bool whole = false;
    const u32 result = StructComponentOp(EComponentOp::Sub, Floats(slot), ComponentCount, path, value, &whole);
    // This undoes a previous Add of the same value. The inverse of value is applied after the
    // stored transform.
    if (whole)
        static_cast<GmIso4*>(slot)->PreMultiplyInverse(*static_cast<const GmIso4*>(value));
    return result;
}

u32 CMwParamIso4::Get(void* field, CMwMemberPath* path, CMwValueHolder* out)
{
    return ValueGet(field, path, out);
}

u32 CMwParamIso4::Set(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSet(field, path, value);
}

u32 CMwParamIso4::Add(void* field, CMwMemberPath* path, const void* value)
{
    return ValueAdd(field, path, value);
}

u32 CMwParamIso4::Sub(void* field, CMwMemberPath* path, const void* value)
{
    return ValueSub(field, path, value);
}

void CMwParamIso4::ForEachSubMember(CMwNod*, CMwMemberPath* in, CMwMemberPath* out, void* object,
                              MwSubMemberCallback callback, u32 user, u32 start)
{
    // The nod argument is ignored, and enumeration begins at component number start.
    ForEachComponent(ComponentCount, in, out, object, callback, user, start);
}

// The components, in index order (member id = class id + index).
struct CMwParamIso4::SMwMembers
{
    static inline CMwMemberInfo AxeXx = MwStructComponent(0x0101A000, "AxeXx", "Axe X/x", 0x11);
    static inline CMwMemberInfo AxeXy = MwStructComponent(0x0101A001, "AxeXy", "Axe X/y", 0x11);
    static inline CMwMemberInfo AxeXz = MwStructComponent(0x0101A002, "AxeXz", "Axe X/z", 0x11);
    static inline CMwMemberInfo AxeYx = MwStructComponent(0x0101A003, "AxeYx", "Axe Y/x", 0x11);
    static inline CMwMemberInfo AxeYy = MwStructComponent(0x0101A004, "AxeYy", "Axe Y/y", 0x11);
    static inline CMwMemberInfo AxeYz = MwStructComponent(0x0101A005, "AxeYz", "Axe Y/z", 0x11);
    static inline CMwMemberInfo AxeZx = MwStructComponent(0x0101A006, "AxeZx", "Axe Z/x", 0x11);
    static inline CMwMemberInfo AxeZy = MwStructComponent(0x0101A007, "AxeZy", "Axe Z/y", 0x11);
    static inline CMwMemberInfo AxeZz = MwStructComponent(0x0101A008, "AxeZz", "Axe Z/z", 0x11);
    static inline CMwMemberInfo tx = MwStructComponent(0x0101A009, "tx", "tx", 0xFF);
    static inline CMwMemberInfo ty = MwStructComponent(0x0101A00A, "ty", "ty", 0xFF);
    static inline CMwMemberInfo tz = MwStructComponent(0x0101A00B, "tz", "tz", 0xFF);
    // The order must match the float layout, because member id is class id plus index: tx at index
    // 9 has id 0x0101A009 and names the tenth float.
    static inline CMwMemberInfo* Table[] = {&AxeXx, &AxeXy, &AxeXz, &AxeYx, &AxeYy, &AxeYz, &AxeZx, &AxeZy, &AxeZz, &tx, &ty, &tz};
};
// The count 12 must equal the number of entries in Table.
MW_REGISTER_MEMBERS(CMwParamIso4, CMwParamIso4::SMwMembers::Table, 12)
