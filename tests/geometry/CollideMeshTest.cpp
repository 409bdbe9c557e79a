// Pair routines with a mesh: sphere, ellipsoid, box and mesh against mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/GmCollide.h"
#include "geometry/GmCollideMesh.h"
#include "geometry/GmExpectNear.h"
#include "geometry/GmSurf.h"
#include "geometry/GmSurfTestUtil.h"

namespace
{

// Each test starts with GmInitCollideTable already run and shares m_List; tests Reset it before
// reuse because the counts they check come from its GetCount. m_Triangle carries material 10, the
// 10 + index that MakeMesh gives triangle 0.
class CollideMeshTest : public ::testing::Test
{
protected:
    void SetUp() override { GmInitCollideTable(); }
    GmContactBuffer m_List;
    // One big triangle in z = 0 facing +z.
    const GmSurf m_Triangle = MakeMesh({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {0, 1, 2});
};

// A unit sphere of material 1 is moved about the triangle. m_OnFace is 1 where the closest point
// lies inside the face and 0 at an edge or corner. A centre 0.5 below the plane misses even though
// it is within the radius of it.
TEST_F(CollideMeshTest, SphereAgainstOneTriangle)
{
    const GmSurf s = MakeSphere(1.0f, 1);
    // h is the distance from the centre (3, -0.5, 0.5) to its closest point (3, 0, 0) on the edge
    // y = 0, √(0.25 + 0.25) ≈ 0.7071. So the depth is 1 - h ≈ 0.2929, and the normal points from
    // that point to the centre, (0, -h, h).
    const f32 h = std::sqrt(0.5f);
    // Since 0.5 / h = h, kEdge = -(1 - h)·h ≈ -0.2071, the depth times the normal's z, negated;
    // the penetration expected has only this z part, x and y being 0.
    const f32 kEdge = 0.5f * (h - 1.0f) / h;
    // r3 ≈ 0.866 is the distance from the centre (-0.5, -0.5, 0.5) to the corner at the origin,
    // giving the normal centre / r3 and penetration z 0.5·(r3 - 1) / r3 ≈ -0.0774. The last two
    // cases miss: one is √1.53 ≈ 1.24 from that corner, the other √2.5 ≈ 1.58 from the edge.
    const f32 r3 = std::sqrt(0.75f);
    const struct
    {
        GmVec3 m_Centre;
        bool m_Hit;
        u32 m_OnFace;
        GmVec3 m_Normal;
        GmVec3 m_Penetration;
        GmVec3 m_Point;
    } cases[] = {
        {{2, 2, 0.5f}, true, 1, {0, 0, 1}, {0, 0, -0.5f}, {2, 2, 0}},
        {{2, 2, 1}, true, 1, {0, 0, 1}, {0, 0, 0}, {2, 2, 0}}, // touching
        {{2, 2, 1.01f}, false, 0, {}, {}, {}},
        {{2, 2, -0.5f}, false, 0, {}, {}, {}}, // behind
        {{3, -0.5f, 0.5f}, true, 0, {0, -h, h}, {0, 0, kEdge}, {3, 0, 0}},
        {{-0.5f, -0.5f, 0.5f},
         true,
         0,
         {-0.5f / r3, -0.5f / r3, 0.5f / r3},
         {0, 0, 0.5f * (r3 - 1) / r3},
         {0, 0, 0}},
        {{-0.8f, -0.8f, 0.5f}, false, 0, {}, {}, {}},
        {{3, -1.5f, 0.5f}, false, 0, {}, {}, {}},
    };
    for (const auto& c : cases)
    {
        // Without the Reset, contacts from the previous case would be counted again.
        m_List.Reset();
        const GmIso4 at = MakeTranslation(c.m_Centre.x, c.m_Centre.y, c.m_Centre.z);
        const s32 r = GmCollide(Place(s, at), Unplaced(m_Triangle), m_List);
        // The streamed centre names the failing case.
        ASSERT_EQ(r, c.m_Hit ? 1 : 0) << c.m_Centre.x << ", " << c.m_Centre.y << ", " << c.m_Centre.z;
        ASSERT_EQ(m_List.GetCount(), c.m_Hit ? 1u : 0u);
        if (!c.m_Hit)
            continue;
        const GmContact& k = *m_List.GetContact(0);
        EXPECT_EQ(k.m_OnFace, c.m_OnFace);
        EXPECT_TRUE(VecNear(k.m_Normal, c.m_Normal.x, c.m_Normal.y, c.m_Normal.z, 1e-5f));
        EXPECT_TRUE(VecNear(k.m_Penetration, c.m_Penetration.x, c.m_Penetration.y, c.m_Penetration.z, 1e-5f));
        EXPECT_TRUE(VecNear(k.m_Point, c.m_Point.x, c.m_Point.y, c.m_Point.z, 1e-5f));
        // Material1 comes from the first, placed surface and Material2 from the triangle hit.
        EXPECT_EQ(k.m_Material1, 1);
        EXPECT_EQ(k.m_Material2, 10);
    }
}

TEST_F(CollideMeshTest, SphereTouchingTwoFacesGivesTwoContacts)
{
    const GmSurf quad = MakeMesh({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {0, 1, 2, 0, 2, 3});
    const GmSurf s = MakeSphere(1.0f, 1);
    const GmIso4 at = MakeTranslation(5, 4, 0.5f);
    ASSERT_EQ(GmCollide(Place(s, at), Unplaced(quad), m_List), 1);
    ASSERT_EQ(m_List.GetCount(), 2u);
    // Walk order: the leaves in tree order.
    std::vector<u16> order;
    // Node 0 is skipped and the next two nodes are taken as the two leaves; m_Item is the triangle
    // index, so 10 + m_Item is its material, and contact i must come from the i-th leaf.
    for (u32 i = 1; i < quad.m_Tree.GetCount(); ++i)
        order.push_back(static_cast<u16>(10 + quad.m_Tree[i].m_Item));
    ASSERT_EQ(order.size(), 2u);
    for (u32 i = 0; i < 2; ++i)
    {
        const GmContact& k = *m_List.GetContact(i);
        EXPECT_EQ(k.m_Material2, order[i]);
        // The face under the centre, the other triangle at the shared edge.
        EXPECT_EQ(k.m_OnFace, k.m_Material2 == 10 ? 1u : 0u);
    }
}

// A bumped 10 x 10 grid is probed at 60 sphere positions. The tree walk inside GmCollide is
// compared with GmCollideSphereTriangle called on every triangle, with both surfaces placed.
TEST_F(CollideMeshTest, SphereMeshMatchesEveryTriangleTestedAndFollowsPlacement)
{
    GmSurf mesh = MakeGrid(10);
    // The heights 0.4·sin x·cos 0.8y, within ±0.4, change every triangle's plane, so planes and
    // tree are recomputed before any collision uses them.
    for (GmVec3& v : mesh.m_Vertices)
        v.z = 0.4f * std::sin(v.x) * std::cos(0.8f * v.y);
    for (u32 t = 0; t < mesh.m_Triangles.GetCount(); ++t)
        mesh.ComputeTrianglePlane(t);
    mesh.BuildMeshTree();
    const GmSurf s = MakeSphere(0.8f, 1);
    // A translation followed by two rotations keeps the mesh frame well apart from the world
    // frame, so a mix-up between the two frames shows.
    GmIso4 meshAt = MakeTranslation(-3, 2, 1);
    meshAt.RotateX(0.4f);
    meshAt.RotateZ(1.1f);

    u32 total = 0;
    for (u32 k = 0; k < 60; ++k)
    {
        // The positions spread over the grid: x = 0.37·(k mod 25) up to 8.88, y = 0.41·(7k mod 25)
        // up to 9.84, and z from -0.1 to 0.5. For example, k = 3 gives (1.11, 8.61, 0.05).
        const GmVec3 local = {0.37f * static_cast<f32>(k % 25), 0.41f * static_cast<f32>((k * 7) % 25),
                              0.05f * static_cast<f32>(k % 13) - 0.1f};
        // Every triangle tested in turn, in the mesh's frame.
        GmContactBuffer all;
        // These are reference contacts in the mesh frame, with sphere material 1 and each
        // triangle's own material.
        for (const GmMeshTriangle& t : mesh.m_Triangles)
            GmCollideSphereTriangle(local, 0.8f, t.m_Normal, mesh.m_Vertices[t.m_Indices[0]],
                                    mesh.m_Vertices[t.m_Indices[1]], mesh.m_Vertices[t.m_Indices[2]], 1,
                                    t.m_Material, all);
        // Through the tree, with the mesh and the sphere placed.
        GmIso4 sphereAt;
        sphereAt = meshAt;
        // The sphere's translation is local carried into the world by meshAt, so in the mesh frame
        // it sits exactly at local.
        sphereAt.m_Trans.SetTransformed(local, meshAt);
        m_List.Reset();
        const s32 r = GmCollide(Place(s, sphereAt), Place(mesh, meshAt), m_List);
        // The tree walk must report a hit exactly when some triangle does, with as many contacts
        // as the brute-force pass.
        ASSERT_EQ(r, all.GetCount() ? 1 : 0);
        ASSERT_EQ(m_List.GetCount(), all.GetCount());
        total += all.GetCount();
        for (u32 i = 0; i < all.GetCount(); ++i)
        {
            const GmContact* local0 = all.GetContact(i);
            const GmContact* found = nullptr;
            // Contacts are matched by triangle material, unique per triangle in MakeGrid, so their
            // order does not matter here.
            for (u32 j = 0; j < m_List.GetCount(); ++j)
                if (m_List.GetContact(j)->m_Material2 == local0->m_Material2)
                    found = m_List.GetContact(j);
            ASSERT_NE(found, nullptr);
            GmVec3 point;
            // Reference points go to the world by the full transform, normals by the rotation
            // alone.
            point.SetTransformed(local0->m_Point, meshAt);
            GmVec3 normal = local0->m_Normal;
            normal.Rotate(meshAt);
            EXPECT_TRUE(VecNear(found->m_Point, point.x, point.y, point.z, 1e-4f));
            EXPECT_TRUE(VecNear(found->m_Normal, normal.x, normal.y, normal.z, 1e-4f));
            EXPECT_EQ(found->m_OnFace, local0->m_OnFace);
        }
        // Swapped: the same contacts turned round.
        GmContactBuffer swapped;
        // With the mesh first the result must match. Contact i must be contact i of the other
        // order with the normal reversed and the triangle's material first.
        ASSERT_EQ(GmCollide(Place(mesh, meshAt), Place(s, sphereAt), swapped), r);
        for (u32 i = 0; i < swapped.GetCount(); ++i)
        {
            const GmContact& a = *m_List.GetContact(i);
            const GmContact& b = *swapped.GetContact(i);
            EXPECT_TRUE(VecNear(b.m_Normal, -a.m_Normal.x, -a.m_Normal.y, -a.m_Normal.z));
            EXPECT_EQ(b.m_Material1, a.m_Material2);
        }
    }
    // More than 30 contacts in all means the comparisons above were not made on misses only.
    EXPECT_GT(total, 30u);
}

// An ellipsoid with radii (3, 3, 0.5) at height 0.4 reaches 0.1 below the plane. That gives
// penetration (0, 0, -0.1) at the point under its centre, on the face.
TEST_F(CollideMeshTest, EllipsoidAgainstMesh)
{
    const GmSurf flat = MakeEllipsoid({3, 3, 0.5f}, 2);
    GmIso4 at = MakeTranslation(2, 2, 0.4f);
    ASSERT_EQ(GmCollide(Place(flat, at), Unplaced(m_Triangle), m_List), 1);
    ASSERT_EQ(m_List.GetCount(), 1u);
    const GmContact& k = *m_List.GetContact(0);
    EXPECT_TRUE(VecNear(k.m_Normal, 0, 0, 1));
    EXPECT_TRUE(VecNear(k.m_Penetration, 0, 0, -0.1f));
    EXPECT_TRUE(VecNear(k.m_Point, 2, 2, 0));
    EXPECT_EQ(k.m_OnFace, 1u);
    EXPECT_EQ(k.m_Material1, 2);
    EXPECT_EQ(k.m_Material2, 10);

    m_List.Reset();
    // At 0.6 the lowest point is 0.1 above the triangle, so nothing is reported.
    at.m_Trans.z = 0.6f;
    EXPECT_EQ(GmCollide(Place(flat, at), Unplaced(m_Triangle), m_List), 0);
    EXPECT_EQ(m_List.GetCount(), 0u);

    // A round ellipsoid is a sphere.
    const GmSurf round = MakeEllipsoid({1, 1, 1}, 2);
    const GmSurf sphere = MakeSphere(1.0f, 2);
    // This is the edge case (3, -0.5, 0.5) from the sphere test, so the ellipsoid must report what
    // the sphere reports there, OnFace 0 included.
    const GmIso4 edgeAt = MakeTranslation(3, -0.5f, 0.5f);
    GmContactBuffer viaSphere;
    m_List.Reset();
    ASSERT_EQ(GmCollide(Place(round, edgeAt), Unplaced(m_Triangle), m_List), 1);
    ASSERT_EQ(GmCollide(Place(sphere, edgeAt), Unplaced(m_Triangle), viaSphere), 1);
    const GmContact& e = *m_List.GetContact(0);
    const GmContact& s = *viaSphere.GetContact(0);
    EXPECT_TRUE(VecNear(e.m_Normal, s.m_Normal.x, s.m_Normal.y, s.m_Normal.z));
    EXPECT_TRUE(VecNear(e.m_Penetration, s.m_Penetration.x, s.m_Penetration.y, s.m_Penetration.z));
    EXPECT_TRUE(VecNear(e.m_Point, s.m_Point.x, s.m_Point.y, s.m_Point.z));
    EXPECT_EQ(e.m_OnFace, 0u);
}

// A box with half size (1.2, 1.2, 0.5) and material 6 is tested against a 4 x 4 grid, where each
// triangle's material is its index.
TEST_F(CollideMeshTest, BoxAgainstMeshGivesOneContactForTheFirstTriangle)
{
    const GmSurf grid = MakeGrid(4);
    const GmSurf box = MakeBox({0, 0, 0}, {1.2f, 1.2f, 0.5f}, 6);
    // At z 0.2 and 0.5 the box's bottom face is below or on the grid, at 0.51 just above. Turned
    // 0.5 rad about x at z 0.6, its lowest edge reaches 0.6 - (1.2·sin 0.5 + 0.5·cos 0.5) ≈ -0.41.
    // At x 6 it spans 4.8 to 7.2, past the grid's 0 to 4, and at x -1.2 it ends exactly at x = 0.
    const struct
    {
        GmVec3 m_At;
        f32 m_Turn;
        bool m_Hit;
    } cases[] = {
        {{2, 2, 0.2f}, 0.0f, true},   {{2, 2, 0.5f}, 0.0f, true},     // resting on the grid
        {{2, 2, 0.51f}, 0.0f, false}, {{2, 2, 0.6f}, 0.5f, true},     // tilted corner reaches down
        {{6, 2, 0.0f}, 0.0f, false},  {{-1.2f, 2, 0.0f}, 0.0f, true}, // touching the border edge
    };
    for (const auto& c : cases)
    {
        m_List.Reset();
        GmIso4 at = MakeTranslation(c.m_At.x, c.m_At.y, c.m_At.z);
        at.RotateX(c.m_Turn);
        const s32 r = GmCollide(Place(box, at), Unplaced(grid), m_List);
        ASSERT_EQ(r, c.m_Hit ? 1 : 0) << c.m_At.x << ", " << c.m_At.z << " turn " << c.m_Turn;
        ASSERT_EQ(m_List.GetCount(), c.m_Hit ? 1u : 0u);
        if (!c.m_Hit)
            continue;
        const GmContact& k = *m_List.GetContact(0);
        // Every hit reports zero penetration and the +z normal whatever the depth, with the point
        // at the triangle's first vertex.
        EXPECT_TRUE(VecNear(k.m_Penetration, 0, 0, 0));
        EXPECT_TRUE(VecNear(k.m_Normal, 0, 0, 1));
        // Material2 indexes m_Triangles directly because MakeGrid sets each triangle's material to
        // its index.
        const GmMeshTriangle& tri = grid.m_Triangles[k.m_Material2];
        const GmVec3 v0 = grid.m_Vertices[tri.m_Indices[0]];
        EXPECT_TRUE(VecNear(k.m_Point, v0.x, v0.y, v0.z));
        EXPECT_EQ(k.m_Material1, 6);
        // The first overlapping leaf in tree order.
        for (u32 i = 1; i < grid.m_Tree.GetCount(); ++i)
        {
            const GmBoxTreeNode& n = grid.m_Tree[i];
            if (!n.IsLeaf())
                continue;
            if (n.m_Item == static_cast<s32>(k.m_Material2))
                break;
            // Earlier leaves are brought into the box's frame by the inverse placement, where the
            // box is centred at the origin, and none of them may overlap it.
            const GmMeshTriangle& t = grid.m_Triangles[static_cast<u32>(n.m_Item)];
            GmIso4 inv;
            inv.SetInverse(at);
            GmVec3 p[3];
            for (u32 j = 0; j < 3; ++j)
                p[j].SetTransformed(grid.m_Vertices[t.m_Indices[j]], inv);
            EXPECT_FALSE(GmTriBoxOverlap(box.m_Box.m_HalfSize, p[0], p[1], p[2])) << "leaf " << i;
        }
    }

    // A placed mesh: point and normal in the common frame.
    GmIso4 gridAt = MakeTranslation(0, 0, 10);
    // Turning by π about x maps grid point (x, y, 0) to about (x, -y, 10), a grid from y = -4 to 0
    // facing -z. The box at (1, -1, 10) straddles it, so the normal is -z and the contact lies on
    // z = 10.
    gridAt.RotateX(3.14159265f);
    const GmIso4 at = MakeTranslation(1, -1, 10);
    m_List.Reset();
    ASSERT_EQ(GmCollide(Place(box, at), Place(grid, gridAt), m_List), 1);
    EXPECT_TRUE(VecNear(m_List.GetContact(0)->m_Normal, 0, 0, -1, 1e-5f));
    EXPECT_NEAR(m_List.GetContact(0)->m_Point.z, 10.0f, 1e-5f);
}

// Both triangles are moved by (10, 0, 0), and the upright one crosses z = 0. The contact point is
// the first vertex of the first surface's triangle and the normal is that of the second's, so
// argument order matters.
TEST_F(CollideMeshTest, MeshAgainstMesh)
{
    const GmSurf flat = MakeMesh({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {0, 1, 2});
    const GmSurf upright = MakeMesh({{1, 1, -1}, {1, 1, 1}, {2, 0.5f, 0}}, {0, 1, 2});
    const GmIso4 atA = MakeTranslation(10, 0, 0);
    GmIso4 atB = MakeTranslation(10, 0, 0);
    ASSERT_EQ(GmCollide(Place(flat, atA), Place(upright, atB), m_List), 1);
    ASSERT_EQ(m_List.GetCount(), 1u);
    const GmContact& k = *m_List.GetContact(0);
    EXPECT_TRUE(VecNear(k.m_Point, 10, 0, 0));
    const GmVec3 n = upright.m_Triangles[0].m_Normal;
    EXPECT_TRUE(VecNear(k.m_Normal, n.x, n.y, n.z));
    EXPECT_TRUE(VecNear(k.m_Penetration, 0, 0, 0));

    // The other order is not swapped: the normal is now the flat triangle's.
    m_List.Reset();
    ASSERT_EQ(GmCollide(Place(upright, atB), Place(flat, atA), m_List), 1);
    EXPECT_TRUE(VecNear(m_List.GetContact(0)->m_Normal, 0, 0, 1));
    EXPECT_TRUE(VecNear(m_List.GetContact(0)->m_Point, 11, 1, -1));

    // Moved clear of each other.
    m_List.Reset();
    // Raised by 1.5, the upright triangle's lowest vertex is at z 0.5, above the flat one; at x 30
    // the two are far apart.
    atB.m_Trans.Set(10, 0, 1.5f);
    EXPECT_EQ(GmCollide(Place(flat, atA), Place(upright, atB), m_List), 0);
    atB.m_Trans.Set(30, 0, 0);
    EXPECT_EQ(GmCollide(Place(flat, atA), Place(upright, atB), m_List), 0);
    EXPECT_EQ(m_List.GetCount(), 0u);

    // A grid resting on a grid (coplanar triangles) gives exactly one contact.
    const GmSurf a = MakeGrid(6);
    const GmSurf b = MakeGrid(6);
    // b is turned 0.3 rad and shifted by 0.5, so many triangle pairs overlap in the plane z = 0,
    // yet only one contact comes out.
    GmIso4 onTop = MakeTranslation(0.5f, 0.5f, 0);
    onTop.RotateZ(0.3f);
    ASSERT_EQ(GmCollide(Unplaced(a), Place(b, onTop), m_List), 1);
    ASSERT_EQ(m_List.GetCount(), 1u);
    EXPECT_TRUE(VecNear(m_List.GetContact(0)->m_Penetration, 0, 0, 0));
    EXPECT_TRUE(VecNear(m_List.GetContact(0)->m_Normal, 0, 0, 1));
}

// Triangle a is (0,0,0), (2,0,0), (0,2,0) in every case. b pierces it, stands clear of it, or lies
// wholly above it at z ≥ 0.1. Otherwise b lies in a's plane, touching at (1, 1) on a's long edge,
// inside it, apart from it, or with crossing edges.
TEST(TriangleTest, TriangleTriangleIncludingCoplanar)
{
    const struct
    {
        GmVec3 a0, a1, a2, b0, b1, b2;
        bool hit;
    } cases[] = {
        {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {1, 0, 0}, true},
        {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {3, 3, -1}, {3, 3, 1}, {4, 3, 0}, false},
        {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0.5f, 0.5f, 0.1f}, {1.5f, 0.5f, 0.1f}, {0.5f, 1, 2}, false},
        {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 1, 0}, {3, 1, 0}, {1, 3, 0}, true}, // coplanar, touching corner
        {{0, 0, 0},
         {2, 0, 0},
         {0, 2, 0},
         {0.2f, 0.2f, 0},
         {0.5f, 0.2f, 0},
         {0.2f, 0.5f, 0},
         true},                                                                           // contained
        {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}, {3, 2, 0}, {2, 3, 0}, false},        // coplanar apart
        {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {-1, 1, 0}, {3, 0.5f, 0}, {-1, 0.5f, 0}, true}, // edges cross
    };
    // b0 in the message identifies the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(GmTriTriIntersect(c.a0, c.a1, c.a2, c.b0, c.b1, c.b2), c.hit)
            << c.b0.x << ", " << c.b0.y << ", " << c.b0.z;
}

} // namespace
