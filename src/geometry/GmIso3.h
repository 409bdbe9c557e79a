// 2-D transform: a GmMat2 rotation R then the translation (tx, ty); a 2-D
// point p is carried to R p + t. Six floats in the order AxeXx, AxeXy,
// AxeYx, AxeYy, tx, ty.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmMat2.h"
#include "geometry/GmVec2.h"

struct GmIso3
{
    GmMat2 m_Rot;
    GmVec2 m_Trans;

    // Copies the six floats of src.
    void Copy(const GmIso3& src) { *this = src; }
    // Rotation from rot, translation (tx, ty).
    void Set(const GmMat2& rot, f32 tx, f32 ty)
    {
        m_Rot = rot;
        m_Trans.Set(tx, ty);
    }
    // Replaces the rotation part.
    void SetRotation(const GmMat2& rot) { m_Rot = rot; }
    // Replaces the translation.
    void SetTranslation(const GmVec2& t) { m_Trans = t; }
    // Identity rotation, zero translation.
    void SetIdentity()
    {
        m_Rot.SetIdentity();
        m_Trans.Set(0.0f, 0.0f);
    }
    // Turns the rotation part by a radians; translation kept.
    void Rotate(f32 a) { m_Rot.Rotate(a); }
    // this = B ∘ A: A applied first (A or B may be this).
    void SetProduct(const GmIso3& a, const GmIso3& b);
    // this = M ∘ this.
    void PreMultiply(const GmIso3& mat);
    // this = M⁻¹ ∘ this: this expressed in the frame of M.
    void PreMultiplyInverse(const GmIso3& mat);
    // Inverts a rotation in place.
    void Invert();
    // this = inverse of the rotation src.
    void SetInverse(const GmIso3& src);
    // Inverts a rotation times a uniform scale in place.
    void InvertScaled();
    // this = inverse of a rotation times a uniform scale.
    void SetInverseScaled(const GmIso3& src);
    // Returns R p + t.
    GmVec2 Apply(const GmVec2& p) const { return m_Rot.Apply(p) + m_Trans; }
};

static_assert(sizeof(GmIso3) == 24, "GmIso3 is six floats: AxeXx, AxeXy, AxeYx, AxeYy, tx, ty");
