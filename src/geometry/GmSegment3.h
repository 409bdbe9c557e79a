// 3-D segment: origin, direction (unit when built from two distinct points)
// and length, with distance queries. Its one overridable operation is its
// destructor.
#pragma once

#include <algorithm>

#include "foundation/base/MwTypes.h"
#include "geometry/GmMath.h"
#include "geometry/GmVec3.h"

struct GmSegment3
{
    GmVec3 m_Origin = {0.0f, 0.0f, 0.0f};
    GmVec3 m_Direction = {0.0f, 0.0f, 0.0f};
    f32 m_Length = 0.0f;

    GmSegment3() = default;
    GmSegment3(const GmSegment3&) = default;
    GmSegment3& operator=(const GmSegment3&) = default;
    virtual ~GmSegment3() = default;

    // Origin a, length |b - a|; the direction becomes (b - a) / length when
    // the length exceeds GmEpsilon and is kept otherwise.
    void SetFromPoints(const GmVec3& a, const GmVec3& b)
    {
        const GmVec3 d = b - a;
        const f32 len = d.GetLength();
        m_Origin = a;
        m_Length = len;
        if (len > GmEpsilon)
            m_Direction = d * (1.0f / len);
    }
    // Returns (p - origin)·direction clamped to 0 .. length.
    f32 GetParameter(const GmVec3& p) const
    {
        return std::clamp((p - m_Origin).Dot(m_Direction), 0.0f, m_Length);
    }
    // Returns origin + t direction through out.
    GmVec3& GetPoint(f32 t, GmVec3& out) const
    {
        out = m_Origin + m_Direction * t;
        return out;
    }
    // Returns the squared distance from p to the nearest point of the segment.
    f32 GetSquaredDistance(const GmVec3& p) const
    {
        GmVec3 foot;
        GetPoint(GetParameter(p), foot);
        return (p - foot).GetSquaredLength();
    }
};
