#include "foundation/nod/MwNodReals.h"

#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

MW_REGISTER_CLASS(CMwNodReals, CMwNod)

namespace
{
constexpr CMwMemberInfo RealMember(u32 index, const char* name, const char* label)
{
    return MwPointedValueMember(EMwType_Real, CMwNodReals::FirstMemberId + index, name, label);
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
MW_REGISTER_MEMBERS(CMwNodReals, CMwNodReals::SMwMembers::Table)

u32 CMwNodReals::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    return m_Reals.Get(path, out) ? MwParam_Ok : CMwNod::VirtualGet(path, out);
}

u32 CMwNodReals::VirtualSet(CMwMemberPath* path, const void* value)
{
    return m_Reals.Set(path, value) ? MwParam_Ok : CMwNod::VirtualSet(path, value);
}
