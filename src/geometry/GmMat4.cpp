/*
 * Builds row-major 4x4 matrices from 3D and 2D isos and from view frusta, and applies whole-matrix
 * operations such as products and transposes. Each Set method overwrites all sixteen elements from
 * one braced list. The Transposed and texture forms put the translation in a bottom row, for
 * row-vector consumers. SetProduct, PreMultiply and Transpose copy their inputs before writing, so
 * this may be passed as an argument.
 */
#include "geometry/GmMat4.h"

#include "geometry/GmBox.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmIso3.h"
#include "geometry/GmIso4.h"

void GmMat4::SetIdentity()
{
    *this = GmMat4Identity;
}

void GmMat4::SetIso4(const GmIso4& iso)
{
    const f32* r = iso.m_Rot.m;
    const GmVec3 t = iso.m_Trans;
    *this =
        GmMat4{{r[0], r[1], r[2], t.x, r[3], r[4], r[5], t.y, r[6], r[7], r[8], t.z, 0.0f, 0.0f, 0.0f, 1.0f}};
}

void GmMat4::SetIso4Transposed(const GmIso4& iso)
{
    const f32* r = iso.m_Rot.m;
    const GmVec3 t = iso.m_Trans;
    *this =
        GmMat4{{r[0], r[3], r[6], 0.0f, r[1], r[4], r[7], 0.0f, r[2], r[5], r[8], 0.0f, t.x, t.y, t.z, 1.0f}};
}

void GmMat4::SetIso3(const GmIso3& iso3)
{
    const f32* r = iso3.m_Rot.m;
    const GmVec2 t = iso3.m_Trans;
    *this = GmMat4{
        {r[0], r[1], 0.0f, t.x, r[2], r[3], 0.0f, t.y, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
}

void GmMat4::SetIso3Transposed(const GmIso3& iso3)
{
    const f32* r = iso3.m_Rot.m;
    const GmVec2 t = iso3.m_Trans;
    *this = GmMat4{
        {r[0], r[2], 0.0f, 0.0f, r[1], r[3], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, t.x, t.y, 0.0f, 1.0f}};
}

void GmMat4::SetIso3TextureTransform(const GmIso3& iso3)
{
    // For the row vector (u, v, 1, 0) times this matrix, the result is (u r0 + v r1 + tx, u r2 + v
    // r3 + ty, 1, 0).
    const f32* r = iso3.m_Rot.m;
    const GmVec2 t = iso3.m_Trans;
    *this = GmMat4{
        {r[0], r[2], 0.0f, 0.0f, r[1], r[3], 0.0f, 0.0f, t.x, t.y, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
}

void GmMat4::SetProjection(const GmFrustum& frustum, bool zeroToOne)
{
    if (frustum.IsOrtho())
    {
        const GmBox box = frustum.GetBox();
        const GmVec3 c = box.m_Center;
        const GmVec3 h = box.m_HalfSize;
        // Each axis maps centre ± half-size to -1..1. For example, with c.z = 5 and h.z = 5,
        // zScale is 0.2 and zOffset is -1, so z = 0 gives -1 and z = 10 gives 1; with zeroToOne,
        // zScale is 0.1 and zOffset is 0, giving 0..1.
        f32 zScale = 1.0f / h.z;
        f32 zOffset = -c.z / h.z;
        if (zeroToOne)
        {
            zScale = 1.0f / (2.0f * h.z);
            zOffset = -c.z / (2.0f * h.z) + 0.5f;
        }
        *this = GmMat4{{1.0f / h.x, 0.0f, 0.0f, -c.x / h.x, 0.0f, 1.0f / h.y, 0.0f, -c.y / h.y, 0.0f, 0.0f,
                        zScale, zOffset, 0.0f, 0.0f, 0.0f, 1.0f}};
        return;
    }

    const f32 ls = frustum.m_MinSlopeX;
    const f32 bs = frustum.m_MinSlopeY;
    const f32 rs = frustum.m_MaxSlopeX;
    const f32 ts = frustum.m_MaxSlopeY;
    const f32 n = frustum.m_Near;
    const f32 f = frustum.m_Far;
    // The last row (0, 0, 1, 0) makes w = z, so clip x over w maps slope ls to -1 and slope rs to
    // 1. Depth is (a z + b) / z: with n = 1 and f = 3, a = 2 and b = -3, so z = 1 gives -1 and z =
    // 3 gives 1.
    f32 a = (f + n) / (f - n);
    f32 b = -2.0f * n * f / (f - n);
    if (zeroToOne)
    {
        a = f / (f - n);
        b = -n * f / (f - n);
    }
    *this = GmMat4{{2.0f / (rs - ls), 0.0f, -(rs + ls) / (rs - ls), 0.0f, 0.0f, 2.0f / (ts - bs),
                    -(ts + bs) / (ts - bs), 0.0f, 0.0f, 0.0f, a, b, 0.0f, 0.0f, 1.0f, 0.0f}};
}

void GmMat4::Scale(f32 s)
{
    for (f32& v : m)
        v *= s;
}

void GmMat4::SetProduct(const GmMat4& a, const GmMat4& b)
{
    // Element (i, j) is row i of B dotted with row j of Aᵀ (column j of A).
    GmMat4 at;
    // Columns of a are read as rows of this local transpose, and b is copied too, so writing m
    // cannot change an input that is this.
    at.SetTranspose(a);
    const GmMat4 bc = b;
    for (u32 i = 0; i < 4; ++i)
    {
        const GmVec4 row = bc.GetRow(i);
        for (u32 j = 0; j < 4; ++j)
            m[4 * i + j] = row.Dot(at.GetRow(j));
    }
}

void GmMat4::PreMultiply(const GmMat4& mat)
{
    // Computes this = mat · this, so the old contents of this act first.
    SetProduct(*this, mat);
}

void GmMat4::Transpose()
{
    SetTranspose(*this);
}

void GmMat4::SetTranspose(const GmMat4& src)
{
    // Without this copy, an in-place transpose would read elements it has already overwritten.
    const GmMat4 s = src;
    for (u32 i = 0; i < 4; ++i)
        for (u32 j = 0; j < 4; ++j)
            m[4 * i + j] = s.m[4 * j + i];
}

void GmMat4::Negate()
{
    for (f32& v : m)
        v = -v;
}
