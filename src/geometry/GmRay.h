// Half-line: an origin and a direction (unit length when built from two points).
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

struct GmRay
{
    GmVec3 m_Origin;
    GmVec3 m_Direction;

    // Copies the origin and the direction as given.
    void Set(const GmVec3& origin, const GmVec3& direction)
    {
        m_Origin = origin;
        m_Direction = direction;
    }
    // Origin from; direction to - from, normalised when its squared length
    // exceeds GmEpsilon.
    void SetFromPoints(const GmVec3& from, const GmVec3& to);
    // Returns origin + t direction.
    GmVec3 GetPoint(f32 t) const { return m_Origin + m_Direction * t; }
};

static_assert(sizeof(GmRay) == 24, "GmRay is an origin and a direction");
