/*
 * Scales, transposes, multiplies and rotates 2x2 row-major matrices. The products copy their
 * inputs before writing, so either factor may be this.
 */
#include "geometry/GmMat2.h"

#include <cmath>

void GmMat2::Scale(f32 s)
{
    for (f32& v : m)
        v *= s;
}

void GmMat2::Transpose()
{
    const f32 t = m[1];
    m[1] = m[2];
    m[2] = t;
}

void GmMat2::SetTranspose(const GmMat2& src)
{
    const GmMat2 s = src;
    m[0] = s.m[0];
    m[1] = s.m[2];
    m[2] = s.m[1];
    m[3] = s.m[3];
}

void GmMat2::SetProduct(const GmMat2& a, const GmMat2& b)
{
    // Rows of B against the rows of Aᵀ (the columns of A).
    GmMat2 at;
    at.SetTranspose(a);
    const GmMat2 B = b;
    m[0] = B.m[0] * at.m[0] + B.m[1] * at.m[1];
    m[1] = B.m[0] * at.m[2] + B.m[1] * at.m[3];
    m[2] = B.m[2] * at.m[0] + B.m[3] * at.m[1];
    m[3] = B.m[2] * at.m[2] + B.m[3] * at.m[3];
}

void GmMat2::PreMultiply(const GmMat2& mat)
{
    SetProduct(*this, mat);
}

void GmMat2::Rotate(f32 a)
{
    const f32 c = std::cos(a);
    const f32 s = std::sin(a);
    const GmMat2 o = *this;
    // The rows are mixed as R(a) M with R = (c, -s, s, c). For a = 90 degrees the identity becomes
    // (0, -1, 1, 0), so the image of X turns to +Y.
    m[0] = c * o.m[0] - s * o.m[2];
    m[1] = c * o.m[1] - s * o.m[3];
    m[2] = c * o.m[2] + s * o.m[0];
    m[3] = c * o.m[3] + s * o.m[1];
}
