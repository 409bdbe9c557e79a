/*
 * Checks how CFuncKeysPath evaluates position, tangent and full location over time for each draw
 * mode. It also checks how the path finds the time at a given distance along it, and how insertion
 * and removal keep its parallel arrays together. PathOf builds paths with identity rotations and
 * zero tangents, so only times and points matter. Position and Tangent prefill their output with
 * -7, so a case that writes nothing shows up as that value.
 */
#include "anim/FuncKeysPath.h"
#include "geometry/GmMat3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Used as every key's rotation by PathOf and in the hand-built paths below.
const GmQuat Identity = {1.0f, 0.0f, 0.0f, 0.0f};

// A path through the points at the times, identity rotations, zero tangents.
CMwNodRef<CFuncKeysPath> PathOf(u32 mode, const std::vector<f32>& times, const std::vector<GmVec3>& points)
{
    // The draw mode is set before the keys are inserted; the path's constants such as Line or
    // BetaSpline are passed in as plain numbers.
    CMwNodRef<CFuncKeysPath> path = new CFuncKeysPath;
    path->SetDrawMode(mode);
    for (u32 i = 0; i < times.size(); ++i)
        path->InsertKey(times[i], points[i], Identity, GmVec3{0, 0, 0});
    return path;
}

GmVec3 Position(const CFuncKeysPath& path, f32 t)
{
    // The -7 value is a marker: tests of empty or unknown-mode paths expect it back unchanged.
    GmVec3 out = {-7.0f, -7.0f, -7.0f};
    // The segment index is reset to 0 for each call, so no index from an earlier evaluation
    // carries over.
    u32 lower = 0;
    path.GetPosition(t, out, lower);
    return out;
}

GmVec3 Tangent(const CFuncKeysPath& path, f32 t)
{
    GmVec3 out = {-7.0f, -7.0f, -7.0f};
    u32 lower = 0;
    path.GetTangent(t, out, lower);
    return out;
}

void ExpectNear(const GmVec3& a, const GmVec3& b, const char* what, f32 tol = 1e-4f)
{
    // Each component is compared separately, with a default tolerance of 1e-4, and the label names
    // the failing check.
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

const std::vector<f32> Times3 = {0.0f, 1.0f, 2.0f};
// Three points that are not on one line, so curved modes differ from straight interpolation.
const std::vector<GmVec3> Bend3 = {{0, 0, 0}, {4, 2, 0}, {6, 0, 2}};

TEST(FuncKeysPath, LineInterpolatesWithAConstantTangent)
{
    CMwNodRef<CFuncKeysPath> path = PathOf(CFuncKeysPath::Line, {0, 1}, {{0, 0, 0}, {10, 0, 0}});
    // At t = 0.25 on a 0..1 segment from x 0 to 10, the position is 0.25 * 10 = 2.5.
    ExpectNear(Position(*path, 0.25f), {2.5f, 0, 0}, "position");
    // The tangent is the change per unit of time, (10 - 0) / (1 - 0) = 10, and it stays the same
    // anywhere on the segment.
    ExpectNear(Tangent(*path, 0.25f), {10, 0, 0}, "tangent");
    ExpectNear(Tangent(*path, 0.9f), {10, 0, 0}, "tangent");
}

TEST(FuncKeysPath, HermiteModesPassThroughTheKeysAndHoldTheEnds)
{
    // Modes 1 to 3 are checked together with tension -0.5: each must pass through its keys and
    // hold the end points outside the key range.
    for (u32 mode : {1u, 2u, 3u})
    {
        CMwNodRef<CFuncKeysPath> path =
            PathOf(mode, {0, 1, 2, 3}, {{0, 0, 0}, {4, 2, 0}, {6, 0, 2}, {9, 1, 1}});
        path->SetTension(-0.5f);
        for (u32 k = 0; k < 4; ++k)
            ExpectNear(Position(*path, static_cast<f32>(k)), path->GetTrans(k), "at a key");
        ExpectNear(Position(*path, -3.0f), path->GetTrans(0), "before");
        ExpectNear(Position(*path, 8.0f), path->GetTrans(3), "after");
        // The tangent is the derivative of the position along the segment.
        const f32 h = 0.001f;
        // A central difference with h = 0.001 approximates the derivative; the 0.02 tolerance
        // allows for its error.
        const GmVec3 numeric = (Position(*path, 1.5f + h) - Position(*path, 1.5f - h)) * (1.0f / (2.0f * h));
        ExpectNear(Tangent(*path, 1.5f), numeric, "derivative", 0.02f);
    }
}

TEST(FuncKeysPath, BezierOverTheWholeRange)
{
    CMwNodRef<CFuncKeysPath> path = PathOf(CFuncKeysPath::BetaSpline, Times3, Bend3);
    // Three keys over times 0 to 2 form one quadratic Bezier. At t = 1, s is 1/2, so B = (A + 2B +
    // C) / 4 = ((0,0,0) + (8,4,0) + (6,0,2)) / 4 = (3.5, 1, 0.5).
    ExpectNear(Position(*path, 1.0f), (Bend3[0] + Bend3[1] * 2.0f + Bend3[2]) * 0.25f, "middle");
    EXPECT_EQ(Position(*path, 0.0f), Bend3[0]);
    EXPECT_EQ(Position(*path, 2.0f), Bend3[2]);
    // dB/ds at s = 1/2 of a quadratic: 2 (1/2 (B - A) + 1/2 (C - B)) = C - A.
    ExpectNear(Tangent(*path, 1.0f), Bend3[2] - Bend3[0], "derivative");

    // Equal first and last times: P[0], no division.
    CMwNodRef<CFuncKeysPath> flat = PathOf(CFuncKeysPath::BetaSpline, {1, 2}, {{3, 0, 0}, {5, 0, 0}});
    // The first and last times are set equal after insertion, which the position code must handle
    // without dividing by the zero span.
    flat->GetXs()[1] = 1.0f; // insertion would have merged them
    EXPECT_EQ(Position(*flat, 1.0f), (GmVec3{3, 0, 0}));

    // Beyond 31 keys the sum runs in double: evenly spaced points on a line
    // stay on the line (a Bezier curve reproduces linear functions).
    std::vector<f32> times;
    std::vector<GmVec3> points;
    for (u32 k = 0; k < 40; ++k)
    {
        times.push_back(static_cast<f32>(k));
        points.push_back({static_cast<f32>(k), 2.0f, 0.0f});
    }
    CMwNodRef<CFuncKeysPath> long_ = PathOf(CFuncKeysPath::BetaSpline, times, points);
    // With 40 keys at times 0 to 39, t = 13 is s = 1/3 and x = 13. The y of every point is 2, so a
    // correct sum gives (13, 2, 0).
    ExpectNear(Position(*long_, 13.0f), {13.0f, 2.0f, 0.0f}, "40 keys", 1e-3f);
    CMwNodRef<CFuncKeysPath> exact =
        PathOf(CFuncKeysPath::BetaSpline, std::vector<f32>(times.begin(), times.begin() + 31),
               std::vector<GmVec3>(points.begin(), points.begin() + 31));
    // 31 keys, the last count before the switch to double.
    ExpectNear(Position(*exact, 13.0f), {13.0f, 2.0f, 0.0f}, "31 keys", 1e-3f);
}

TEST(FuncKeysPath, UniformBetaSpline)
{
    CMwNodRef<CFuncKeysPath> path =
        PathOf(CFuncKeysPath::UniformBetaSpline, {0, 1, 2, 3}, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}});
    // Defaults: skew 1, tension 0 (the uniform cubic B-spline).
    for (f32 t : {0.0f, 0.3f, 1.5f, 2.7f})
    {
        const GmVec3 p = Position(*path, t);
        // The points lie on x = y with z = 0, and the curve must stay on that line at every
        // sampled time.
        EXPECT_NEAR(p.x, p.y, 1e-5f) << t;
        EXPECT_NEAR(p.z, 0.0f, 1e-6f) << t;
    }
    CMwNodRef<CFuncKeysPath> bend =
        PathOf(CFuncKeysPath::UniformBetaSpline, {0, 1, 2, 3}, {{0, 0, 0}, {4, 2, 0}, {6, 0, 2}, {9, 1, 1}});
    const GmVec3 c0 = bend->GetTrans(0);
    // At t = 1, with f = 0, the point is (C0 + 4 C1 + C2) / 6 = ((0,0,0) + (16,8,0) + (6,0,2)) /
    // 6.
    ExpectNear(Position(*bend, 1.0f), (c0 + bend->GetTrans(1) * 4.0f + bend->GetTrans(2)) * (1.0f / 6.0f),
               "f = 0");
    // With no start condition, C0 of the first segment is 2 P[0] - P[1].
    const GmVec3 before = bend->GetTrans(0) * 2.0f - bend->GetTrans(1);
    ExpectNear(Position(*bend, 0.0f), (before + bend->GetTrans(0) * 4.0f + bend->GetTrans(1)) * (1.0f / 6.0f),
               "first segment");
    const f32 h = 0.001f;
    const GmVec3 numeric = (Position(*bend, 1.5f + h) - Position(*bend, 1.5f - h)) * (1.0f / (2.0f * h));
    ExpectNear(Tangent(*bend, 1.5f), numeric, "derivative", 0.02f);
}

TEST(FuncKeysPath, FewKeysAndOtherModes)
{
    // For every mode 0 to 5, no keys leaves the output untouched, and one key gives its point at
    // any time with a zero tangent.
    for (u32 mode = 0; mode <= 5; ++mode)
    {
        CMwNodRef<CFuncKeysPath> none = PathOf(mode, {}, {});
        EXPECT_EQ(Position(*none, 1.0f), (GmVec3{-7, -7, -7})) << mode;
        EXPECT_EQ(Tangent(*none, 1.0f), (GmVec3{-7, -7, -7})) << mode;
        CMwNodRef<CFuncKeysPath> one = PathOf(mode, {2}, {{1, 2, 3}});
        EXPECT_EQ(Position(*one, 0.0f), (GmVec3{1, 2, 3})) << mode;
        EXPECT_EQ(Tangent(*one, 5.0f), (GmVec3{0, 0, 0})) << mode;
        // Two keys, every time around them: finite.
        CMwNodRef<CFuncKeysPath> two = PathOf(mode, {0, 1}, {{0, 0, 0}, {1, 0, 0}});
        for (f32 t : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f})
        {
            const GmVec3 p = Position(*two, t);
            const GmVec3 d = Tangent(*two, t);
            EXPECT_TRUE(std::isfinite(p.x + p.y + p.z + d.x + d.y + d.z)) << mode << " at " << t;
        }
    }
    // Mode 6 is beyond the known modes, so both calls write nothing and the -7 marker stays.
    CMwNodRef<CFuncKeysPath> six = PathOf(6, Times3, Bend3);
    EXPECT_EQ(Position(*six, 0.5f), (GmVec3{-7, -7, -7}));
    EXPECT_EQ(Tangent(*six, 0.5f), (GmVec3{-7, -7, -7}));
}

TEST(FuncKeysPath, LocationBySquadOrTangent)
{
    CMwNodRef<CFuncKeysPath> none = PathOf(CFuncKeysPath::Line, {}, {});
    GmIso4 out;
    u32 lower = 0;
    none->GetLocation(1.0f, out, lower);
    // With no keys the location is the identity rotation with a zero translation; only the first
    // matrix element and the translation are checked.
    EXPECT_EQ(out.m_Rot.m[0], 1.0f);
    EXPECT_EQ(out.m_Trans, (GmVec3{0, 0, 0}));

    GmQuat turned;
    turned.SetAxisAngle(1.0f, GmVec3{0, 1, 0});
    CMwNodRef<CFuncKeysPath> one = new CFuncKeysPath;
    one->InsertKey(3.0f, GmVec3{1, 2, 3}, turned, GmVec3{0, 0, 0});
    GmMat3 expected;
    expected.SetFromQuat(turned);
    // With a single key, times before, at and after it all give that key's translation and
    // rotation.
    for (f32 t : {-5.0f, 3.0f, 9.0f})
    {
        one->GetLocation(t, out, lower);
        EXPECT_EQ(out.m_Trans, (GmVec3{1, 2, 3}));
        EXPECT_NEAR(out.m_Rot.m[2], expected.m[2], 1e-6f);
    }

    // Rotations through three keys: at the keys the key rotation.
    CMwNodRef<CFuncKeysPath> path = new CFuncKeysPath;
    for (u32 k = 0; k < 3; ++k)
    {
        GmQuat q;
        q.SetAxisAngle(0.5f * static_cast<f32>(k), GmVec3{0, 1, 0});
        path->InsertKey(static_cast<f32>(k), Bend3[k], q, GmVec3{0, 0, 0});
    }
    path->SetDrawMode(CFuncKeysPath::Line);
    lower = 0;
    path->GetLocation(1.0f, out, lower);
    expected.SetFromQuat(path->GetQuat(1));
    EXPECT_NEAR(out.m_Rot.m[2], expected.m[2], 1e-5f);
    ExpectNear(out.m_Trans, Bend3[1], "translation");
    // After the last key: the pair steps back, the last rotation holds.
    lower = 0;
    path->GetLocation(5.0f, out, lower);
    expected.SetFromQuat(path->GetQuat(2));
    EXPECT_NEAR(out.m_Rot.m[2], expected.m[2], 1e-5f);
    // At t = 5, past the last key at 2, the segment index steps back to the last pair (keys 1 and
    // 2) and the last key's rotation holds.
    EXPECT_EQ(lower, 1u);

    // Equal neighbouring times: no division by zero.
    CMwNodRef<CFuncKeysPath> same = new CFuncKeysPath;
    same->SetDrawMode(CFuncKeysPath::Line);
    same->GetXs().SetCount(2);
    same->GetXs()[0] = same->GetXs()[1] = 1.0f;
    same->GetTranslations().SetCount(2);
    same->GetTranslations()[0] = same->GetTranslations()[1] = GmVec3{0, 0, 0};
    same->GetQuats().SetCount(2);
    same->GetQuats()[0] = same->GetQuats()[1] = Identity;
    lower = 0;
    same->GetLocation(0.0f, out, lower);
    // Two keys at the same time must give a finite rotation rather than dividing by their zero
    // time gap.
    EXPECT_TRUE(std::isfinite(out.m_Rot.m[0]));

    // Tangent orientation: Z along the tangent.
    CMwNodRef<CFuncKeysPath> line = PathOf(CFuncKeysPath::Line, {0, 1}, {{0, 0, 0}, {10, 0, 0}});
    line->SetUseTangentOrientation(true);
    lower = 0;
    line->GetLocation(0.5f, out, lower);
    // With tangent orientation the rotation's third column follows the direction of travel, here
    // +x on the line from (0,0,0) to (10,0,0).
    ExpectNear(out.m_Rot.GetColumn(2), {1, 0, 0}, "Z along the path");
    ExpectNear(out.m_Trans, {5, 0, 0}, "translation");
}

TEST(FuncKeysPath, TimeAtDistance)
{
    // On this path x equals time, so a distance along it is the same as a time difference: going
    // forward 3 from 2 reaches 5, and going backward 3 from 8 also reaches 5.
    CMwNodRef<CFuncKeysPath> path = PathOf(CFuncKeysPath::Line, {0, 10}, {{0, 0, 0}, {10, 0, 0}});
    f32 time = -1.0f;
    GmVec3 pos = {};
    // D = 0: found at once, at t0.
    EXPECT_TRUE(path->FindTimeAtDistance(4.0f, 0.0f, false, false, time, pos));
    EXPECT_EQ(time, 4.0f);
    // Forward and backward.
    EXPECT_TRUE(path->FindTimeAtDistance(2.0f, 3.0f, false, false, time, pos));
    EXPECT_NEAR(time, 5.0f, 0.001f);
    EXPECT_TRUE(path->FindTimeAtDistance(8.0f, 3.0f, true, false, time, pos));
    EXPECT_NEAR(time, 5.0f, 0.001f);
    // Looping: the time comes back into the key range.
    EXPECT_TRUE(path->FindTimeAtDistance(9.0f, 7.0f, true, true, time, pos));
    EXPECT_GE(time, 0.0f);
    EXPECT_LE(time, 10.0f);
    // Farther than any reachable point: false within the iterations.
    EXPECT_FALSE(path->FindTimeAtDistance(2.0f, 50.0f, false, false, time, pos));
    // Forward from the last key without looping: an empty bracket.
    time = -1.0f;
    EXPECT_FALSE(path->FindTimeAtDistance(10.0f, 1.0f, false, false, time, pos));
    // An empty search range leaves the time argument untouched.
    EXPECT_EQ(time, -1.0f);
    // A start outside the key range is wrapped into it first, as every
    // candidate time is: at distance 0 the answer is the wrapped start.
    struct SCase
    {
        f32 m_Start;
        bool m_Backward;
        bool m_Looping;
        f32 m_Time;
    };
    // Starts are wrapped by the key range of 10: -2 becomes 8 and 12 becomes 2. The position's x
    // must then equal the wrapped time.
    const SCase outside[] = {
        {-2.0f, false, false, 8.0f},
        {12.0f, true, false, 2.0f},
        {-2.0f, false, true, 8.0f},
        {12.0f, true, true, 2.0f},
    };
    for (const SCase& c : outside)
    {
        time = -1.0f;
        EXPECT_TRUE(path->FindTimeAtDistance(c.m_Start, 0.0f, c.m_Backward, c.m_Looping, time, pos))
            << c.m_Start;
        EXPECT_NEAR(time, c.m_Time, 0.001f) << c.m_Start << (c.m_Backward ? " backward" : " forward");
        EXPECT_NEAR(pos.x, c.m_Time, 0.001f) << c.m_Start;
    }
    // A path standing still: no NaN enters the search.
    CMwNodRef<CFuncKeysPath> still = PathOf(CFuncKeysPath::Line, {0, 1}, {{1, 1, 1}, {1, 1, 1}});
    EXPECT_TRUE(still->FindTimeAtDistance(0.5f, 0.0f, false, false, time, pos));
    EXPECT_EQ(time, 0.5f);
    EXPECT_FALSE(still->FindTimeAtDistance(0.5f, 1.0f, false, false, time, pos));
    EXPECT_FALSE(std::isnan(time));
    // No key: false.
    CMwNodRef<CFuncKeysPath> none = PathOf(CFuncKeysPath::Line, {}, {});
    EXPECT_FALSE(none->FindTimeAtDistance(0.0f, 0.0f, false, false, time, pos));
}

TEST(FuncKeysPath, RemovalKeepsTheArraysTogether)
{
    CMwNodRef<CFuncKeysPath> path = PathOf(CFuncKeysPath::BSpline, Times3, Bend3);
    // 1.000004 lands on the existing key at time 1, so the call returns index 1, the count stays
    // 3, and that key's tangent is replaced.
    EXPECT_EQ(path->InsertKey(1.000004f, GmVec3{1, 1, 1}, Identity, GmVec3{2, 2, 2}), 1u);
    EXPECT_EQ(path->GetTangents().GetCount(), 3u);
    EXPECT_EQ(path->GetTangents()[1], (GmVec3{2, 2, 2}));
    // Removing a key drops the matching entry from every array, so tangents and rotations stay the
    // same length as the times.
    path->RemoveKey(0);
    EXPECT_EQ(path->GetTangents().GetCount(), 2u);
    EXPECT_EQ(path->GetQuats().GetCount(), 2u);
    path->RemoveAllKeys();
    EXPECT_EQ(path->GetTangents().GetCount(), 0u);
    EXPECT_EQ(path->GetTranslations().GetCount(), 0u);
}
} // namespace
