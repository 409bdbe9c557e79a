// CHmsZoneElem: something that sits at a location inside one zone. Least
// form, kept until the managed scene's own work completes it in place: the
// zone (not counted: whoever places the element keeps the zone alive) and the
// location in it.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmIso4.h"

class CHmsZone;

class CHmsZoneElem : public CMwNod
{
    MW_DECLARE_CLASS(CHmsZoneElem, 0x06008000)
public:
    CHmsZoneElem();
    ~CHmsZoneElem() override;

    CHmsZone* GetZone() const { return m_Zone; }
    void SetZone(CHmsZone* zone) { m_Zone = zone; }
    const GmIso4& GetLocation() const { return m_Location; }
    void SetLocation(const GmIso4& location) { m_Location = location; }

private:
    CHmsZone* m_Zone = nullptr;
    GmIso4 m_Location; // identity at construction
};
