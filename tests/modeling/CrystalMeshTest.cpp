// Operations of the crystal mesh on its lists: construction, the default
// shape, creation and removal of elements, lookups and bulk operations.
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalQuadPatch.h"
#include "modeling/CrystalTrianglePatch.h"
#include "modeling/CrystalVertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
// A freshly constructed mesh holds no elements and has a clear change word, but already carries a
// three-entry LOD table, a default subdivision level of 4 and a single smoothing weight of 0.5.
TEST(CrystalMesh, NewMeshDefaults)
{
    CCrystalMesh mesh;
    EXPECT_EQ(mesh.m_ChangedFlags, 0u);
    EXPECT_EQ(mesh.m_NextFlatGroupId, 0u);
    EXPECT_EQ(mesh.m_Vertices.GetCount() + mesh.m_Edges.GetCount() + mesh.m_Faces.GetCount(), 0u);
    EXPECT_EQ(mesh.m_Links.GetCount() + mesh.m_Selections.GetCount(), 0u);
    EXPECT_EQ(mesh.m_DefaultSubdivLevel, 4u);
    ASSERT_EQ(mesh.m_LodTable.GetCount(), 3u);
    // Expected LOD entries in table order: level 4 at distance 64, level 2 at 128, level 1 at 192.
    // Level and distance are compared as separate fields.
    const SCrystalLodLevel Lods[3] = {{4, 64.0f}, {2, 128.0f}, {1, 192.0f}};
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(mesh.m_LodTable[i].m_Level, Lods[i].m_Level);
        EXPECT_EQ(mesh.m_LodTable[i].m_Distance, Lods[i].m_Distance);
    }
    ASSERT_EQ(mesh.m_SmoothWeights.GetCount(), 1u);
    EXPECT_EQ(mesh.m_SmoothWeights[0], 0.5f);
    // With no vertices to search, the nearest-vertex lookup returns null instead of failing.
    EXPECT_EQ(mesh.FindNearestVertex({0, 0, 0}), nullptr);
}

// Five quads have 20 sides. Quad 0 walks 0-1-2-3, and each other quad shares exactly one of those
// sides (0-1, 1-2, 2-3, 3-0), so 20 - 4 = 16 edges.
TEST(CrystalMesh, DefaultShape)
{
    CCrystalMesh mesh;
    mesh.ResetToDefaultShape();
    ASSERT_EQ(mesh.m_Vertices.GetCount(), 12u);
    ASSERT_EQ(mesh.m_Faces.GetCount(), 5u);
    EXPECT_EQ(mesh.m_Edges.GetCount(), 16u);
    // The shape ends rebuilt.
    EXPECT_EQ(mesh.m_ChangedFlags, 0u);
    EXPECT_EQ(mesh.m_Vertices[6]->m_Position, (GmVec3{1, 1, -2}));
    EXPECT_EQ(mesh.m_Vertices[11]->m_Position, (GmVec3{1, 1, 2}));
    // Corner indices per face in grid order; the walk goes corner 0, 1, 3, 2. Face 0 is the centre
    // quad and faces 1 to 4 each add two new vertices.
    const u32 Corners[5][4] = {{0, 1, 3, 2}, {0, 4, 1, 5}, {1, 6, 2, 7}, {2, 8, 3, 9}, {3, 10, 0, 11}};
    for (u32 f = 0; f < 5; ++f)
    {
        CCrystalFace* face = mesh.m_Faces[f];
        EXPECT_EQ(face->GetKind(), u32(ECrystalFace_QuadPatch));
        EXPECT_EQ(static_cast<CCrystalQuadPatch*>(face)->GetTargetLevel(), 4u);
        for (u32 k = 0; k < 4; ++k)
            EXPECT_EQ(face->GetCorner(k), mesh.m_Vertices[Corners[f][k]]) << f << k;
    }
    // Only the sum of the four colour components is checked, not each one.
    for (const CCrystalVertex* v : mesh.m_Vertices)
        EXPECT_EQ(v->m_Color[0] + v->m_Color[1] + v->m_Color[2] + v->m_Color[3], 4.0f);
}

TEST(CrystalMesh, EdgesAreUniquePerPair)
{
    CCrystalMesh mesh;
    CCrystalVertex* a = mesh.AddVertex({0, 0, 0});
    CCrystalVertex* b = mesh.AddVertex({1, 0, 0});
    CCrystalVertex* c = mesh.AddVertex({0, 1, 0});
    // EnsureEdge(b, a) still stores a as m_VertexA, and both FindEdge argument orders reach the
    // same edge.
    CCrystalEdge* ba = mesh.EnsureEdge(b, a);
    EXPECT_EQ(ba->m_VertexA, a);
    EXPECT_EQ(mesh.EnsureEdge(a, b), ba);
    EXPECT_EQ(mesh.FindEdge(a, b), ba);
    EXPECT_EQ(mesh.FindEdge(b, a), ba);
    EXPECT_EQ(mesh.FindEdge(a, c), nullptr);
    EXPECT_EQ(mesh.m_Edges.GetCount(), 1u);

    // A null slot receives the next new edge; a later pair is still found.
    CCrystalEdge* ac = mesh.EnsureEdge(c, a);
    // Two null slots are appended by hand. EnsureEdge and FindEdge must step over them, and the
    // next new edge (bc) fills slot 2 instead of growing the list.
    mesh.m_Edges.SetCount(4);
    mesh.m_Edges[2] = nullptr;
    mesh.m_Edges[3] = nullptr;
    EXPECT_EQ(mesh.EnsureEdge(a, c), ac);
    CCrystalEdge* bc = mesh.EnsureEdge(b, c);
    EXPECT_EQ(mesh.m_Edges[2], bc);
    EXPECT_EQ(mesh.m_Edges[3], nullptr);
    // Dropping the remaining null slot leaves ab, ac and bc, so the unchecked AddEdge below makes
    // the count exactly 4.
    mesh.m_Edges.SetCount(3);

    // AddEdge does not check.
    mesh.AddEdge(c, b);
    // The duplicate c-b edge now sits alongside bc, because AddEdge skips the search that
    // EnsureEdge performs.
    EXPECT_EQ(mesh.m_Edges.GetCount(), 4u);
}

TEST(CrystalMesh, FaceKindFollowsCurvedEdges)
{
    CCrystalMesh mesh;
    CCrystalVertex* v[5];
    for (u32 i = 0; i < 5; ++i)
        v[i] = mesh.AddVertex({f32(i & 1), f32((i >> 1) & 1), f32(i >> 2)});
    EXPECT_EQ(mesh.AddTriangle(v[0], v[1], v[2])->GetKind(), u32(ECrystalFace_Triangle));
    EXPECT_EQ(mesh.AddQuad(v[0], v[1], v[2], v[3])->GetKind(), u32(ECrystalFace_Quad));
    EXPECT_EQ(mesh.m_Edges.GetCount(), 5u); // the quad reuses 0-1 and 2-0

    // Once side 0-1 is curved, faces that use it are built as patches. The earlier triangle and
    // quad are not rechecked.
    mesh.FindEdge(v[0], v[1])->m_IsCurved = 1;
    CCrystalFace* patch = mesh.AddTriangle(v[1], v[0], v[4]);
    EXPECT_EQ(patch->GetKind(), u32(ECrystalFace_TrianglePatch));
    // The new patch's level equals the default subdivision level of 4 that a new mesh starts with.
    EXPECT_EQ(static_cast<CCrystalTrianglePatch*>(patch)->GetLevel(), 4u);
    EXPECT_EQ(mesh.AddQuad(v[0], v[1], v[2], v[3])->GetKind(), u32(ECrystalFace_QuadPatch));
}

TEST(CrystalMesh, RemovingEdgesAndUnusedVertices)
{
    CCrystalMesh mesh;
    CCrystalVertex* a = mesh.AddVertex({0, 0, 0});
    CCrystalVertex* b = mesh.AddVertex({1, 0, 0});
    CCrystalVertex* c = mesh.AddVertex({2, 0, 0});
    CCrystalVertex* d = mesh.AddVertex({3, 0, 0});
    CCrystalVertex* e = mesh.AddVertex({4, 0, 0});
    CCrystalEdge* ab = mesh.AddEdge(a, b);
    CCrystalEdge* bc = mesh.AddEdge(b, c);
    CCrystalEdge* de = mesh.AddEdge(d, e);

    // A lone edge takes both its vertices along; a shared one none.
    mesh.RemoveEdge(de);
    EXPECT_EQ(mesh.m_Vertices.GetCount(), 3u);
    // Passing a null edge is accepted. The counts checked after removing ab show that it removed
    // nothing.
    mesh.RemoveEdge(nullptr);
    mesh.RemoveEdge(ab);
    ASSERT_EQ(mesh.m_Vertices.GetCount(), 2u); // a went, b stays on b-c
    EXPECT_EQ(mesh.m_Vertices[0], b);
    ASSERT_EQ(mesh.m_Edges.GetCount(), 1u);
    EXPECT_EQ(mesh.m_Edges[0], bc);

    // A face corner without side edges is never deleted.
    CCrystalVertex* f = mesh.AddVertex({0, 1, 0});
    // The triangle is built with AddFace and SetTriangleCorners rather than AddTriangle. Its
    // corners b, c and f are held by their face references through both removals below.
    CCrystalFace* tri = mesh.AddFace(ECrystalFace_Triangle);
    mesh.SetTriangleCorners(tri, b, c, f);
    mesh.RemoveEdge(bc);
    EXPECT_EQ(mesh.m_Vertices.GetCount(), 3u);
    mesh.RemoveUnusedVertices();
    EXPECT_EQ(mesh.m_Vertices.GetCount(), 3u);

    // Without the face the unused ones go, the order of the others kept.
    mesh.RemoveFace(tri);
    // RemoveFace cleared b's face list, so b and f become unused. The new edge c-g keeps c and g,
    // and they remain in insertion order.
    EXPECT_EQ(b->m_Faces.GetCount(), 0u);
    CCrystalVertex* g = mesh.AddVertex({5, 5, 5});
    mesh.AddEdge(c, g);
    mesh.RemoveUnusedVertices();
    ASSERT_EQ(mesh.m_Vertices.GetCount(), 2u);
    EXPECT_EQ(mesh.m_Vertices[0], c);
    EXPECT_EQ(mesh.m_Vertices[1], g);
}

TEST(CrystalMesh, Lookups)
{
    CCrystalMesh mesh;
    CCrystalVertex* a = mesh.AddVertex({0, 0, 0});
    CCrystalVertex* b = mesh.AddVertex({2, 0, 0});
    CCrystalVertex* c = mesh.AddVertex({-2, 0, 0});
    // At (1, 0, 0) a and b are both 1 away; the earlier-added vertex wins the tie.
    EXPECT_EQ(mesh.FindNearestVertex({1, 0, 0}), a); // a and b tie: the first
    EXPECT_EQ(mesh.FindNearestVertex({1.5f, 0, 0}), b);
    EXPECT_EQ(mesh.FindVertexExact({-2, 0, 0}), c);
    EXPECT_EQ(mesh.FindVertexExact({-2, 0, 0.1f}), nullptr);
    c->m_Index = 5;
    EXPECT_EQ(mesh.FindVertexExactMarked({-2, 0, 0}, 5), c);
    EXPECT_EQ(mesh.FindVertexExactMarked({-2, 0, 0}, 4), nullptr);
    // FindVertex searches within a radius. 1.9 is 0.1 from b; 1.0 is 1 from both a and b, so 0.25
    // finds nothing, while 1.01 returns a, the first within reach.
    EXPECT_EQ(mesh.FindVertex({1.9f, 0, 0}, 0.25f), b);
    EXPECT_EQ(mesh.FindVertex({1.0f, 0, 0}, 0.25f), nullptr);
    EXPECT_EQ(mesh.FindVertex({1.0f, 0, 0}, 1.01f), a);

    CCrystalEdge* ab = mesh.AddEdge(a, b);
    CCrystalEdge* ac = mesh.AddEdge(a, c);
    mesh.AddEdge(b, c);
    ab->m_LineId = 3;
    ac->m_LineId = 7;
    // Only ab and ac were given line ids, so two of the three edges count as line edges.
    EXPECT_EQ(mesh.FindEdgeByLineId(7), ac);
    EXPECT_EQ(mesh.FindEdgeByLineId(5), nullptr);
    EXPECT_EQ(mesh.CountLineEdges(), 2u);

    // Negative and repeated link ids are both accepted. FindLinkById reports the first match (l2),
    // and RemoveLink keeps the order of the rest, so l3 moves to index 1.
    CCrystalLink* l1 = mesh.AddLink(-1);
    CCrystalLink* l2 = mesh.AddLink(4);
    CCrystalLink* l3 = mesh.AddLink(4);
    EXPECT_EQ(l1->m_Id, -1);
    CCrystalLink* found = nullptr;
    EXPECT_TRUE(mesh.FindLinkById(4, found));
    EXPECT_EQ(found, l2);
    mesh.RemoveLink(l2);
    ASSERT_EQ(mesh.m_Links.GetCount(), 2u);
    EXPECT_EQ(mesh.m_Links[1], l3);
    EXPECT_FALSE(mesh.FindLinkById(9, found));
}

TEST(CrystalMesh, BulkOperations)
{
    CCrystalMesh mesh;
    mesh.ResetToDefaultShape();
    CCrystalMesh other;
    CCrystalVertex* a = other.AddVertex({0, 0, 0});
    CCrystalVertex* b = other.AddVertex({1, 0, 0});
    CCrystalVertex* c = other.AddVertex({0, 1, 0});
    CCrystalFace* tri = other.AddTriangle(a, b, c);
    tri->AddTexCoordChannel();
    const GmVec2 Pairs[3] = {{0.5f, 0.5f}, {0.25f, 1}, {1, 2}};
    tri->SetChannelCorners(0, Pairs, 3);
    tri->m_HasColor = 1;
    tri->m_Color[2] = 0.5f;
    tri->m_SurfaceId = 0x300;
    tri->m_SmoothGroup = 2;

    mesh.m_ChangedFlags = 0;
    // Appending moves the elements instead of copying them: tri keeps its address, owner pointers
    // are rewritten to mesh, and other is left empty. Counts are 12+3 vertices, 16+3 edges and 5+1
    // faces.
    mesh.AppendFrom(other);
    EXPECT_EQ(mesh.m_ChangedFlags, CCrystalMesh::ChangedGeometry);
    EXPECT_EQ(mesh.m_Vertices.GetCount(), 15u);
    EXPECT_EQ(mesh.m_Edges.GetCount(), 19u);
    ASSERT_EQ(mesh.m_Faces.GetCount(), 6u);
    EXPECT_EQ(mesh.m_Faces[5], tri);
    EXPECT_EQ(tri->m_Mesh, &mesh);
    EXPECT_EQ(a->m_Mesh, &mesh);
    EXPECT_EQ(other.m_Vertices.GetCount() + other.m_Edges.GetCount() + other.m_Faces.GetCount(), 0u);

    // Channels copied onto a quad: three pairs, the fourth keeps its default.
    CCrystalFace* quad = mesh.AddFace(ECrystalFace_Quad);
    mesh.CopyFaceAttributes(tri, quad);
    mesh.CopyTexCoordChannels(tri, quad);
    EXPECT_EQ(quad->m_HasColor, 1u);
    EXPECT_EQ(quad->m_Color[2], 0.5f);
    EXPECT_EQ(quad->m_SurfaceId, 0x300u);
    EXPECT_EQ(quad->m_SmoothGroup, 2u);
    ASSERT_EQ(quad->m_TexCoordChannels.GetCount(), 1u);
    EXPECT_EQ(quad->m_TexCoordChannels[0].m_Corners[2].y, 2.0f);
    EXPECT_EQ(quad->m_TexCoordChannels[0].m_Corners[3].x, 1.0f);
    mesh.RemoveFace(quad);

    // Changing the default level also retargets the patches that already exist, not only future
    // ones.
    mesh.SetDefaultSubdivLevel(2);
    EXPECT_EQ(static_cast<CCrystalQuadPatch*>(mesh.m_Faces[0])->GetTargetLevel(), 2u);
    EXPECT_EQ(mesh.m_DefaultSubdivLevel, 2u);

    // The transform rotates about y by roughly pi/2 and then shifts by 10 in x. b's expected
    // position comes from the same iso, so only its application is tested.
    GmIso4 iso;
    iso.SetIdentity();
    iso.RotateY(1.5707964f);
    iso.m_Trans.Set(10, 0, 0);
    a->m_Normal = {1, 0, 0};
    mesh.TransformVertices(iso);
    GmVec3 expected;
    expected.SetTransformed({1, 0, 0}, iso);
    EXPECT_EQ(b->m_Position, expected);
    // Normals receive only the rotation, so a's +x normal turns onto the z axis. The sign is left
    // unchecked.
    EXPECT_NEAR(a->m_Normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(a->m_Normal.z), 1.0f, 1e-6f);

    // DeleteElements empties the vertex, edge and face lists together.
    mesh.DeleteElements();
    EXPECT_EQ(mesh.m_Vertices.GetCount() + mesh.m_Edges.GetCount() + mesh.m_Faces.GetCount(), 0u);
}

TEST(CrystalMesh, EveryChangeStoresTheChangeWord)
{
    CCrystalMesh mesh;
    mesh.ResetToDefaultShape();
    CCrystalVertex* v0 = mesh.m_Vertices[0];
    CCrystalVertex* v1 = mesh.m_Vertices[1];
    CCrystalVertex* v4 = mesh.m_Vertices[4];
    GmIso4 identity;
    identity.SetIdentity();
    // The changes run in order on one mesh. RemoveFace takes the last face, which is the triangle
    // just added, and RemoveEdge takes the last edge in the list.
    const std::function<void()> Changes[] = {
        [&] {
            mesh.AddVertex({9, 9, 9});
        },
        [&] { mesh.AddEdge(v0, v4); },
        [&] { mesh.AddFace(ECrystalFace_Quad); },
        [&] { mesh.AddTriangle(v0, v1, v4); },
        [&] { mesh.RemoveFace(mesh.m_Faces[mesh.m_Faces.GetCount() - 1]); },
        [&] { mesh.RemoveEdge(mesh.m_Edges[mesh.m_Edges.GetCount() - 1]); },
        [&] { mesh.RemoveUnusedVertices(); },
        [&] { mesh.TransformVertices(identity); },
        [&] { mesh.SetDefaultSubdivLevel(3); },
    };
    for (const std::function<void()>& change : Changes)
    {
        // The word is seeded with 2 before each change. Each change must leave exactly
        // ChangedGeometry, whatever value was there before.
        mesh.m_ChangedFlags = 2;
        change();
        EXPECT_EQ(mesh.m_ChangedFlags, CCrystalMesh::ChangedGeometry);
    }
}
} // namespace
