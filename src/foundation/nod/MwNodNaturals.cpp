/*
 * Routes reflected reads and assignments of the natural members to m_Naturals; a path it does not
 * take goes on to CMwNod.
 */
#include "foundation/nod/MwNodNaturals.h"

#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwPointedValues.h"

MW_REGISTER_CLASS(CMwNodNaturals, CMwNod)

struct CMwNodNaturals::SMwMembers
{
    MW_POINTED_VALUE_MEMBERS(EMwType_Natural, FirstMemberId, "Natural", "Natural")
};
MW_REGISTER_MEMBERS(CMwNodNaturals, CMwNodNaturals::SMwMembers::Table)

u32 CMwNodNaturals::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Only a true from Get yields MwParam_Ok; false passes the same path and out to CMwNod.
    return m_Naturals.Get(path, out) ? MwParam_Ok : CMwNod::VirtualGet(path, out);
}

u32 CMwNodNaturals::VirtualSet(CMwMemberPath* path, const void* value)
{
    return m_Naturals.Set(path, value) ? MwParam_Ok : CMwNod::VirtualSet(path, value);
}
