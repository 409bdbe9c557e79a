/*
 * Registers the element class with its zone as the one read-only member, starts each element at
 * the identity location, and has the base GetLocation return the stored location.
 */
#include "hms/HmsZoneElem.h"

#include "hms/HmsZone.h"

MW_REGISTER_CLASS(CHmsZoneElem, CMwNod)

struct CHmsZoneElem::SMwMembers
{
    static inline CMwMemberInfoClass Zone =
        MwMemberClass(Member_Zone, "Zone", MW_FIELD(CHmsZoneElem, m_Zone), "Zone", MwAccess_Read,
                      MwToolFlags_Default, &CHmsZone::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Zone};
};
MW_REGISTER_MEMBERS(CHmsZoneElem, CHmsZoneElem::SMwMembers::Table)

CHmsZoneElem::CHmsZoneElem()
{
    // Until placed, the element's own space coincides with its zone's.
    m_Location.SetIdentity();
}

CHmsZoneElem::~CHmsZoneElem() = default;

const GmIso4& CHmsZoneElem::GetLocation() const
{
    return m_Location;
}
