// CHmsForceField: a point object that pushes the rigid bodies of the zones
// it is placed in, through one field corpus per zone. This base acts
// nowhere; the uniform and ball fields give the force. A dying field takes
// its field corpuses out of every zone that holds one.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "hms/HmsPoc.h"

class CHmsFieldCorpus;
struct GmBox;

class CHmsForceField : public CHmsPoc
{
    MW_DECLARE_CLASS(CHmsForceField, 0x06014000)
public:
    CHmsForceField();
    // Each field corpus leaves its zone and is deleted.
    ~CHmsForceField() override;

    // ---- CHmsPoc: a placement change runs OnLocationChanged ----
    void SetLocation(const GmIso4& location) override;
    void SetZoneAndLocation(CHmsZone* zone, const GmIso4& location) override;

    // The operations force fields add, in their order.
    // Nothing here.
    virtual void OnLocationChanged();
    // Whether the field acts at the position, with the force; false here.
    virtual bool GetForce(const GmVec3& position, GmVec3& force);
    // Whether the field may act inside the box; true here.
    virtual bool TouchesBox(const GmBox& box);

    // The field's list of field corpuses (not owned: the zones own them).
    void AddFieldCorpus(CHmsFieldCorpus* fieldCorpus);
    // The last element takes its place.
    void RemoveFieldCorpus(CHmsFieldCorpus* fieldCorpus);
    const CFastBuffer<CHmsFieldCorpus*>& GetFieldCorpuses() const { return m_FieldCorpuses; }

    // Not counted: the scene object owning the field.
    CMwNod* GetOwner() const { return m_Owner; }
    void SetOwner(CMwNod* owner) { m_Owner = owner; }

private:
    CMwNod* m_Owner = nullptr;
    CFastBuffer<CHmsFieldCorpus*> m_FieldCorpuses;
};
