// Homogeneous vectors, planes, rays, 4x4 and 3x4 matrices and projections.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/GmBox.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmIso3.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat34.h"
#include "geometry/GmMat4.h"
#include "geometry/GmPlane.h"
#include "geometry/GmRay.h"
#include "geometry/GmVec4.h"

#include "GmExpectNear.h"

namespace
{
void ExpectMat(const GmMat4& m, const f32 (&expected)[16], f32 tol = kGmTol)
{
    for (u32 i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], expected[i], tol) << "row " << i / 4 << " column " << i % 4;
}

// A quarter turn about Z (X to Y) then the translation t.
GmIso4 QuarterZ(f32 tx, f32 ty, f32 tz)
{
    GmIso4 iso = GmIso4Identity;
    iso.RotateZ(kGmPi / 2);
    iso.m_Trans.Set(tx, ty, tz);
    return iso;
}
} // namespace

// ---------------------------------------------------------------- GmVec4

TEST(GmVec4, ScaleProjectAndNear)
{
    GmVec4 v;
    v.SetScaled(2, {1, -2, 3, 0.5f});
    EXPECT_EQ(v, (GmVec4{2, -4, 6, 1}));
    v.Scale(-0.5f);
    EXPECT_EQ(v, (GmVec4{-1, 2, -3, -0.5f}));

    // Divided by |w|, so a negative w keeps the signs.
    GmVec3 p;
    const GmVec4 h = {2, 4, 6, -2};
    EXPECT_EQ(&h.GetProjected(p), &p);
    ExpectVec(p, 1, 2, 3);

    const GmVec4 a = {1, 2, 3, 4};
    EXPECT_TRUE(a.IsNear({1.000009f, 2, 3, 4}));
    EXPECT_TRUE(a.IsNear({1, 2, 3, 3.999991f}));
    EXPECT_FALSE(a.IsNear({1, 2.00002f, 3, 4}));
    EXPECT_FALSE(a.IsNear({1, 2, 3, 4.00002f}));
}

TEST(GmVec4, TransformedByAFull4x4)
{
    GmMat4 m;
    for (u32 i = 0; i < 16; ++i)
        m.m[i] = f32(i + 1);
    GmVec4 v = {1, 0, -1, 2};
    GmVec4 out;
    out.SetTransformed(v, m);
    // Row i · v = m[4i] - m[4i+2] + 2 m[4i+3].
    EXPECT_EQ(out, (GmVec4{1 - 3 + 8, 5 - 7 + 16, 9 - 11 + 24, 13 - 15 + 32}));
    v.Transform(m);
    EXPECT_EQ(v, out);
}

// ---------------------------------------------------------------- GmPlane, GmRay

TEST(GmPlane, FromNormalPointAndTransformed)
{
    GmPlane plane;
    plane.SetFromNormalPoint({0, 1, 0}, {3, 4, 5});
    GmVec3 n;
    f32 d;
    plane.Get(n, d);
    ExpectVec(n, 0, 1, 0);
    EXPECT_EQ(d, -4);
    EXPECT_EQ(plane.GetDistance({7, 6, -1}), 2);

    // The plane y = 1 carried by a quarter turn about Z and a move of 10 along X
    // becomes x = 9 with normal -X: its point (0, 1, 0) lands on (9, 0, 0).
    plane.SetFromNormalPoint({0, 1, 0}, {0, 1, 0});
    plane.SetTransformed(plane, QuarterZ(10, 0, 0));
    ExpectVec(plane.m_Normal, -1, 0, 0);
    EXPECT_NEAR(plane.m_D, 9, kGmTol);
    EXPECT_NEAR(plane.GetDistance({9, 5, 5}), 0, kGmTol);
}

TEST(GmPlane, IntersectPlane)
{
    const GmPlane z0 = {{0, 0, 1}, 0};
    const GmPlane x2 = {{1, 0, 0}, -2};
    GmVec3 point = {7, 7, 7};
    GmVec3 dir = {7, 7, 7};
    ASSERT_TRUE(z0.IntersectPlane(x2, point, dir));
    ExpectVec(dir, 0, 1, 0);
    ExpectVec(point, 2, 0, 0);

    // x + y = 2 meets z = 3 along (1, -1, 0)/√2; x is the coordinate set to 0.
    const f32 r2 = 1 / std::sqrt(2.0f);
    const GmPlane diagonal = {{r2, r2, 0}, -2 * r2};
    const GmPlane z3 = {{0, 0, 1}, -3};
    ASSERT_TRUE(diagonal.IntersectPlane(z3, point, dir));
    ExpectVec(dir, r2, -r2, 0);
    ExpectVec(point, 0, 2, 3, 1e-4f);

    // Parallel planes (same or opposite normal) give false and leave the outputs.
    point.Set(7, 7, 7);
    dir.Set(7, 7, 7);
    EXPECT_FALSE(z0.IntersectPlane(z3, point, dir));
    EXPECT_FALSE(z0.IntersectPlane({{0, 0, -1}, 5}, point, dir));
    ExpectVec(point, 7, 7, 7);
    ExpectVec(dir, 7, 7, 7);

    // Nearly parallel planes: z = 0 against one tilted by 2e-5 about Y. The
    // line runs along Y and crosses y = 0 at x = -d / sin(tilt); that x is
    // written only while |d| stays below |det| (= sin(tilt)) times 100000.
    const f32 s = std::sin(2e-5f);
    const f32 c = std::cos(2e-5f);
    point.Set(7, 7, 7);
    ASSERT_TRUE(z0.IntersectPlane({{s, 0, c}, -1}, point, dir));
    ExpectVec(dir, 0, 1, 0);
    EXPECT_FLOAT_EQ(point.x, 1 / s);
    EXPECT_EQ(point.y, 0);
    EXPECT_NEAR(point.z, 0, kGmTol);
    point.Set(7, 7, 7);
    ASSERT_TRUE(z0.IntersectPlane({{s, 0, c}, -5}, point, dir));
    ExpectVec(point, 7, 0, 7);
}

TEST(GmRay, FromPoints)
{
    GmRay ray;
    ray.SetFromPoints({1, 1, 1}, {1, 1, 4});
    ExpectVec(ray.m_Origin, 1, 1, 1);
    ExpectVec(ray.m_Direction, 0, 0, 1);
    ExpectVec(ray.GetPoint(2), 1, 1, 3);

    // Two equal points leave the direction unnormalised: the zero difference.
    ray.SetFromPoints({2, 2, 2}, {2, 2, 2});
    ExpectVec(ray.m_Direction, 0, 0, 0);
    // The threshold is on the squared length: 1e-6 apart (squared 1e-12) stays
    // as it is, 1e-4 apart (squared 1e-8) is normalised.
    ray.SetFromPoints({0, 0, 0}, {1e-6f, 0, 0});
    EXPECT_EQ(ray.m_Direction.x, 1e-6f);
    ray.SetFromPoints({0, 0, 0}, {1e-4f, 0, 0});
    ExpectVec(ray.m_Direction, 1, 0, 0);
    ray.Set({0, 0, 0}, {0, 3, 4});
    ExpectVec(ray.m_Direction, 0, 3, 4);
}

// ---------------------------------------------------------------- GmMat4

TEST(GmMat4, FromIsosAndTheirTransposedForms)
{
    const GmIso4 iso = QuarterZ(1, 2, 3);
    GmMat4 m;
    m.SetIso4(iso);
    ExpectMat(m, {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1});
    ExpectVec(Project(m, 1, 0, 0), 1, 3, 3);

    GmMat4 transposed;
    transposed.SetIso4Transposed(iso);
    m.Transpose();
    EXPECT_EQ(m, transposed);

    GmMat34 m34;
    m34.SetIso4(iso);
    const f32 rows34[12] = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3};
    for (u32 i = 0; i < 12; ++i)
        EXPECT_NEAR(m34.m[i], rows34[i], kGmTol) << i;
    m34.SetIdentity();
    const f32 identity34[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (u32 i = 0; i < 12; ++i)
        EXPECT_EQ(m34.m[i], identity34[i]) << i;
}

TEST(GmMat4, FromIso3)
{
    // R turns (u, v) to (-v, u); t = (5, 6).
    GmIso3 iso3;
    iso3.Set(GmMat2{{0, -1, 1, 0}}, 5, 6);
    GmMat4 m;
    m.SetIso3(iso3);
    ExpectMat(m, {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 0, 0, 0, 0, 1});
    GmMat4 t;
    t.SetIso3Transposed(iso3);
    m.Transpose();
    EXPECT_EQ(t, m);

    // As a row-vector transform of (u, v, 1, 0) the texture matrix gives R (u, v) + t.
    m.SetIso3TextureTransform(iso3);
    ExpectMat(m, {0, 1, 0, 0, -1, 0, 0, 0, 5, 6, 1, 0, 0, 0, 0, 1});
    const f32 uv[4] = {2, 3, 1, 0};
    f32 out[4] = {};
    for (u32 j = 0; j < 4; ++j)
        for (u32 i = 0; i < 4; ++i)
            out[j] += uv[i] * m.m[4 * i + j];
    EXPECT_EQ(out[0], -3 + 5);
    EXPECT_EQ(out[1], 2 + 6);
}

TEST(GmMat4, ProductsApplyTheFirstOperandFirst)
{
    GmMat4 move;
    move.SetIso4(GmIso4{GmMat3Identity, {1, 0, 0}});
    const GmMat4 scale = {{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}};

    // Move first, then scale: the translation is scaled too.
    GmMat4 m;
    m.SetProduct(move, scale);
    ExpectMat(m, {2, 0, 0, 2, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});
    ExpectVec(Project(m, 1, 1, 1), 4, 3, 4);

    // A general product: a shear followed by swapping x and w.
    const GmMat4 shear = {{1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    const GmMat4 swap = {{0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0}};
    m.SetProduct(shear, swap);
    ExpectMat(m, {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 0, 0});
    m.SetProduct(swap, shear);
    ExpectMat(m, {0, 2, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0});

    // PreMultiply works with the operand being this: shear² adds the shear twice.
    m = shear;
    m.PreMultiply(m);
    ExpectMat(m, {1, 4, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    m = move;
    m.PreMultiply(scale);
    ExpectMat(m, {2, 0, 0, 2, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});

    // The product of two isos matches the iso product.
    const GmIso4 a = QuarterZ(1, 2, 3);
    GmIso4 b = GmIso4Identity;
    b.RotateX(0.3f);
    b.m_Trans.Set(-4, 0.5f, 2);
    GmIso4 ab;
    ab.SetProduct(a, b);
    GmMat4 ma, mb, mab;
    ma.SetIso4(a);
    mb.SetIso4(b);
    mab.SetIso4(ab);
    m.SetProduct(ma, mb);
    ExpectMat(m, {mab.m[0], mab.m[1], mab.m[2], mab.m[3], mab.m[4], mab.m[5], mab.m[6], mab.m[7], mab.m[8],
                  mab.m[9], mab.m[10], mab.m[11], 0, 0, 0, 1});
}

TEST(GmMat4, RowsTransposeScaleNegate)
{
    GmMat4 m;
    for (u32 i = 0; i < 16; ++i)
        m.m[i] = f32(i);
    EXPECT_EQ(m.GetRow(2), (GmVec4{8, 9, 10, 11}));
    GmVec4 row;
    EXPECT_EQ(&m.CopyRow(3, row), &row);
    EXPECT_EQ(row, (GmVec4{12, 13, 14, 15}));

    GmMat4 t;
    t.SetTranspose(m);
    EXPECT_EQ(t.GetRow(1), (GmVec4{1, 5, 9, 13}));
    t.SetTranspose(t);
    EXPECT_EQ(t, m);

    m.Scale(2);
    EXPECT_EQ(m.GetRow(1), (GmVec4{8, 10, 12, 14}));
    m.Negate();
    EXPECT_EQ(m.GetRow(3), (GmVec4{-24, -26, -28, -30}));
    m.SetIdentity();
    EXPECT_EQ(m, GmMat4Identity);
}

TEST(GmMat4, PerspectiveProjectionBothDepthRanges)
{
    GmFrustum f;
    f.SetPerspective(-1, -1, 1, 1, 1, 101);
    GmMat4 m;
    m.SetProjection(f, true);
    ExpectMat(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, -1.01f, 0, 0, 1, 0});
    EXPECT_NEAR(Project(m, 0, 0, 1).z, 0, kGmTol);
    EXPECT_NEAR(Project(m, 0, 0, 101).z, 1, kGmTol);
    ExpectVec(Project(m, 1, 1, 1), 1, 1, 0);

    m.SetProjection(f, false);
    ExpectMat(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.02f, -2.02f, 0, 0, 1, 0});
    EXPECT_NEAR(Project(m, 0, 0, 1).z, -1, kGmTol);
    EXPECT_NEAR(Project(m, 0, 0, 101).z, 1, kGmTol);
    ExpectVec(Project(m, -50, 50, 50), -1, 1, 1.02f - 2.02f / 50);

    // An off-centre window: x/z in [0, 2] and y/z in [-1, 0.5] map to -1..1.
    f.SetPerspective(0, -1, 2, 0.5f, 2, 4);
    m.SetProjection(f, true);
    // Depth f (z - n) / (z (f - n)): 2/3 at z = 3.
    ExpectVec(Project(m, 0, -3, 3), -1, -1, 2.0f / 3);
    ExpectVec(Project(m, 8, 2, 4), 1, 1, 1);
    ExpectVec(Project(m, 2, 0, 2), 0, 1.0f / 3, 0);
}

TEST(GmMat4, OrthographicProjectionBothDepthRanges)
{
    GmFrustum f;
    f.SetOrtho({{0, 0, 5}, {2, 1, 5}});
    GmMat4 m;
    m.SetProjection(f, true);
    ExpectVec(Project(m, 2, 1, 10), 1, 1, 1);
    ExpectVec(Project(m, -2, -1, 0), -1, -1, 0);
    EXPECT_NEAR(Project(m, 0, 0, 5).z, 0.5f, kGmTol);
    m.SetProjection(f, false);
    ExpectVec(Project(m, 2, 1, 10), 1, 1, 1);
    EXPECT_NEAR(Project(m, 0, 0, 0).z, -1, kGmTol);

    // The centre offsets the mapping.
    f.SetOrtho({{3, -2, 1}, {1, 4, 2}});
    m.SetProjection(f, false);
    ExpectVec(Project(m, 4, 2, 3), 1, 1, 1);
    ExpectVec(Project(m, 2, -6, -1), -1, -1, -1);
}
