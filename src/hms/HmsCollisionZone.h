// CHmsCollisionZone: the static-collision record of a zone, through which
// items cast segments. The base zone has none (CHmsZone::GetCollisionZone
// answers null, so a cast hits nothing); the rigid-body zone makes one over
// its collision groups.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

class CHmsCollisionZone
{
public:
    virtual ~CHmsCollisionZone() = default;

    // Casts the segment from origin along vector (zone space) through the
    // collision group; true with the hit parameter (0..1 along the vector)
    // when it hits.
    virtual bool CastSegment(u32 group, const GmVec3& origin, const GmVec3& vector, f32& param) const = 0;
};
