// 4x4 matrix, row-major (m[4i+j] is row i, column j), applied to column
// vectors (v' = M v). An iso (R, t) corresponds to [R t; 0 0 0 1].
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec4.h"

struct GmIso4;
struct GmIso3;
struct GmFrustum;

struct GmMat4
{
    f32 m[16];

    // Copies the sixteen floats of src.
    void Copy(const GmMat4& src) { *this = src; }
    // Sets the identity.
    void SetIdentity();
    // Rows (R0, tx), (R1, ty), (R2, tz), (0, 0, 0, 1).
    void SetIso4(const GmIso4& iso);
    // The transpose of SetIso4: the form for row-vector consumers.
    void SetIso4Transposed(const GmIso4& iso);
    // Rows (m00, m01, 0, tx), (m10, m11, 0, ty), (0, 0, 1, 0), (0, 0, 0, 1).
    void SetIso3(const GmIso3& iso3);
    // The transpose of SetIso3.
    void SetIso3Transposed(const GmIso3& iso3);
    // Rows (m00, m10, 0, 0), (m01, m11, 0, 0), (tx, ty, 1, 0), (0, 0, 0, 1):
    // a row-vector (u, v, 1) texture-coordinate transform.
    void SetIso3TextureTransform(const GmIso3& iso3);
    // The projection of a view volume looking along +Z; depth 0..1 when
    // zeroToOne is set, else -1..1.
    void SetProjection(const GmFrustum& frustum, bool zeroToOne);

    // Returns row i.
    GmVec4 GetRow(u32 i) const { return {m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]}; }
    // Returns row i through out.
    GmVec4& CopyRow(u32 i, GmVec4& out) const
    {
        out = GetRow(i);
        return out;
    }
    // Returns column j.
    GmVec4 GetColumn(u32 j) const { return {m[j], m[j + 4], m[j + 8], m[j + 12]}; }
    // Writes v into row i.
    void SetRow(u32 i, const GmVec4& v)
    {
        m[4 * i] = v.x;
        m[4 * i + 1] = v.y;
        m[4 * i + 2] = v.z;
        m[4 * i + 3] = v.w;
    }

    // Multiplies all sixteen elements by s.
    void Scale(f32 s);
    // this = B A: A applied first (A or B may be this).
    void SetProduct(const GmMat4& a, const GmMat4& b);
    // this = M this.
    void PreMultiply(const GmMat4& mat);
    // Transposes in place.
    void Transpose();
    // this = Mᵀ (M may be this).
    void SetTranspose(const GmMat4& src);
    // Negates all sixteen elements.
    void Negate();

    // Returns whether every element is exactly equal.
    bool operator==(const GmMat4& mat) const = default;
};

// The identity 4x4 matrix.
inline constexpr GmMat4 GmMat4Identity = {
    {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};

static_assert(sizeof(GmMat4) == 64, "GmMat4 is sixteen floats");
