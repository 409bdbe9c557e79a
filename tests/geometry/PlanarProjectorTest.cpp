// The planar projector: cutting by the receiver plane, shared crossing and
// projected vertices, flattening past the horizon, the result codes and the
// 16-bit vertex limit.
#include <gtest/gtest.h>

#include <vector>

#include "GmExpectNear.h"
#include "geometry/GmPatchAttributeDefault.h"
#include "geometry/GmPlanarProjector.h"

namespace
{
CPlugVertex Vertex(f32 x, f32 y, f32 z)
{
    CPlugVertex v{};
    v.m_Position = {x, y, z};
    return v;
}

// A projector onto the plane z = 0 (front: z >= 0) over the given mesh, with
// the window |x| <= 2, |y| <= 2 whose sides run left, top, right, bottom.
struct SProjectorFixture
{
    std::vector<CPlugVertex> m_Source;
    std::vector<u16> m_Indices;
    GmPlanarProjector m_Projector;

    SProjectorFixture(std::vector<CPlugVertex> source, std::vector<u16> indices, u32 flags)
        : m_Source(std::move(source)), m_Indices(std::move(indices))
    {
        GmPlanarProjector& p = m_Projector;
        p.m_Plane = {{0, 0, 1}, 0};
        p.m_Flags = flags;
        p.m_SidePlanes[0] = {{1, 0, 0}, 2};
        p.m_SidePlanes[1] = {{0, -1, 0}, 2};
        p.m_SidePlanes[2] = {{-1, 0, 0}, 2};
        p.m_SidePlanes[3] = {{0, 1, 0}, 2};
        p.m_SourceVertexCount = static_cast<u32>(m_Source.size());
        p.m_SourceVertices = m_Source.data();
        p.m_SourceIndexCount = static_cast<u32>(m_Indices.size());
        p.m_SourceIndices = m_Indices.data();
    }
    const GmVec3& Out(u32 index) const
    {
        return m_Projector.m_Vertices[m_Projector.m_Indices[index]].m_Position;
    }
    // The produced vertices lie at the given positions, in order.
    void ExpectPositions(std::initializer_list<GmVec3> positions) const
    {
        ASSERT_EQ(m_Projector.m_Vertices.GetCount(), positions.size());
        u32 i = 0;
        for (const GmVec3& p : positions)
        {
            EXPECT_TRUE(VecNear(m_Projector.m_Vertices[i].m_Position, p.x, p.y, p.z)) << "vertex " << i;
            ++i;
        }
    }
    std::vector<u16> Indices() const
    {
        return std::vector<u16>(m_Projector.m_Indices.begin(), m_Projector.m_Indices.end());
    }
};
} // namespace

TEST(GmPlanarProjectorTest, UntouchedAndWhollyBehind)
{
    // In front: 0, the outputs of the last build kept.
    SProjectorFixture front({Vertex(0, 0, 1), Vertex(1, 0, 0), Vertex(0, 1, 2)}, {0, 1, 2}, 0);
    front.m_Projector.m_Indices.Add(7);
    EXPECT_EQ(front.m_Projector.Build(), u32(GmPlanarProjector::Build_Untouched));
    EXPECT_EQ(front.Indices(), std::vector<u16>({7}));

    // Behind without projection: 3, outputs untouched too.
    SProjectorFixture behind({Vertex(0, 0, -1), Vertex(1, 0, -1), Vertex(0, 1, -2)}, {0, 1, 2}, 0);
    behind.m_Projector.m_Indices.Add(7);
    EXPECT_EQ(behind.m_Projector.Build(), u32(GmPlanarProjector::Build_Empty));
    EXPECT_EQ(behind.Indices(), std::vector<u16>({7}));

    // A vertex behind that no triangle uses: the cut leaves no triangle.
    SProjectorFixture unused({Vertex(0, 0, 1), Vertex(1, 0, 1), Vertex(0, 1, 1), Vertex(0, 0, -1)}, {}, 0);
    EXPECT_EQ(unused.m_Projector.Build(), u32(GmPlanarProjector::Build_Empty));
    EXPECT_EQ(unused.m_Projector.m_Vertices.GetCount(), 0u);
}

TEST(GmPlanarProjectorTest, CutSharesCrossingVerticesAndCompacts)
{
    // Two triangles sharing the edge B-C; C alone lies behind.
    std::vector<CPlugVertex> v = {Vertex(0, 0, 1), Vertex(1, 0, 1), Vertex(0, 1, -1), Vertex(1, 1, 1)};
    const f32 colourA[4] = {1, 0, 0, 1};
    const f32 colourC[4] = {0, 0, 1, 0};
    for (u32 k = 0; k < 4; ++k)
    {
        v[0].m_Color[k] = colourA[k];
        v[2].m_Color[k] = colourC[k];
    }
    v[0].m_Normal = {0, 0, 2};
    v[2].m_Normal = {2, 0, 0};
    SProjectorFixture f(v, {0, 1, 2, 1, 3, 2},
                        GmPlanarProjector::Flag_Normals | GmPlanarProjector::Flag_Renormalize |
                            GmPlanarProjector::Flag_Colors);
    ASSERT_EQ(f.m_Projector.Build(), u32(GmPlanarProjector::Build_Cut));

    // Kept sources A, B, D in source order, then C-A, C-B, C-D crossings.
    const GmPlanarProjector& p = f.m_Projector;
    f.ExpectPositions({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 1, 0}});
    // Triangle (A, B, C): (A, B, E1), (B, E2, E1); triangle (B, D, C): the
    // lone C with successors B and D, reusing the crossing on B-C.
    EXPECT_EQ(f.Indices(), std::vector<u16>({0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4}));
    EXPECT_EQ(p.m_SplitEdges.GetCount(), 3u);

    // Interpolated attributes of the A-C crossing (halfway).
    EXPECT_TRUE(VecNear(p.m_Vertices[3].m_Normal, 0.70710678f, 0, 0.70710678f));
    EXPECT_TRUE(FloatsNear(p.m_Vertices[3].m_Color, {0.5f, 0, 0.5f, 0.5f}));
}

TEST(GmPlanarProjectorTest, TwoBehindKeepsTheTipAndFlattensTheRest)
{
    // A in front, B and C behind; the centre above the plane sees all of it.
    SProjectorFixture f({Vertex(0, 0, 1), Vertex(1, 0, -1), Vertex(0, 1, -1)}, {0, 1, 2},
                        GmPlanarProjector::Flag_Project | GmPlanarProjector::Flag_Normals);
    f.m_Projector.m_Centre = {0, 0, 1};
    ASSERT_EQ(f.m_Projector.Build(), u32(GmPlanarProjector::Build_Cut));
    const GmPlanarProjector& p = f.m_Projector;
    // A, then E1 (A-B), E2 (A-C), images of B and C.
    f.ExpectPositions({{0, 0, 1}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}});
    EXPECT_TRUE(VecNear(p.m_Vertices[3].m_Normal, 0, 0, -1));
    // (E1, E2, A), then (E1, B', E2) and (B', C', E2).
    EXPECT_EQ(f.Indices(), std::vector<u16>({1, 2, 0, 1, 3, 2, 3, 4, 2}));
}

TEST(GmPlanarProjectorTest, ImagesAreSharedWhenAllLieBehind)
{
    SProjectorFixture f({Vertex(0, 0, -10), Vertex(2, 0, -10), Vertex(2, 2, -10), Vertex(0, 2, -10)},
                        {0, 1, 2, 0, 2, 3}, GmPlanarProjector::Flag_Project);
    f.m_Projector.m_Centre = {0, 0, 10};
    ASSERT_EQ(f.m_Projector.Build(), u32(GmPlanarProjector::Build_AllBehind));
    f.ExpectPositions({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    EXPECT_EQ(f.Indices(), std::vector<u16>({0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(f.m_Projector.m_ProjectedVertices.GetCount(), 4u); // one image per source vertex
}

TEST(GmPlanarProjectorTest, PastTheHorizonTheWindowBoundsTheImage)
{
    // The centre lies behind the plane; C lies beyond it, so its ray never
    // reaches the plane, and the line through it meets the plane at the origin.
    struct SCase
    {
        const char* m_What;
        std::vector<CPlugVertex> m_Source;
        std::vector<std::vector<f32>> m_Polygon; // expected fan, x y of each vertex
    };
    const SCase cases[] = {
        {"two images, exits on adjacent sides",
         {Vertex(0.5f, 0.25f, -5), Vertex(0, 0, -20), Vertex(0.25f, -0.5f, -5)},
         {{1, 0.5f}, {2, 1}, {2, -2}, {1, -2}, {0.5f, -1}}},
        {"two images, exits on one side",
         {Vertex(0.5f, 0.25f, -5), Vertex(0, 0, -20), Vertex(0.5f, -0.25f, -5)},
         {{1, 0.5f}, {2, 1}, {2, -1}, {1, -0.5f}}},
        {"one image",
         {Vertex(0.5f, 0.25f, -5), Vertex(-0.5f, 1, -20), Vertex(1, 0, -20)},
         {{1, 0.5f}, {1.5f, 2}, {2, 2}, {2, 0.75f}}},
    };
    for (const SCase& c : cases)
    {
        SProjectorFixture f(c.m_Source, {0, 1, 2}, GmPlanarProjector::Flag_Project);
        f.m_Projector.m_Centre = {0, 0, -10};
        ASSERT_EQ(f.m_Projector.Build(), u32(GmPlanarProjector::Build_AllBehind)) << c.m_What;
        const u32 corners = static_cast<u32>(c.m_Polygon.size());
        ASSERT_EQ(f.m_Projector.m_Indices.GetCount(), 3 * (corners - 2)) << c.m_What;
        for (u32 t = 0; t + 2 < corners; ++t)
            for (u32 k = 0; k < 3; ++k)
            {
                const u32 corner = k == 0 ? 0 : t + k;
                EXPECT_TRUE(VecNear(f.Out(3 * t + k), c.m_Polygon[corner][0], c.m_Polygon[corner][1], 0))
                    << c.m_What << " triangle " << t << " vertex " << k;
            }
    }

    // Facing away from the centre: nothing, and no vertex left behind.
    SProjectorFixture away({Vertex(0.5f, 0.25f, -5), Vertex(0.25f, -0.5f, -5), Vertex(0, 0, -20)}, {0, 1, 2},
                           GmPlanarProjector::Flag_Project);
    away.m_Projector.m_Centre = {0, 0, -10};
    EXPECT_EQ(away.m_Projector.Build(), u32(GmPlanarProjector::Build_Empty));
    EXPECT_EQ(away.m_Projector.m_Vertices.GetCount(), 0u);
}

TEST(GmPlanarProjectorTest, SixteenBitVertexLimit)
{
    // Source counts where the crossings would number 0xFFFF: empty outputs.
    for (u32 count : {0xFFFEu, 0xFFFFu, 0x10000u})
    {
        std::vector<CPlugVertex> v(count, Vertex(5, 5, 1));
        v[0] = Vertex(0, 0, 1);
        v[1] = Vertex(1, 0, 1);
        v[2] = Vertex(0, 1, -1);
        SProjectorFixture f(v, {0, 1, 2}, 0);
        f.m_Projector.m_Indices.Add(7);
        EXPECT_EQ(f.m_Projector.Build(), u32(GmPlanarProjector::Build_Empty)) << count;
        EXPECT_EQ(f.m_Projector.m_Indices.GetCount(), 0u);
        EXPECT_EQ(f.m_Projector.m_Vertices.GetCount(), 0u);
    }
    // One below: the two crossings take numbers 0xFFFD and 0xFFFE.
    std::vector<CPlugVertex> v(0xFFFD, Vertex(5, 5, 1));
    v[2] = Vertex(0, 1, -1);
    SProjectorFixture f(v, {0, 1, 2}, 0);
    EXPECT_EQ(f.m_Projector.Build(), u32(GmPlanarProjector::Build_Cut));
    EXPECT_EQ(f.m_Projector.m_Vertices.GetCount(), 0xFFFEu);
}

TEST(GmPlanarProjectorTest, DefaultPatchAttributeIsWhite)
{
    GmPatchAttributeDefault attribute;
    GmVec3 colour{0, 0, 0};
    EXPECT_EQ(attribute.Evaluate(0.3f, 0.7f, colour), 0.0f);
    EXPECT_TRUE(VecNear(colour, 1, 1, 1));
}
