/*
 * Builds, composes, inverts, blends and splits 3-D rigid transforms, some carrying scale. The
 * setters copy their arguments into locals before writing, so an argument may be this. The
 * inverses come in three kinds: orthonormal, uniform scale (divided by the squared length of one
 * row) and per-axis scale (each row divided by its own squared length). Decompose separates an
 * orthonormal part from the rest, using GetRotationAndScale when the rows are already orthogonal.
 */
#include "geometry/GmIso4.h"

#include "geometry/GmIso3.h"
#include "geometry/GmQuat.h"

void GmIso4::SetIdentity()
{
    *this = GmIso4Identity;
}

void GmIso4::SetQuatTrans(const TransQuat& key)
{
    // The key is copied first so that it may share memory with this.
    const TransQuat k = key;
    m_Rot.SetFromQuat(k.m_Quat);
    m_Trans = k.m_Trans;
}

void GmIso4::SetFromIso3(const GmIso3& iso3)
{
    const GmIso3 s = iso3;
    m_Rot.m[0] = s.m_Rot.m[0];
    m_Rot.m[1] = s.m_Rot.m[1];
    m_Rot.m[2] = 0.0f;
    m_Rot.m[3] = s.m_Rot.m[2];
    m_Rot.m[4] = s.m_Rot.m[3];
    m_Rot.m[5] = 0.0f;
    m_Rot.m[6] = 0.0f;
    m_Rot.m[7] = 0.0f;
    m_Rot.m[8] = 1.0f;
    m_Trans.Set(s.m_Trans.x, s.m_Trans.y, 0.0f);
}

void GmIso4::GetIso3(GmIso3& out) const
{
    out.m_Rot.m[0] = m_Rot.m[0];
    out.m_Rot.m[1] = m_Rot.m[1];
    out.m_Rot.m[2] = m_Rot.m[3];
    out.m_Rot.m[3] = m_Rot.m[4];
    out.m_Trans.Set(m_Trans.x, m_Trans.y);
}

void GmIso4::SetScale(f32 s, const GmVec3& v)
{
    SetScaleXYZ({s, s, s}, v);
}

void GmIso4::SetScaleXYZ(const GmVec3& s, const GmVec3& v)
{
    const GmVec3 sc = s;
    m_Trans = v;
    m_Rot = GmMat3{{sc.x, 0.0f, 0.0f, 0.0f, sc.y, 0.0f, 0.0f, 0.0f, sc.z}};
}

void GmIso4::SetLookAt(const GmVec3& eye, const GmVec3& target, const GmVec3& up)
{
    const GmVec3 e = eye;
    // up need not be perpendicular to target - eye, because SetFromDirUp derives X from up × dir
    // and then rebuilds Y.
    m_Rot.SetFromDirUp(target - e, up);
    m_Trans = e;
}

void GmIso4::SetLookAtPoint(const GmVec3& pos, const GmVec3& target, bool choose)
{
    const GmVec3 p = pos;
    m_Rot.SetFromDir(target - p, choose);
    m_Trans = p;
}

void GmIso4::SetProduct(const GmIso4& a, const GmIso4& b)
{
    const GmIso4 A = a;
    const GmIso4 B = b;
    // The rotation is B's times A's. The translation is worked out by SetTransformed from A's
    // translation and the whole of B.
    m_Rot.SetProduct(A.m_Rot, B.m_Rot);
    m_Trans.SetTransformed(A.m_Trans, B);
}

void GmIso4::PreMultiply(const GmIso4& mat)
{
    SetProduct(*this, mat);
}

void GmIso4::PostMultiply(const GmIso4& mat)
{
    SetProduct(mat, *this);
}

void GmIso4::PreMultiplyInverse(const GmIso4& mat)
{
    const GmIso4 M = mat;
    m_Rot.PreMultiplyTranspose(M.m_Rot);
    m_Trans.SetRotated(m_Trans - M.m_Trans, M.m_Rot);
}

void GmIso4::InvertOrthonormal()
{
    SetInverse(*this);
}

void GmIso4::SetInverse(const GmIso4& src)
{
    // src is copied because m_Rot is overwritten before the translation is derived from it.
    const GmIso4 s = src;
    m_Rot.SetTranspose(s.m_Rot);
    m_Trans.SetInverseRotated(-s.m_Trans, m_Rot);
}

void GmIso4::SetInverseScaled(const GmIso4& src)
{
    const GmIso4 s = src;
    m_Rot.SetTranspose(s.m_Rot);
    // Every row of sR has length s, so dividing the transpose by s² gives Rᵀ / s. For example, s =
    // 3 scales the transpose by 1/9.
    m_Rot.Scale(1.0f / s.m_Rot.GetRow(0).GetSquaredLength());
    m_Trans.SetInverseRotated(-s.m_Trans, m_Rot);
}

void GmIso4::InvertScaled()
{
    SetInverseScaled(*this);
}

void GmIso4::SetInverseScaledXYZ(const GmIso4& src)
{
    const GmIso4 s = src;
    m_Rot.SetTranspose(s.m_Rot);
    // After the transpose, row i is src's column i, of length s_i for R·diag(s). Dividing by s_i²
    // leaves unit row / s_i; for example, a column of length 2 yields half the unit row.
    for (u32 i = 0; i < 3; ++i)
    {
        const GmVec3 row = m_Rot.GetRow(i);
        m_Rot.SetRow(i, row * (1.0f / row.GetSquaredLength()));
    }
    m_Trans.SetInverseRotated(-s.m_Trans, m_Rot);
}

void GmIso4::InvertScaledXYZ()
{
    SetInverseScaledXYZ(*this);
}

void GmIso4::SetBlend(const GmIso4& a, const GmIso4& b, f32 t)
{
    const GmIso4 A = a;
    const GmIso4 B = b;
    // t = 0 gives a's translation and t = 1 gives b's; values outside 0..1 extrapolate linearly.
    m_Trans = A.m_Trans * (1.0f - t) + B.m_Trans * t;
    m_Rot.SetSlerp(A.m_Rot, B.m_Rot, t);
}

void GmIso4::Reflect(const GmVec3& point, const GmVec3& normal)
{
    const GmVec3 p = point;
    const GmVec3 n = normal;
    // Each axis image c becomes c - 2 (c·n) n, its mirror image, which flips the sign of the
    // determinant. n must be unit length for the factor 2 to be exact.
    for (u32 j = 0; j < 3; ++j)
    {
        const GmVec3 c = m_Rot.GetColumn(j);
        m_Rot.SetColumn(j, c - n * (2.0f * c.Dot(n)));
    }
    const GmVec3 d = m_Trans - p;
    // The translation is mirrored about the plane through point: d is its offset from point, and
    // the normal component of d is reversed.
    m_Trans = p + d - n * (2.0f * d.Dot(n));
}

void GmIso4::GetRotationAndScale(GmIso4& rot, GmVec3& scale) const
{
    GmIso4 r = *this;
    GmVec3 s;
    // Transposing turns columns into rows, so each axis image is normalised as a row and its
    // length becomes that axis's scale.
    r.m_Rot.Transpose();
    for (u32 i = 0; i < 3; ++i)
    {
        const GmVec3 row = r.m_Rot.GetRow(i);
        const f32 len = row.GetLength();
        s.SetComponent(i, len);
        r.m_Rot.SetRow(i, row * (1.0f / len));
    }
    // A negative determinant is folded into X. For example, columns (2,0,0), (0,3,0), (0,0,-1)
    // yield scale (-2, 3, 1) and rotation diag(-1, 1, -1), whose product restores the input.
    if (r.m_Rot.IsMirror())
    {
        r.m_Rot.SetRow(0, -r.m_Rot.GetRow(0));
        s.x = -s.x;
    }
    r.m_Rot.Transpose();
    rot = r;
    scale = s;
}

void GmIso4::Decompose(GmIso4& rot, GmIso4& rest) const
{
    const GmIso4 self = *this;
    // With orthogonal rows, rot is the unit-axis part with this translation, and rest is a pure
    // scale with zero translation.
    if (self.m_Rot.IsOrthogonal())
    {
        GmVec3 s;
        self.GetRotationAndScale(rot, s);
        rest.SetScaleXYZ(s, {0.0f, 0.0f, 0.0f});
        return;
    }

    // Keep the first row pair found orthogonal (or the last one tried):
    // q keeps its direction, r is rebuilt, p is the third row.
    static constexpr u32 kPairs[3][3] = {{1, 0, 2}, {0, 2, 1}, {2, 1, 0}}; // r, q, p
    GmIso4 r = self;
    u32 pair = 0;
    // The loop advances while a pair's dot product is at least 0.001. The third pair (rows 2, 1)
    // is used without testing.
    while (pair < 2 && r.m_Rot.GetRow(kPairs[pair][0]).Dot(r.m_Rot.GetRow(kPairs[pair][1])) >= 0.001f)
        ++pair;
    const u32 ir = kPairs[pair][0];
    const u32 iq = kPairs[pair][1];
    const u32 ip = kPairs[pair][2];
    GmVec3 q = r.m_Rot.GetRow(iq);
    // p = q × r is normalised into row ip, q keeps only its direction, and row ir is rebuilt as p
    // × q, giving three orthonormal rows.
    GmVec3 p = q.Cross(r.m_Rot.GetRow(ir));
    p.Normalize();
    q.Normalize();
    r.m_Rot.SetRow(ip, p);
    r.m_Rot.SetRow(iq, q);
    r.m_Rot.SetRow(ir, p.Cross(q));

    GmIso4 remainder = self;
    // Since r is orthonormal, r⁻¹ ∘ self leaves a remainder with self = r ∘ remainder. r keeps
    // self's translation.
    remainder.PreMultiplyInverse(r);
    rot = r;
    rest = remainder;
}

bool GmIso4::IsNear(const GmIso4& mat) const
{
    // Translations are compared first, so the rotation test runs only when they match.
    return m_Trans.IsNear(mat.m_Trans) && m_Rot.IsNear(mat.m_Rot);
}
