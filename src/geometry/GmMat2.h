// 2x2 matrix, row-major (m00, m01, m10, m11), applied to column vectors:
// column j is (m[j], m[j+2]).
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec2.h"

struct GmMat2
{
    f32 m[4];

    // Sets (1, 0, 0, 1).
    void SetIdentity()
    {
        m[0] = 1.0f;
        m[1] = 0.0f;
        m[2] = 0.0f;
        m[3] = 1.0f;
    }
    // Returns column j through out.
    void GetColumn(u32 j, GmVec2& out) const { out.Set(m[j], m[j + 2]); }
    // Returns column j.
    GmVec2 GetColumn(u32 j) const { return {m[j], m[j + 2]}; }
    // Writes v into column j.
    void SetColumn(u32 j, const GmVec2& v)
    {
        m[j] = v.x;
        m[j + 2] = v.y;
    }
    // Multiplies all four elements by s.
    void Scale(f32 s);
    // Swaps m01 and m10.
    void Transpose();
    // this = Mᵀ (M may be this).
    void SetTranspose(const GmMat2& src);
    // this = B A: A applied first (A or B may be this).
    void SetProduct(const GmMat2& a, const GmMat2& b);
    // this = M this.
    void PreMultiply(const GmMat2& mat);
    // this = R(a) this: turns counter-clockwise by a radians.
    void Rotate(f32 a);
    // Returns M v.
    GmVec2 Apply(const GmVec2& v) const { return {m[0] * v.x + m[1] * v.y, m[2] * v.x + m[3] * v.y}; }
};

// The identity 2x2 matrix.
inline constexpr GmMat2 GmMat2Identity = {{1.0f, 0.0f, 0.0f, 1.0f}};

static_assert(sizeof(GmMat2) == 16, "GmMat2 is four floats");
