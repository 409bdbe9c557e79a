// Shared constants and tiny helpers of the geometry code.
#pragma once

#include "foundation/base/MwTypes.h"

// Squared length below which a vector is not normalised and two points are
// the same point: 0.00001 squared, computed in single precision.
inline constexpr f32 GmEpsilon = 0.00001f * 0.00001f;

// The distance that stands for "infinitely far".
inline constexpr f32 GmInfinity = 100000.0f;

inline constexpr f32 GmPi = 3.14159265358979323846f;

// Returns v * v.
inline constexpr f32 GmSquare(f32 v)
{
    return v * v;
}

// Returns the absolute value of v.
inline constexpr f32 GmAbs(f32 v)
{
    return v < 0.0f ? -v : v;
}
