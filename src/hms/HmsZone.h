// CHmsZone: one space of the managed scene. Least form, kept until the managed
// scene's zone work completes it in place: a node that knows the scene-level
// node that wraps it (a sector), so that a corpus placed in the zone can name
// its sector.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class CHmsZone : public CMwNod
{
    MW_DECLARE_CLASS(CHmsZone, 0x06004000)
public:
    CHmsZone();
    ~CHmsZone() override;

    // The node that wraps the zone (not counted; it owns the zone).
    CMwNod* GetOwner() const { return m_Owner; }
    void SetOwner(CMwNod* owner) { m_Owner = owner; }

private:
    CMwNod* m_Owner = nullptr;
};
