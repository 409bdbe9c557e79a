/*
 * Exposes nine float members, Real1 to Real9, that have no field of their own and are served by
 * VirtualGet and VirtualSet. Each member owns a slot holding a pointer to an f32. The constructor
 * aims all nine slots at the single m_Value. A path whose cursor stands on one of these members
 * has that element consumed and is read or written through the slot. Any other path is passed on
 * to CMwNod.
 */
#include "foundation/MwNodReals.h"

#include "foundation/MwMemberInfo.h"
#include "foundation/MwMemberPath.h"

MW_REGISTER_CLASS(CMwNodReals, 0x0101E000, CMwNod)

namespace
{
constexpr u32 RealFlags = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;

constexpr CMwMemberInfo RealMember(u32 index, const char* name, const char* label)
{
    // Example: index 4 gives id FirstMemberId + 4, the member named Real5; RealIndexAtCursor maps
    // that id back to slot 4.
    return MwMemberValue(EMwType_Real, CMwNodReals::FirstMemberId + index, name, MW_NO_FIELD, label, RealFlags, 0x380);
}
} // namespace

struct CMwNodReals::SMwMembers
{
    static inline CMwMemberInfo Real1 = RealMember(0, "Real1", "Real 1");
    static inline CMwMemberInfo Real2 = RealMember(1, "Real2", "Real 2");
    static inline CMwMemberInfo Real3 = RealMember(2, "Real3", "Real 3");
    static inline CMwMemberInfo Real4 = RealMember(3, "Real4", "Real 4");
    static inline CMwMemberInfo Real5 = RealMember(4, "Real5", "Real 5");
    static inline CMwMemberInfo Real6 = RealMember(5, "Real6", "Real 6");
    static inline CMwMemberInfo Real7 = RealMember(6, "Real7", "Real 7");
    static inline CMwMemberInfo Real8 = RealMember(7, "Real8", "Real 8");
    static inline CMwMemberInfo Real9 = RealMember(8, "Real9", "Real 9");
    static inline CMwMemberInfo* const Table[] = {&Real1, &Real2, &Real3, &Real4, &Real5,
                                                  &Real6, &Real7, &Real8, &Real9};
};
MW_REGISTER_MEMBERS(CMwNodReals, CMwNodReals::SMwMembers::Table, 9)

CMwNodReals::CMwNodReals()
    : m_Value(0.0f)
{
    // All slots share m_Value, so writing Real2 and then reading Real7 returns the value just
    // written.
    for (f32*& real : m_Reals)
        real = &m_Value;
}

s32 CMwNodReals::RealIndexAtCursor(const CMwMemberPath* path)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    // A null path, a cursor on no element, a non-member element or an id outside FirstMemberId to
    // FirstMemberId + RealCount - 1 gives -1, which sends the call to the base class.
    if (!member || member->m_MemberId < FirstMemberId || member->m_MemberId >= FirstMemberId + RealCount)
        return -1;
    return static_cast<s32>(member->m_MemberId - FirstMemberId);
}

u32 CMwNodReals::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const s32 index = RealIndexAtCursor(path);
    if (index < 0)
        return CMwNod::VirtualGet(path, out);
    // The element is consumed before out is checked, so a walk advances even when the caller wants
    // no value.
    path->Pop(nullptr);
    if (out)
        out->m_Value = m_Reals[index];
    return MwParam_Ok;
}

u32 CMwNodReals::VirtualSet(CMwMemberPath* path, const void* value)
{
    const s32 index = RealIndexAtCursor(path);
    if (index < 0)
        return CMwNod::VirtualSet(path, value);
    path->Pop(nullptr);
    // The value is read as an f32; with a null value the element is still consumed and the result
    // is MwParam_Ok.
    if (value)
        *m_Reals[index] = *static_cast<const f32*>(value);
    return MwParam_Ok;
}
