// Three-component float vector and its transforms by matrices and isos.
#pragma once

#include "foundation/base/MwTypes.h"

struct GmMat3;
struct GmIso4;

struct GmVec3
{
    f32 x;
    f32 y;
    f32 z;

    // Sets the three components; returns this vector.
    GmVec3& Set(f32 nx, f32 ny, f32 nz)
    {
        x = nx;
        y = ny;
        z = nz;
        return *this;
    }

    // Returns component i (0 x, 1 y, 2 z).
    f32 GetComponent(u32 i) const { return i == 0 ? x : (i == 1 ? y : z); }
    // Sets component i (0 x, 1 y, 2 z).
    void SetComponent(u32 i, f32 v) { (i == 0 ? x : (i == 1 ? y : z)) = v; }

    // Returns x*x + y*y + z*z.
    f32 GetSquaredLength() const { return x * x + y * y + z * z; }
    // Returns the length.
    f32 GetLength() const;
    // Returns the dot product with v.
    f32 Dot(const GmVec3& v) const { return x * v.x + y * v.y + z * v.z; }
    // Returns this × v (right-handed).
    GmVec3 Cross(const GmVec3& v) const { return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x}; }
    // Sets this = a × b (works when a or b is this); returns this vector.
    GmVec3& SetCross(const GmVec3& a, const GmVec3& b)
    {
        *this = a.Cross(b);
        return *this;
    }
    // Scales to unit length when the squared length exceeds GmEpsilon, else
    // leaves the vector as it is; returns the squared length before.
    f32 Normalize();
    // Returns a normalised copy (the vector itself when too short).
    GmVec3 GetNormalized() const
    {
        GmVec3 r = *this;
        r.Normalize();
        return r;
    }

    // this = R p + t: p carried as a point by iso.
    void SetTransformed(const GmVec3& p, const GmIso4& iso);
    // this = R v: v carried as a direction by the rotation of iso
    // (row i of R dotted with v).
    void SetInverseRotated(const GmVec3& v, const GmIso4& iso);
    // this = R v with the matrix M.
    void SetInverseRotated(const GmVec3& v, const GmMat3& m);
    // this = Rᵀ v: a parent-frame direction expressed in the frame of iso
    // (v.x row 0 + v.y row 1 + v.z row 2).
    void SetRotated(const GmVec3& v, const GmIso4& iso);
    // this = Mᵀ v with the matrix M.
    void SetRotated(const GmVec3& v, const GmMat3& m);
    // this = R this (rotation part of iso, no translation).
    void Rotate(const GmIso4& iso);

    // Returns whether the squared distance to v is below GmEpsilon.
    bool IsNear(const GmVec3& v) const;
    // Returns whether the squared distance between a and b is below GmEpsilon.
    static bool IsNear(const GmVec3& a, const GmVec3& b) { return a.IsNear(b); }

    // Returns the component-wise sum.
    GmVec3 operator+(const GmVec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    // Returns the component-wise difference.
    GmVec3 operator-(const GmVec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    // Returns the vector scaled by s.
    GmVec3 operator*(f32 s) const { return {x * s, y * s, z * s}; }
    // Returns the negated vector.
    GmVec3 operator-() const { return {-x, -y, -z}; }
    // Adds v; returns this vector.
    GmVec3& operator+=(const GmVec3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    // Subtracts v; returns this vector.
    GmVec3& operator-=(const GmVec3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    // Scales by s; returns this vector.
    GmVec3& operator*=(f32 s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Returns the angle in radians between two unit vectors: acos(0.99999 a·b),
    // so equal vectors give a small positive angle.
    static f32 GetAngle(const GmVec3& a, const GmVec3& b);
    // Returns the angle between a and b, negative when (a × b)·Y < 0 (a turn
    // about the vertical axis).
    static f32 GetSignedAngle(const GmVec3& a, const GmVec3& b);
    // Returns false (this untouched) when the unit vectors a and b are parallel
    // or opposite; otherwise true with this = a turned towards b by the
    // fraction t of the angle between them.
    bool SetSlerp(const GmVec3& a, const GmVec3& b, f32 t);
    // Returns whether every component is exactly equal.
    bool operator==(const GmVec3& v) const = default;
};

// Returns v scaled by s.
inline GmVec3 operator*(f32 s, const GmVec3& v)
{
    return v * s;
}

static_assert(sizeof(GmVec3) == 12, "GmVec3 is three floats");
