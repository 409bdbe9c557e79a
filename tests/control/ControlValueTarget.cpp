/*
 * Describes CValueTarget's members to the reflection layer: each field gets one descriptor that
 * ties its member id, name and field offset to a type and read-write access. Tenth, Full, Empty
 * and Half carry range bounds; the others are plain values. The Table array collects the
 * descriptors, and MW_REGISTER_MEMBERS attaches it to the class that MW_REGISTER_CLASS registers
 * under CMwNod.
 */
#include "control/ControlValueTarget.h"

#include "foundation/param/MwMemberInfo.h"

#include <limits>

struct CValueTarget::SMwMembers
{
    using C = CValueTarget;
    // Every descriptor below uses this combined access.
    static constexpr u32 RW = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfo Flag =
        MwMemberValue(EMwType_Bool, MemberFlag, "Flag", MW_FIELD(C, m_Flag), "Flag", RW);
    static inline CMwMemberInfoNaturalRange Tenth = MwMemberNaturalRange(
        MemberTenth, "Tenth", MW_FIELD(C, m_Tenth), "Tenth", RW, MwToolFlags_Default, 0u, 10u);
    // The bounds are the limits of s32, so every value an s32 can hold is within range.
    static inline CMwMemberInfoIntegerRange Full =
        MwMemberIntegerRange(MemberFull, "Full", MW_FIELD(C, m_Full), "Full", RW, MwToolFlags_Default,
                             std::numeric_limits<s32>::min(), std::numeric_limits<s32>::max());
    // The minimum equals the maximum, so 5 is the only value in range; m_Empty also starts at 5.
    static inline CMwMemberInfoNaturalRange Empty = MwMemberNaturalRange(
        MemberEmpty, "Empty", MW_FIELD(C, m_Empty), "Empty", RW, MwToolFlags_Default, 5u, 5u);
    static inline CMwMemberInfoRealRange Half = MwMemberRealRange(MemberHalf, "Half", MW_FIELD(C, m_Half),
                                                                  "Half", RW, MwToolFlags_Default, -1.f, 1.f);
    static inline CMwMemberInfo Natural =
        MwMemberValue(EMwType_Natural, MemberNatural, "Natural", MW_FIELD(C, m_Natural), "Natural", RW);
    static inline CMwMemberInfo Integer =
        MwMemberValue(EMwType_Integer, MemberInteger, "Integer", MW_FIELD(C, m_Integer), "Integer", RW);
    static inline CMwMemberInfo Real =
        MwMemberValue(EMwType_Real, MemberReal, "Real", MW_FIELD(C, m_Real), "Real", RW);
    static inline CMwMemberInfo Text =
        MwMemberValue(EMwType_String, MemberText, "Text", MW_FIELD(C, m_Text), "Text", RW);
    // Listed in the same order as the member-id enum in the header.
    static inline CMwMemberInfo* const Table[] = {&Flag,    &Tenth,   &Full, &Empty, &Half,
                                                  &Natural, &Integer, &Real, &Text};
};
MW_REGISTER_CLASS(CValueTarget, CMwNod)
MW_REGISTER_MEMBERS(CValueTarget, CValueTarget::SMwMembers::Table)
