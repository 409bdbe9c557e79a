/*
 * Base force field. It keeps a list of its field corpuses, which it does not own, and runs the
 * OnLocationChanged hook after each placement change so that derived fields can cache placement
 * data. Its own GetForce never acts, and TouchesBox accepts any box.
 */
#include "hms/HmsForceField.h"

#include "hms/HmsFieldCorpus.h"
#include "hms/HmsZone.h"

MW_REGISTER_CLASS(CHmsForceField, CHmsPoc)

CHmsForceField::CHmsForceField() = default;

CHmsForceField::~CHmsForceField()
{
    // The zone's removal reaches back into the list: work on a copy.
    CFastBuffer<CHmsFieldCorpus*> fieldCorpuses = m_FieldCorpuses;
    m_FieldCorpuses.Clear();
    for (CHmsFieldCorpus* fieldCorpus : fieldCorpuses)
    {
        // The back pointer is cleared before the zone removes the corpus; a corpus outside any
        // zone only loses its field.
        fieldCorpus->SetForceField(nullptr);
        if (CHmsZone* zone = fieldCorpus->GetZone())
            zone->RemoveFieldCorpus(fieldCorpus);
    }
}

void CHmsForceField::SetLocation(const GmIso4& location)
{
    // The base placement runs first, so the hook reads the new location.
    CHmsPoc::SetLocation(location);
    OnLocationChanged();
}

void CHmsForceField::SetZoneAndLocation(CHmsZone* zone, const GmIso4& location)
{
    CHmsPoc::SetZoneAndLocation(zone, location);
    OnLocationChanged();
}

void CHmsForceField::OnLocationChanged() {}

bool CHmsForceField::GetForce(const GmVec3&, GmVec3&)
{
    return false;
}

bool CHmsForceField::TouchesBox(const GmBox&)
{
    return true;
}

void CHmsForceField::AddFieldCorpus(CHmsFieldCorpus* fieldCorpus)
{
    m_FieldCorpuses.Add(fieldCorpus);
}

void CHmsForceField::RemoveFieldCorpus(CHmsFieldCorpus* fieldCorpus)
{
    // Only the first match is removed. A corpus not in the list changes nothing, and the list's
    // order is not kept.
    for (u32 i = 0; i < m_FieldCorpuses.GetCount(); ++i)
    {
        if (m_FieldCorpuses[i] != fieldCorpus)
            continue;
        m_FieldCorpuses[i] = m_FieldCorpuses[m_FieldCorpuses.GetCount() - 1];
        m_FieldCorpuses.RemoveLast();
        return;
    }
}
