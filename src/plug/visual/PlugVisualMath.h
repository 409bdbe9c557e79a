// Small vector steps shared by the visual classes.
#pragma once

#include "geometry/GmIso4.h"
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

// p moved as a point by m: R·p + t.
inline void PlugPlacePoint(GmVec3& p, const GmIso4& m)
{
    GmVec3 placed;
    placed.SetTransformed(p, m);
    p = placed;
}

// The matrix that carries normals under r: the transpose of its inverse.
inline GmMat3 PlugNormalMatrix(const GmMat3& r)
{
    GmMat3 n = r;
    n.Invert();
    n.Transpose();
    return n;
}
