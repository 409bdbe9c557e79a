// Small vector steps shared by the visual classes.
#pragma once

#include "geometry/GmMat3.h"
#include "geometry/GmVec3.h"

// Squared lengths at or below this are treated as zero.
inline constexpr f32 PlugSquaredEpsilon = 1e-10f;

// R·v for the rotation (or general) matrix R, rows first.
inline GmVec3 PlugRotate(const GmMat3& r, const GmVec3& v)
{
    return {r.GetRow(0).Dot(v), r.GetRow(1).Dot(v), r.GetRow(2).Dot(v)};
}

// Normalises v when its squared length is above the epsilon.
inline void PlugNormalizeIfLong(GmVec3& v)
{
    if (v.GetSquaredLength() > PlugSquaredEpsilon)
        v.Normalize();
}
