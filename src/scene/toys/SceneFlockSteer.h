// Helpers of the flocks' steering (the single birds and the walking crowds):
// world offsets turned into a mobil's own axes and back, the distance
// weights, the clamps, the neighbour test and the randomised waits.
#pragma once

#include "foundation/base/MwRandom.h"
#include "foundation/base/MwTypes.h"
#include "geometry/GmMat3.h"
#include "geometry/GmVec3.h"

#include <cmath>

// R v: a vector of the mobil's own axes in world axes.
inline GmVec3 FlockToWorld(const GmMat3& r, const GmVec3& v)
{
    return {r.m[0] * v.x + r.m[1] * v.y + r.m[2] * v.z, r.m[3] * v.x + r.m[4] * v.y + r.m[5] * v.z,
            r.m[6] * v.x + r.m[7] * v.y + r.m[8] * v.z};
}

// Rᵀ v: a world vector in the mobil's own axes.
inline GmVec3 FlockToOwn(const GmMat3& r, const GmVec3& v)
{
    return {r.m[0] * v.x + r.m[3] * v.y + r.m[6] * v.z, r.m[1] * v.x + r.m[4] * v.y + r.m[7] * v.z,
            r.m[2] * v.x + r.m[5] * v.y + r.m[8] * v.z};
}

// The lower bound at or below it, the upper bound at or above it.
inline f32 FlockClamp(f32 value, f32 lo, f32 hi)
{
    if (value <= lo)
        return lo;
    if (value >= hi)
        return hi;
    return value;
}

// (e / scale) ^ k; 0 (no term) for a scale of 0.
inline f32 FlockWeight(f32 e, f32 scale, f32 k)
{
    return scale == 0.f ? 0.f : std::pow(e / scale, k);
}

// x ^ y held at 1e15 where it would grow past e^15: for y >= 0 when
// x > e^(15 - y), for y < 0 when x < e^(-15 - y).
inline f32 FlockGuardedPower(f32 x, f32 y)
{
    if ((y >= 0.f && x > std::exp(15.f - y)) || (y < 0.f && x < std::exp(-15.f - y)))
        return 1e15f;
    return std::pow(x, y);
}

// The neighbour test, d being the own position minus the other's (world) and
// forward the direction the test looks along: within the range and
// |d| x cosViewAngle < d . forward (strictly).
inline bool FlockSees(const GmVec3& d, f32 range, f32 cosViewAngle, const GmVec3& forward)
{
    const f32 d2 = d.GetSquaredLength();
    return d2 <= range * range && std::sqrt(d2) * cosViewAngle < d.Dot(forward);
}

// A randomised wait around period ms, one draw of the process-wide generator:
// lo = trunc(P (1 - variance)), hi = trunc(P (1 + variance)) in double
// precision, then trunc(lo + (draw / 32768) (hi - lo + 1)).
inline u32 FlockWait(u32 period, f32 variance)
{
    const double p = static_cast<double>(period);
    const double lo = std::trunc(p * (1.0 - static_cast<double>(variance)));
    const double hi = std::trunc(p * (1.0 + static_cast<double>(variance)));
    const double draw = static_cast<double>(GetMwRandom().Next()) / 32768.0;
    const double wait = std::trunc(lo + draw * (hi - lo + 1.0));
    // A variance read from a file may put the wait outside the u32 range.
    if (!(wait > 0.0))
        return 0;
    return wait >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<u32>(wait);
}
