#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "GmExpectNear.h"
#include "geometry/GmIso3.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat3.h"
#include "geometry/GmMath.h"
#include "geometry/GmQuat.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"

namespace
{

// A general (non-orthogonal, non-symmetric) matrix used to catch swapped indices.
const GmMat3 kMat3A = {{1, 2, 0, 0, 1, 3, 4, 0, 1}};
const GmMat3 kMat3B = {{2, 0, 1, 1, 1, 0, 0, 3, 1}};

GmMat3 Rotated(char axis, float a)
{
    GmMat3 m = GmMat3Identity;
    if (axis == 'x')
        m.RotateX(a);
    else if (axis == 'y')
        m.RotateY(a);
    else
        m.RotateZ(a);
    return m;
}

GmIso4 Iso(const GmMat3& r, GmVec3 t)
{
    GmIso4 iso;
    iso.SetRotationTranslation(r, t);
    return iso;
}

GmVec3 Apply(const GmIso4& iso, GmVec3 p)
{
    GmVec3 out;
    out.SetTransformed(p, iso);
    return out;
}
} // namespace

TEST(GmVec3Test, IsNearUsesTheSquaredThreshold)
{
    // Points closer than 0.00001 are the same point; GmEpsilon is that distance squared.
    const GmVec3 o = {1.0f, 1.0f, 1.0f};
    EXPECT_TRUE(o.IsNear({1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(GmVec3::IsNear({0, 0, 0}, {0.000009f, 0, 0}));
    EXPECT_FALSE(GmVec3::IsNear({0, 0, 0}, {0.000011f, 0, 0}));
    EXPECT_FALSE(GmVec3::IsNear({0, 0, 0}, {0, 0, -0.000011f}));
    EXPECT_FLOAT_EQ(GmEpsilon, 0.00001f * 0.00001f);

    EXPECT_EQ(GmVec3({7, 8, 9}).GetComponent(0), 7);
    EXPECT_EQ(GmVec3({7, 8, 9}).GetComponent(2), 9);
    EXPECT_EQ(GmVec2({3, 4}).GetSquaredLength(), 25);
}

TEST(GmVec3Test, NormalizeLeavesShortVectorsAlone)
{
    GmVec3 v = {3, 0, 4};
    v.Normalize();
    EXPECT_TRUE(VecNear(v, 0.6f, 0, 0.8f));
    GmVec3 tiny = {0.000005f, 0, 0}; // squared length 2.5e-11, below the threshold
    tiny.Normalize();
    EXPECT_EQ(tiny.x, 0.000005f);
}

TEST(GmVec3Test, RotatedIsTransposeAndInverseRotatedIsTheRotation)
{
    // M v = (5, 11, 19), Mᵀ v = (11, 13, 17) for M below and v = (1, -1, 2).
    const GmMat3 m = {{1, 2, 3, 4, 5, 6, 7, 8, 10}};
    const GmIso4 iso = Iso(m, {10, 20, 30});
    const GmVec3 v = {1, -1, 2};
    GmVec3 out;

    out.SetInverseRotated(v, iso);
    EXPECT_TRUE(VecNear(out, 5, 11, 19));
    out.SetInverseRotated(v, m);
    EXPECT_TRUE(VecNear(out, 5, 11, 19));
    out.SetRotated(v, iso);
    EXPECT_TRUE(VecNear(out, 11, 13, 17));
    out.SetRotated(v, m);
    EXPECT_TRUE(VecNear(out, 11, 13, 17));
    out.SetTransformed(v, iso);
    EXPECT_TRUE(VecNear(out, 15, 31, 49));
    out = v;
    out.Rotate(iso);
    EXPECT_TRUE(VecNear(out, 5, 11, 19));

    // The operand may be the vector itself.
    out = v;
    out.SetRotated(out, m);
    EXPECT_TRUE(VecNear(out, 11, 13, 17));
    out = v;
    out.SetTransformed(out, iso);
    EXPECT_TRUE(VecNear(out, 15, 31, 49));

    // For a rotation: SetRotated expresses a parent direction in the local frame.
    const GmIso4 turned = Iso(Rotated('z', kGmHalfPi), {0, 0, 0}); // local X points along parent Y
    out.SetRotated({0, 1, 0}, turned);
    EXPECT_TRUE(VecNear(out, 1, 0, 0));
    out.SetInverseRotated({1, 0, 0}, turned);
    EXPECT_TRUE(VecNear(out, 0, 1, 0));
}

TEST(GmMat3Test, RotationsTurnAboutTheParentAxis)
{
    struct Case
    {
        char axis;
        float angle;
        unsigned column;
        GmVec3 expected;
    };
    const Case cases[] = {
        {'z', kGmHalfPi, 0, {0, 1, 0}},                                  // X turns towards Y
        {'z', kGmHalfPi, 1, {-1, 0, 0}}, {'x', kGmHalfPi, 1, {0, 0, 1}}, // Y turns towards Z
        {'x', -kGmHalfPi, 2, {0, 1, 0}},                                 // -π/2 about X maps +Z to +Y
        {'y', kGmHalfPi, 2, {1, 0, 0}},                                  // Z turns towards X
        {'y', kGmHalfPi, 0, {0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.axis << " " << c.angle << " column " << c.column);
        const GmVec3 col = Rotated(c.axis, c.angle).GetColumn(c.column);
        EXPECT_TRUE(VecNear(col, c.expected.x, c.expected.y, c.expected.z));
    }

    // RotateX then RotateZ is Rz Rx: Y goes to Z by Rx, and Z stays under Rz.
    GmMat3 m = GmMat3Identity;
    m.RotateX(kGmHalfPi);
    m.RotateZ(kGmHalfPi);
    EXPECT_TRUE(VecNear(m.GetColumn(1), 0, 0, 1));
    EXPECT_TRUE(VecNear(m.GetColumn(0), 0, 1, 0));

    // The iso versions turn the rotation part only.
    GmIso4 iso = Iso(GmMat3Identity, {1, 2, 3});
    iso.RotateY(kGmHalfPi);
    EXPECT_TRUE(VecNear(iso.m_Rot.GetColumn(2), 1, 0, 0));
    EXPECT_TRUE(VecNear(iso.m_Trans, 1, 2, 3));
}

TEST(GmMat3Test, ProductsApplyTheFirstOperandFirst)
{
    GmMat3 m;
    m.SetProduct(kMat3A, kMat3B); // B A
    EXPECT_TRUE(MatNear(m, {6, 4, 1, 1, 3, 3, 4, 3, 10}));

    m = kMat3A;
    m.PreMultiply(kMat3B); // B A
    EXPECT_TRUE(MatNear(m, {6, 4, 1, 1, 3, 3, 4, 3, 10}));

    m = kMat3A;
    m.PostMultiply(kMat3B); // A B
    EXPECT_TRUE(MatNear(m, {4, 2, 1, 1, 10, 3, 8, 3, 5}));

    m = kMat3B;
    m.PreMultiplyTranspose(kMat3A); // Aᵀ B
    EXPECT_TRUE(MatNear(m, {2, 12, 5, 5, 1, 2, 3, 6, 1}));

    m = kMat3A;
    m.SetProduct(m, m); // both operands are this
    EXPECT_TRUE(MatNear(m, {1, 4, 6, 12, 1, 6, 8, 8, 1}));

    m = kMat3A;
    m.PreMultiply(m);
    EXPECT_TRUE(MatNear(m, {1, 4, 6, 12, 1, 6, 8, 8, 1}));

    // SetProduct(Rz, Rx) carries X to Y by Rz first, then Y to Z by Rx.
    GmMat3 rz = Rotated('z', kGmHalfPi);
    GmMat3 rx = Rotated('x', kGmHalfPi);
    m.SetProduct(rz, rx);
    EXPECT_TRUE(VecNear(m.GetColumn(0), 0, 0, 1));
}

TEST(GmMat3Test, TransposeScaleAndColumns)
{
    GmMat3 m = kMat3A;
    m.Transpose();
    EXPECT_TRUE(MatNear(m, {1, 0, 4, 2, 1, 0, 0, 3, 1}));
    m.SetTranspose(m);
    EXPECT_TRUE(MatNear(m, {1, 2, 0, 0, 1, 3, 4, 0, 1}));
    m.Scale(2);
    EXPECT_TRUE(MatNear(m, {2, 4, 0, 0, 2, 6, 8, 0, 2}));

    GmVec3 col;
    kMat3A.GetColumn(1, col);
    EXPECT_TRUE(VecNear(col, 2, 1, 0));
    m = GmMat3Identity;
    m.SetColumn(2, {7, 8, 9});
    EXPECT_TRUE(MatNear(m, {1, 0, 7, 0, 1, 8, 0, 0, 9}));
}

TEST(GmMat3Test, InvertByCofactorsAndRefuseSingular)
{
    GmMat3 inv = kMat3A; // determinant 25
    ASSERT_TRUE(inv.Invert());
    EXPECT_NEAR(kMat3A.GetDeterminant(), 25.0f, 1e-5f);
    GmMat3 prod;
    prod.SetProduct(kMat3A, inv);
    EXPECT_TRUE(MatNear(prod, {1, 0, 0, 0, 1, 0, 0, 0, 1}));
    prod.SetProduct(inv, kMat3A);
    EXPECT_TRUE(MatNear(prod, {1, 0, 0, 0, 1, 0, 0, 0, 1}));
    // Hand-worked first row of the inverse: cofactors / 25.
    EXPECT_TRUE(FloatsNear(inv.m, {1.0f / 25, -2.0f / 25, 6.0f / 25}));

    GmMat3 singular = {{1, 2, 3, 2, 4, 6, 1, 1, 1}};
    EXPECT_FALSE(singular.Invert());
    EXPECT_TRUE(MatNear(singular, {1, 2, 3, 2, 4, 6, 1, 1, 1}, 0.0f));
}

TEST(GmMat3Test, OrthogonalityTestsAndTheirBounds)
{
    struct Case
    {
        GmMat3 m;
        bool orthogonal;
        bool orthonormal;
        bool mirror;
    };
    const Case cases[] = {
        {GmMat3Identity, true, true, false},
        {{{1.0009f, 0, 0, 0, 1, 0, 0, 0, 1}}, true, true, false},
        {{{1.0011f, 0, 0, 0, 1, 0, 0, 0, 1}}, true, false, false},
        {{{1, 0, 0, 0, 0.9989f, 0, 0, 0, 1}}, true, false, false},
        {{{1, 0.0009f, 0, 0, 1, 0, 0, 0, 1}}, true, true, false},    // row0·row1 = 0.0009
        {{{1, 0.0011f, 0, 0, 1, 0, 0, 0, 1}}, false, false, false},  // row0·row1 = 0.0011
        {{{1, 0, 0, 0, 1, 0, -0.0011f, 0, 1}}, false, false, false}, // negative dot counts by magnitude
        {{{2, 0, 0, 0, 3, 0, 0, 0, 4}}, true, false, false},
        {{{1, 0, 0, 0, 1, 0, 0, 0, -1}}, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m.m[0] << " " << c.m.m[1] << " " << c.m.m[4] << " " << c.m.m[6]);
        EXPECT_EQ(c.m.IsOrthogonal(), c.orthogonal);
        EXPECT_EQ(c.m.IsOrthonormal(), c.orthonormal);
        EXPECT_EQ(c.m.IsMirror(), c.mirror);
    }

    GmMat3 m = GmMat3Identity;
    EXPECT_TRUE(m.IsNear({{1, 0.000009f, 0, 0, 1, 0, 0, 0, 1}}));
    EXPECT_FALSE(m.IsNear({{1, 0, 0, 0, 1, 0, 0, 0.000011f, 1}}));
}

TEST(GmMat3Test, QuaternionAndSlerp)
{
    GmMat3 m;
    GmQuat q;
    q.Set(kGmR2, 0, 0, kGmR2); // π/2 about Z
    m.SetFromQuat(q);
    EXPECT_TRUE(MatNear(m, {0, -1, 0, 1, 0, 0, 0, 0, 1}));
    q.Set(kGmR2, kGmR2, 0, 0); // π/2 about X
    m.SetFromQuat(q);
    EXPECT_TRUE(MatNear(m, {1, 0, 0, 0, 0, -1, 0, 1, 0}));

    m.SetSlerp(GmMat3Identity, Rotated('z', kGmHalfPi), 0.5f);
    EXPECT_TRUE(MatNear(m, {kGmR2, -kGmR2, 0, kGmR2, kGmR2, 0, 0, 0, 1}));
}

TEST(GmMat3Test, BasesFromDirections)
{
    struct Case
    {
        const char* what;
        int kind; // 0 DirUp, 1 UpDir, 2 Dir, 3 Dir with choose
        GmVec3 a;
        GmVec3 b;
        GmMat3 expected;
    };
    const Case cases[] = {
        {"dir +Z up +Y", 0, {0, 0, 2}, {0, 1, 0}, GmMat3Identity},
        {"dir +X up +Y", 0, {3, 0, 0}, {0, 1, 0}, {{0, 0, 1, 0, 1, 0, -1, 0, 0}}},
        {"up +Y dir +Z", 1, {0, 2, 0}, {0, 0, 1}, GmMat3Identity},
        {"up +Z dir +X", 1, {0, 0, 1}, {1, 0, 0}, {{0, 0, 1, 1, 0, 0, 0, 1, 0}}},
        {"dir +Y uses X", 2, {0, 1, 0}, {}, {{0, 1, 0, 0, 0, 1, 1, 0, 0}}},
        {"dir -Y uses X", 2, {0, -1, 0}, {}, {{0, 1, 0, 0, 0, -1, -1, 0, 0}}},
        {"dir +X uses Y", 2, {1, 0, 0}, {}, {{0, 0, 1, 0, 1, 0, -1, 0, 0}}},
        {"choose, dir +X", 3, {1, 0, 0}, {}, {{0, 0, 1, 0, 1, 0, -1, 0, 0}}},
        {"choose, dir +Z", 3, {0, 0, 1}, {}, GmMat3Identity},
        {"choose, dir +Y", 3, {0, 1, 0}, {}, {{1, 0, 0, 0, 0, 1, 0, -1, 0}}},
        {"choose, a tie takes the X branch",
         3,
         {1, 1, 0},
         {},
         {{kGmR2, 0, kGmR2, -kGmR2, 0, kGmR2, 0, -1, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GmMat3 m;
        if (c.kind == 0)
            m.SetFromDirUp(c.a, c.b);
        else if (c.kind == 1)
            m.SetFromUpDir(c.a, c.b);
        else
            m.SetFromDir(c.a, c.kind == 3);
        EXPECT_TRUE(
            MatNear(m, {c.expected.m[0], c.expected.m[1], c.expected.m[2], c.expected.m[3], c.expected.m[4],
                        c.expected.m[5], c.expected.m[6], c.expected.m[7], c.expected.m[8]}));
        EXPECT_TRUE(m.IsOrthonormal());
        EXPECT_FALSE(m.IsMirror());
    }

    // An oblique direction still gives Z = dir and a proper basis.
    GmMat3 m;
    m.SetFromDir({1, 2, 2});
    EXPECT_TRUE(VecNear(m.GetColumn(2), 1.0f / 3, 2.0f / 3, 2.0f / 3));
    EXPECT_TRUE(m.IsOrthonormal());
    EXPECT_FALSE(m.IsMirror());
}

TEST(GmMat3Test, RowsFromDirection)
{
    struct Case
    {
        GmVec3 dir;
        GmMat3 expected;
    };
    const Case cases[] = {
        {{0, 0, 3}, GmMat3Identity},
        {{2, 0, 0}, {{0, 0, -1, 0, 1, 0, 1, 0, 0}}},
        {{0, 2, 0}, {{1, 0, 0, 0, 0, -1, 0, 1, 0}}}, // along Y: the X fallback
        {{0, -1, 0}, {{1, 0, 0, 0, 0, 1, 0, -1, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dir.x << " " << c.dir.y << " " << c.dir.z);
        GmMat3 m;
        ASSERT_TRUE(m.SetRowsFromDir(c.dir));
        EXPECT_TRUE(
            MatNear(m, {c.expected.m[0], c.expected.m[1], c.expected.m[2], c.expected.m[3], c.expected.m[4],
                        c.expected.m[5], c.expected.m[6], c.expected.m[7], c.expected.m[8]}));
    }

    GmMat3 m = kMat3A;
    EXPECT_FALSE(m.SetRowsFromDir({0.000001f, 0, 0}));
    EXPECT_TRUE(FloatsNear(m.m, {1, 2, 0, 0, 1, 3}, 0.0f)); // rows 0 and 1 untouched
}

TEST(GmMat3Test, OrthonormalizeKeepsRowZeroThenRowOnesPlane)
{
    GmMat3 m = {{2, 0, 0, 1, 3, 0, 5, 5, 5}};
    m.Orthonormalize();
    EXPECT_TRUE(MatNear(m, {1, 0, 0, 0, 1, 0, 0, 0, 1}));

    m = {{0, 0, 3, 1, 1, 0, 9, 9, 9}};
    m.Orthonormalize();
    // row 0 = Z; row 2 = Z × (1, 1, 0) normalised = (-1, 1, 0)/√2; row 1 = row 2 × row 0.
    EXPECT_TRUE(MatNear(m, {0, 0, 1, kGmR2, kGmR2, 0, -kGmR2, kGmR2, 0}));
}

TEST(GmIso4Test, TransformsAndLookAt)
{
    EXPECT_TRUE(VecNear(Apply(GmIso4Identity, {1, -2, 3}), 1, -2, 3));

    GmIso4 look;
    look.SetLookAt({1, 2, 3}, {4, 6, 3}, {0, 1, 0});
    EXPECT_TRUE(VecNear(Apply(look, {0, 0, 1}), 1.6f, 2.8f, 3.0f));
    EXPECT_TRUE(VecNear(look.m_Trans, 1, 2, 3));

    GmIso4 at;
    at.SetLookAtPoint({0, 5, 0}, {0, 9, 0}); // straight up: X reference
    EXPECT_TRUE(VecNear(Apply(at, {0, 0, 2}), 0, 7, 0));
    EXPECT_TRUE(at.m_Rot.IsOrthonormal());

    GmIso4 key;
    key.SetQuatTrans({{kGmR2, 0, 0, kGmR2}, {4, 5, 6}});
    EXPECT_TRUE(MatNear(key.m_Rot, {0, -1, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(VecNear(key.m_Trans, 4, 5, 6));

    GmIso4 s;
    s.SetScale(2, {1, 1, 1});
    EXPECT_TRUE(VecNear(Apply(s, {1, 2, 3}), 3, 5, 7));
    s.SetScaleXYZ({2, 3, 4}, {0, 0, 1});
    EXPECT_TRUE(VecNear(Apply(s, {1, 1, 1}), 2, 3, 5));
}

TEST(GmIso4Test, ReflectedSubMembersAreInStorageOrder)
{
    // AxeXx, AxeXy, AxeXz are the first three floats: row 0, not the image of X.
    GmIso4 iso = Iso(kMat3A, {7, 8, 9});
    float f[12];
    std::memcpy(f, &iso, sizeof(f));
    EXPECT_TRUE(FloatsNear(f, {1, 2, 0, 0, 1, 3, 4, 0, 1, 7, 8, 9}, 0.0f));
    EXPECT_TRUE(VecNear(iso.m_Rot.GetColumn(0), 1, 0, 4, 0.0f)); // image of X

    GmIso3 flat;
    flat.m_Rot = {{1, 2, 3, 4}};
    flat.m_Trans = {5, 6};
    iso.SetFromIso3(flat);
    std::memcpy(f, &iso, sizeof(f));
    EXPECT_TRUE(FloatsNear(f, {1, 2, 0, 3, 4, 0, 0, 0, 1, 5, 6, 0}, 0.0f));
    GmIso3 back;
    iso.m_Rot.m[2] = 99; // not part of the 2-D transform
    iso.GetIso3(back);
    float b[6];
    std::memcpy(b, &back, sizeof(b));
    EXPECT_TRUE(FloatsNear(b, {1, 2, 3, 4, 5, 6}, 0.0f));
}

TEST(GmIso4Test, ProductAndInverses)
{
    const GmIso4 a = Iso(Rotated('z', kGmHalfPi), {1, 0, 0});
    const GmIso4 b = Iso(Rotated('x', kGmHalfPi), {0, 0, 5});

    // SetProduct(A, B) is B ∘ A: (1,0,0) -A-> (1,1,0) -B-> (1,0,1)+(0,0,5).
    GmIso4 ab;
    ab.SetProduct(a, b);
    EXPECT_TRUE(VecNear(Apply(ab, {1, 0, 0}), 1, 0, 6));
    GmIso4 pre = a;
    pre.PreMultiply(b);
    EXPECT_TRUE(pre.IsNear(ab));
    GmIso4 post = b;
    post.PostMultiply(a);
    EXPECT_TRUE(post.IsNear(ab));
    GmIso4 self = a;
    self.SetProduct(self, self); // both operands are this: turn twice, translation (1,0,0)+(0,1,0)
    EXPECT_TRUE(VecNear(Apply(self, {0, 0, 0}), 1, 1, 0));

    // PreMultiplyInverse expresses the iso in the frame of M; PreMultiply restores it.
    GmIso4 x = Iso(GmMat3Identity, {5, 0, 0});
    x.PreMultiplyInverse(a);
    EXPECT_TRUE(MatNear(x.m_Rot, {0, 1, 0, -1, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(VecNear(x.m_Trans, 0, -4, 0));
    x.PreMultiply(a);
    EXPECT_TRUE(x.IsNear(Iso(GmMat3Identity, {5, 0, 0})));

    // Orthonormal inverse: t = -Rᵀ t.
    GmIso4 inv = Iso(Rotated('z', kGmHalfPi), {1, 2, 3});
    inv.InvertOrthonormal();
    EXPECT_TRUE(VecNear(inv.m_Trans, -2, 1, -3));
    GmIso4 inv2;
    inv2.SetInverse(Iso(Rotated('z', kGmHalfPi), {1, 2, 3}));
    EXPECT_TRUE(inv2.IsNear(inv));
    GmIso4 round;
    round.SetProduct(inv, Iso(Rotated('z', kGmHalfPi), {1, 2, 3}));
    EXPECT_TRUE(round.IsNear(GmIso4Identity));
}

TEST(GmIso4Test, ScaledInverses)
{
    // Uniform: 2 Rz(π/2), t = (2,0,0): R' = Rzᵀ / 2, t' = (0, 1, 0).
    GmMat3 r = Rotated('z', kGmHalfPi);
    r.Scale(2);
    const GmIso4 m = Iso(r, {2, 0, 0});
    GmIso4 inv;
    inv.SetInverseScaled(m);
    EXPECT_TRUE(MatNear(inv.m_Rot, {0, 0.5f, 0, -0.5f, 0, 0, 0, 0, 0.5f}));
    EXPECT_TRUE(VecNear(inv.m_Trans, 0, 1, 0));
    GmIso4 inPlace = m;
    inPlace.InvertScaled();
    EXPECT_TRUE(inPlace.IsNear(inv));

    // Per axis: Rz(π/2) diag(2, 4, 8), t = (1, 1, 1).
    GmIso4 xyz;
    xyz.SetScaleXYZ({2, 4, 8}, {1, 1, 1});
    xyz.RotateZ(kGmHalfPi);
    GmIso4 invXyz;
    invXyz.SetInverseScaledXYZ(xyz);
    EXPECT_TRUE(MatNear(invXyz.m_Rot, {0, 0.5f, 0, -0.25f, 0, 0, 0, 0, 0.125f}));
    EXPECT_TRUE(VecNear(Apply(invXyz, Apply(xyz, {1, 2, 3})), 1, 2, 3));
    inPlace = xyz;
    inPlace.InvertScaledXYZ();
    EXPECT_TRUE(inPlace.IsNear(invXyz));
}

TEST(GmIso4Test, BlendAndReflect)
{
    GmIso4 blend;
    blend.SetBlend(Iso(GmMat3Identity, {0, 0, 0}), Iso(Rotated('z', kGmHalfPi), {2, 4, 6}), 0.5f);
    EXPECT_TRUE(VecNear(blend.m_Trans, 1, 2, 3));
    EXPECT_TRUE(MatNear(blend.m_Rot, {kGmR2, -kGmR2, 0, kGmR2, kGmR2, 0, 0, 0, 1}));

    GmIso4 r = Iso(Rotated('z', kGmHalfPi), {1, 2, 3});
    r.Reflect({0, 1, 0}, {0, 1, 0}); // the plane y = 1
    // Columns (0,1,0), (-1,0,0), (0,0,1) mirrored in Y; translation (1,2,3) -> (1,0,3).
    EXPECT_TRUE(MatNear(r.m_Rot, {0, -1, 0, -1, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(VecNear(r.m_Trans, 1, 0, 3));
    EXPECT_TRUE(r.m_Rot.IsMirror());
}

TEST(GmIso4Test, RotationAndScaleFoldAMirrorIntoX)
{
    // Rz(π/2) diag(-2, 3, 4): columns (0,-2,0), (-3,0,0), (0,0,4).
    GmIso4 m;
    m.SetScaleXYZ({-2, 3, 4}, {7, 8, 9});
    m.RotateZ(kGmHalfPi);
    ASSERT_TRUE(m.m_Rot.IsMirror());
    GmIso4 rot;
    GmVec3 scale;
    m.GetRotationAndScale(rot, scale);
    EXPECT_TRUE(VecNear(scale, -2, 3, 4));
    EXPECT_TRUE(MatNear(rot.m_Rot, {0, -1, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_FALSE(rot.m_Rot.IsMirror());
    EXPECT_TRUE(VecNear(rot.m_Trans, 7, 8, 9));
}

TEST(GmIso4Test, DecomposeIntoRotationAndRest)
{
    // Orthogonal rows: a rotation and a diagonal rest.
    GmIso4 m;
    m.SetScaleXYZ({2, 3, 4}, {1, 2, 3});
    m.RotateZ(kGmHalfPi);
    GmIso4 rot;
    GmIso4 rest;
    m.Decompose(rot, rest);
    EXPECT_TRUE(MatNear(rot.m_Rot, {0, -1, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(MatNear(rest.m_Rot, {2, 0, 0, 0, 3, 0, 0, 0, 4}));
    EXPECT_TRUE(VecNear(rest.m_Trans, 0, 0, 0));
    GmIso4 back;
    back.SetProduct(rest, rot);
    EXPECT_TRUE(back.IsNear(m));

    // Sheared rows: (row 1, row 0) are not orthogonal, (row 0, row 2) are kept.
    GmIso4 shear = Iso({{2, 0, 0, 1, 1, 0, 0, 1, 1}}, {4, 5, 6});
    shear.Decompose(rot, rest);
    EXPECT_TRUE(MatNear(rot.m_Rot, {1, 0, 0, 0, kGmR2, -kGmR2, 0, kGmR2, kGmR2}));
    EXPECT_TRUE(rot.m_Rot.IsOrthonormal());
    EXPECT_TRUE(VecNear(rest.m_Trans, 0, 0, 0));
    back.SetProduct(rest, rot);
    EXPECT_TRUE(back.IsNear(shear));

    // (row 1, row 0) only just fail the 0.001 test: row 2 keeps its direction,
    // row 1 = normalise(row 2 × row 0).
    const float n = 1.0f / std::sqrt(1.09f);
    GmIso4 nearly = Iso({{1, 0, 0, 0.01f, 1, 0.3f, 0, 0.3f, 1}}, {0, 0, 0});
    nearly.Decompose(rot, rest);
    EXPECT_TRUE(MatNear(rot.m_Rot, {1, 0, 0, 0, n, -0.3f * n, 0, 0.3f * n, n}));
    back.SetProduct(rest, rot);
    EXPECT_TRUE(back.IsNear(nearly));

    // No pair is orthogonal: after two moves (row 2, row 1) is used, row 1
    // keeps its direction and row 0 = normalise(row 1 × row 2).
    GmIso4 skew = Iso({{1, 0, 0, 0.5f, 1, 0, 0.5f, 0.5f, 1}}, {0, 0, 0});
    skew.Decompose(rot, rest);
    EXPECT_TRUE(MatNear(rot.m_Rot, {0.8728716f, -0.4364358f, -0.2182179f, 0.4472136f, 0.8944272f, 0,
                                    0.1951800f, -0.0975900f, 0.9759001f}));
    back.SetProduct(rest, rot);
    EXPECT_TRUE(back.IsNear(skew));
}

TEST(GmIso4Test, OperandsMayBeThis)
{
    // Each in-place product reads its operands through copies, so passing the
    // object itself as the operand gives the same result as a separate copy.
    GmMat3 m = kMat3A;
    m.PostMultiply(m); // A A
    EXPECT_TRUE(MatNear(m, {1, 4, 6, 12, 1, 6, 8, 8, 1}));
    m = kMat3A;
    m.PreMultiplyTranspose(m); // Aᵀ A
    EXPECT_TRUE(MatNear(m, {17, 2, 4, 2, 5, 3, 4, 3, 10}));

    const GmIso4 x = Iso(Rotated('z', kGmHalfPi), {1, 2, 3});
    GmIso4 self = x;
    self.PostMultiply(self); // X ∘ X: a half turn, t = Rz(π/2) (1, 2, 3) + (1, 2, 3)
    EXPECT_TRUE(MatNear(self.m_Rot, {-1, 0, 0, 0, -1, 0, 0, 0, 1}));
    EXPECT_TRUE(VecNear(self.m_Trans, -1, 3, 6));
    self = x;
    self.PreMultiplyInverse(self); // X expressed in its own frame
    EXPECT_TRUE(self.IsNear(GmIso4Identity));
    self = x;
    self.SetBlend(self, Iso(GmMat3Identity, {3, 4, 5}), 0.5f);
    EXPECT_TRUE(VecNear(self.m_Trans, 2, 3, 4));
    EXPECT_TRUE(MatNear(self.m_Rot, {kGmR2, -kGmR2, 0, kGmR2, kGmR2, 0, 0, 0, 1}));

    GmIso3 flat;
    flat.m_Rot = {{0, -1, 1, 0}}; // a quarter turn
    flat.m_Trans = {1, 2};
    flat.PreMultiplyInverse(flat);
    EXPECT_TRUE(FloatsNear(flat.m_Rot.m, {1, 0, 0, 1}));
    EXPECT_TRUE(Vec2Near(flat.m_Trans, 0, 0));

    GmQuat q;
    q.Set(0.5f, 0.5f, 0.5f, 0.5f); // a third of a turn about (1, 1, 1)
    q.PostMultiply(q);             // two thirds
    EXPECT_TRUE(QuatNear(q, -0.5f, 0.5f, 0.5f, 0.5f));
}
