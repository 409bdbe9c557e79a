// Plane of unit normal n and value d: a point p lies on it when n·p + d = 0,
// and n·p + d is its signed distance, positive on the side n points to.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

struct GmIso4;

struct GmPlane
{
    GmVec3 m_Normal;
    f32 m_D;

    // Returns the normal and d through the two outputs.
    void Get(GmVec3& normal, f32& d) const
    {
        normal = m_Normal;
        d = m_D;
    }
    // Plane of unit normal n through p: d = -(n·p).
    void SetFromNormalPoint(const GmVec3& n, const GmVec3& p);
    // The plane carried by iso: normal rotated, d = d - (R n)·t (plane may be this).
    void SetTransformed(const GmPlane& plane, const GmIso4& iso);
    // Returns n·p + d, the signed distance of p.
    f32 GetDistance(const GmVec3& p) const { return m_Normal.Dot(p) + m_D; }
    // Returns false (outputs untouched) when the planes are parallel; else
    // true with the unit direction of the line where they meet and a point
    // of it whose coordinate k is zero (x when |direction.x| > 0.5, else y
    // when |direction.y| > 0.5, else z). The other two coordinates are
    // written only when they stay below GmInfinity times the system's
    // determinant; otherwise they keep their previous values.
    bool IntersectPlane(const GmPlane& other, GmVec3& point, GmVec3& direction) const;
};

static_assert(sizeof(GmPlane) == 16, "GmPlane is a normal and d");
