#include "foundation/param/MwParamIso3.h"

MW_REGISTER_CLASS(CMwParamIso3, CMwParamStruct)

// The components, in index order (member id = class id + index).
struct CMwParamIso3::SMwMembers
{
    static inline CMwMemberInfo AxeXx = MwStructComponent(0x01017000, "AxeXx", "Axe X/x", 0x11);
    static inline CMwMemberInfo AxeXy = MwStructComponent(0x01017001, "AxeXy", "Axe X/y", 0x11);
    static inline CMwMemberInfo AxeYx = MwStructComponent(0x01017002, "AxeYx", "Axe Y/x", 0x11);
    static inline CMwMemberInfo AxeYy = MwStructComponent(0x01017003, "AxeYy", "Axe Y/y", 0x11);
    static inline CMwMemberInfo tx = MwStructComponent(0x01017004, "tx", "tx", 0xFF);
    static inline CMwMemberInfo ty = MwStructComponent(0x01017005, "ty", "ty", 0xFF);
    static inline CMwMemberInfo* Table[] = {&AxeXx, &AxeXy, &AxeYx, &AxeYy, &tx, &ty};
};
MW_REGISTER_MEMBERS(CMwParamIso3, CMwParamIso3::SMwMembers::Table)
