#include "foundation/param/MwParamVec3.h"

MW_REGISTER_CLASS(CMwParamVec3, CMwParamStruct)

// The components, in index order (member id = class id + index).
struct CMwParamVec3::SMwMembers
{
    static inline CMwMemberInfo x = MwStructComponent(ClassId, "x", "x", 0xFF);
    static inline CMwMemberInfo y = MwStructComponent(ClassId + 1, "y", "y", 0xFF);
    static inline CMwMemberInfo z = MwStructComponent(ClassId + 2, "z", "z", 0xFF);
    static inline CMwMemberInfo* Table[] = {&x, &y, &z};
};
MW_REGISTER_MEMBERS(CMwParamVec3, CMwParamVec3::SMwMembers::Table)
