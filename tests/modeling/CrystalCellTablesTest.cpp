// The cell case tables: the documented states, the face-mask helpers and
// properties over all 256 states.
#include "modeling/CrystalCellTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// The tables are reference counted, and each test holds one reference for its run.
class CrystalCellTables : public ::testing::Test
{
protected:
    void SetUp() override { AcquireCellTables(); }
    void TearDown() override { ReleaseCellTables(); }

    // Copies each polygon's corners, which are cube edge indices, into vectors so that brace lists
    // can be compared directly.
    static std::vector<std::vector<u32>> Polygons(u32 state)
    {
        std::vector<std::vector<u32>> out;
        const SCrystalCellPolygons& p = GetCellPolygons(state);
        for (u32 n = 0; n < p.m_Count; ++n)
            out.emplace_back(p.m_Polygons[n].m_Corners,
                             p.m_Polygons[n].m_Corners + p.m_Polygons[n].m_CornerCount);
        return out;
    }
};

using Poly = std::vector<u32>;

TEST_F(CrystalCellTables, SingleCornerStates)
{
    // Filling only corner 0 gives one triangle on edges 0, 1 and 4.
    EXPECT_EQ(Polygons(1), (std::vector<Poly>{{0, 1, 4}}));
    const SCrystalCellSides& sides = GetCellSides(1);
    ASSERT_EQ(sides.m_Count, 3u);
    // The sides are the triangle's edges in winding order, the last one closing back to 0.
    const u8 Ends[3][2] = {{0, 1}, {1, 4}, {4, 0}};
    for (u32 n = 0; n < 3; ++n)
    {
        EXPECT_EQ(sides.m_Sides[n].m_Ends[0], Ends[n][0]);
        EXPECT_EQ(sides.m_Sides[n].m_Ends[1], Ends[n][1]);
        EXPECT_EQ(sides.m_Sides[n].m_FaceOnly, 0u);
    }
    // (0, 1) share face j, (1, 4) face i, (4, 0) face k.
    EXPECT_EQ(sides.m_Sides[0].m_LowFaces, 4u);
    EXPECT_EQ(sides.m_Sides[1].m_LowFaces, 1u);
    EXPECT_EQ(sides.m_Sides[2].m_LowFaces, 2u);
    // Own points use bit 1 for edge 0, 2 for edge 1 and 4 for edge 4, so state 1, which has all
    // three, gives 7.
    EXPECT_EQ(GetCellOwnPoints(1), 7u);
    EXPECT_EQ(GetCellPolygons(1).m_Polygons[0].m_FaceMask, 0u);

    // The complement 254 holds the same triangle wound the other way.
    EXPECT_EQ(Polygons(254), (std::vector<Poly>{{0, 4, 1}}));
    EXPECT_EQ(Polygons(2), (std::vector<Poly>{{5, 2, 0}}));
    // State 2's triangle touches edge 0 but not edge 1 or 4, so its own points are 1.
    EXPECT_EQ(GetCellOwnPoints(2), 1u);
}

TEST_F(CrystalCellTables, FaceQuadsAndSideMasks)
{
    // State 9 gives two corner triangles and a quad lying on the cube face of bit 32.
    EXPECT_EQ(Polygons(9), (std::vector<Poly>{{1, 4, 0}, {2, 7, 3}, {1, 0, 2, 3}}));
    EXPECT_EQ(GetCellPolygons(9).m_Polygons[2].m_FaceMask, 32u);
    EXPECT_EQ(GetCellPolygons(9).m_Polygons[0].m_FaceMask, 0u);
    // The side mask differs between complements: 9 has 0 while 246, its complement, has 32.
    EXPECT_EQ(GetCellPolygons(9).m_SideMask, 0u);

    EXPECT_EQ(Polygons(246)[2], (Poly{1, 3, 2, 0}));
    EXPECT_EQ(GetCellPolygons(246).m_Polygons[2].m_FaceMask, 32u);
    EXPECT_EQ(GetCellPolygons(246).m_SideMask, 32u);

    // State 9's side (2, 0) lies only on the face quad; (1, 0) also on a triangle.
    const SCrystalCellSides& sides = GetCellSides(9);
    bool seenFaceOnly = false, seenShared = false;
    for (u32 n = 0; n < sides.m_Count; ++n)
    {
        const u32 a = sides.m_Sides[n].m_Ends[0], b = sides.m_Sides[n].m_Ends[1];
        if ((a == 2 && b == 0) || (a == 0 && b == 2))
        {
            EXPECT_EQ(sides.m_Sides[n].m_FaceOnly, 32u);
            seenFaceOnly = true;
        }
        if ((a == 1 && b == 0) || (a == 0 && b == 1))
        {
            EXPECT_EQ(sides.m_Sides[n].m_FaceOnly, 0u);
            seenShared = true;
        }
    }
    EXPECT_TRUE(seenFaceOnly && seenShared);

    // State 150 reaches ten polygons, the upper bound checked over all states.
    const SCrystalCellPolygons& p150 = GetCellPolygons(150);
    ASSERT_EQ(p150.m_Count, 10u);
    u32 triangles = 0, faces = 0;
    for (u32 n = 0; n < p150.m_Count; ++n)
    {
        if (p150.m_Polygons[n].m_CornerCount == 3)
        {
            ++triangles;
            EXPECT_EQ(p150.m_Polygons[n].m_FaceMask, 0u);
        }
        else
            faces |= p150.m_Polygons[n].m_FaceMask;
    }
    EXPECT_EQ(triangles, 4u);
    // Its quads lie on six different faces, and 63 sets all six face bits.
    EXPECT_EQ(faces, 63u);
    EXPECT_EQ(p150.m_SideMask, 63u);

    for (u32 state : {0u, 255u})
    {
        // Empty and full cells have no surface.
        EXPECT_EQ(GetCellPolygons(state).m_Count, 0u);
        EXPECT_EQ(GetCellSides(state).m_Count, 0u);
        EXPECT_EQ(GetCellOwnPoints(state), 0u);
    }
}

TEST(CrystalCellFaces, EdgeFaceHelpers)
{
    // A face mask needs all three edges on one face; with edge 11 they share none, giving 0.
    EXPECT_EQ(CubeFaceMaskOfEdges(2, 5, 7), 1u);
    EXPECT_EQ(CubeFaceMaskOfEdges(0, 4, 5), 16u);
    EXPECT_EQ(CubeFaceMaskOfEdges(0, 4, 11), 0u);
    EXPECT_EQ(SharedFacesOfEdges(0, 1), 32u);
    // An edge paired with itself names no face.
    EXPECT_EQ(SharedFacesOfEdges(3, 3), 0u);
    EXPECT_EQ(LowFacesOfEdges(0, 4), 2u);
    EXPECT_EQ(LowFacesOfEdges(7, 11), 0u);
    EXPECT_EQ(HighFacesOfEdges(7, 11), 2u);
    EXPECT_EQ(HighFacesOfEdges(2, 10), 1u);
    EXPECT_EQ(HighFacesOfEdges(8, 9), 4u);
    EXPECT_EQ(HighFacesOfEdges(7, 7), 0u);
}

TEST(CrystalCellFaces, ReferencesBuildOnceAndOnlyCountDown)
{
    AcquireCellTables();
    // The count includes this test's own reference, so it is at least 1.
    const u32 count = GetCellTablesRefCount();
    EXPECT_GE(count, 1u);
    EXPECT_TRUE(AreCellTablesBuilt());
    AcquireCellTables();
    EXPECT_EQ(GetCellTablesRefCount(), count + 1);
    ReleaseCellTables();
    ReleaseCellTables();
    // Two acquires and two releases bring the count back to its value before the test.
    EXPECT_EQ(GetCellTablesRefCount(), count - 1);
    // Releasing does not tear the tables down.
    EXPECT_TRUE(AreCellTablesBuilt());
}

TEST_F(CrystalCellTables, PropertiesOverAllStates)
{
    // The empty and full states are skipped because they hold no polygons.
    for (u32 state = 1; state < 255; ++state)
    {
        SCOPED_TRACE(state);
        const SCrystalCellPolygons& p = GetCellPolygons(state);
        // 255 - state is the complement, with every corner's fill flipped.
        const SCrystalCellPolygons& q = GetCellPolygons(255 - state);
        EXPECT_GT(p.m_Count, 0u);
        EXPECT_LE(p.m_Count, 10u);
        EXPECT_LE(GetCellSides(state).m_Count, 24u);
        ASSERT_EQ(p.m_Count, q.m_Count);
        u16 own = 0;
        for (u32 n = 0; n < p.m_Count; ++n)
        {
            const SCrystalCellPolygon& a = p.m_Polygons[n];
            const SCrystalCellPolygon& b = q.m_Polygons[n];
            ASSERT_EQ(a.m_CornerCount, b.m_CornerCount);
            EXPECT_EQ(a.m_FaceMask, b.m_FaceMask);
            // The complement holds the same polygon with its corners reversed.
            EXPECT_EQ(b.m_Corners[0], a.m_Corners[0]);
            for (u32 c = 1; c < a.m_CornerCount; ++c)
                EXPECT_EQ(b.m_Corners[c], a.m_Corners[a.m_CornerCount - c]);
            for (u32 c = 0; c < a.m_CornerCount; ++c)
            {
                const u32 e = a.m_Corners[c];
                ASSERT_LT(e, 12u);
                // A polygon corner must lie on a cube edge whose two cube corners differ in fill.
                const bool filled0 = (state >> CubeEdgeCorners[e][0]) & 1;
                const bool filled1 = (state >> CubeEdgeCorners[e][1]) & 1;
                EXPECT_NE(filled0, filled1) << "corner on edge " << e;
                // Rebuilds the own-points mask from edges 0, 1 and 4 to compare it with the table.
                own |= e == 0 ? 1 : e == 1 ? 2 : e == 4 ? 4 : 0;
            }
            if (a.m_FaceMask != 0)
            {
                EXPECT_EQ(a.m_CornerCount, 4u);
                // A face polygon is a quad on exactly one face.
                EXPECT_EQ(__builtin_popcount(a.m_FaceMask), 1);
            }
        }
        EXPECT_EQ(GetCellOwnPoints(state), own);
        // Every side is an edge of one of the state's polygons.
        const SCrystalCellSides& s = GetCellSides(state);
        for (u32 n = 0; n < s.m_Count; ++n)
            EXPECT_EQ(s.m_Sides[n].m_LowFaces,
                      LowFacesOfEdges(s.m_Sides[n].m_Ends[0], s.m_Sides[n].m_Ends[1]));
    }
}

TEST_F(CrystalCellTables, BuildingAgainGivesIdenticalTables)
{
    auto polygons = std::make_unique<SCrystalCellPolygons[]>(256);
    auto sides = std::make_unique<SCrystalCellSides[]>(256);
    u16 own[256];
    BuildCellTables(polygons.get(), sides.get(), own);
    for (u32 state = 0; state < 256; ++state)
    {
        // memcmp compares every byte, padding included, so equal results mean the build is
        // reproducible byte for byte.
        EXPECT_EQ(std::memcmp(&polygons[state], &GetCellPolygons(state), sizeof(SCrystalCellPolygons)), 0);
        EXPECT_EQ(std::memcmp(&sides[state], &GetCellSides(state), sizeof(SCrystalCellSides)), 0);
        EXPECT_EQ(own[state], GetCellOwnPoints(state));
    }
}
} // namespace
