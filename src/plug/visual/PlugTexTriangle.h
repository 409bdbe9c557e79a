// The texture-space point test of the triangle and quad visuals.
#pragma once

#include "geometry/GmVec2.h"

#include <cmath>

// Whether p lies in the texture triangle t0, t1, t2 (edges included); u and
// v receive the weights of t1 and t2. Triangles whose determinant is tiny
// against the point's coordinates are refused.
inline bool PlugTexTriangleWeights(const GmVec2& p, const GmVec2& t0, const GmVec2& t1, const GmVec2& t2,
                                   f32& u, f32& v)
{
    const f32 det = (t1.x - t0.x) * (t2.y - t0.y) - (t1.y - t0.y) * (t2.x - t0.x);
    const f32 a = (t2.y - t0.y) * (p.x - t0.x) - (t2.x - t0.x) * (p.y - t0.y);
    const f32 b = (p.y - t0.y) * (t1.x - t0.x) - (t1.y - t0.y) * (p.x - t0.x);
    const f32 limit = 100000.0f * std::fabs(det);
    if (!(std::fabs(a) < limit && std::fabs(b) < limit))
        return false;
    u = a / det;
    v = b / det;
    return u >= 0 && v >= 0 && u + v <= 1;
}
