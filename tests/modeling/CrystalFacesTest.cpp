// Corner bases and plain faces: winding, sides, normals, validity, generated
// vertices, borders and texture channels.
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalQuadFace.h"
#include "modeling/CrystalQuadPatch.h"
#include "modeling/CrystalTriangleFace.h"
#include "modeling/CrystalTrianglePatch.h"
#include "modeling/CrystalVertex.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A unit square A (0,0), B (1,0), C (0,1), D (1,1) in the plane z = 0 as a
// plain quad, and a plain triangle over A, B, C.
struct SFaceFixture : ::testing::Test
{
    CCrystalMesh mesh;
    CCrystalVertex* v[4];
    CCrystalFace* quad = nullptr;

    void SetUp() override
    {
        // Vertex i sits at (i & 1, i >> 1, 0), so i = 0..3 gives A (0,0), B (1,0), C (0,1) and D
        // (1,1) of the fixture comment.
        for (u32 i = 0; i < 4; ++i)
            v[i] = mesh.AddVertex({f32(i & 1), f32(i >> 1), 0.0f});
        // The corners are passed in grid order A, B, C, D, yet WindingAndSides shows the face's
        // loop runs A, B, D, C, so corners 2 and 3 are not neighbours in the call.
        quad = mesh.AddQuad(v[0], v[1], v[2], v[3]);
    }
};

TEST_F(SFaceFixture, WindingAndSides)
{
    // Quad winding A -> B -> D -> C.
    const u32 Forward[][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    // Each forward pair is checked both ways: a face side counts as forward only in its winding
    // direction, and the reversed pair must fail.
    for (auto [a, b] : Forward)
    {
        EXPECT_TRUE(quad->IsForwardPair(v[a], v[b])) << a << b;
        EXPECT_FALSE(quad->IsForwardPair(v[b], v[a])) << a << b;
    }
    EXPECT_FALSE(quad->IsForwardPair(v[1], v[2])); // a diagonal
    EXPECT_EQ(quad->IndexOfCorner(v[3]), 3u);

    // Sides are edges of the face, diagonals are not.
    CCrystalEdge ad;
    ad.SetVertices(v[0], v[3]);
    CCrystalEdge bc;
    bc.SetVertices(v[1], v[2]);
    EXPECT_FALSE(quad->UsesEdge(&ad));
    EXPECT_FALSE(quad->UsesEdge(&bc));
    // AddQuad registered exactly the four sides and no diagonal edge.
    ASSERT_EQ(mesh.m_Edges.GetCount(), 4u);
    for (CCrystalEdge* e : mesh.m_Edges)
        EXPECT_TRUE(quad->UsesEdge(e));

    CCrystalFace* tri = mesh.AddTriangle(v[0], v[1], v[2]);
    EXPECT_TRUE(tri->IsForwardPair(v[1], v[2]));
    EXPECT_TRUE(tri->IsForwardPair(v[2], v[0]));
    EXPECT_FALSE(tri->IsForwardPair(v[1], v[0]));
    EXPECT_TRUE(tri->UsesEdge(&bc));
    // B-D is a side of the quad only, so the triangle over A, B, C does not use it.
    EXPECT_FALSE(tri->UsesEdge(mesh.FindEdge(v[1], v[3])));

    CCrystalEdge* edges[4] = {};
    // The first argument caps the count: the triangle fills 3 of 4 slots, while the quad with room
    // for 2 stops at 2 of its 4 sides.
    EXPECT_EQ(tri->CollectEdges(4, edges), 3u);
    EXPECT_EQ(edges[0], mesh.FindEdge(v[0], v[1]));
    EXPECT_EQ(quad->CollectEdges(2, edges), 2u);
}

TEST_F(SFaceFixture, NormalsOfBothKinds)
{
    // With D at (1, 1, 0.5) the two half normals sum to (-0.5, -0.5, 2), of length sqrt(4.5),
    // about 2.121, before normalising.
    v[3]->m_Position.z = 0.5f;
    quad->UpdateNormal();
    // (B - A) × (C - A) + (C - D) × (B - D) = (0,0,1) + (-0.5,-0.5,1).
    const GmVec3 expected = GmVec3{-0.5f, -0.5f, 2.0f}.GetNormalized();
    EXPECT_NEAR(quad->m_Normal.x, expected.x, 1e-6f);
    EXPECT_NEAR(quad->m_Normal.y, expected.y, 1e-6f);
    EXPECT_NEAR(quad->m_Normal.z, expected.z, 1e-6f);

    // Corners in order A, C, B reverse the winding: (C - A) × (B - A) = (0,1,0) × (1,0,0) =
    // (0,0,-1); AddTriangle sets this without a call to UpdateNormal.
    CCrystalFace* tri = mesh.AddTriangle(v[0], v[2], v[1]);
    EXPECT_EQ(tri->m_Normal, (GmVec3{0.0f, 0.0f, -1.0f}));
    for (u32 i : {0u, 1u, 2u})
        EXPECT_EQ(v[i]->m_Normal, tri->m_Normal); // copied into the corners
}

TEST_F(SFaceFixture, QuadValidityAtTheBendLimit)
{
    // Lifting D by h bends the halves by atan(h sqrt 2); the limit (dot
    // 0.999) lies at h = 0.031646.
    struct SCase
    {
        f32 h;
        bool valid;
    };
    // 0.0315 lies just under the limit of 0.031646 and 0.0318 just over; for h = 0.031646, 1 /
    // sqrt(1 + 2h²) gives 0.999, and the negative lift fails like the positive one.
    for (SCase c : {SCase{0.0f, true}, SCase{0.0315f, true}, SCase{0.0318f, false}, SCase{-0.0318f, false},
                    SCase{1.0f, false}})
    {
        v[3]->m_Position.z = c.h;
        EXPECT_EQ(quad->IsValid(), c.valid) << c.h;
    }
    v[3]->m_Position = v[1]->m_Position; // a degenerate half
    EXPECT_FALSE(quad->IsValid());

    CCrystalFace* tri = mesh.AddTriangle(v[0], v[1], v[2]);
    EXPECT_TRUE(tri->IsValid());
    v[2]->m_Position = {0.0f, 0.000001f, 0.0f}; // within 1e-10 squared of A
    EXPECT_FALSE(tri->IsValid());
}

TEST_F(SFaceFixture, PlainBuildTakesCornersNormalsAndColours)
{
    v[1]->m_Color[0] = 0.25f;
    // Without a flat group each built vertex takes its corner's position and colour and that
    // corner's smoothed normal for this face.
    quad->BuildVertices();
    SCrystalBuiltVertex* built = quad->GetBuiltVertices();
    ASSERT_EQ(quad->GetBuiltVertexCount(), 4u);
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(built[i].m_Position, v[i]->m_Position);
        EXPECT_EQ(built[i].m_Normal, v[i]->GetSmoothedNormal(quad));
    }
    EXPECT_EQ(built[1].m_Color[0], 0.25f);
    EXPECT_EQ(quad->GetBuiltVertexOf(v[2]), &built[2]);
    // Index 4 is past the four built vertices, so the lookup returns null.
    EXPECT_EQ(quad->GetBuiltVertex(4), nullptr);

    // A flat face: the face normal, normalised in place, and the face colour.
    quad->m_FlatGroup = 2;
    // (0, 3, 4) has length 5, so normalising gives (0, 0.6, 0.8), and BuildVertices writes that
    // back into m_Normal.
    quad->m_Normal = {0.0f, 3.0f, 4.0f};
    quad->m_HasColor = 1;
    quad->m_Color[0] = 0.5f;
    quad->BuildVertices();
    EXPECT_NEAR(quad->m_Normal.z, 0.8f, 1e-6f);
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(built[i].m_Normal, quad->m_Normal);
        EXPECT_EQ(built[i].m_Color[0], 0.5f);
    }
}

TEST_F(SFaceFixture, BordersFollowTheWinding)
{
    struct SCase
    {
        u32 a, b;
        bool forward;
        u32 first;
        s32 step;
    };
    // Quad sides 0 A-B, 1 A-C, 2 C-D, 3 B-D; either argument order.
    const SCase QuadCases[] = {{0, 1, true, 0, 1},  {1, 0, false, 1, -1}, {2, 0, true, 2, -2},
                               {0, 2, false, 0, 2}, {2, 3, true, 3, -1},  {3, 2, false, 2, 1},
                               {1, 3, true, 1, 2},  {3, 1, false, 3, -2}, {1, 0, true, 0, 1},
                               {3, 1, true, 1, 2}};
    for (const SCase& c : QuadCases)
    {
        SCrystalBorder border = {};
        quad->GetBorder(border, c.a, c.b, c.forward);
        EXPECT_EQ(border.m_First, c.first) << c.a << c.b << c.forward;
        EXPECT_EQ(border.m_Step, c.step) << c.a << c.b << c.forward;
        EXPECT_EQ(border.m_Count, 2u);
        EXPECT_EQ(border.m_StepIncrement, 0);
        // A plain face's border walks its own built vertex array with two vertices and a constant
        // step.
        EXPECT_EQ(border.m_Vertices, quad->GetBuiltVertices());
    }
    CCrystalFace* tri = mesh.AddTriangle(v[0], v[1], v[2]);
    const SCase TriangleCases[] = {{0, 1, true, 0, 1},   {0, 1, false, 1, -1}, {2, 1, true, 1, 1},
                                   {1, 2, false, 2, -1}, {2, 0, true, 2, -2},  {0, 2, false, 0, 2}};
    for (const SCase& c : TriangleCases)
    {
        SCrystalBorder border = {};
        tri->GetBorder(border, c.a, c.b, c.forward);
        EXPECT_EQ(border.m_First, c.first) << c.a << c.b << c.forward;
        EXPECT_EQ(border.m_Step, c.step) << c.a << c.b << c.forward;
    }
}

TEST_F(SFaceFixture, TexCoordChannels)
{
    // A new channel starts with the unit-square coordinates of the corners, matching A, B, C, D's
    // positions, and copies them into m_Built.
    const s32 index = quad->AddTexCoordChannel();
    ASSERT_EQ(index, 0);
    const SCrystalTexCoordChannel& channel = quad->m_TexCoordChannels[0];
    const GmVec2 QuadCorners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(channel.m_Corners[i].x, QuadCorners[i].x);
        EXPECT_EQ(channel.m_Corners[i].y, QuadCorners[i].y);
        EXPECT_EQ(channel.m_Built[i].x, QuadCorners[i].x);
    }
    const GmVec2 Pairs[4] = {{0.5f, 0.25f}, {2, 3}, {4, 5}, {6, 7}};
    // Setting the coordinates leaves m_Built unchanged until BuildTexCoords, and the mesh's flags
    // then equal ChangedTexCoords alone.
    mesh.SetChannelCoords(quad, 0, Pairs);
    EXPECT_EQ(mesh.m_ChangedFlags, CCrystalMesh::ChangedTexCoords);
    quad->BuildTexCoords();
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(channel.m_Built[i].x, Pairs[i].x);
        EXPECT_EQ(channel.m_Built[i].y, Pairs[i].y);
    }

    CCrystalFace* tri = mesh.AddTriangle(v[0], v[1], v[2]);
    EXPECT_EQ(tri->AddTexCoordChannel(), 0);
    EXPECT_EQ(tri->AddTexCoordChannel(), 1);
    // The triangle's default corner 2 maps to (0, 1), like C's position.
    EXPECT_EQ(tri->m_TexCoordChannels[1].m_Corners[2].y, 1.0f);
    tri->RemoveLastTexCoordChannel();
    EXPECT_EQ(tri->m_TexCoordChannels.GetCount(), 1u);

    // The quad patch's channel covers its four built vertices.
    CCrystalFace* patch = mesh.AddFace(ECrystalFace_QuadPatch);
    EXPECT_EQ(patch->AddTexCoordChannel(), 0);
    ASSERT_EQ(patch->m_TexCoordChannels.GetCount(), 1u);
    EXPECT_EQ(patch->m_TexCoordChannels[0].m_Built[3], (GmVec2{1.0f, 1.0f}));
}

TEST_F(SFaceFixture, MarkEdgesStraightTouchesOnlyOwnEdges)
{
    // EnsureEdge adds B-E, which lies outside the quad, so MarkEdgesStraight must leave it
    // unflagged while flagging the quad's four sides.
    CCrystalVertex* e = mesh.AddVertex({2, 0, 0});
    CCrystalEdge* other = mesh.EnsureEdge(v[1], e);
    quad->MarkEdgesStraight();
    for (CCrystalEdge* edge : mesh.m_Edges)
        EXPECT_EQ(edge->m_IsStraight, edge == other ? 0u : 1u);
}

TEST(CrystalFaceKinds, KindsOfNewFaces)
{
    CCrystalMesh mesh;
    // Faces made after this call take level 3, as the patch checks below read back.
    mesh.SetDefaultSubdivLevel(3);
    struct SCase
    {
        u32 kind;
        u32 corners;
        u32 straight;
        u32 built;
    };
    // A new quad patch holds its four corners, a triangle patch at level 3 its
    // 45 grid points.
    for (SCase c : {SCase{0, 4, 1, 4}, SCase{1, 4, 0, 4}, SCase{2, 3, 1, 3}, SCase{3, 3, 0, 45}})
    {
        CCrystalFace* face = mesh.NewFace(c.kind);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->GetKind(), c.kind);
        EXPECT_EQ(face->GetVertexCount(), c.corners);
        EXPECT_EQ(face->AllowsStraightEdges(), c.straight);
        EXPECT_EQ(face->GetBuiltVertexCount(), c.built);
        // A fresh face of any of the other kinds reports no triangles.
        if (c.kind != ECrystalFace_TrianglePatch)
        {
            EXPECT_EQ(face->GetTriangleCount(), 0u);
        }
        EXPECT_EQ(face->GetElementType(), u32(ECrystalElement_Face));
        EXPECT_EQ(face->m_Mesh, &mesh);
        if (c.kind == ECrystalFace_QuadPatch)
        {
            EXPECT_EQ(static_cast<CCrystalQuadPatch*>(face)->GetTargetLevel(), 3u);
        }
        if (c.kind == ECrystalFace_TrianglePatch)
        {
            EXPECT_EQ(static_cast<CCrystalTrianglePatch*>(face)->GetLevel(), 3u);
        }
        delete face;
    }
    // Kind 4 is past the four kinds above, so NewFace returns null.
    EXPECT_EQ(mesh.NewFace(4), nullptr);
}
} // namespace
