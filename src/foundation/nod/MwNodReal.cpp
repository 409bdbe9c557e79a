#include "foundation/nod/MwNodReal.h"

#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

MW_REGISTER_CLASS(CMwNodReal, CMwNod)

// Real names the field m_Real (the pointer) but is read and assigned through
// the node only: the descriptor keeps the field's name and offset without an
// accessor, so that no parameter type ever works on the pointer as if it were
// the float (an add or a remove through a path is refused).
struct CMwNodReal::SMwMembers
{
    static inline CMwMemberInfo Real = MwMemberValue(
        EMwType_Real, RealMemberId, "Real",
        SMwFieldRef{MwFieldOffset<CMwNodReal, &CMwNodReal::m_Real>(), nullptr, "m_Real"}, "Real",
        MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet, 0x380);
    static inline CMwMemberInfo* const Table[] = {&Real};
};
MW_REGISTER_MEMBERS(CMwNodReal, CMwNodReal::SMwMembers::Table)

CMwNodReal::CMwNodReal() : m_Real(nullptr) {}

CMwNodReal::CMwNodReal(f32* real) : m_Real(real) {}

u32 CMwNodReal::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != RealMemberId)
        return CMwNod::VirtualGet(path, out);
    if (!m_Real)
        return MwParam_NullOrRange;
    path->Pop(nullptr);
    if (out)
        out->m_Value = m_Real;
    return MwParam_Ok;
}

u32 CMwNodReal::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != RealMemberId)
        return CMwNod::VirtualSet(path, value);
    if (!m_Real || !value)
        return MwParam_NullOrRange;
    path->Pop(nullptr);
    *m_Real = *static_cast<const f32*>(value);
    return MwParam_Ok;
}
