// Edge curves, guides and border matching; the edge's face keys, sides,
// orientation, guide placement and checks.
#include "CrystalTestUtil.h"

#include "modeling/CrystalEdgeCurve.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalQuadPatch.h"
#include "modeling/CrystalTrianglePatch.h"
#include "modeling/CrystalTriangleSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using CrystalTest::AddKeyedFace;
using CrystalTest::ExpectNear;

bool IsFinite(const GmVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// An edge from A (0,0,0) to B (2,0,0); the side edges tests add run from A
// or from B to further vertices.
struct SEdgeFixture : ::testing::Test
{
    CCrystalMesh mesh;
    CCrystalVertex* a = mesh.AddVertex({0, 0, 0});
    CCrystalVertex* b = mesh.AddVertex({2, 0, 0});
    CCrystalEdge* edge = mesh.AddEdge(a, b);

    CCrystalEdge* Side(CCrystalVertex* from, const GmVec3& to)
    {
        return mesh.AddEdge(from, mesh.AddVertex(to));
    }
};

TEST_F(SEdgeFixture, StraightEdgeIsItsSegment)
{
    edge->m_IsStraight = 1;
    edge->m_IsCurved = 1;
    edge->AddFaceKey(3);
    const f32 Ts[3] = {0.0f, 0.5f, 1.0f};
    const GmVec3 Points[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    for (u32 i = 0; i < 3; ++i)
    {
        SCrystalEdgeSample sample;
        EvaluateEdge(edge, Ts[i], sample);
        EXPECT_EQ(sample.m_Point, Points[i]) << Ts[i];
        EXPECT_EQ(sample.m_Tangent, (GmVec3{2, 0, 0})) << Ts[i];
    }
    // Parameters outside [0, 1] (and NaN) evaluate as the nearest end.
    SCrystalEdgeSample sample;
    EvaluateEdge(edge, -3.0f, sample);
    EXPECT_EQ(sample.m_Point, (GmVec3{0, 0, 0}));
    EvaluateEdge(edge, 7.0f, sample);
    EXPECT_EQ(sample.m_Point, (GmVec3{2, 0, 0}));
    EvaluateEdge(edge, std::numeric_limits<f32>::quiet_NaN(), sample);
    EXPECT_EQ(sample.m_Point, (GmVec3{0, 0, 0}));
}

TEST_F(SEdgeFixture, OneKeyWithoutSidesIsTheSegment)
{
    edge->m_IsCurved = 1;
    edge->AddFaceKey(5);
    // P and Q are the reflections of B and A: T0 = T1 = B - A.
    GmVec3 point, derivative;
    EvaluateEdgeSide(edge, 0.0f, nullptr, nullptr, point, derivative);
    EXPECT_EQ(derivative, (GmVec3{2, 0, 0}));
    EvaluateEdgeSide(edge, 1.0f, nullptr, nullptr, point, derivative);
    EXPECT_EQ(derivative, (GmVec3{2, 0, 0}));
    for (f32 t : {0.25f, 0.5f, 0.8f})
    {
        SCrystalEdgeSample sample;
        EvaluateEdge(edge, t, sample);
        ExpectNear(sample.m_Point, {2.0f * t, 0, 0});
        ExpectNear(sample.m_Tangent, {1, 0, 0});
    }
    GmVec3 tangent;
    GetEdgeTangentAt(edge, a, tangent);
    EXPECT_EQ(tangent, (GmVec3{4, 0, 0}));
}

TEST_F(SEdgeFixture, SideEdgesSetTheEndTangents)
{
    // The previous point P from the side at A, with L = 2: T0 = (B - P) / 2,
    // and the tangent at A is 2 T0.
    struct SCase
    {
        const char* name;
        GmVec3 far;
        bool straight;
        GmVec3 t0;
    };
    const SCase Cases[] = {
        // P = F at 3L is pulled in to 2L: P = (-4, 0, 0).
        {"long curved side", {-6, 0, 0}, false, {3, 0, 0}},
        // P = F at L/4 is pushed out to L/2: P = (-1, 0, 0).
        {"short curved side", {-0.5f, 0, 0}, false, {1.5f, 0, 0}},
        // A straight side continues through A with tangent length L.
        {"straight side", {-1, 0, 0}, true, {2, 0, 0}},
    };
    edge->m_IsCurved = 1;
    edge->AddFaceKey(1);
    for (const SCase& c : Cases)
    {
        CCrystalEdge* side = Side(a, c.far);
        side->m_IsCurved = 1;
        side->m_IsStraight = c.straight;
        edge->m_FaceSides[0] = {side, nullptr};
        GmVec3 point, derivative;
        EvaluateEdgeSide(edge, 0.0f, side, nullptr, point, derivative);
        ExpectNear(derivative, c.t0);
        GmVec3 tangent;
        GetEdgeTangentAt(edge, a, tangent);
        ExpectNear(tangent, c.t0 * 2.0f);
        // The end at B has no side: T1 = B - A.
        EvaluateEdgeSide(edge, 1.0f, side, nullptr, point, derivative);
        ExpectNear(derivative, {2, 0, 0});
        GetEdgeTangentAt(edge, b, tangent);
        ExpectNear(tangent, {4, 0, 0});
        SCrystalEdgeSample sample;
        EvaluateEdge(edge, 0.0f, sample);
        EXPECT_EQ(sample.m_Point, a->m_Position) << c.name;
        EvaluateEdge(edge, 1.0f, sample);
        EXPECT_EQ(sample.m_Point, b->m_Position) << c.name;
    }
}

TEST_F(SEdgeFixture, ZeroLengthSideCountsAsNoSide)
{
    // A side whose far vertex lies on A (a file can hold one) has no
    // direction: the curve is the one without that side, with no NaN.
    edge->m_IsCurved = 1;
    edge->AddFaceKey(1);
    for (bool straight : {false, true})
    {
        CCrystalEdge* sideA = Side(a, {0, 0, 0});
        CCrystalEdge* sideB = Side(b, {2, 0, 0});
        sideA->m_IsStraight = sideB->m_IsStraight = straight;
        edge->m_FaceSides[0] = {sideA, sideB};
        GmVec3 point, derivative;
        EvaluateEdgeSide(edge, 0.0f, sideA, sideB, point, derivative);
        EXPECT_EQ(derivative, (GmVec3{2, 0, 0}));
        EvaluateEdgeSide(edge, 0.5f, sideA, sideB, point, derivative);
        ExpectNear(point, {1, 0, 0});
        GmVec3 atA, atB;
        GetEdgeTangentAt(edge, a, atA);
        GetEdgeTangentAt(edge, b, atB);
        EXPECT_EQ(atA, (GmVec3{4, 0, 0}));
        EXPECT_EQ(atB, (GmVec3{4, 0, 0}));
    }
}

TEST_F(SEdgeFixture, CurveWithoutKeyIsTheSegment)
{
    edge->m_IsCurved = 1;
    SCrystalEdgeSample sample;
    EvaluateEdge(edge, 0.25f, sample);
    EXPECT_EQ(sample.m_Point, (GmVec3{0.5f, 0, 0}));
    EXPECT_EQ(sample.m_Tangent, (GmVec3{2, 0, 0}));
    GmVec3 tangent;
    GetEdgeTangentAt(edge, b, tangent);
    EXPECT_EQ(tangent, (GmVec3{2, 0, 0}));
    GmVec3 sum;
    SumSideDerivatives(edge, 0.5f, sum);
    EXPECT_EQ(sum, (GmVec3{0, 0, 0}));
}

TEST_F(SEdgeFixture, SumSideDerivativesAddsEveryKey)
{
    edge->m_IsCurved = 1;
    edge->AddFaceKey(1);
    edge->AddFaceKey(2);
    GmVec3 sum;
    SumSideDerivatives(edge, 0.0f, sum);
    EXPECT_EQ(sum, (GmVec3{4, 0, 0}));
}

TEST_F(SEdgeFixture, GuidedEdgeFollowsItsRange)
{
    CCrystalVertex* from = mesh.AddVertex({0, 1, 0});
    CCrystalEdge* guide = mesh.AddEdge(from, mesh.AddVertex({4, 1, 0}));
    guide->m_IsStraight = 1;
    guide->m_IsGuide = 1;
    edge->m_Guide = guide;
    edge->m_GuideStart = 0.25f;
    edge->m_GuideEnd = 0.75f;
    SCrystalEdgeSample sample;
    EvaluateEdge(edge, 0.0f, sample);
    EXPECT_EQ(sample.m_Point, (GmVec3{1, 1, 0}));
    EvaluateEdge(edge, 1.0f, sample);
    EXPECT_EQ(sample.m_Point, (GmVec3{3, 1, 0}));
    GmVec3 tangent;
    GetEdgeTangentAt(edge, a, tangent);
    EXPECT_EQ(tangent, (GmVec3{4, 0, 0}));

    // The reversed range runs the other way; its tangents are negated.
    edge->m_GuideStart = 0.75f;
    edge->m_GuideEnd = 0.25f;
    EvaluateEdge(edge, 0.0f, sample);
    EXPECT_EQ(sample.m_Point, (GmVec3{3, 1, 0}));
    GetEdgeTangentAt(edge, b, tangent);
    EXPECT_EQ(tangent, (GmVec3{-4, 0, 0}));

    // A chain: an edge on the second half of this one.
    CCrystalEdge* second = Side(b, {9, 9, 9});
    second->m_Guide = edge;
    second->m_GuideStart = 0.5f;
    second->m_GuideEnd = 1.0f;
    EvaluateEdge(second, 0.0f, sample);
    EXPECT_EQ(sample.m_Point, (GmVec3{2, 1, 0}));

    // A loop of guides ends after a bounded chain.
    guide->m_Guide = second;
    EvaluateEdge(second, 0.5f, sample);
    EXPECT_TRUE(IsFinite(sample.m_Point));
}

TEST_F(SEdgeFixture, FaceKeysCopyMergeAndRemove)
{
    CCrystalEdge other;
    other.SetVertices(b, a);
    for (u32 key : {4u, 9u, 2u})
        other.AddFaceKey(key);
    other.m_IsCurved = 1;
    other.m_LineId = 7;
    other.m_Orientation = ECrystalOrientation_BToA;
    EXPECT_TRUE(edge->SameVertices(other));
    EXPECT_TRUE(other.IsCurvedOrLine());
    EXPECT_FALSE(edge->IsCurvedOrLine());

    CCrystalEdge copy;
    copy.SetVertices(a, b);
    copy.m_Guide = edge;
    copy.CopyFrom(other);
    ASSERT_EQ(copy.m_FaceKeys.GetCount(), 3u);
    EXPECT_EQ(copy.m_FaceKeys[1], 9u);
    EXPECT_EQ(copy.m_LineId, 7u);
    EXPECT_EQ(copy.m_Orientation, u32(ECrystalOrientation_BToA));
    EXPECT_EQ(copy.m_Guide, edge);
    EXPECT_FALSE(copy.SameVertices(*mesh.AddEdge(a, mesh.AddVertex({5, 5, 5}))));

    // Merging an edge whose keys are all present changes only the flags.
    CCrystalLink creator(&mesh);
    CCrystalLink* link = &creator;
    copy.m_CreatorLink = link;
    other.m_IsGuide = 1;
    other.m_IsCurved = 0;
    copy.MergeFrom(other);
    EXPECT_EQ(copy.m_FaceKeys.GetCount(), 3u);
    EXPECT_EQ(copy.m_FaceSides.GetCount(), 0u);
    EXPECT_EQ(copy.m_CreatorLink, link);
    EXPECT_EQ(copy.m_IsGuide, 1u);
    EXPECT_EQ(copy.m_IsCurved, 0u);

    // Missing keys are appended in the other's order with one empty pair.
    CCrystalEdge more;
    for (u32 key : {9u, 11u, 12u})
        more.AddFaceKey(key);
    copy.MergeFrom(more);
    ASSERT_EQ(copy.m_FaceKeys.GetCount(), 5u);
    EXPECT_EQ(copy.m_FaceKeys[3], 11u);
    EXPECT_EQ(copy.m_FaceKeys[4], 12u);
    EXPECT_EQ(copy.m_FaceSides.GetCount(), 1u);
    EXPECT_EQ(copy.m_CreatorLink, nullptr);

    // Removal keeps the others' order, key and side together.
    other.m_FaceSides[1] = {edge, nullptr};
    other.m_FaceSides[2] = {nullptr, edge};
    other.RemoveFaceKey(9);
    ASSERT_EQ(other.m_FaceKeys.GetCount(), 2u);
    EXPECT_EQ(other.m_FaceKeys[1], 2u);
    EXPECT_EQ(other.m_FaceSides[1].m_AtB, edge);
    other.RemoveFaceKey(77);
    EXPECT_EQ(other.m_FaceKeys.GetCount(), 2u);
    other.RemoveFaceKey(4);
    other.RemoveFaceKey(2);
    EXPECT_EQ(other.m_FaceKeys.GetCount() + other.m_FaceSides.GetCount(), 0u);
    EXPECT_FALSE(other.HasFaceKey(2));
}

TEST_F(SEdgeFixture, SidesAndStraightness)
{
    // A plain quad and a quad patch share the edge A-B; the patch's edges
    // carry its key.
    CCrystalVertex* c = mesh.AddVertex({0, 2, 0});
    CCrystalVertex* d = mesh.AddVertex({2, 2, 0});
    CCrystalVertex* e = mesh.AddVertex({0, -2, 0});
    CCrystalVertex* f = mesh.AddVertex({2, -2, 0});
    AddKeyedFace(mesh, ECrystalFace_QuadPatch, {a, b, c, d}, 1);
    CCrystalFace* plain = mesh.AddQuad(e, f, a, b);
    ASSERT_EQ(plain->GetKind(), u32(ECrystalFace_QuadPatch)); // A-B is curved
    mesh.RemoveFace(plain);
    plain = mesh.AddFace(ECrystalFace_Quad);
    mesh.SetQuadCorners(plain, e, f, a, b);

    edge->UpdateSides();
    ASSERT_EQ(edge->m_FaceSides.GetCount(), 1u);
    EXPECT_EQ(edge->m_FaceSides[0].m_AtA, mesh.FindEdge(a, c));
    EXPECT_EQ(edge->m_FaceSides[0].m_AtB, mesh.FindEdge(b, d));
    EXPECT_EQ(edge->m_IsStraight, 1u); // next to a plain face

    // A guide stays curved next to a plain face.
    edge->m_IsGuide = 1;
    edge->UpdateSides();
    EXPECT_EQ(edge->m_IsStraight, 0u);
    // Between patches only, an edge is not straight.
    CCrystalEdge* cd = mesh.FindEdge(c, d);
    cd->m_IsStraight = 1;
    cd->UpdateSides();
    EXPECT_EQ(cd->m_IsStraight, 0u);
    // An edge on no face with a key becomes straight in the rebuild step.
    CCrystalEdge* loose = mesh.AddEdge(e, d);
    loose->AddFaceKey(4);
    UpdateStraightness(loose);
    EXPECT_EQ(loose->m_IsStraight, 1u);
    UpdateStraightness(cd);
    EXPECT_EQ(cd->m_IsStraight, 0u);
}

TEST_F(SEdgeFixture, OrientedVertices)
{
    CCrystalVertex* c = mesh.AddVertex({0, 2, 0});
    CCrystalVertex* first = nullptr;
    CCrystalVertex* second = nullptr;
    EXPECT_FALSE(edge->GetOrientedVertices(first, second));
    EXPECT_EQ(first, nullptr);
    // The only face walks the edge from B to A.
    mesh.AddTriangle(b, a, c);
    ASSERT_TRUE(edge->GetOrientedVertices(first, second));
    EXPECT_EQ(first, b);
    EXPECT_EQ(second, a);
}

TEST_F(SEdgeFixture, PlaceOnGuideKeepsTheRangeUnlessTheEndsFlip)
{
    CCrystalVertex* from = mesh.AddVertex({0, 0, 1});
    CCrystalEdge* guide = mesh.AddEdge(from, mesh.AddVertex({4, 0, 1}));
    guide->m_IsStraight = 1;
    edge->m_Guide = guide;
    a->m_Position = {1, 0, 0};
    b->m_Position = {3, 0, 0};
    edge->ProjectOnGuide();
    EXPECT_EQ(edge->m_GuideStart, 0.25f);
    EXPECT_EQ(edge->m_GuideEnd, 0.75f);
    edge->PlaceOnGuide();
    EXPECT_EQ(a->m_Position, (GmVec3{1, 0, 1}));
    EXPECT_EQ(b->m_Position, (GmVec3{3, 0, 1}));

    // Nudged vertices keep the range: the projections only orient it.
    a->m_Position = {1.5f, 0, 0};
    edge->PlaceOnGuide();
    EXPECT_EQ(edge->m_GuideStart, 0.25f);
    EXPECT_EQ(a->m_Position, (GmVec3{1, 0, 1}));

    // The vertices exchanged their places: the range is swapped, so that
    // they land on the same guide points as before.
    std::swap(a->m_Position, b->m_Position);
    edge->PlaceOnGuide();
    EXPECT_EQ(edge->m_GuideStart, 0.75f);
    EXPECT_EQ(edge->m_GuideEnd, 0.25f);
    EXPECT_EQ(a->m_Position, (GmVec3{3, 0, 1}));
    EXPECT_EQ(b->m_Position, (GmVec3{1, 0, 1}));

    // A guide whose ends coincide leaves the range alone.
    guide->m_VertexB->m_Position = guide->m_VertexA->m_Position;
    edge->ProjectOnGuide();
    EXPECT_EQ(edge->m_GuideStart, 0.75f);
}

TEST_F(SEdgeFixture, CheckBitsAndMidpoint)
{
    EXPECT_EQ(edge->Midpoint(), (GmVec3{1, 0, 0}));
    EXPECT_EQ(edge->Check(), u32(ECrystalEdgeCheck_Isolated));
    Side(b, {3, 0, 0});
    EXPECT_EQ(edge->Check(), 0u);

    // Two distinct vertices at one place: short, not the same vertex.
    CCrystalVertex* twin = mesh.AddVertex({0, 0, 0});
    CCrystalEdge* zero = mesh.AddEdge(a, twin);
    const u32 bits = zero->Check();
    EXPECT_TRUE(bits & ECrystalEdgeCheck_Short);
    EXPECT_FALSE(bits & ECrystalEdgeCheck_SameVertex);
    EXPECT_FALSE(bits & ECrystalEdgeCheck_Isolated);

    CCrystalEdge* loop = mesh.AddEdge(b, b);
    EXPECT_TRUE(loop->Check() & ECrystalEdgeCheck_SameVertex);
    mesh.AddEdge(a, b);
    EXPECT_TRUE(edge->Check() & ECrystalEdgeCheck_NotUnique);

    // Three faces on one edge.
    for (f32 z : {1.0f, 2.0f, 3.0f})
        mesh.AddTriangle(a, b, mesh.AddVertex({1, 1, z}));
    EXPECT_TRUE(edge->Check() & ECrystalEdgeCheck_Overused);
}

TEST(CrystalEdgeCurve, GreatestCommonDivisor)
{
    EXPECT_EQ(GreatestCommonDivisor(4, 8), 4u);
    EXPECT_EQ(GreatestCommonDivisor(3, 4), 1u);
    EXPECT_EQ(GreatestCommonDivisor(6, 0), 6u);
    EXPECT_EQ(GreatestCommonDivisor(0, 0), 0u);
}

// Two quad patches whose A-B borders hold m and n points (levels along U),
// with distinct positions and normals.
struct SBorderFixture : ::testing::Test
{
    CCrystalMesh mesh;
    CCrystalQuadPatch* first = static_cast<CCrystalQuadPatch*>(mesh.AddFace(ECrystalFace_QuadPatch));
    CCrystalQuadPatch* second = static_cast<CCrystalQuadPatch*>(mesh.AddFace(ECrystalFace_QuadPatch));

    // Border point k of the first face at (k, 0, 0); of the second, walked
    // backward from B, at (k, 0, 1) with normal (0, 1, 0).
    void Make(u32 levelFirst, u32 levelSecond)
    {
        first->SetLevels(levelFirst, 0);
        second->SetLevels(levelSecond, 0);
        for (u32 i = 0; i < first->GetBuiltVertexCount(); ++i)
            first->m_BuiltVertices[i] = {{f32(i), 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {}};
        const u32 n = second->GetCountU();
        for (u32 i = 0; i < second->GetBuiltVertexCount(); ++i)
            second->m_BuiltVertices[i] = {{f32(n - 1 - i % n), 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {}};
    }
    GmVec3 FirstAt(u32 i) const { return first->m_BuiltVertices[i].m_Position; }
    // Point k of the second border in walking order.
    GmVec3 SecondAt(u32 k) const { return second->m_BuiltVertices[second->GetCountU() - 1 - k].m_Position; }
};

TEST_F(SBorderFixture, FiveAndNinePoints)
{
    Make(2, 3);
    EXPECT_EQ(MatchBorderPoints(first, 0, 1, second, 0, 1), u32(ECrystalFace_QuadPatch));
    // g = 4: points 1, 2, 3 of the first meet points 2, 4, 6 of the second.
    for (u32 k = 1; k < 4; ++k)
    {
        EXPECT_EQ(FirstAt(k), SecondAt(2 * k)) << k;
        ExpectNear(first->m_BuiltVertices[k].m_Normal, GmVec3{1, 1, 0}.GetNormalized());
    }
    EXPECT_EQ(FirstAt(2), (GmVec3{3, 0, 0.5f}));
    // The ends stay; the second border's odd points lie midway.
    EXPECT_EQ(FirstAt(0), (GmVec3{0, 0, 0}));
    EXPECT_EQ(SecondAt(8), (GmVec3{8, 0, 1}));
    ExpectNear(SecondAt(1), (SecondAt(0) + SecondAt(2)) * 0.5f);
    ExpectNear(SecondAt(7), (SecondAt(6) + SecondAt(8)) * 0.5f);
    // The rest of the second patch is untouched.
    EXPECT_EQ(second->m_BuiltVertices[9].m_Position, (GmVec3{8, 0, 1}));
}

TEST_F(SBorderFixture, TwoAndFivePoints)
{
    // g = 1: no pair is equal; the five points are spread evenly between the
    // ends of their border, the two points stay.
    Make(0, 2);
    for (u32 i = 0; i < 5; ++i)
        second->m_BuiltVertices[i].m_Position.y = f32(i * i);
    MatchBorderPoints(first, 0, 1, second, 0, 1);
    EXPECT_EQ(FirstAt(0), (GmVec3{0, 0, 0}));
    EXPECT_EQ(FirstAt(1), (GmVec3{1, 0, 0}));
    const GmVec3 from = SecondAt(0);
    const GmVec3 to = SecondAt(4);
    for (u32 k = 1; k < 4; ++k)
        ExpectNear(SecondAt(k), from + (to - from) * (f32(k) / 4.0f));
    EXPECT_EQ(second->m_BuiltVertices[0].m_Normal, (GmVec3{0, 1, 0}));
}

TEST_F(SBorderFixture, ThreeAndThreePoints)
{
    Make(1, 1);
    MatchBorderPoints(first, 0, 1, second, 0, 1);
    EXPECT_EQ(FirstAt(1), (GmVec3{1, 0, 0.5f}));
    EXPECT_EQ(SecondAt(1), (GmVec3{1, 0, 0.5f}));
    EXPECT_EQ(FirstAt(0), (GmVec3{0, 0, 0}));
    EXPECT_EQ(FirstAt(2), (GmVec3{2, 0, 0}));
    EXPECT_EQ(SecondAt(0), (GmVec3{0, 0, 1}));
    EXPECT_EQ(SecondAt(2), (GmVec3{2, 0, 1}));
}

TEST_F(SBorderFixture, OnlyQuadPatchesAreMatched)
{
    Make(1, 1);
    CCrystalFace* triangle = mesh.AddFace(ECrystalFace_TrianglePatch);
    CCrystalFace* plain = mesh.AddFace(ECrystalFace_Quad);
    EXPECT_EQ(MatchBorderPoints(plain, 0, 1, triangle, 0, 1), u32(ECrystalFace_TrianglePatch));
    EXPECT_EQ(MatchBorderPoints(plain, 0, 1, second, 0, 1), u32(ECrystalFace_Quad));
    EXPECT_EQ(MatchBorderPoints(first, 0, 1, triangle, 0, 1), u32(ECrystalFace_TrianglePatch));
    EXPECT_EQ(SecondAt(1), (GmVec3{1, 0, 1}));
    // A corner pair that is a diagonal names no border: nothing moves.
    MatchBorderPoints(first, 0, 3, second, 0, 1);
    EXPECT_EQ(FirstAt(1), (GmVec3{1, 0, 0}));
}

// Displaces by 1 and colours (0.2, 0.3, 0.4).
class CUnitDisplacement : public CCrystalDisplacement
{
public:
    f32 Evaluate(f32, f32, f32 color[3]) const override
    {
        color[0] = 0.2f;
        color[1] = 0.3f;
        color[2] = 0.4f;
        return 1.0f;
    }
};

TEST(CrystalTriangleSurface, CornersAndDisplacement)
{
    CCrystalTriangleSurface surface;
    const GmVec3 p0 = {1, 2, 3};
    const GmVec3 p1 = {4, 2, 3};
    const GmVec3 p2 = {1, 6, 3};
    const GmVec3 up = {0, 0, 1};
    surface.Set(p0, p1, p2, up, up, up);
    EXPECT_EQ(surface.GetSide(2), p0 - p2);
    surface.SetDisplacement(std::make_unique<CUnitDisplacement>());
    SCrystalBuiltVertex out;
    const f32 Corners[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    const GmVec3 Points[3] = {p0, p1, p2};
    for (u32 i = 0; i < 3; ++i)
    {
        surface.Evaluate(out, Corners[i][0], Corners[i][1]);
        EXPECT_EQ(out.m_Position, Points[i]) << i;
        EXPECT_EQ(out.m_Normal, up) << i;
        EXPECT_EQ(out.m_Color[3], 1.0f);
    }
    // Inside: N = 4 (0.9375) up, D = 16 w0 w1 w2 = 0.31640625.
    surface.Evaluate(out, 0.25f, 0.25f);
    ExpectNear(out.m_Position, {1.75f, 3.0f, 3.0f + 3.75f * 0.31640625f});
    EXPECT_EQ(out.m_Normal, up);
    EXPECT_EQ(out.m_Color[1], 0.3f);
    // The default function: flat, white.
    surface.SetDisplacement(nullptr);
    surface.Evaluate(out, 0.25f, 0.25f);
    EXPECT_EQ(out.m_Position, (GmVec3{1.75f, 3.0f, 3.0f}));
    EXPECT_EQ(out.m_Color[0], 1.0f);
}
} // namespace
