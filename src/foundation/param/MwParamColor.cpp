/*
 * Registers the colour struct type under CMwParamStruct and builds the table of its three
 * component descriptors for MW_REGISTER_MEMBERS.
 */
#include "foundation/param/MwParamColor.h"

MW_REGISTER_CLASS(CMwParamColor, CMwParamStruct)

// The components, in index order (member id = class id + index).
struct CMwParamColor::SMwMembers
{
    static inline CMwMemberInfo r = MwStructComponent(ClassId, "r", "red", 0xFF);
    static inline CMwMemberInfo g = MwStructComponent(ClassId + 1, "g", "green", 0xFF);
    static inline CMwMemberInfo b = MwStructComponent(ClassId + 2, "b", "blue", 0xFF);
    // The table order is the component index order: r, g, b.
    static inline CMwMemberInfo* Table[] = {&r, &g, &b};
};
MW_REGISTER_MEMBERS(CMwParamColor, CMwParamColor::SMwMembers::Table)
