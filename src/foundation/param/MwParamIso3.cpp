/*
 * Registers the 2-D transform type and describes its six float components in stored order, so
 * component index i of a path has member id class id + i.
 */
#include "foundation/param/MwParamIso3.h"

MW_REGISTER_CLASS(CMwParamIso3, CMwParamStruct)

// The components, in index order (member id = class id + index).
struct CMwParamIso3::SMwMembers
{
    static inline CMwMemberInfo AxeXx = MwStructComponent(ClassId, "AxeXx", "Axe X/x", 0x11);
    static inline CMwMemberInfo AxeXy = MwStructComponent(ClassId + 1, "AxeXy", "Axe X/y", 0x11);
    static inline CMwMemberInfo AxeYx = MwStructComponent(ClassId + 2, "AxeYx", "Axe Y/x", 0x11);
    static inline CMwMemberInfo AxeYy = MwStructComponent(ClassId + 3, "AxeYy", "Axe Y/y", 0x11);
    static inline CMwMemberInfo tx = MwStructComponent(ClassId + 4, "tx", "tx", 0xFF);
    static inline CMwMemberInfo ty = MwStructComponent(ClassId + 5, "ty", "ty", 0xFF);
    // The table's order must follow GmIso3's float layout, because StructGet turns a component
    // index from the path straight into floats[index].
    static inline CMwMemberInfo* Table[] = {&AxeXx, &AxeXy, &AxeYx, &AxeYy, &tx, &ty};
};
MW_REGISTER_MEMBERS(CMwParamIso3, CMwParamIso3::SMwMembers::Table)
