// Quaternion (w, x, y, z), the rotation of key tracks and the bridge through
// which two rotations are blended. Products are Hamilton products: p ⊗ q
// rotates first by q, then by p.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

struct GmMat3;

struct GmQuat
{
    f32 w;
    f32 x;
    f32 y;
    f32 z;

    // Copies the four floats of q.
    void Copy(const GmQuat& q) { *this = q; }
    // Sets the four components.
    void Set(f32 nw, f32 nx, f32 ny, f32 nz)
    {
        w = nw;
        x = nx;
        y = ny;
        z = nz;
    }
    // Sets w and the vector part.
    void SetScalarVector(f32 nw, const GmVec3& v) { Set(nw, v.x, v.y, v.z); }
    // Sets (1, 0, 0, 0).
    void SetIdentity() { Set(1.0f, 0.0f, 0.0f, 0.0f); }
    // Returns the vector part (x, y, z).
    GmVec3 GetVector() const { return {x, y, z}; }
    // Returns the four-component dot product with q.
    f32 Dot(const GmQuat& q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }

    // Returns whether |w² + x² + y² + z² − 1| < 0.0001.
    bool IsUnit() const;
    // Scales to unit norm (the quaternion must not be zero).
    void Normalize();
    // Multiplies all four components by s.
    void Scale(f32 s);
    // this = −q.
    void SetNegated(const GmQuat& q);
    // this = (q.w, −q.x, −q.y, −q.z).
    void SetConjugate(const GmQuat& q);
    // Conjugates in place.
    void Conjugate();
    // Rotation by the angle a about the unit axis (the axis is not normalised).
    void SetAxisAngle(f32 a, const GmVec3& axis);
    // (x, y, z) = a × b, w = √(1 − |a × b|²).
    void SetFromCross(const GmVec3& a, const GmVec3& b);
    // this = p ⊗ q (p or q may be this).
    void SetProduct(const GmQuat& p, const GmQuat& q);
    // this = p ⊗ conjugate(q).
    void SetProductConjugate(const GmQuat& p, const GmQuat& q);
    // this = (0, v) ⊗ q.
    void SetPureProduct(const GmVec3& v, const GmQuat& q);
    // this = this ⊗ q.
    void PostMultiply(const GmQuat& q);
    // this = this ⊗ rotation about X: turns about the quaternion's own X axis.
    void RotateX(f32 a);
    // this = this ⊗ rotation about Y: turns about the quaternion's own Y axis.
    void RotateY(f32 a);
    // this = this ⊗ rotation about Z: turns about the quaternion's own Z axis.
    void RotateZ(f32 a);
    // Sets the quaternion of the rotation matrix m.
    void SetFromMat3(const GmMat3& m);
    // Spherical interpolation from q0 to q1 at t (not renormalised).
    void Slerp(GmQuat q0, const GmQuat& q1, f32 t);
    // Spherical quadrangle interpolation between q0 and q1 with the inner
    // control points s0 and s1.
    void Squad(GmQuat q0, const GmQuat& s0, const GmQuat& s1, const GmQuat& q1, f32 t);
    // Smooth interpolation between q0 and q1 at t, control points from the
    // neighbours qPrev and qNext.
    void SplineInterpolate(const GmQuat& qPrev, const GmQuat& q0, const GmQuat& q1, const GmQuat& qNext,
                           f32 t);
};

// A key of a transform track: rotation, then translation.
struct TransQuat
{
    GmQuat m_Quat;
    GmVec3 m_Trans;
};

static_assert(sizeof(GmQuat) == 16, "GmQuat is w, x, y, z");
static_assert(sizeof(TransQuat) == 28, "TransQuat is a quaternion then a translation");
