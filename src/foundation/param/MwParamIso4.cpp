/*
 * Registers the rigid transform type and describes its twelve float components: the nine rotation
 * entries, then tx, ty, tz, with member id class id + i for component i.
 */
#include "foundation/param/MwParamIso4.h"

MW_REGISTER_CLASS(CMwParamIso4, CMwParamStruct)

// The components, in index order (member id = class id + index).
struct CMwParamIso4::SMwMembers
{
    // Rotation entries carry flags 0x11 and translations 0xFF, the same split as in the 2-D
    // transform type.
    static inline CMwMemberInfo AxeXx = MwStructComponent(ClassId, "AxeXx", "Axe X/x", 0x11);
    static inline CMwMemberInfo AxeXy = MwStructComponent(ClassId + 1, "AxeXy", "Axe X/y", 0x11);
    static inline CMwMemberInfo AxeXz = MwStructComponent(ClassId + 2, "AxeXz", "Axe X/z", 0x11);
    static inline CMwMemberInfo AxeYx = MwStructComponent(ClassId + 3, "AxeYx", "Axe Y/x", 0x11);
    static inline CMwMemberInfo AxeYy = MwStructComponent(ClassId + 4, "AxeYy", "Axe Y/y", 0x11);
    static inline CMwMemberInfo AxeYz = MwStructComponent(ClassId + 5, "AxeYz", "Axe Y/z", 0x11);
    static inline CMwMemberInfo AxeZx = MwStructComponent(ClassId + 6, "AxeZx", "Axe Z/x", 0x11);
    static inline CMwMemberInfo AxeZy = MwStructComponent(ClassId + 7, "AxeZy", "Axe Z/y", 0x11);
    static inline CMwMemberInfo AxeZz = MwStructComponent(ClassId + 8, "AxeZz", "Axe Z/z", 0x11);
    static inline CMwMemberInfo tx = MwStructComponent(ClassId + 9, "tx", "tx", 0xFF);
    static inline CMwMemberInfo ty = MwStructComponent(ClassId + 10, "ty", "ty", 0xFF);
    static inline CMwMemberInfo tz = MwStructComponent(ClassId + 11, "tz", "tz", 0xFF);
    // The table's order must follow GmIso4's float layout, because a component index from the path
    // addresses floats[index] directly; ForEachComponent enumerates the same indexes.
    static inline CMwMemberInfo* Table[] = {&AxeXx, &AxeXy, &AxeXz, &AxeYx, &AxeYy, &AxeYz,
                                            &AxeZx, &AxeZy, &AxeZz, &tx,    &ty,    &tz};
};
MW_REGISTER_MEMBERS(CMwParamIso4, CMwParamIso4::SMwMembers::Table)
