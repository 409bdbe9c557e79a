// CHmsZoneElem: the base of everything that sits at a location inside one
// zone: corpuses, corpus lights, fog planes, field corpuses and point
// objects. The zone is not counted (zones own their elements or whoever
// places the element keeps the zone alive); the location maps the element's
// own space into the zone's space.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"

class CHmsZone;

class CHmsZoneElem : public CMwNod
{
    MW_DECLARE_CLASS(CHmsZoneElem, 0x06008000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Zone = ClassId,
    };

    CHmsZoneElem();
    ~CHmsZoneElem() override;

    CHmsZone* GetZone() const { return m_Zone; }
    void SetZone(CHmsZone* zone) { m_Zone = zone; }

    // The element's placement in its zone.
    virtual const GmIso4& GetLocation() const;

    // The stored location, whatever the element reports through GetLocation.
    const GmIso4& GetOwnLocation() const { return m_Location; }
    void SetOwnLocation(const GmIso4& location) { m_Location = location; }

protected:
    CHmsZone* m_Zone = nullptr;
    GmIso4 m_Location; // identity at construction
};
