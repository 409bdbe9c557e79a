// The pair table, the dispatcher's orientation, and the pair routines between
// analytic shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/GmCollide.h"
#include "geometry/GmCollideAnalytic.h"
#include "geometry/GmCollideMesh.h"
#include "geometry/GmExpectNear.h"
#include "geometry/GmSurf.h"
#include "geometry/GmSurfTestUtil.h"

namespace
{

class CollideTest : public ::testing::Test
{
protected:
    // Every test starts by filling the collision table, since GmGetCollideFunc and GmCollide look
    // up their routine there.
    void SetUp() override { GmInitCollideTable(); }
    // Shared by all cases of a test. Each case calls Reset first, because Matches expects the
    // buffer to hold only the contacts of the call under test.
    GmContactBuffer m_List;
};

// One expected contact (or none).
struct SExpect
{
    // When false, Matches checks only that nothing was reported, and the other three fields are
    // ignored.
    bool m_Hit;
    // Across the tests the normal points towards the first shape, and the penetration is the
    // normal scaled by minus the depth. For example, for sphere against sphere, normal (-1,0,0)
    // goes with penetration (0.5,0,0).
    GmVec3 m_Normal;
    GmVec3 m_Penetration;
    GmVec3 m_Point;
};

::testing::AssertionResult Matches(GmContactBuffer& list, s32 result, const SExpect& e, u16 m1, u16 m2)
{
    // A miss must show up both in the return value and in the buffer: zero contacts and a result
    // of zero.
    if (!e.m_Hit)
    {
        if (result != 0 || list.GetCount() != 0)
            return ::testing::AssertionFailure() << "expected no contact, got " << list.GetCount();
        return ::testing::AssertionSuccess();
    }
    // A hit must be exactly one contact with a result of 1. This is why the buffer has to be empty
    // before the call.
    if (result != 1 || list.GetCount() != 1)
        return ::testing::AssertionFailure() << "expected one contact, got " << list.GetCount();
    const GmContact& c = *list.GetContact(0);
    // Each component of the normal, penetration and point must match to within 1e-4.
    auto r = VecNear(c.m_Normal, e.m_Normal.x, e.m_Normal.y, e.m_Normal.z, 1e-4f);
    if (!r)
        return r << " (normal)";
    r = VecNear(c.m_Penetration, e.m_Penetration.x, e.m_Penetration.y, e.m_Penetration.z, 1e-4f);
    if (!r)
        return r << " (penetration)";
    r = VecNear(c.m_Point, e.m_Point.x, e.m_Point.y, e.m_Point.z, 1e-4f);
    if (!r)
        return r << " (point)";
    // The materials are compared in call order, so m1 belongs to the first shape given to
    // GmCollide.
    if (c.m_Material1 != m1 || c.m_Material2 != m2)
        return ::testing::AssertionFailure() << "materials " << c.m_Material1 << ", " << c.m_Material2;
    return ::testing::AssertionSuccess();
}

TEST_F(CollideTest, TableHoldsTheRoutinesBothWaysAndNoneElsewhere)
{
    const struct
    {
        // The indices are the table's type numbers; the test fills in both orders of each pair
        // itself.
        u32 a, b;
        GmCollideFunc f;
    } pairs[] = {{0, 0, GmCollideSphereSphere},  {0, 1, GmCollideSphereEllipsoid},
                 {0, 5, GmCollideSpherePolygon}, {0, 6, GmCollideSphereBox},
                 {0, 7, GmCollideSphereMesh},    {1, 5, GmCollideEllipsoidPolygon},
                 {1, 7, GmCollideEllipsoidMesh}, {6, 6, GmCollideBoxBox},
                 {6, 7, GmCollideBoxMesh},       {7, 7, GmCollideMeshMesh}};
    u32 set = 0;
    // Walks the whole 9 by 9 table. Any cell not covered by a listed pair, in either order, must
    // hold GmCollideNone.
    for (u32 a = 0; a < 9; ++a)
        for (u32 b = 0; b < 9; ++b)
        {
            GmCollideFunc expected = GmCollideNone;
            for (const auto& p : pairs)
                if ((p.a == a && p.b == b) || (p.a == b && p.b == a))
                    expected = p.f;
            EXPECT_EQ(GmGetCollideFunc(a, b), expected) << a << ", " << b;
            // The bool adds 0 or 1, counting the cells that hold a routine.
            set += expected != GmCollideNone;
        }
    // The 10 listed pairs include three same-type pairs ((0,0), (6,6), (7,7)), each filling one
    // cell. The other seven fill two cells each, giving 3 + 14 = 17.
    EXPECT_EQ(set, 17u);
}

TEST_F(CollideTest, SwappedOrderNegatesNormalAndPenetrationAndSwapsMaterials)
{
    const GmSurf sphere = MakeSphere(1.0f, 1);
    const GmSurf poly = MakePolygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 0, 5);
    const GmIso4 at = MakeTranslation(1.0f, 1.0f, 0.5f);
    const GmIso4 polyAt = MakeTranslation(0.0f, 0.0f, 0.0f);

    GmContactBuffer direct;
    // The sphere-first call is the reference against which the reversed call is compared.
    ASSERT_EQ(GmCollide(Place(sphere, at), Place(poly, polyAt), direct), 1);
    // A contact already in the list stays as it is.
    GmContact* old = m_List.AddContact();
    // This planted contact is used to check that GmCollide appends to the buffer and leaves
    // earlier entries alone.
    old->m_Normal.Set(7, 8, 9);
    old->m_Material1 = 42;
    // The polygon-first call lands at index 1, after the planted contact.
    ASSERT_EQ(GmCollide(Place(poly, polyAt), Place(sphere, at), m_List), 1);
    ASSERT_EQ(m_List.GetCount(), 2u);
    EXPECT_TRUE(VecNear(m_List.GetContact(0)->m_Normal, 7, 8, 9));
    EXPECT_EQ(m_List.GetContact(0)->m_Material1, 42);
    const GmContact& d = *direct.GetContact(0);
    const GmContact& s = *m_List.GetContact(1);
    // Reversing the order negates the normal and the penetration. The contact point is shared and
    // stays the same.
    EXPECT_TRUE(VecNear(s.m_Normal, -d.m_Normal.x, -d.m_Normal.y, -d.m_Normal.z));
    EXPECT_TRUE(VecNear(s.m_Penetration, -d.m_Penetration.x, -d.m_Penetration.y, -d.m_Penetration.z));
    EXPECT_TRUE(VecNear(s.m_Point, d.m_Point.x, d.m_Point.y, d.m_Point.z));
    // The materials swap as well: the polygon's 5 now comes first and the sphere's 1 second.
    EXPECT_EQ(s.m_Material1, 5);
    EXPECT_EQ(s.m_Material2, 1);
}

TEST_F(CollideTest, PairsWithoutARoutineAndUnknownTypesGiveNothing)
{
    // Plane and cylinder have no routine in the table, and a default GmSurf has the None type.
    GmSurf plane;
    plane.m_Type = GmSurfType_Plane;
    GmSurf cylinder;
    cylinder.m_Type = GmSurfType_Cylinder;
    GmSurf none;
    const GmSurf sphere = MakeSphere(5.0f);
    const GmSurf ellipsoid = MakeEllipsoid({1, 1, 1});
    const GmSurf box = MakeBox({0, 0, 0}, {1, 1, 1});
    const GmSurf poly = MakePolygon({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}});
    // Box–polygon, ellipsoid–ellipsoid and polygon–polygon are also empty cells in the table
    // checked above.
    const std::vector<std::pair<const GmSurf*, const GmSurf*>> pairs = {
        {&box, &poly},        {&poly, &box},  {&ellipsoid, &ellipsoid}, {&plane, &sphere},
        {&sphere, &cylinder}, {&poly, &poly}, {&none, &sphere},         {&sphere, &none}};
    for (const auto& [a, b] : pairs)
    {
        // An empty cell must return zero and must not append anything.
        EXPECT_EQ(GmCollide(Unplaced(*a), Unplaced(*b), m_List), 0)
            << int(a->m_Type) << ", " << int(b->m_Type);
        EXPECT_EQ(m_List.GetCount(), 0u);
    }
}

TEST_F(CollideTest, SphereSphere)
{
    const GmSurf a = MakeSphere(1.0f, 1);
    const GmSurf b = MakeSphere(1.0f, 3);
    const GmIso4 atA = MakeTranslation(1, 2, 3);
    // Offsets are from A's centre at (1,2,3), and both radii are 1. At 1.5 the overlap is 2 − 1.5
    // = 0.5, and the point is on A's surface at 1 + 1 = 2 along x. At exactly 2 the spheres are
    // treated as apart.
    const struct
    {
        GmVec3 m_Offset;
        SExpect m_Expect;
    } cases[] = {
        {{3, 0, 0}, {false, {}, {}, {}}},
        {{2, 0, 0}, {false, {}, {}, {}}}, // touching is apart
        {{1.5f, 0, 0}, {true, {-1, 0, 0}, {0.5f, 0, 0}, {2, 2, 3}}},
        {{0, 0, -1}, {true, {0, 0, 1}, {0, 0, -1}, {1, 2, 2}}},
        {{0.000001f, 0, 0}, {true, {0, -1, 0}, {0, 2, 0}, {1, 2, 3}}}, // coincident centres
    };
    for (const auto& c : cases)
    {
        m_List.Reset();
        const GmIso4 atB = MakeTranslation(1 + c.m_Offset.x, 2 + c.m_Offset.y, 3 + c.m_Offset.z);
        const s32 r = GmCollide(Place(a, atA), Place(b, atB), m_List);
        EXPECT_TRUE(Matches(m_List, r, c.m_Expect, 1, 3)) << c.m_Offset.x << ", " << c.m_Offset.z;
    }
}

TEST_F(CollideTest, SphereEllipsoidUsesTheLargestRadiusWhateverTheOrientation)
{
    const GmSurf s = MakeSphere(2.0f, 1);
    const GmSurf e = MakeEllipsoid({1, 3, 1}, 2);
    // The radii are (1,3,1). At turn 0 only the radius-1 axis faces the sphere, yet the expected
    // overlap is still 2 + 3 − 4.5 = 0.5. The ellipsoid is therefore treated as a sphere of its
    // largest radius at every turn.
    for (f32 turn : {0.0f, 0.7f, 1.5707963f})
    {
        GmIso4 atE = MakeTranslation(4.5f, 0, 0);
        atE.RotateZ(turn);
        m_List.Reset();
        EXPECT_TRUE(Matches(m_List, GmCollide(Unplaced(s), Place(e, atE), m_List),
                            {true, {-1, 0, 0}, {0.5f, 0, 0}, {2, 0, 0}}, 1, 2));
        // At 5 the distance equals 2 + 3 exactly, which counts as no contact.
        atE.m_Trans.Set(5, 0, 0);
        m_List.Reset();
        EXPECT_TRUE(
            Matches(m_List, GmCollide(Unplaced(s), Place(e, atE), m_List), {false, {}, {}, {}}, 1, 2));
    }
}

TEST_F(CollideTest, SphereBox)
{
    const GmSurf s = MakeSphere(1.0f, 1);
    // Centre at the origin with half size 1, so the faces lie at ±1.
    const GmSurf b = MakeBox({0, 0, 0}, {1, 1, 1}, 6);
    const f32 h = std::sqrt(0.5f);
    const struct
    {
        GmVec3 m_Centre;
        SExpect m_Expect;
    } cases[] = {
        {{0.5f, 0.2f, 0}, {false, {}, {}, {}}}, // centre inside
        {{1.5f, 0, 0}, {true, {1, 0, 0}, {-0.5f, 0, 0}, {1, 0, 0}}},
        {{0, -1.5f, 0.5f}, {true, {0, -1, 0}, {0, 0.5f, 0}, {0, -1, 0.5f}}},
        {{2, 0, 0}, {true, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}}}, // touching
        {{2.01f, 0, 0}, {false, {}, {}, {}}},
        {{1.5f, 1.5f, 0}, {true, {h, h, 0}, {h * (h - 1), h * (h - 1), 0}, {1, 1, 0}}}, // beyond an edge
        {{1.8f, 1.8f, 1.8f}, {false, {}, {}, {}}},                                      // corner out of reach
    };
    for (const auto& c : cases)
    {
        m_List.Reset();
        const GmIso4 atS = MakeTranslation(c.m_Centre.x, c.m_Centre.y, c.m_Centre.z);
        EXPECT_TRUE(Matches(m_List, GmCollide(Place(s, atS), Unplaced(b), m_List), c.m_Expect, 1, 6))
            << c.m_Centre.x << ", " << c.m_Centre.y << ", " << c.m_Centre.z;
    }
    // A placed, turned box: its +y face turned to -x.
    GmIso4 atB = MakeTranslation(10, 0, 0);
    atB.RotateZ(1.5707963f);
    // The turned box's face sits at x = 9, so a sphere centred at 8.5 overlaps it by 0.5, with the
    // contact point on that face.
    const GmIso4 atS = MakeTranslation(8.5f, 0.2f, 0);
    m_List.Reset();
    EXPECT_TRUE(Matches(m_List, GmCollide(Place(s, atS), Place(b, atB), m_List),
                        {true, {-1, 0, 0}, {0.5f, 0, 0}, {9, 0.2f, 0}}, 1, 6));
}

TEST_F(CollideTest, SpherePolygon)
{
    const GmSurf s = MakeSphere(1.0f, 1);
    const GmSurf one = MakePolygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 0, 5);
    // The second argument of MakePolygon sets m_TwoSided. Both squares span 0..2 in x and y at z =
    // 0, with normal +z.
    const GmSurf two = MakePolygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 1, 5);
    const f32 r3 = std::sqrt(0.75f);
    // Beyond an edge the closest point is (2,1,0), at distance √0.5. Only the z part of the push
    // along that direction is kept: 0.5·(√0.5 − 1)/√0.5 ≈ −0.207, while the normal stays the face
    // normal.
    const f32 kEdge = 0.5f * (std::sqrt(0.5f) - 1.0f) / std::sqrt(0.5f);
    // The same applies beyond the corner (2,2,0), at distance √0.75: 0.5·(√0.75 − 1)/√0.75 ≈
    // −0.077.
    const f32 kCorner = 0.5f * (r3 - 1.0f) / r3;
    const struct
    {
        const GmSurf* m_Poly;
        GmVec3 m_Centre;
        SExpect m_Expect;
    } cases[] = {
        {&one, {1, 1, 0.5f}, {true, {0, 0, 1}, {0, 0, -0.5f}, {1, 1, 0}}},
        {&one, {1, 1, 1}, {true, {0, 0, 1}, {0, 0, 0}, {1, 1, 0}}}, // touching
        {&one, {1, 1, 1.5f}, {false, {}, {}, {}}},
        {&one, {1, 1, -0.5f}, {false, {}, {}, {}}}, // behind a one-sided polygon
        {&two, {1, 1, -0.5f}, {true, {0, 0, -1}, {0, 0, 0.5f}, {1, 1, 0}}},
        {&two, {1, 1, -1}, {true, {0, 0, -1}, {0, 0, 0}, {1, 1, 0}}},
        {&two, {1, 1, -5}, {false, {}, {}, {}}}, // far behind a two-sided polygon
        {&two, {2.5f, 1, -0.5f}, {false, {}, {}, {}}},
        {&one, {2.5f, 1, 0.5f}, {true, {0, 0, 1}, {0, 0, kEdge}, {2, 1, 0}}},      // beyond an edge
        {&one, {2.5f, 2.5f, 0.5f}, {true, {0, 0, 1}, {0, 0, kCorner}, {2, 2, 0}}}, // beyond a corner
        {&one, {2.7f, 2.7f, 0.5f}, {false, {}, {}, {}}},
        {&one, {3.5f, 1, 0.5f}, {false, {}, {}, {}}},
    };
    for (const auto& c : cases)
    {
        m_List.Reset();
        const GmIso4 atS = MakeTranslation(c.m_Centre.x, c.m_Centre.y, c.m_Centre.z);
        EXPECT_TRUE(Matches(m_List, GmCollide(Place(s, atS), Unplaced(*c.m_Poly), m_List), c.m_Expect, 1, 5))
            << c.m_Centre.x << ", " << c.m_Centre.y << ", " << c.m_Centre.z << " two-sided "
            << c.m_Poly->m_Polygon.m_TwoSided;
    }
    // The same with the polygon placed upright (front towards -y) away from the origin.
    GmIso4 atP = MakeTranslation(5, 5, 5);
    atP.RotateX(1.5707963f);
    // After the turn the front faces −y and the plane sits at y = 5, so the sphere at y = 4.5
    // overlaps by 0.5.
    const GmIso4 atS = MakeTranslation(6, 4.5f, 6);
    m_List.Reset();
    EXPECT_TRUE(Matches(m_List, GmCollide(Place(s, atS), Place(one, atP), m_List),
                        {true, {0, -1, 0}, {0, 0.5f, 0}, {6, 5, 6}}, 1, 5));
}

TEST_F(CollideTest, EllipsoidPolygonIsDecidedInTheUnitSphereSpace)
{
    const GmSurf poly = MakePolygon({{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}}, 0, 5);
    const GmSurf e = MakeEllipsoid({3, 1, 1}, 2);
    // Radii are 3 along x and 1 in y and z, with the centre 1.5 above the polygon.
    GmIso4 atE = MakeTranslation(0, 0, 1.5f);
    // Long axis along x: the largest radius reaches the plane, the surface does not.
    EXPECT_EQ(GmCollide(Place(e, atE), Unplaced(poly), m_List), 0);
    EXPECT_EQ(m_List.GetCount(), 0u);
    // Long axis turned to z: it reaches 1.5 into the plane.
    atE.RotateY(1.5707963f);
    // The buffer was left empty by the miss above, so it needs no Reset here.
    ASSERT_EQ(GmCollide(Place(e, atE), Unplaced(poly), m_List), 1);
    // The result is passed as 1 because the line above already asserted it.
    EXPECT_TRUE(Matches(m_List, 1, {true, {0, 0, 1}, {0, 0, -1.5f}, {0, 0, 0}}, 2, 5));
    // Beyond the polygon's edge.
    m_List.Reset();
    // After the turn the x radius is 1, so the ellipsoid spans x from 6 to 8, past the polygon's
    // edge at 5.
    atE.m_Trans.Set(7, 0, 1.5f);
    EXPECT_EQ(GmCollide(Place(e, atE), Unplaced(poly), m_List), 0);
}

TEST_F(CollideTest, BoxBoxIsAClosedFifteenAxisTest)
{
    // Both boxes have half size 1, and A's +x face is at x = 4.
    const GmSurf a = MakeBox({0, 0, 0}, {1, 1, 1}, 6);
    const GmSurf b = MakeBox({0, 0, 0}, {1, 1, 1}, 7);
    const GmIso4 atA = MakeTranslation(3, 0, 0);
    const struct
    {
        GmVec3 m_At;
        f32 m_Turn;
        bool m_Hit;
    } cases[] = {
        {{5, 0, 0}, 0.0f, true}, // touching faces
        {{5.01f, 0, 0}, 0.0f, false},
        {{5.3f, 0, 0}, 0.7853982f, true}, // turned 45 degrees: reaches sqrt(2)
        {{5.5f, 0, 0}, 0.7853982f, false},
        {{5, 2.01f, 0}, 0.0f, false},
    };
    // Only whether a contact appears varies between cases. Every hit is checked against the same
    // contact: normal +x, zero penetration, and the point at A's centre.
    for (const auto& c : cases)
    {
        m_List.Reset();
        GmIso4 atB = MakeTranslation(c.m_At.x, c.m_At.y, c.m_At.z);
        atB.RotateZ(c.m_Turn);
        EXPECT_TRUE(Matches(m_List, GmCollide(Place(a, atA), Place(b, atB), m_List),
                            {c.m_Hit, {1, 0, 0}, {0, 0, 0}, {3, 0, 0}}, 6, 7))
            << c.m_At.x << " turn " << c.m_Turn;
    }
}

TEST(SurfTest, SegmentAgainstSurfaces)
{
    const GmSurf s = MakeSphere(1.0f);
    const GmIso4 at = MakeTranslation(5, 0, 0);
    f32 t = -1.0f;
    EXPECT_TRUE(GmSurf::IntersectSegment({0, 0, 0}, {10, 0, 0}, t, s, at));
    // The segment reaches the sphere's near side at x = 4, which is 4/10 = 0.4 of the way.
    EXPECT_NEAR(t, 0.4f, 1e-6f);
    // Setting t to 0.25 before the misses lets the test check that they leave it alone.
    t = 0.25f;
    EXPECT_FALSE(GmSurf::IntersectSegment({5, 0, 0}, {10, 0, 0}, t, s, at)); // starts inside
    EXPECT_FALSE(GmSurf::IntersectSegment({0, 2, 0}, {10, 0, 0}, t, s, at));
    EXPECT_FALSE(GmSurf::IntersectSegment({0, 0, 0}, {3, 0, 0}, t, s, at)); // ends before
    // The three misses above kept t at 0.25.
    EXPECT_EQ(t, 0.25f);
    const GmSurf e = MakeEllipsoid({1, 1, 1});
    const GmSurf b = MakeBox({0, 0, 0}, {1, 1, 1});
    EXPECT_FALSE(GmSurf::IntersectSegment({0, 0, 0}, {10, 0, 0}, t, e, at));
    EXPECT_FALSE(GmSurf::IntersectSegment({0, 0, 0}, {10, 0, 0}, t, b, at));

    // A placed mesh: a unit grid turned to face -x, at x = 5.
    const GmSurf grid = MakeGrid(2);
    // The grid spans 0..2 in x and y, so this placement puts it across the origin's line at x = 5,
    // facing −x.
    GmIso4 atGrid = MakeTranslation(5, -1, -1);
    atGrid.RotateY(-1.5707963f);
    EXPECT_TRUE(GmSurf::IntersectSegment({0, 0, 0}, {10, 0, 0}, t, grid, atGrid));
    // The crossing at x = 5 is halfway along the 0 → 10 segment.
    EXPECT_NEAR(t, 0.5f, 1e-5f);
    EXPECT_FALSE(GmSurf::IntersectSegment({10, 0, 0}, {-10, 0, 0}, t, grid, atGrid)); // from behind
    EXPECT_GE(t, 1.0f);
}

TEST(SurfTest, PointInTriangle)
{
    const struct
    {
        GmVec3 p, a, b, c;
        bool in;
    } cases[] = {
        {{0.25f, 0.25f, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true},
        {{0.6f, 0.6f, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false},
        {{0.5f, 0.5f, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true}, // u + v = 1
        {{0.5f, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false},   // v = 0
        {{0, 0.25f, 0.25f}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, true},
        {{0, 0.25f, 0.25f}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, true},
        {{0.25f, 0, 0.25f}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, true},
        {{0.25f, 0, 0.25f}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, true}, // y cannot serve, z does
        {{0.75f, 0, 0.75f}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, false},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, false}, // degenerate
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1.000001f}, {1.000001f, 1, 1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GmIsPointInTriangle(c.p, c.a, c.b, c.c), c.in) << c.p.x << ", " << c.p.y << ", " << c.p.z;
}

TEST(SurfTest, PolygonOperations)
{
    GmSurf p = MakePolygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    // The normal follows the counter-clockwise winding.
    EXPECT_TRUE(VecNear(p.m_Polygon.m_Normal, 0, 0, 1));
    GmVec3 centroid;
    p.GetPolygonCentroid(centroid);
    EXPECT_TRUE(VecNear(centroid, 1, 1, 0));
    GmBox box;
    p.GetPolygonBox(box);
    EXPECT_TRUE(VecNear(box.m_Center, 1, 1, 0));
    // A flat polygon's box has zero half size along its normal.
    EXPECT_TRUE(VecNear(box.m_HalfSize, 1, 1, 0));
    EXPECT_TRUE(p.IsInsidePolygon({1, 1, 0}));
    // A corner point 1 behind the plane counts as inside, while a point 0.1 in front does not.
    EXPECT_TRUE(p.IsInsidePolygon({2, 2, -1}));
    EXPECT_FALSE(p.IsInsidePolygon({1, 1, 0.1f}));
    EXPECT_FALSE(p.IsInsidePolygon({2.1f, 1, 0}));

    GmSurf flipped;
    flipped.CopyPolygon(p);
    // Flipping keeps vertex 0 and reverses the rest, giving order 0, 3, 2, 1, and negates the
    // normal.
    flipped.FlipPolygon();
    EXPECT_TRUE(VecNear(flipped.m_Polygon.m_Vertices[0], 0, 0, 0));
    EXPECT_TRUE(VecNear(flipped.m_Polygon.m_Vertices[1], 0, 2, 0));
    EXPECT_TRUE(VecNear(flipped.m_Polygon.m_Vertices[3], 2, 0, 0));
    EXPECT_TRUE(VecNear(flipped.m_Polygon.m_Normal, 0, 0, -1));

    // A mirror keeps the vertices counter-clockwise about the recomputed normal.
    GmIso4 mirror = GmIso4Identity;
    // Negating x turns the counter-clockwise order clockwise. TransformPolygon reverses the order
    // to make it counter-clockwise again, so vertex 1 becomes the mirrored vertex 3, (0,2,0).
    mirror.m_Rot.m[0] = -1.0f;
    GmSurf moved;
    moved.CopyPolygon(p);
    moved.TransformPolygon(mirror);
    EXPECT_TRUE(VecNear(moved.m_Polygon.m_Normal, 0, 0, 1));
    EXPECT_TRUE(VecNear(moved.m_Polygon.m_Vertices[1], 0, 2, 0));
    GmSurf placed;
    // This copies p and moves each vertex by +3 in z.
    placed.SetTransformedPolygon(p, MakeTranslation(0, 0, 3));
    EXPECT_TRUE(VecNear(placed.m_Polygon.m_Vertices[2], 2, 2, 3));

    GmSurf degenerate = MakePolygon({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
    // Collinear vertices give no area, and the normal falls back to +x.
    EXPECT_TRUE(VecNear(degenerate.m_Polygon.m_Normal, 1, 0, 0));
}

TEST(SurfTest, InitDefaultsAndLocalBoxes)
{
    GmSurf s;
    EXPECT_EQ(s.m_Type, GmSurfType_None);
    EXPECT_EQ(s.m_Material, 0);
    GmBox box = {{9, 9, 9}, {9, 9, 9}};
    // A None surface leaves the box untouched.
    s.GetLocalBox(box);
    EXPECT_TRUE(VecNear(box.m_Center, 9, 9, 9));
    s.InitEllipsoid();
    s.SetDefault();
    s.m_Radii.y = 4;
    // An ellipsoid's local box uses its largest radius on every axis, so setting y to 4 gives
    // (4,4,4).
    s.GetLocalBox(box);
    EXPECT_TRUE(VecNear(box.m_HalfSize, 4, 4, 4));
    s.InitBox();
    s.SetDefault();
    s.GetLocalBox(box);
    // A default box has half size 0.5.
    EXPECT_TRUE(VecNear(box.m_HalfSize, 0.5f, 0.5f, 0.5f));
    const GmSurf grid = MakeGrid(2);
    grid.GetLocalBox(box);
    // A 2 grid spans 0..2 in x and y and lies flat at z = 0.
    EXPECT_TRUE(VecNear(box.m_Center, 1, 1, 0));
    EXPECT_TRUE(VecNear(box.m_HalfSize, 1, 1, 0));
}

} // namespace
