/*
 * Routes reflected reads and assignments of the real members to m_Reals; a path it does not take
 * goes on to CMwNod.
 */
#include "foundation/nod/MwNodReals.h"

#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwPointedValues.h"

MW_REGISTER_CLASS(CMwNodReals, CMwNod)

struct CMwNodReals::SMwMembers
{
    MW_POINTED_VALUE_MEMBERS(EMwType_Real, FirstMemberId, "Real", "Real")
};
MW_REGISTER_MEMBERS(CMwNodReals, CMwNodReals::SMwMembers::Table)

u32 CMwNodReals::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    return m_Reals.Get(path, out) ? MwParam_Ok : CMwNod::VirtualGet(path, out);
}

u32 CMwNodReals::VirtualSet(CMwMemberPath* path, const void* value)
{
    // Only a true from Set yields MwParam_Ok; false hands path and value to the base.
    return m_Reals.Set(path, value) ? MwParam_Ok : CMwNod::VirtualSet(path, value);
}
