/*
 * Composes and inverts 2-D transforms made of a GmMat2 and a translation. Every setter copies its
 * inputs before writing, so the result may be any argument.
 */
#include "geometry/GmIso3.h"

void GmIso3::SetProduct(const GmIso3& a, const GmIso3& b)
{
    const GmIso3 A = a;
    const GmIso3 B = b;
    m_Rot.SetProduct(A.m_Rot, B.m_Rot);
    m_Trans = B.m_Rot.Apply(A.m_Trans) + B.m_Trans;
}

void GmIso3::PreMultiply(const GmIso3& mat)
{
    SetProduct(*this, mat);
}

void GmIso3::PreMultiplyInverse(const GmIso3& mat)
{
    GmIso3 inv;
    inv.SetInverse(mat);
    PreMultiply(inv);
}

void GmIso3::Invert()
{
    SetInverse(*this);
}

void GmIso3::SetInverse(const GmIso3& src)
{
    const GmIso3 s = src;
    m_Rot.SetTranspose(s.m_Rot);
    // m_Rot already holds Rᵀ, so the translation becomes -Rᵀ t, which undoes R p + t.
    m_Trans = m_Rot.Apply(-s.m_Trans);
}

void GmIso3::InvertScaled()
{
    SetInverseScaled(*this);
}

void GmIso3::SetInverseScaled(const GmIso3& src)
{
    const GmIso3 s = src;
    m_Rot.SetTranspose(s.m_Rot);
    // The transpose of sR is sRᵀ, and m0² + m1² is s², so the result is Rᵀ / s. For example, s = 2
    // leaves half of Rᵀ.
    m_Rot.Scale(1.0f / (s.m_Rot.m[0] * s.m_Rot.m[0] + s.m_Rot.m[1] * s.m_Rot.m[1]));
    m_Trans = m_Rot.Apply(-s.m_Trans);
}
