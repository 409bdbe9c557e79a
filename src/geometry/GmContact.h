// A contact between two collision surfaces and the collector that pair
// routines append contacts to.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

// One contact, all vectors in the common frame. The normal (unit) points from
// the second surface towards the first; the penetration is the overlap vector,
// against the normal (zero where a routine gives no depth); the point lies on
// the contact surface. The face flag is written by the Sphere-Mesh and
// Ellipsoid-Mesh routines only: 1 for a triangle's face, 0 for an edge or a
// vertex.
struct GmContact
{
    GmVec3 m_Penetration;
    GmVec3 m_Normal;
    GmVec3 m_Point;
    u16 m_Material1;
    u16 m_Material2;
    u32 m_OnFace;
};

static_assert(sizeof(GmContact) == 44, "GmContact is three vectors, two materials and the face flag");

// The contact collector. Pair routines only append; they never remove or
// reorder contacts.
class GmContactList
{
public:
    virtual ~GmContactList() = default;
    // Appends a contact and returns it; its contents are for the caller to
    // fill. Earlier pointers may no longer be valid afterwards.
    virtual GmContact* AddContact() = 0;
    // Returns contact i (from 0).
    virtual GmContact* GetContact(u32 i) = 0;
    // Returns the number of contacts.
    virtual u32 GetCount() const = 0;
};

// Appends a contact with the given fields and returns it (face flag 0).
inline GmContact* GmAddContact(GmContactList& list, const GmVec3& normal, const GmVec3& penetration,
                               const GmVec3& point, u16 material1, u16 material2)
{
    GmContact* c = list.AddContact();
    *c = {penetration, normal, point, material1, material2, 0};
    return c;
}

// Turns the contacts from index first on round for the swapped pair order:
// penetration and normal negated, the two materials exchanged.
inline void GmFlipContacts(GmContactList& list, u32 first)
{
    const u32 count = list.GetCount();
    for (u32 i = first; i < count; ++i)
    {
        GmContact* c = list.GetContact(i);
        c->m_Penetration = -c->m_Penetration;
        c->m_Normal = -c->m_Normal;
        const u16 material = c->m_Material1;
        c->m_Material1 = c->m_Material2;
        c->m_Material2 = material;
    }
}

// A plain growable collector; new contacts start zeroed.
class GmContactBuffer : public GmContactList
{
public:
    GmContact* AddContact() override
    {
        GmContact& c = m_Contacts.AddUninit();
        c = {};
        return &c;
    }
    GmContact* GetContact(u32 i) override { return &m_Contacts[i]; }
    u32 GetCount() const override { return m_Contacts.GetCount(); }
    // Forgets every contact (the room stays).
    void Reset() { m_Contacts.SetCount(0); }

private:
    CFastBuffer<GmContact> m_Contacts;
};
