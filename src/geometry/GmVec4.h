// Four-component (homogeneous) float vector.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

struct GmMat4;

struct GmVec4
{
    f32 x;
    f32 y;
    f32 z;
    f32 w;

    // Sets the four components; returns this vector.
    GmVec4& Set(f32 nx, f32 ny, f32 nz, f32 nw)
    {
        x = nx;
        y = ny;
        z = nz;
        w = nw;
        return *this;
    }
    // Returns component i (0 x, 1 y, 2 z, 3 w).
    f32 GetComponent(u32 i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    // Returns the four-component dot product with v.
    f32 Dot(const GmVec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }

    // this = s v, all four components; returns this vector.
    GmVec4& SetScaled(f32 s, const GmVec4& v);
    // Multiplies the four components by s.
    void Scale(f32 s);
    // this = M v, the full 4x4 product (v may be this).
    void SetTransformed(const GmVec4& v, const GmMat4& mat);
    // this = M this.
    void Transform(const GmMat4& mat);
    // Returns whether every component differs from v's by less than 0.00001.
    bool IsNear(const GmVec4& v) const;
    // Returns (x, y, z) / |w| through out (w = 0 gives infinities).
    GmVec3& GetProjected(GmVec3& out) const;

    // Returns whether every component is exactly equal.
    bool operator==(const GmVec4& v) const = default;
};

static_assert(sizeof(GmVec4) == 16, "GmVec4 is four floats");
