#include "foundation/param/MwParamColor.h"

MW_REGISTER_CLASS(CMwParamColor, CMwParamStruct)

// The components, in index order (member id = class id + index).
struct CMwParamColor::SMwMembers
{
    static inline CMwMemberInfo r = MwStructComponent(0x01018000, "r", "red", 0xFF);
    static inline CMwMemberInfo g = MwStructComponent(0x01018001, "g", "green", 0xFF);
    static inline CMwMemberInfo b = MwStructComponent(0x01018002, "b", "blue", 0xFF);
    static inline CMwMemberInfo* Table[] = {&r, &g, &b};
};
MW_REGISTER_MEMBERS(CMwParamColor, CMwParamColor::SMwMembers::Table)
