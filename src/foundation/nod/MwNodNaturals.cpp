#include "foundation/nod/MwNodNaturals.h"

#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

MW_REGISTER_CLASS(CMwNodNaturals, CMwNod)

namespace
{
constexpr CMwMemberInfo NaturalMember(u32 index, const char* name, const char* label)
{
    return MwPointedValueMember(EMwType_Natural, CMwNodNaturals::FirstMemberId + index, name, label);
}
} // namespace

struct CMwNodNaturals::SMwMembers
{
    static inline CMwMemberInfo Natural1 = NaturalMember(0, "Natural1", "Natural 1");
    static inline CMwMemberInfo Natural2 = NaturalMember(1, "Natural2", "Natural 2");
    static inline CMwMemberInfo Natural3 = NaturalMember(2, "Natural3", "Natural 3");
    static inline CMwMemberInfo Natural4 = NaturalMember(3, "Natural4", "Natural 4");
    static inline CMwMemberInfo Natural5 = NaturalMember(4, "Natural5", "Natural 5");
    static inline CMwMemberInfo Natural6 = NaturalMember(5, "Natural6", "Natural 6");
    static inline CMwMemberInfo Natural7 = NaturalMember(6, "Natural7", "Natural 7");
    static inline CMwMemberInfo Natural8 = NaturalMember(7, "Natural8", "Natural 8");
    static inline CMwMemberInfo Natural9 = NaturalMember(8, "Natural9", "Natural 9");
    static inline CMwMemberInfo* const Table[] = {&Natural1, &Natural2, &Natural3, &Natural4, &Natural5,
                                                  &Natural6, &Natural7, &Natural8, &Natural9};
};
MW_REGISTER_MEMBERS(CMwNodNaturals, CMwNodNaturals::SMwMembers::Table)

u32 CMwNodNaturals::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    return m_Naturals.Get(path, out) ? MwParam_Ok : CMwNod::VirtualGet(path, out);
}

u32 CMwNodNaturals::VirtualSet(CMwMemberPath* path, const void* value)
{
    return m_Naturals.Set(path, value) ? MwParam_Ok : CMwNod::VirtualSet(path, value);
}
