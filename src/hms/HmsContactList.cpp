/*
 * Flips a raw contact to its partner's side and appends zeroed contact records for shape tests to
 * fill.
 */
#include "hms/HmsContactList.h"

void CHmsRawContact::TurnToB()
{
    m_Contact.m_Penetration = -m_Contact.m_Penetration;
    m_Contact.m_Normal = -m_Contact.m_Normal;
    const u16 surfaceId = m_Contact.m_Material1;
    m_Contact.m_Material1 = m_Contact.m_Material2;
    m_Contact.m_Material2 = surfaceId;
}

GmContact* CHmsContactList::AddContact()
{
    // AddUninit leaves the slot unset; the assignment below zeroes it, corpus, tree and pair
    // pointers included.
    CHmsRawContact& record = m_Records.AddUninit();
    record = CHmsRawContact{};
    return &record.m_Contact;
}
