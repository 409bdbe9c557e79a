#include "foundation/param/MwParamIso4.h"

MW_REGISTER_CLASS(CMwParamIso4, CMwParamStruct)

// The components, in index order (member id = class id + index).
struct CMwParamIso4::SMwMembers
{
    static inline CMwMemberInfo AxeXx = MwStructComponent(0x0101A000, "AxeXx", "Axe X/x", 0x11);
    static inline CMwMemberInfo AxeXy = MwStructComponent(0x0101A001, "AxeXy", "Axe X/y", 0x11);
    static inline CMwMemberInfo AxeXz = MwStructComponent(0x0101A002, "AxeXz", "Axe X/z", 0x11);
    static inline CMwMemberInfo AxeYx = MwStructComponent(0x0101A003, "AxeYx", "Axe Y/x", 0x11);
    static inline CMwMemberInfo AxeYy = MwStructComponent(0x0101A004, "AxeYy", "Axe Y/y", 0x11);
    static inline CMwMemberInfo AxeYz = MwStructComponent(0x0101A005, "AxeYz", "Axe Y/z", 0x11);
    static inline CMwMemberInfo AxeZx = MwStructComponent(0x0101A006, "AxeZx", "Axe Z/x", 0x11);
    static inline CMwMemberInfo AxeZy = MwStructComponent(0x0101A007, "AxeZy", "Axe Z/y", 0x11);
    static inline CMwMemberInfo AxeZz = MwStructComponent(0x0101A008, "AxeZz", "Axe Z/z", 0x11);
    static inline CMwMemberInfo tx = MwStructComponent(0x0101A009, "tx", "tx", 0xFF);
    static inline CMwMemberInfo ty = MwStructComponent(0x0101A00A, "ty", "ty", 0xFF);
    static inline CMwMemberInfo tz = MwStructComponent(0x0101A00B, "tz", "tz", 0xFF);
    static inline CMwMemberInfo* Table[] = {&AxeXx, &AxeXy, &AxeXz, &AxeYx, &AxeYy, &AxeYz,
                                            &AxeZx, &AxeZy, &AxeZz, &tx,    &ty,    &tz};
};
MW_REGISTER_MEMBERS(CMwParamIso4, CMwParamIso4::SMwMembers::Table)
