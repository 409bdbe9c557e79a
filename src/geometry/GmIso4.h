// Rigid transform (sometimes with scale): rotation R then translation t.
// A point p is carried to R p + t, a direction to R v. An iso that places a
// thing maps its local frame into its parent frame.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmMat3.h"
#include "geometry/GmVec3.h"

struct GmIso3;
struct TransQuat;

struct GmIso4
{
    GmMat3 m_Rot;
    GmVec3 m_Trans;

    // Identity rotation, zero translation.
    void SetIdentity();
    // Copies the twelve floats of src.
    void Copy(const GmIso4& src) { *this = src; }
    // Replaces the rotation part.
    void SetRotation(const GmMat3& rot) { m_Rot = rot; }
    // Replaces the translation.
    void SetTranslation(const GmVec3& v) { m_Trans = v; }
    // Replaces the translation by (x, y, z).
    void SetTranslation(f32 x, f32 y, f32 z) { m_Trans.Set(x, y, z); }
    // Replaces both parts.
    void SetRotationTranslation(const GmMat3& rot, const GmVec3& v)
    {
        m_Rot = rot;
        m_Trans = v;
    }
    // Rotation from the key's quaternion, translation copied.
    void SetQuatTrans(const TransQuat& key);
    // From a 2-D transform: rows (AxeXx, AxeXy, 0), (AxeYx, AxeYy, 0),
    // (0, 0, 1), translation (tx, ty, 0).
    void SetFromIso3(const GmIso3& iso3);
    // Returns the 2-D transform (m0, m1, m3, m4, tx, ty) through out.
    void GetIso3(GmIso3& out) const;
    // Diagonal s, zero off-diagonal, translation v.
    void SetScale(f32 s, const GmVec3& v);
    // Diagonal (s.x, s.y, s.z), translation v.
    void SetScaleXYZ(const GmVec3& s, const GmVec3& v);
    // Placed at eye, local +Z towards target, up as the up reference.
    void SetLookAt(const GmVec3& eye, const GmVec3& target, const GmVec3& up);
    // Placed at pos, local +Z towards target, reference axis chosen from it.
    void SetLookAtPoint(const GmVec3& pos, const GmVec3& target, bool choose = false);

    // this = B ∘ A: A applied first (A or B may be this).
    void SetProduct(const GmIso4& a, const GmIso4& b);
    // this = M ∘ this.
    void PreMultiply(const GmIso4& mat);
    // this = this ∘ M.
    void PostMultiply(const GmIso4& mat);
    // this = M⁻¹ ∘ this for an orthonormal M: this expressed in the frame of M.
    void PreMultiplyInverse(const GmIso4& mat);
    // Inverts an orthonormal iso in place.
    void InvertOrthonormal();
    // this = inverse of the orthonormal iso src.
    void SetInverse(const GmIso4& src);
    // this = inverse of a rotation times a uniform scale.
    void SetInverseScaled(const GmIso4& src);
    // Inverts a rotation times a uniform scale in place.
    void InvertScaled();
    // this = inverse of a rotation times a per-axis scale.
    void SetInverseScaledXYZ(const GmIso4& src);
    // Inverts a rotation times a per-axis scale in place.
    void InvertScaledXYZ();
    // Translation interpolated linearly, rotation by slerp, from a to b at t.
    void SetBlend(const GmIso4& a, const GmIso4& b, f32 t);

    // Turns the rotation part about the parent's X axis; translation kept.
    void RotateX(f32 a) { m_Rot.RotateX(a); }
    // Turns the rotation part about the parent's Y axis; translation kept.
    void RotateY(f32 a) { m_Rot.RotateY(a); }
    // Turns the rotation part about the parent's Z axis; translation kept.
    void RotateZ(f32 a) { m_Rot.RotateZ(a); }
    // Mirrors through the plane of point and the unit normal.
    void Reflect(const GmVec3& point, const GmVec3& normal);

    // Splits into unit columns (rot, translation kept) and column lengths
    // (scale), a mirror folded into the X axis.
    void GetRotationAndScale(GmIso4& rot, GmVec3& scale) const;
    // Splits into an orthonormal iso rot and the rest, with this = rot ∘ rest.
    void Decompose(GmIso4& rot, GmIso4& rest) const;
    // Returns whether translations and rotations are near.
    bool IsNear(const GmIso4& mat) const;
};

// The identity iso.
inline constexpr GmIso4 GmIso4Identity = {GmMat3Identity, {0.0f, 0.0f, 0.0f}};

static_assert(sizeof(GmIso4) == 48, "GmIso4 is twelve floats: m0..m8, tx, ty, tz");
