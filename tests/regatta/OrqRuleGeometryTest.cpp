#include "regatta/OrqRuleGeometry.h"
#include "geometry/GmMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OrqRuleGeometry;

namespace
{
constexpr f32 Tol = 1e-5f;
} // namespace

TEST(OrqRuleGeometryTest, ForwardAndVectorAngleAreInverse)
{
    EXPECT_NEAR(Forward(0.0f).x, 0.0f, Tol);
    EXPECT_NEAR(Forward(0.0f).y, 1.0f, Tol);
    EXPECT_NEAR(Forward(0.5f * GmPi).x, -1.0f, Tol);
    EXPECT_NEAR(Forward(0.5f * GmPi).y, 0.0f, Tol);
    for (f32 a : {-3.0f, -1.2f, 0.0f, 0.4f, 2.9f})
        EXPECT_NEAR(VectorAngle(Forward(a) * 7.0f), a, Tol) << a;
    EXPECT_EQ(Cross({1.0f, 0.0f}, {0.0f, 1.0f}), 1.0f);
    EXPECT_EQ(Cross({2.0f, 3.0f}, {4.0f, 6.0f}), 0.0f);
}

TEST(OrqRuleGeometryTest, NormalizeAngleRanges)
{
    struct SCase
    {
        f32 m_In;
        bool m_Signed;
        f32 m_Out;
    };
    const SCase cases[] = {
        {GmPi, true, GmPi},
        {-GmPi, true, GmPi},
        {0.0f, false, 2.0f * GmPi},
        {2.0f * GmPi, false, 2.0f * GmPi},
        {0.0f, true, 0.0f},
        {-0.5f, true, -0.5f},
        {-0.5f * GmPi, false, 1.5f * GmPi},
        {3.5f * GmPi, true, -0.5f * GmPi},
        {-7.0f, true, -7.0f + 2.0f * GmPi},
        {13.0f, false, 13.0f - 4.0f * GmPi},
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(NormalizeAngle(c.m_In, c.m_Signed), c.m_Out, 1e-5f) << c.m_In << " " << c.m_Signed;
    // A far angle lands in range without a long loop.
    const f32 far = NormalizeAngle(1e30f, true);
    EXPECT_GT(far, -GmPi);
    EXPECT_LE(far, GmPi);
}

TEST(OrqRuleGeometryTest, PointDistances)
{
    const GmVec2 a{0.0f, 0.0f};
    const GmVec2 b{10.0f, 0.0f};
    struct SCase
    {
        GmVec2 m_P;
        f32 m_Segment;
        f32 m_Line;
    };
    const SCase cases[] = {
        {{5.0f, 3.0f}, 3.0f, 3.0f},   // foot between the ends
        {{-4.0f, 3.0f}, 5.0f, 3.0f},  // before A: the nearer end
        {{13.0f, -4.0f}, 5.0f, 4.0f}, // beyond B
        {{0.0f, 2.0f}, 2.0f, 2.0f},   // foot exactly on an end
    };
    for (const SCase& c : cases)
    {
        EXPECT_NEAR(PointSegmentDistance(c.m_P, a, b), c.m_Segment, Tol) << c.m_P.x;
        EXPECT_NEAR(PointLineDistance(c.m_P, a, b), c.m_Line, Tol) << c.m_P.x;
    }
    const GmVec2 tiny{0.000001f, 0.0f};
    EXPECT_EQ(PointSegmentDistance({1.0f, 1.0f}, a, tiny), FarDistance);
    EXPECT_EQ(PointLineDistance({1.0f, 1.0f}, a, a), FarDistance);
    EXPECT_NEAR(Distance({1.0f, 1.0f}, {4.0f, 5.0f}), 5.0f, Tol);
}

TEST(OrqRuleGeometryTest, SegmentDistanceIgnoresCrossings)
{
    // Parallel segments 2 apart.
    EXPECT_NEAR(SegmentDistance({0.0f, 0.0f}, {10.0f, 0.0f}, {3.0f, 2.0f}, {6.0f, 2.0f}), 2.0f, Tol);
    // Collinear with a gap of 3.
    EXPECT_NEAR(SegmentDistance({0.0f, 0.0f}, {10.0f, 0.0f}, {13.0f, 0.0f}, {20.0f, 0.0f}), 3.0f, Tol);
    // An X: the answer is the nearest end to the other segment, not 0.
    EXPECT_NEAR(SegmentDistance({-1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}), std::sqrt(2.0f),
                Tol);
}

TEST(OrqRuleGeometryTest, SegmentsIntersectCases)
{
    struct SCase
    {
        const char* m_Name;
        GmVec2 m_A, m_B, m_C, m_D;
        bool m_Hit;
        GmVec2 m_X;
    };
    const SCase cases[] = {
        {"crossing", {0, 0}, {4, 4}, {0, 4}, {4, 0}, true, {2, 2}},
        {"flat segment", {0, -2}, {4, 2}, {-1, 1}, {5, 1}, true, {3, 1}},
        {"touching ends", {0, 0}, {2, 2}, {2, 2}, {4, 0}, true, {2, 2}},
        {"lines meet beyond", {0, 0}, {1, 1}, {0, 4}, {1, 3}, false, {}},
        {"first has equal x", {1, -5}, {1, 5}, {-3, 0}, {3, 0.5f}, false, {}},
        {"second has equal x", {-3, 0}, {3, 0.5f}, {1, -5}, {1, 5}, false, {}},
        {"parallel", {0, 0}, {4, 1}, {0, 1}, {4, 2}, false, {}},
        {"collinear overlapping", {0, 0}, {4, 2}, {2, 1}, {6, 3}, false, {}},
    };
    for (const SCase& c : cases)
    {
        GmVec2 x{-99.0f, -99.0f};
        EXPECT_EQ(SegmentsIntersect(c.m_A, c.m_B, c.m_C, c.m_D, x), c.m_Hit) << c.m_Name;
        if (c.m_Hit)
        {
            EXPECT_NEAR(x.x, c.m_X.x, Tol) << c.m_Name;
            EXPECT_NEAR(x.y, c.m_X.y, Tol) << c.m_Name;
        }
    }
}

TEST(OrqRuleGeometryTest, AngleBetweenIsSignedFromUToV)
{
    struct SCase
    {
        GmVec2 m_U, m_V;
        f32 m_Angle;
    };
    const SCase cases[] = {
        {{0, 1}, {0, 3}, 0.0f},  {{0, 1}, {-2, 0}, 0.5f * GmPi},   {{0, 1}, {2, 0}, -0.5f * GmPi},
        {{0, 1}, {0, -1}, GmPi}, {{0, 2}, {-1, -1}, 0.75f * GmPi}, {{1, 1}, {1, 0}, -0.25f * GmPi},
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(AngleBetween(c.m_U, c.m_V), c.m_Angle, 1e-4f) << c.m_V.x << "," << c.m_V.y;
    // Forward turns the same way: the angle from Forward (a) to Forward (b).
    EXPECT_NEAR(AngleBetween(Forward(0.2f), Forward(0.9f)), 0.7f, 1e-4f);
}

TEST(OrqRuleGeometryTest, NearerPointAndSideCode)
{
    EXPECT_EQ(NearerPoint({0, 0}, {1, 0}, {0, 3}), (GmVec2{1, 0}));
    EXPECT_EQ(NearerPoint({0, 0}, {0, 3}, {1, 0}), (GmVec2{1, 0}));
    EXPECT_EQ(NearerPoint({0, 0}, {2, 0}, {0, 2}), (GmVec2{0, 2})); // a tie answers B
    // Direction d = +z, point A at the origin; P around it.
    struct SCase
    {
        GmVec2 m_P;
        u32 m_Code;
    };
    const SCase cases[] = {
        {{-1, -1}, 1}, // A ahead of P, c < 0
        {{1, -1}, 0},  // A ahead, c > 0
        {{-1, 1}, 3},  // A behind P, c < 0
        {{1, 1}, 2},   // A behind, c > 0
        {{0, 1}, 2},   // on the line behind: c = 0
    };
    for (const SCase& c : cases)
        EXPECT_EQ(SideCode(c.m_P, {0, 0}, {0, 1}), c.m_Code) << c.m_P.x << "," << c.m_P.y;
}

// The frame's corners are port first (u x (corner - stern) < 0), and it
// follows the values it is refreshed with.
TEST(OrqRuleGeometryTest, HullFrameCornersAndRefresh)
{
    SOrqHullFrame frame;
    frame.Refresh({0, 5}, {0, -5}, 2.0f, 0.0f);
    EXPECT_NEAR(frame.m_Normal.x, 1.0f, Tol);
    EXPECT_NEAR(frame.m_BowPort.x, 1.0f, Tol);
    EXPECT_NEAR(frame.m_BowStarboard.x, -1.0f, Tol);
    EXPECT_LT(Cross(frame.m_Axis, frame.m_SternPort - frame.m_Stern + GmVec2{0, 1}), 0.0f);
    EXPECT_GT(Cross(frame.m_Axis, frame.m_SternStarboard - frame.m_Stern + GmVec2{0, 1}), 0.0f);
    EXPECT_NEAR(frame.m_Radius, std::sqrt(26.0f), Tol);
    // The normal is Forward (angle of the axis - pi/2) for any heading.
    const f32 h = 0.7f;
    frame.Refresh(Forward(h) * 5.0f, Forward(h) * -5.0f, 2.0f, h);
    EXPECT_NEAR(frame.m_Normal.x, Forward(h - 0.5f * GmPi).x, Tol);
    EXPECT_NEAR(frame.m_Normal.y, Forward(h - 0.5f * GmPi).y, Tol);
    EXPECT_NEAR(frame.m_Forward.x, Forward(h).x, Tol);
    // A null axis has angle 0.
    frame.Refresh({3, 3}, {3, 3}, 2.0f, 0.0f);
    EXPECT_EQ(frame.m_Normal, (GmVec2{1, 0}));
    EXPECT_EQ(frame.m_BowPort, (GmVec2{4, 3}));
}
