#include "foundation/param/MwParamVec2.h"

MW_REGISTER_CLASS(CMwParamVec2, CMwParamStruct)

// The components, in index order (member id = class id + index).
struct CMwParamVec2::SMwMembers
{
    static inline CMwMemberInfo x = MwStructComponent(ClassId, "x", "x", 0xFF);
    static inline CMwMemberInfo y = MwStructComponent(ClassId + 1, "y", "y", 0xFF);
    static inline CMwMemberInfo* Table[] = {&x, &y};
};
MW_REGISTER_MEMBERS(CMwParamVec2, CMwParamVec2::SMwMembers::Table)
