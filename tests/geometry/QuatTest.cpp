#include <gtest/gtest.h>

#include <cmath>

#include "GmExpectNear.h"
#include "geometry/GmMat3.h"
#include "geometry/GmQuat.h"

namespace
{
GmQuat Q(float w, float x, float y, float z)
{
    GmQuat q;
    q.Set(w, x, y, z);
    return q;
}

GmQuat AboutZ(float a)
{
    return Q(std::cos(a / 2), 0, 0, std::sin(a / 2));
}

GmQuat Normalized(float w, float x, float y, float z)
{
    const float n = std::sqrt(w * w + x * x + y * y + z * z);
    return Q(w / n, x / n, y / n, z / n);
}
} // namespace

TEST(GmQuatTest, ProductRotatesByTheRightOperandFirst)
{
    const GmQuat z90 = Q(kGmR2, 0, 0, kGmR2);
    const GmQuat x90 = Q(kGmR2, kGmR2, 0, 0);
    GmQuat q;
    q.SetProduct(z90, x90);
    EXPECT_TRUE(QuatNear(q, 0.5f, 0.5f, 0.5f, 0.5f));
    q.SetProduct(x90, z90);
    EXPECT_TRUE(QuatNear(q, 0.5f, 0.5f, -0.5f, 0.5f));

    // z90 ⊗ x90 turns Y to Z by X first; Z then stays under the Z turn.
    q.SetProduct(z90, x90);
    GmMat3 m;
    m.SetFromQuat(q);
    EXPECT_TRUE(VecNear(m.GetColumn(1), 0, 0, 1));

    q = z90;
    q.PostMultiply(x90);
    EXPECT_TRUE(QuatNear(q, 0.5f, 0.5f, 0.5f, 0.5f));
    q = z90;
    q.SetProduct(q, x90); // the left operand is this
    EXPECT_TRUE(QuatNear(q, 0.5f, 0.5f, 0.5f, 0.5f));
    q = x90;
    q.SetProduct(z90, q); // the right operand is this
    EXPECT_TRUE(QuatNear(q, 0.5f, 0.5f, 0.5f, 0.5f));

    q.SetProductConjugate(z90, x90);
    EXPECT_TRUE(QuatNear(q, 0.5f, -0.5f, -0.5f, 0.5f));
    q.SetProductConjugate(z90, z90);
    EXPECT_TRUE(QuatNear(q, 1, 0, 0, 0));
    q.SetPureProduct({1, 0, 0}, z90); // (0, 1, 0, 0) ⊗ z90
    EXPECT_TRUE(QuatNear(q, 0, kGmR2, -kGmR2, 0));
}

TEST(GmQuatTest, LocalAxisRotationsDifferFromTheMatrixOnes)
{
    struct Case
    {
        char axis;
        GmQuat expected;
    };
    const float c = std::cos(0.3f);
    const float s = std::sin(0.3f);
    const Case cases[] = {{'x', Q(c, s, 0, 0)}, {'y', Q(c, 0, s, 0)}, {'z', Q(c, 0, 0, s)}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.axis);
        GmQuat q;
        q.SetIdentity();
        GmMat3 fromMatrix = GmMat3Identity;
        if (k.axis == 'x')
        {
            q.RotateX(0.6f);
            fromMatrix.RotateX(0.6f);
        }
        else if (k.axis == 'y')
        {
            q.RotateY(0.6f);
            fromMatrix.RotateY(0.6f);
        }
        else
        {
            q.RotateZ(0.6f);
            fromMatrix.RotateZ(0.6f);
        }
        EXPECT_TRUE(QuatNear(q, k.expected.w, k.expected.x, k.expected.y, k.expected.z));
        // On the identity the local and the parent axis coincide.
        GmMat3 m;
        m.SetFromQuat(q);
        EXPECT_TRUE(m.IsNear(fromMatrix));
    }

    // After a quarter turn about X, the quaternion turns about its own Z
    // (Rx Rz: X -> Y -> Z), the matrix about the parent's Z (Rz Rx: X -> Y).
    GmQuat q = Q(kGmR2, kGmR2, 0, 0);
    q.RotateZ(kGmHalfPi);
    GmMat3 fromQuat;
    fromQuat.SetFromQuat(q);
    EXPECT_TRUE(VecNear(fromQuat.GetColumn(0), 0, 0, 1));
    GmMat3 m = GmMat3Identity;
    m.RotateX(kGmHalfPi);
    m.RotateZ(kGmHalfPi);
    EXPECT_TRUE(VecNear(m.GetColumn(0), 0, 1, 0));
}

TEST(GmQuatTest, FromMatrixInEveryBranch)
{
    // Hand-worked: a quarter turn about Z (trace 1) and half turns about each axis.
    struct HandCase
    {
        const char* what;
        GmMat3 m;
        GmQuat expected;
    };
    const HandCase hand[] = {
        {"trace > 0", {{0, -1, 0, 1, 0, 0, 0, 0, 1}}, Q(kGmR2, 0, 0, kGmR2)},
        {"row 0 largest", {{1, 0, 0, 0, -1, 0, 0, 0, -1}}, Q(0, 1, 0, 0)},
        {"row 1 largest", {{-1, 0, 0, 0, 1, 0, 0, 0, -1}}, Q(0, 0, 1, 0)},
        {"row 2 largest", {{-1, 0, 0, 0, -1, 0, 0, 0, 1}}, Q(0, 0, 0, 1)},
    };
    for (const HandCase& c : hand)
    {
        SCOPED_TRACE(c.what);
        GmQuat q;
        q.SetFromMat3(c.m);
        EXPECT_TRUE(QuatNearSigned(q, c.expected.w, c.expected.x, c.expected.y, c.expected.z));
    }

    // Round trips with every component non-zero, so a wrong sign in any
    // off-diagonal formula shows.
    struct TripCase
    {
        const char* what;
        GmQuat q;
        int branch; // -1 trace > 0, else the largest diagonal row
    };
    const TripCase trips[] = {
        {"trace > 0", Normalized(0.9f, 0.3f, -0.2f, 0.1f), -1},
        {"row 0 largest", Normalized(0.2f, 0.8f, 0.4f, -0.3f), 0},
        {"row 1 largest", Normalized(0.3f, -0.2f, 0.9f, 0.25f), 1},
        {"row 2 largest", Normalized(-0.1f, 0.3f, 0.35f, 0.85f), 2},
    };
    for (const TripCase& c : trips)
    {
        SCOPED_TRACE(c.what);
        GmMat3 m;
        m.SetFromQuat(c.q);
        const float d[3] = {m.m[0], m.m[4], m.m[8]};
        if (c.branch < 0)
        {
            ASSERT_GT(d[0] + d[1] + d[2], 0.0f);
        }
        else
        {
            ASSERT_LE(d[0] + d[1] + d[2], 0.0f);
            for (int k = 0; k < 3; ++k)
            {
                if (k != c.branch)
                {
                    ASSERT_GT(d[c.branch], d[k]);
                }
            }
        }
        GmQuat back;
        back.SetFromMat3(m);
        EXPECT_TRUE(QuatNearSigned(back, c.q.w, c.q.x, c.q.y, c.q.z));
    }
}

TEST(GmQuatTest, SlerpEndsAndTheNearSide)
{
    const GmQuat q0 = Q(kGmR2, 0, 0, kGmR2);
    const GmQuat q1 = Q(-1, 0, 0, 0); // dot with q0 negative: q0 is turned to -q0
    GmQuat r;
    r.Slerp(q0, q1, 0);
    EXPECT_TRUE(QuatNear(r, -kGmR2, 0, 0, -kGmR2));
    r.Slerp(q0, q1, 1);
    EXPECT_TRUE(QuatNear(r, -1, 0, 0, 0));

    // q and -q: after the turn the two coincide and the linear branch gives -q.
    const GmQuat q = Q(0.5f, 0.5f, 0.5f, 0.5f);
    GmQuat neg;
    neg.SetNegated(q);
    r.Slerp(q, neg, 0.5f);
    EXPECT_TRUE(QuatNear(r, -0.5f, -0.5f, -0.5f, -0.5f));

    // Halfway from the identity to a quarter turn is an eighth turn.
    GmQuat id;
    id.SetIdentity();
    r.Slerp(id, q0, 0.5f);
    EXPECT_TRUE(QuatNear(r, std::cos(kGmHalfPi / 4), 0, 0, std::sin(kGmHalfPi / 4)));
    r = q0;
    r.Slerp(id, r, 0.25f); // the target is this
    EXPECT_TRUE(QuatNear(r, std::cos(kGmHalfPi / 8), 0, 0, std::sin(kGmHalfPi / 8)));

    // Nearly equal quaternions blend linearly, without renormalising.
    r.Slerp(Q(1, 0, 0, 0), Q(0.999999f, 0.001f, 0, 0), 0.5f);
    EXPECT_TRUE(QuatNear(r, 0.9999995f, 0.0005f, 0, 0, 1e-7f));
}

TEST(GmQuatTest, SplineInterpolation)
{
    const GmQuat prev = Normalized(0.3f, 0.6f, -0.2f, 0.5f);
    const GmQuat q0 = Normalized(0.9f, 0.1f, 0.3f, -0.2f);
    const GmQuat q1 = Normalized(0.5f, -0.4f, 0.6f, 0.1f);
    const GmQuat next = Normalized(-0.7f, 0.2f, 0.1f, 0.6f);
    GmQuat r;
    r.SplineInterpolate(prev, q0, q1, next, 0);
    EXPECT_TRUE(QuatNearSigned(r, q0.w, q0.x, q0.y, q0.z));
    r.SplineInterpolate(prev, q0, q1, next, 1);
    EXPECT_TRUE(QuatNearSigned(r, q1.w, q1.x, q1.y, q1.z));

    // Keys about one axis at 0, 0.2, 1.0, 1.2: control points 0.05 and 1.15;
    // at t = 0.25 the squad gives slerp(0.4, 0.325, 0.375) = 0.371875.
    r.SplineInterpolate(AboutZ(0), AboutZ(0.2f), AboutZ(1.0f), AboutZ(1.2f), 0.25f);
    EXPECT_TRUE(QuatNear(r, std::cos(0.371875f / 2), 0, 0, std::sin(0.371875f / 2)));
    GmQuat sq;
    sq.Squad(AboutZ(0.2f), AboutZ(0.05f), AboutZ(1.15f), AboutZ(1.0f), 0.25f);
    EXPECT_TRUE(QuatNear(sq, r.w, r.x, r.y, r.z));

    // A half turn whose norm is within the unit tolerance but above 1 still
    // interpolates to numbers.
    const GmQuat half = Q(0, 0, 0, 1.00002f);
    ASSERT_TRUE(half.IsUnit());
    GmQuat id;
    id.SetIdentity();
    // Control points: identity ⊗ exp(-(0, 0, π/2)/4) = a -π/4 turn, and the half
    // turn ⊗ a +π/4 turn; the squad at 0.5 then lands on the half turn.
    r.SplineInterpolate(id, id, half, half, 0.5f);
    EXPECT_TRUE(QuatNearSigned(r, 0, 0, 0, 1, 1e-3f));
}

TEST(GmQuatTest, SmallOperations)
{
    EXPECT_TRUE(Q(std::sqrt(1.00009f), 0, 0, 0).IsUnit());
    EXPECT_FALSE(Q(std::sqrt(1.00011f), 0, 0, 0).IsUnit());
    EXPECT_TRUE(Q(0, 0, std::sqrt(0.99991f), 0).IsUnit());
    EXPECT_FALSE(Q(0, 0, std::sqrt(0.99989f), 0).IsUnit());

    GmQuat q = Q(1, 1, 1, 1);
    q.Normalize();
    EXPECT_TRUE(QuatNear(q, 0.5f, 0.5f, 0.5f, 0.5f));
    q.Scale(2);
    EXPECT_TRUE(QuatNear(q, 1, 1, 1, 1));
    q.Set(1, 2, 3, 4);
    q.Conjugate();
    EXPECT_TRUE(QuatNear(q, 1, -2, -3, -4));
    GmQuat c;
    c.SetConjugate(q);
    EXPECT_TRUE(QuatNear(c, 1, 2, 3, 4));
    c.SetScalarVector(5, {6, 7, 8});
    EXPECT_TRUE(QuatNear(c, 5, 6, 7, 8));

    c.SetAxisAngle(kGmHalfPi, {0, 1, 0});
    EXPECT_TRUE(QuatNear(c, kGmR2, 0, kGmR2, 0));
    c.SetAxisAngle(kGmHalfPi, {0, 2, 0}); // the axis is taken as given
    EXPECT_TRUE(QuatNear(c, kGmR2, 0, 2 * kGmR2, 0));
    c.SetFromCross({1, 0, 0}, {0, 0.5f, 0}); // cross (0, 0, 0.5)
    EXPECT_TRUE(QuatNear(c, std::sqrt(0.75f), 0, 0, 0.5f));
}
