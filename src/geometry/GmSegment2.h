// Segment of the horizontal plane from (x1, z1) to (x2, z2). Its one
// overridable operation is its destructor.
#pragma once

#include <cmath>

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec2.h"

struct GmSegment2
{
    f32 m_X1 = 0.0f;
    f32 m_Z1 = 0.0f;
    f32 m_X2 = 0.0f;
    f32 m_Z2 = 0.0f;

    GmSegment2() = default;
    GmSegment2(f32 x1, f32 z1, f32 x2, f32 z2) : m_X1(x1), m_Z1(z1), m_X2(x2), m_Z2(z2) {}
    GmSegment2(const GmSegment2&) = default;
    GmSegment2& operator=(const GmSegment2&) = default;
    virtual ~GmSegment2() = default;

    // Returns through dir the unit direction (x, z) from the first end to the
    // second, and through length its length; a segment whose ends coincide
    // gives length 0.00001 and direction (0, 0).
    void GetDirection(GmVec2& dir, f32& length) const
    {
        const f32 dx = m_X2 - m_X1;
        const f32 dz = m_Z2 - m_Z1;
        f32 len = std::sqrt(dx * dx + dz * dz);
        if (len == 0.0f)
            len = 0.00001f;
        dir.Set(dx / len, dz / len);
        length = len;
    }
};
