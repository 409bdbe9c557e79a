/*
 * Checks 2x2 matrices, isometries made of a 2x2 rotation plus a 2D translation, scalar and
 * 3-vector springs, and the 2x2 linear solver against hand-worked numbers. The fixtures kMat2A and
 * kMat2B, with the helpers Iso3 and Quarter, supply the inputs. Each test sets values, calls one
 * operation and compares the result, so every expected number can be traced by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GmExpectNear.h"
#include "geometry/GmIso3.h"
#include "geometry/GmMat2.h"
#include "geometry/GmSolve.h"
#include "geometry/GmSpringReal.h"
#include "geometry/GmSpringVec3.h"

namespace
{
// Stored row by row: rows (1, 2) and (3, 4), so GetColumn(1) gives (2, 4).
const GmMat2 kMat2A = {{1, 2, 3, 4}};
const GmMat2 kMat2B = {{0, 1, 5, 6}};

// Builds an isometry from rotation r and translation (tx, ty) through Set, so the tests can
// declare it in one expression.
GmIso3 Iso3(const GmMat2& r, float tx, float ty)
{
    GmIso3 iso;
    iso.Set(r, tx, ty);
    return iso;
}

// The identity turned a quarter turn counter-clockwise: columns (0, 1) and (-1, 0).
GmMat2 Quarter()
{
    GmMat2 m = GmMat2Identity;
    m.Rotate(kGmHalfPi);
    return m;
}
} // namespace

TEST(GmMat2Test, RotationAndProductOrder)
{
    GmMat2 m = GmMat2Identity;
    m.Rotate(kGmHalfPi); // counter-clockwise: X turns to Y
    EXPECT_TRUE(Vec2Near(m.GetColumn(0), 0, 1));
    EXPECT_TRUE(Vec2Near(m.GetColumn(1), -1, 0));

    m = kMat2A;
    m.Rotate(kGmHalfPi); // R this: row 0' = -row 1, row 1' = row 0
    EXPECT_TRUE(FloatsNear(m.m, {-3, -4, 1, 2}));

    m.SetProduct(kMat2A, kMat2B); // B A
    // Row 1 of B A is 5·(1, 2) + 6·(3, 4) = (23, 34).
    EXPECT_TRUE(FloatsNear(m.m, {3, 4, 23, 34}));
    m = kMat2A;
    // PreMultiply(B) must give the same B·this as SetProduct(A, B).
    m.PreMultiply(kMat2B);
    EXPECT_TRUE(FloatsNear(m.m, {3, 4, 23, 34}));
    m = kMat2A;
    // The output is also both inputs here, so SetProduct must not overwrite entries it still
    // needs: A² = (7, 10, 15, 22).
    m.SetProduct(m, m);
    EXPECT_TRUE(FloatsNear(m.m, {7, 10, 15, 22}));
}

TEST(GmMat2Test, TransposeScaleAndColumns)
{
    GmMat2 m = kMat2A;
    m.Transpose();
    // A tolerance of 0 asks for exact equality, since transposing only moves entries.
    EXPECT_TRUE(FloatsNear(m.m, {1, 3, 2, 4}, 0.0f));
    m.SetTranspose(kMat2B);
    EXPECT_TRUE(FloatsNear(m.m, {0, 5, 1, 6}, 0.0f));
    m.Scale(-2);
    EXPECT_TRUE(FloatsNear(m.m, {0, -10, -2, -12}, 0.0f));
    GmVec2 col;
    kMat2A.GetColumn(1, col);
    EXPECT_TRUE(Vec2Near(col, 2, 4, 0.0f));
    m = GmMat2Identity;
    // With row-major storage, column 0 is entries 0 and 2, so (7, 8) lands at m[0] and m[2].
    m.SetColumn(0, {7, 8});
    EXPECT_TRUE(FloatsNear(m.m, {7, 0, 8, 1}, 0.0f));
}

TEST(GmIso3Test, ProductAndInverses)
{
    const GmIso3 a = Iso3(Quarter(), 1, 0);
    const GmIso3 b = Iso3(Quarter(), 0, 5);

    // B ∘ A: (1, 0) -A-> (1, 1) -B-> (-1, 6).
    GmIso3 ab;
    // SetProduct(a, b) applies a first and b second, which matches the trace above.
    ab.SetProduct(a, b);
    EXPECT_TRUE(Vec2Near(ab.Apply({1, 0}), -1, 6));
    GmIso3 pre = a;
    pre.PreMultiply(b);
    EXPECT_TRUE(Vec2Near(pre.Apply({1, 0}), -1, 6));

    const GmIso3 m = Iso3(Quarter(), 1, 2);
    GmIso3 inv;
    // Rᵀ is (0, 1, -1, 0) and t' = -Rᵀ(1, 2) = -(2, -1) = (-2, 1).
    inv.SetInverse(m);
    EXPECT_TRUE(FloatsNear(inv.m_Rot.m, {0, 1, -1, 0}));
    EXPECT_TRUE(Vec2Near(inv.m_Trans, -2, 1));
    // Composing the inverse with m must give the identity rotation and a zero translation.
    inv.PreMultiply(m);
    EXPECT_TRUE(FloatsNear(inv.m_Rot.m, {1, 0, 0, 1}));
    EXPECT_TRUE(Vec2Near(inv.m_Trans, 0, 0));

    GmIso3 x = Iso3(GmMat2Identity, 5, 0);
    // The inverse of m is applied after x: Rᵀ(5, 0) + (-2, 1) = (0, -5) + (-2, 1) = (-2, -4).
    x.PreMultiplyInverse(m);
    EXPECT_TRUE(Vec2Near(x.m_Trans, -2, -4));
    // Applying m afterwards restores the original translation.
    x.PreMultiply(m);
    EXPECT_TRUE(Vec2Near(x.m_Trans, 5, 0));

    GmIso3 self = m;
    // Invert in place must agree with SetInverse on the same input.
    self.Invert();
    EXPECT_TRUE(Vec2Near(self.m_Trans, -2, 1));

    // A rotation scaled by 2: R' = Rᵀ / 4 · 2, t' = R' (-t).
    GmMat2 r = Quarter();
    r.Scale(2);
    GmIso3 scaled = Iso3(r, 2, 0);
    GmIso3 sinv;
    // Here R' = Rᵀ/2 = (0, 0.5, -0.5, 0) and t' = R'(-2, 0) = (0, 1).
    sinv.SetInverseScaled(scaled);
    EXPECT_TRUE(FloatsNear(sinv.m_Rot.m, {0, 0.5f, -0.5f, 0}));
    EXPECT_TRUE(Vec2Near(sinv.m_Trans, 0, 1));
    // A round trip of an arbitrary point shows the scaled inverse really undoes scaled.
    EXPECT_TRUE(Vec2Near(sinv.Apply(scaled.Apply({3, -7})), 3, -7));
    scaled.InvertScaled();
    EXPECT_TRUE(FloatsNear(scaled.m_Rot.m, {0, 0.5f, -0.5f, 0}));

    GmIso3 id;
    id.SetIdentity();
    // Rotate on an identity isometry turns (1, 0) to (0, 1), the same way as GmMat2::Rotate.
    id.Rotate(kGmHalfPi);
    EXPECT_TRUE(Vec2Near(id.Apply({1, 0}), 0, 1));
}

TEST(GmSpringTest, RealStepIsSemiImplicit)
{
    // Stiffness 4, damping 1, from 0 towards 1 with dt 0.1:
    // speed 0.4, value 0.04; then speed 0.4 + (0.96*4 - 0.4)*0.1 = 0.744, value 0.1144.
    GmSpringReal s = {4, 1, 0, 1, 0};
    s.Step(0.1f);
    EXPECT_NEAR(s.m_Speed, 0.4f, 1e-6f);
    EXPECT_NEAR(s.m_Value, 0.04f, 1e-6f);
    s.Step(0.1f);
    EXPECT_NEAR(s.m_Speed, 0.744f, 1e-6f);
    EXPECT_NEAR(s.m_Value, 0.1144f, 1e-6f);

    // Without stiffness and damping the value moves at constant speed.
    GmSpringReal drift = {0, 0, 1, 50, 2};
    for (int i = 0; i < 3; ++i)
        drift.Step(0.5f);
    // The target of 50 has no effect without stiffness: 1 + 3 · 0.5 · 2 = 4.
    EXPECT_FLOAT_EQ(drift.m_Value, 4);
    EXPECT_FLOAT_EQ(drift.m_Speed, 2);

    // Without damping it oscillates about the target and does not blow up.
    GmSpringReal osc = {100, 0, 1, 0, 0};
    float lo = 1;
    float hi = 1;
    int crossings = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const float before = osc.m_Value;
        osc.Step(0.001f);
        // Counts sign changes of the value about the target 0.
        crossings += (before > 0) != (osc.m_Value > 0);
        lo = std::min(lo, osc.m_Value);
        hi = std::max(hi, osc.m_Value);
    }
    EXPECT_GE(crossings, 5); // period 2π/10 s over 2 s
    // A value below -0.95 shows almost no energy is lost. Staying under 1.05 shows no energy is
    // gained at this dt.
    EXPECT_LT(lo, -0.95f);
    EXPECT_LT(hi, 1.05f);

    // Reset clears value, target and speed but keeps stiffness and damping.
    s.Reset();
    EXPECT_EQ(s.m_Stiffness, 4);
    EXPECT_EQ(s.m_Damping, 1);
    EXPECT_EQ(s.m_Value, 0);
    EXPECT_EQ(s.m_Target, 0);
    EXPECT_EQ(s.m_Speed, 0);
}

TEST(GmSpringTest, RealBoundClampsTheValueNotTheSpeed)
{
    struct Case
    {
        float value, target, speed, stiffness, dt;
        float expectValue, expectSpeed;
    };
    // Trace of the first case: speed = 2 · (10 - 0) · 1 = 20 and value = 20. That is 10 past the
    // target, so it is clamped to 10 + 1, while the speed stays 20.
    const Case cases[] = {
        {0, 10, 0, 2, 1, 11, 20},     // overshoots to 20: held at target + 1
        {0, -10, 0, 2, 1, -11, -20},  // undershoots to -20: held at target - 1
        {0, 10, 0, 1, 1, 10, 10},     // lands on the target: untouched
        {9.5f, 10, 0, 0, 1, 9.5f, 0}, // inside the range: untouched
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " -> " << c.target);
        GmSpringRealBounded s;
        s.m_Stiffness = c.stiffness;
        s.m_Damping = 0;
        s.m_Value = c.value;
        s.m_Target = c.target;
        s.m_Speed = c.speed;
        // The offsets are relative to the target, so the value is held within [target - 1, target
        // + 1].
        s.m_MinOffset = -1;
        s.m_MaxOffset = 1;
        s.StepBounded(c.dt);
        EXPECT_FLOAT_EQ(s.m_Value, c.expectValue);
        EXPECT_FLOAT_EQ(s.m_Speed, c.expectSpeed);
    }

    // Whatever dt, the value stays within the offsets.
    GmSpringRealBounded s;
    s.m_Stiffness = 1000;
    s.m_Damping = 0;
    s.m_Value = 0;
    s.m_Target = 3;
    s.m_Speed = 0;
    s.m_MinOffset = -1;
    s.m_MaxOffset = 1;
    // The large steps (1 and 5 s at stiffness 1000) would throw the value far past the target
    // without the clamp.
    for (float dt : {0.001f, 0.1f, 1.0f, 5.0f, 0.5f})
    {
        s.StepBounded(dt);
        EXPECT_LE(std::abs(s.m_Value - s.m_Target), 1.0f) << "dt " << dt;
    }
}

TEST(GmSpringTest, VectorSpringStepsEachComponentAndBoundsTheDistance)
{
    // Same field order as the real spring, with 3-vectors. Each component steps on its own with
    // the shared stiffness and damping.
    GmSpringVec3 v = {4, 1, {0, 2, -1}, {1, 2, 3}, {0, 0.5f, 0}};
    v.Step(0.1f);
    // x: as the real spring above; y: speed 0.5 - 0.05 = 0.45, value 2.045; z: speed 1.6, value -0.84.
    EXPECT_TRUE(VecNear(v.m_Speed, 0.4f, 0.45f, 1.6f));
    EXPECT_TRUE(VecNear(v.m_Value, 0.04f, 2.045f, -0.84f));
    v.Reset();
    EXPECT_EQ(v.m_Stiffness, 4);
    EXPECT_EQ(v.m_Damping, 1);
    EXPECT_TRUE(VecNear(v.m_Value, 0, 0, 0, 0));
    EXPECT_TRUE(VecNear(v.m_Target, 0, 0, 0, 0));
    EXPECT_TRUE(VecNear(v.m_Speed, 0, 0, 0, 0));

    GmSpringVec3Bounded b;
    b.m_Stiffness = 0;
    b.m_Damping = 0;
    b.m_Value = {1, 1, 1};
    b.m_Target = {1, 1, 1};
    b.m_Speed = {30, 40, 0};
    // The reserved word is set only to check that StepBounded leaves it unchanged.
    b.m_Reserved = 123;
    b.m_MaxDistance = 5;
    // The offset (30, 40, 0) has length 50. Scaling it to length 5 gives (3, 4, 0), so the value
    // becomes (4, 5, 1), and the speed is not touched.
    b.StepBounded(1); // would land 50 away: pulled back to 5 along the same line
    EXPECT_TRUE(VecNear(b.m_Value, 4, 5, 1));
    EXPECT_TRUE(VecNear(b.m_Speed, 30, 40, 0));
    EXPECT_EQ(b.m_Reserved, 123);

    b.m_Value = b.m_Target;
    b.m_Speed = {0, 0, 7};
    b.StepBounded(1); // 7 away: pulled back to 5
    EXPECT_TRUE(VecNear(b.m_Value, 1, 1, 6));
    b.m_Value = b.m_Target;
    b.m_Speed = {0, 0, 3};
    b.StepBounded(1); // 3 away: inside the bound
    EXPECT_TRUE(VecNear(b.m_Value, 1, 1, 4));
}

TEST(GmSolveTest, CramerWithAStrictBound)
{
    struct Case
    {
        const char* what;
        float a11, a12, b1, a21, a22, b2;
        bool solved;
        float x, y;
    };
    // Each case is a11·x + a12·y = b1 and a21·x + a22·y = b2. For example, x + y = 3 and x - y = 1
    // give x = 2, y = 1. A solution must lie strictly inside ±100000.
    const Case cases[] = {
        {"regular", 1, 1, 3, 1, -1, 1, true, 2, 1},
        {"negative determinant", 0, 1, 3, 1, 0, 5, true, 5, 3},
        {"singular", 1, 2, 3, 2, 4, 6, false, 0, 0},
        {"zero system", 0, 0, 0, 0, 0, 0, false, 0, 0},
        {"x just inside the bound", 1, 0, 99999, 0, 1, 0, true, 99999, 0},
        {"x on the bound", 1, 0, 100000, 0, 1, 0, false, 0, 0},
        {"y on the bound, negative", 1, 0, 0, 0, 1, -100000, false, 0, 0},
        {"small determinant, scaled bound", 0.001f, 0, 99, 0, 0.001f, 1, true, 99000, 1000},
        {"small determinant, numerator at the bound", 0.5f, 0, 50000, 0, 1, 0, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The sentinel -7 shows that a failed solve writes neither output.
        float x = -7;
        float y = -7;
        EXPECT_EQ(GmSolve2x2(x, y, c.a11, c.a12, c.b1, c.a21, c.a22, c.b2), c.solved);
        if (c.solved)
        {
            // A relative tolerance with a small absolute floor covers both 99000 and 0.
            EXPECT_NEAR(x, c.x, std::abs(c.x) * 1e-5f + 1e-5f);
            EXPECT_NEAR(y, c.y, std::abs(c.y) * 1e-5f + 1e-5f);
        }
        else
        {
            EXPECT_EQ(x, -7); // nothing written
            EXPECT_EQ(y, -7);
        }
    }
    float x = 0;
    float y = 0;
    // This form takes its outputs last and returns 1 when solved and 0 when singular.
    EXPECT_EQ(SolveLinear2x2(1, 1, 3, 1, -1, 1, x, y), 1);
    EXPECT_FLOAT_EQ(x, 2);
    EXPECT_EQ(SolveLinear2x2(1, 2, 3, 2, 4, 6, x, y), 0);
}
