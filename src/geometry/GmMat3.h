// 3x3 matrix: rotation or linear map. Stored row-major (m[3i+j] is row i,
// column j) and applied to column vectors (v' = M v), so column j is the
// image of axis j.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

struct GmQuat;

struct GmMat3
{
    f32 m[9];

    // Sets the identity.
    void SetIdentity();
    // Copies the nine floats of src.
    void Copy(const GmMat3& src) { *this = src; }

    // Returns column j (floats j, j+3, j+6) through out.
    void GetColumn(u32 j, GmVec3& out) const { out.Set(m[j], m[j + 3], m[j + 6]); }
    // Returns column j.
    GmVec3 GetColumn(u32 j) const { return {m[j], m[j + 3], m[j + 6]}; }
    // Writes v into column j.
    void SetColumn(u32 j, const GmVec3& v)
    {
        m[j] = v.x;
        m[j + 3] = v.y;
        m[j + 6] = v.z;
    }
    // Returns row i.
    GmVec3 GetRow(u32 i) const { return {m[3 * i], m[3 * i + 1], m[3 * i + 2]}; }
    // Writes v into row i.
    void SetRow(u32 i, const GmVec3& v)
    {
        m[3 * i] = v.x;
        m[3 * i + 1] = v.y;
        m[3 * i + 2] = v.z;
    }

    // Transposes in place.
    void Transpose();
    // this = Mᵀ (M may be this).
    void SetTranspose(const GmMat3& src);
    // Multiplies all nine elements by s.
    void Scale(f32 s);
    // this = B A: A applied first (A or B may be this).
    void SetProduct(const GmMat3& a, const GmMat3& b);
    // this = M this.
    void PreMultiply(const GmMat3& mat);
    // this = this M.
    void PostMultiply(const GmMat3& mat);
    // this = Mᵀ this.
    void PreMultiplyTranspose(const GmMat3& mat);

    // this = Rx(a) this: turns about the parent's X axis.
    void RotateX(f32 a);
    // this = Ry(a) this: turns about the parent's Y axis.
    void RotateY(f32 a);
    // this = Rz(a) this: turns about the parent's Z axis.
    void RotateZ(f32 a);

    // Sets the rotation of the unit quaternion q.
    void SetFromQuat(const GmQuat& q);
    // Sets the rotation between a and b at t, interpolated through quaternions.
    void SetSlerp(const GmMat3& a, const GmMat3& b, f32 t);
    // Basis with Z = dir: column 2 = dir, column 0 = up × dir, column 1 = Z × X.
    void SetFromDirUp(const GmVec3& dir, const GmVec3& up);
    // Basis with Y = up: column 1 = up, column 0 = up × dir, column 2 = X × Y.
    void SetFromUpDir(const GmVec3& up, const GmVec3& dir);
    // Basis with Z = dir and a reference axis chosen from dir.
    void SetFromDir(const GmVec3& dir, bool choose = false);
    // Rows (not columns) built around row 2 = dir; returns false (other rows
    // untouched) when dir is too short to normalise.
    bool SetRowsFromDir(const GmVec3& dir);
    // Makes the rows orthonormal, keeping row 0's direction, then row 1's plane.
    void Orthonormalize();
    // Inverts by cofactors; returns false (matrix unchanged) when the
    // determinant is exactly 0.
    bool Invert();

    // Returns the determinant.
    f32 GetDeterminant() const;
    // Returns whether the determinant is negative.
    bool IsMirror() const;
    // Returns whether the three pairwise row dot products are all below 0.001
    // in absolute value.
    bool IsOrthogonal() const;
    // Returns whether every row's length is within 0.001 of 1 and the rows are
    // orthogonal.
    bool IsOrthonormal() const;
    // Returns whether each row, taken as a point, is near the same row of mat.
    bool IsNear(const GmMat3& mat) const;
};

// The identity matrix.
inline constexpr GmMat3 GmMat3Identity = {{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}};

static_assert(sizeof(GmMat3) == 36, "GmMat3 is nine floats");
