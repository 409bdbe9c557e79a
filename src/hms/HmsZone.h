// CHmsZone: one space of the managed scene. Least form, kept until the managed
// scene's zone work completes it in place: a node that knows the scene-level
// node that wraps it (a sector), so that a corpus placed in the zone can name
// its sector; the frame lists the renderer fills and empties each frame, the
// ball lights with their locations and the segment cast of the zone's static
// collision.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"

#include <functional>
#include <vector>

class GxLightPoint;

class CHmsZone : public CMwNod
{
    MW_DECLARE_CLASS(CHmsZone, 0x06004000)
public:
    struct SLight
    {
        const GxLightPoint* m_Light = nullptr;
        GmIso4 m_Location = GmIso4Identity; // in the zone
    };

    CHmsZone();
    ~CHmsZone() override;

    // The node that wraps the zone (not counted; it owns the zone).
    CMwNod* GetOwner() const { return m_Owner; }
    void SetOwner(CMwNod* owner) { m_Owner = owner; }

    // True when the segment from start along segment meets something of
    // the collision group; nothing is met without a collision zone.
    bool CastSegment(u32 group, const GmVec3& start, const GmVec3& segment) const
    {
        return m_CastSegment ? m_CastSegment(group, start, segment) : false;
    }

    // The frustum projectors and the shadows that touch the zone this frame.
    std::vector<CMwNod*> m_FrameProjectors;
    std::vector<CMwNod*> m_FrameShadows;
    // The light bucket of ball lights.
    std::vector<SLight> m_BallLights;
    std::function<bool(u32 group, const GmVec3& start, const GmVec3& segment)> m_CastSegment;

private:
    CMwNod* m_Owner = nullptr;
};
