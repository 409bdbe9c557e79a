// The flat exchange form: export, building meshes from it, refused forms,
// welding, and the closed box as a topology check.
#include "modeling/CrystalFlat.h"
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalQuadFace.h"
#include "modeling/CrystalTestUtil.h"
#include "modeling/CrystalVertex.h"

#include "foundation/base/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <vector>

using namespace CrystalTest;

namespace
{
TEST(CrystalFlat, AllocatedArraysAreZeroed)
{
    CCrystalFlatMesh flat;
    flat.AllocFaces(3);
    flat.AllocPositions(2);
    flat.AllocNormals(2);
    flat.AllocExtra(4);
    // Each face is compared byte for byte with a value-initialised record, so every field of an
    // allocated face, its index and colour arrays included, must match the default record.
    const SCrystalFlatFace zero = {};
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&flat.m_Faces[i], &zero, sizeof zero), 0);
    EXPECT_EQ(flat.m_Positions[1], (GmVec3{0, 0, 0}));
    EXPECT_EQ(flat.m_Extra[3], 0u);
    // 3 faces + 2 positions + 2 normals + 4 extras = 11, so each Alloc call stored exactly the
    // count it was given.
    EXPECT_EQ(flat.m_FaceCount + flat.m_PositionCount + flat.m_NormalCount + flat.m_ExtraCount, 11u);
}

// Compares two meshes in list order: each vertex's position, normal and colour, then each face's
// kind, the m_Index of each corner and every channel's per-corner coordinates. Because corners are
// matched by m_Index, both meshes must have had their indices assigned before the call.
void ExpectSameMesh(const CCrystalMesh& a, const CCrystalMesh& b)
{
    // Asserted rather than expected, so the loops below never index past the shorter list.
    ASSERT_EQ(a.m_Vertices.GetCount(), b.m_Vertices.GetCount());
    ASSERT_EQ(a.m_Faces.GetCount(), b.m_Faces.GetCount());
    for (u32 i = 0; i < a.m_Vertices.GetCount(); ++i)
    {
        const CCrystalVertex* va = a.m_Vertices[i];
        const CCrystalVertex* vb = b.m_Vertices[i];
        EXPECT_EQ(va->m_Position, vb->m_Position) << i;
        EXPECT_EQ(va->m_Normal, vb->m_Normal) << i;
        EXPECT_EQ(std::memcmp(va->m_Color, vb->m_Color, sizeof va->m_Color), 0) << i;
    }
    for (u32 f = 0; f < a.m_Faces.GetCount(); ++f)
    {
        const CCrystalFace* fa = a.m_Faces[f];
        const CCrystalFace* fb = b.m_Faces[f];
        // Asserted because the corner loops that follow use fa's vertex count to index fb's
        // corners as well.
        ASSERT_EQ(fa->GetKind(), fb->GetKind()) << f;
        for (u32 k = 0; k < fa->GetVertexCount(); ++k)
            EXPECT_EQ(fa->GetCorner(k)->m_Index, fb->GetCorner(k)->m_Index) << f << k;
        ASSERT_EQ(fa->m_TexCoordChannels.GetCount(), fb->m_TexCoordChannels.GetCount()) << f;
        for (u32 e = 0; e < fa->m_TexCoordChannels.GetCount(); ++e)
            for (u32 k = 0; k < fa->GetVertexCount(); ++k)
            {
                EXPECT_EQ(fa->m_TexCoordChannels[e].m_Corners[k].x, fb->m_TexCoordChannels[e].m_Corners[k].x);
                EXPECT_EQ(fa->m_TexCoordChannels[e].m_Corners[k].y, fb->m_TexCoordChannels[e].m_Corners[k].y);
            }
    }
}

TEST(CrystalFlat, ExportThenMakeRebuildsTheMesh)
{
    // A box of plain quads plus a triangle with channels, made from a form.
    CCrystalFlatMesh box;
    MakeBoxFlat(box);
    CCrystalMesh mesh;
    ASSERT_TRUE(mesh.MakeFromFlat(box, nullptr, false));
    CCrystalVertex* a = mesh.AddVertex({3, 0, 0});
    CCrystalFace* tri = mesh.AddTriangle(a, mesh.m_Vertices[1], mesh.m_Vertices[3]);
    tri->AddTexCoordChannel();
    a->m_Color[1] = 0.125f;

    CCrystalFlatMesh flat;
    mesh.ExportToFlat(flat);
    EXPECT_EQ(flat.m_ExtraCount, 0u);
    // The box's 8 positions plus the added vertex a give 9. Export writes one normal per vertex,
    // which is why each corner's normal index equals its position index.
    EXPECT_EQ(flat.m_PositionCount, 9u);
    EXPECT_EQ(flat.m_NormalCount, 9u);
    ASSERT_EQ(flat.m_FaceCount, 7u);
    for (u32 j = 0; j < flat.m_FaceCount; ++j)
    {
        const SCrystalFlatFace& face = flat.m_Faces[j];
        EXPECT_EQ(face.m_CornerCount, mesh.m_Faces[j]->GetVertexCount());
        for (u32 k = 0; k < face.m_CornerCount; ++k)
            EXPECT_EQ(face.m_NormalIndices[k], face.m_PositionIndices[k]);
        // The first tag holds the face's index, with or without channels.
        EXPECT_EQ(face.m_ChannelTags[0], j);
        for (u32 e = 1; e < face.m_ChannelCount; ++e)
            EXPECT_EQ(face.m_ChannelTags[e], 0u);
    }
    // The triangle is the seventh face, and its first corner is a, the ninth vertex, so its index
    // is 8.
    EXPECT_EQ(flat.m_Faces[6].m_PositionIndices[0], 8u);

    // The kinds are handed back to the rebuild so that each face gets its original kind. When
    // nullptr is passed, the kind follows the corner count instead (4 gives a quad, 3 a triangle,
    // as the next test shows).
    u32 kinds[7];
    for (u32 j = 0; j < 7; ++j)
        kinds[j] = mesh.m_Faces[j]->GetKind();
    CCrystalMesh rebuilt;
    ASSERT_TRUE(rebuilt.MakeFromFlat(flat, kinds, false));
    CCrystalFlatMesh again;
    rebuilt.ExportToFlat(again); // gives the rebuilt vertices their indices
    ExpectSameMesh(mesh, rebuilt);
    // Built with the edge flag off, the rebuild holds no edges, and MakeFromFlat leaves only the
    // geometry-changed flag set.
    EXPECT_EQ(rebuilt.m_Edges.GetCount(), 0u);
    EXPECT_EQ(rebuilt.m_ChangedFlags, CCrystalMesh::ChangedGeometry);
}

TEST(CrystalFlat, MakeWithEdgesSharesSidesAndDropsUnusedPositions)
{
    CCrystalFlatMesh flat;
    MakeTwoQuadsFlat(flat);
    CCrystalMesh mesh;
    ASSERT_TRUE(mesh.MakeFromFlat(flat, nullptr, true));
    // The six used positions form two quads that share two corners and so one side: 4 + 4 - 1 = 7
    // edges.
    EXPECT_EQ(mesh.m_Edges.GetCount(), 7u);
    for (const CCrystalEdge* e : mesh.m_Edges)
        EXPECT_NE(e, nullptr);
    EXPECT_EQ(mesh.m_Vertices.GetCount(), 6u); // position 6 is no corner
    EXPECT_EQ(mesh.m_Faces[0]->GetKind(), u32(ECrystalFace_Quad));
    // Sides in the order (0,1), (0,2), (3,2), (3,1) of the first quad.
    EXPECT_EQ(mesh.m_Edges[1], mesh.FindEdge(mesh.m_Vertices[0], mesh.m_Vertices[2]));
    EXPECT_EQ(mesh.m_Edges[3], mesh.FindEdge(mesh.m_Vertices[3], mesh.m_Vertices[1]));

    // The shared corners take the later face's colour.
    EXPECT_EQ(mesh.m_Vertices[0]->m_Color[0], 0.25f);
    EXPECT_EQ(mesh.m_Vertices[1]->m_Color[0], 0.75f);
    EXPECT_EQ(mesh.m_Vertices[3]->m_Color[0], 0.75f);

    // Without edges every position becomes a vertex.
    CCrystalMesh plain;
    // With the edge flag off, unused position 6 also becomes a vertex, giving 7.
    ASSERT_TRUE(plain.MakeFromFlat(flat, nullptr, false));
    EXPECT_EQ(plain.m_Vertices.GetCount(), 7u);

    // Three-corner records become plain triangles.
    flat.m_Faces[1].m_CornerCount = 3;
    CCrystalMesh mixed;
    ASSERT_TRUE(mixed.MakeFromFlat(flat, nullptr, true));
    EXPECT_EQ(mixed.m_Faces[1]->GetKind(), u32(ECrystalFace_Triangle));
    EXPECT_EQ(mixed.m_Edges.GetCount(), 6u);
}

// Each case spoils a form that passes Check: a corner count outside those accepted, a kind that
// disagrees with the corner count or is out of range, too many channels, a position index one past
// the seven positions, a normal index of 99, or a normal array shrunk to six. MakeFromFlat must
// then fail, leave the mesh with no vertices, faces or edges and no changed flags, and log the
// refusal.
TEST(CrystalFlat, MalformedFormsAreRefused)
{
    struct SCase
    {
        const char* name;
        std::function<void(CCrystalFlatMesh&, u32*)> spoil;
        bool withKinds;
    };
    const SCase Cases[] = {
        {"corner count 5", [](CCrystalFlatMesh& f, u32*) { f.m_Faces[1].m_CornerCount = 5; }, false},
        {"corner count 2", [](CCrystalFlatMesh& f, u32*) { f.m_Faces[0].m_CornerCount = 2; }, false},
        {"kind of three corners", [](CCrystalFlatMesh&, u32* k) { k[1] = ECrystalFace_TrianglePatch; }, true},
        {"kind 4", [](CCrystalFlatMesh&, u32* k) { k[0] = 4; }, true},
        {"five channels", [](CCrystalFlatMesh& f, u32*) { f.m_Faces[0].m_ChannelCount = 5; }, false},
        {"position index", [](CCrystalFlatMesh& f, u32*) { f.m_Faces[1].m_PositionIndices[3] = 7; }, false},
        {"normal index", [](CCrystalFlatMesh& f, u32*) { f.m_Faces[0].m_NormalIndices[2] = 99; }, false},
        {"fewer normals", [](CCrystalFlatMesh& f, u32*) { f.AllocNormals(6); }, false},
    };
    // The collector is cleared so that the search at the end only sees messages logged by these
    // cases.
    GetLog().GetCollector().Reset();
    for (const SCase& c : Cases)
    {
        CCrystalFlatMesh flat;
        MakeTwoQuadsFlat(flat);
        // The kinds are rebuilt for every case because some of the spoil functions write into
        // them.
        u32 kinds[2] = {ECrystalFace_Quad, ECrystalFace_QuadPatch};
        ASSERT_TRUE(flat.Check(kinds));
        c.spoil(flat, kinds);
        CCrystalMesh mesh;
        EXPECT_FALSE(mesh.MakeFromFlat(flat, c.withKinds ? kinds : nullptr, true)) << c.name;
        EXPECT_EQ(mesh.m_Vertices.GetCount() + mesh.m_Faces.GetCount() + mesh.m_Edges.GetCount(), 0u)
            << c.name;
        EXPECT_EQ(mesh.m_ChangedFlags, 0u) << c.name;
    }
    EXPECT_NE(std::strstr(GetLog().GetCollector().GetText().GetText(), "Crystal flat mesh refused"), nullptr);
}

TEST(CrystalFlat, BuildFromRecordsAndVertexRecords)
{
    SCrystalBuiltVertex records[4] = {};
    for (u32 i = 0; i < 4; ++i)
    {
        // i & 1 and i >> 1 place records 0..3 at (0,0), (1,0), (0,1) and (1,1) in the z = 0 plane.
        records[i].m_Position.Set(f32(i & 1), f32(i >> 1), 0);
        records[i].m_Normal.Set(0, 0, 1);
        records[i].m_Color[0] = 0.1f * f32(i);
    }
    // The corner counts 4 and 3 split this list: 0..3 form the quad and 1, 3, 2 form the triangle.
    const u32 Corners[7] = {0, 1, 2, 3, 1, 3, 2};
    const u32 CornerCounts[2] = {4, 3};
    const u32 Extra[2] = {11, 12};
    // Four tags per face. Face 0's channels are counted up to its first -1, which gives 2. Face 1
    // starts with -1, which gives 0.
    const u32 Tags[8] = {5, 6, 0xFFFFFFFFu, 8, 0xFFFFFFFFu, 1, 1, 1};
    f32 coords[32];
    // Each coords[i] holds i, so an expected value names the slot that was read: 6 = 2·3 is corner
    // 3's x in face 0, and 21 = 16 + 2·2 + 1 is corner 2's y in the triangle.
    for (u32 i = 0; i < 32; ++i)
        coords[i] = f32(i);
    CCrystalFlatMesh flat;
    flat.BuildFromRecords(4, records, 2, Corners, CornerCounts, 2, Extra, Tags, coords);
    ASSERT_EQ(flat.m_FaceCount, 2u);
    EXPECT_EQ(flat.m_Extra[1], 12u);
    const SCrystalFlatFace& tri = flat.m_Faces[1];
    EXPECT_EQ(tri.m_CornerCount, 3u);
    EXPECT_EQ(tri.m_PositionIndices[1], 3u);
    EXPECT_EQ(tri.m_NormalIndices[2], 2u);
    EXPECT_EQ(tri.m_CornerColors[1][0], records[3].m_Color[0]);
    EXPECT_EQ(tri.m_ChannelCount, 0u); // its first tag is -1
    EXPECT_EQ(flat.m_Faces[0].m_ChannelCount, 2u);
    EXPECT_EQ(flat.m_Faces[0].m_ChannelTags[1], 6u);
    EXPECT_EQ(flat.m_Faces[0].m_ChannelCoords[0][3].x, 6.0f);
    EXPECT_EQ(tri.m_ChannelCoords[0][2].y, 21.0f);

    // Vertex records with kinds: corner counts come from the kinds.
    const u32 Kinds[2] = {ECrystalFace_QuadPatch, ECrystalFace_Triangle};
    CCrystalMesh mesh;
    ASSERT_TRUE(mesh.MakeFromVertexRecords(4, records, 2, Corners, Kinds, true));
    EXPECT_EQ(mesh.m_Faces[0]->GetKind(), u32(ECrystalFace_QuadPatch));
    EXPECT_EQ(mesh.m_Faces[1]->GetCorner(2), mesh.m_Vertices[2]);
    // The triangle shares two of its three sides with the quad: 4 + 3 - 2 = 5 edges.
    EXPECT_EQ(mesh.m_Edges.GetCount(), 5u);
    EXPECT_EQ(mesh.m_Vertices[3]->m_Color[0], records[3].m_Color[0]);
}

// The closed box: Euler characteristic 2, every edge between exactly two
// faces which walk it once in each direction, all normals pointing out.
void ExpectClosedBox(CCrystalMesh& mesh)
{
    ASSERT_EQ(mesh.m_Vertices.GetCount(), 8u);
    ASSERT_EQ(mesh.m_Edges.GetCount(), 12u);
    ASSERT_EQ(mesh.m_Faces.GetCount(), 6u);
    // 8 - 12 + 6 = 2.
    EXPECT_EQ(s32(mesh.m_Vertices.GetCount()) - s32(mesh.m_Edges.GetCount()) + s32(mesh.m_Faces.GetCount()),
              2);
    for (const CCrystalEdge* e : mesh.m_Edges)
    {
        CCrystalFace* f1 = nullptr;
        CCrystalFace* f2 = nullptr;
        ASSERT_EQ(e->GetCommonFaces(f1, f2), 2u);
        EXPECT_TRUE(f1->UsesEdge(e) && f2->UsesEdge(e));
        const bool f1Forward = f1->IsForwardPair(e->m_VertexA, e->m_VertexB);
        // A face walks an edge in one direction only, and the neighbouring face walks it in the
        // other, so the two agree on orientation.
        EXPECT_NE(f1Forward, f1->IsForwardPair(e->m_VertexB, e->m_VertexA));
        EXPECT_NE(f1Forward, f2->IsForwardPair(e->m_VertexA, e->m_VertexB));
        EXPECT_EQ(f1Forward, f2->IsForwardPair(e->m_VertexB, e->m_VertexA));
    }
    for (CCrystalFace* f : mesh.m_Faces)
    {
        f->UpdateNormal();
        EXPECT_TRUE(f->IsValid());
        // UpdateNormal runs first, so the normal is the current one. Each face's centroid lies at
        // distance 1 along its normal, so +1 rather than -1 means the normal points away from the
        // origin.
        EXPECT_NEAR(f->m_Normal.Dot(f->ComputeCentroid()), 1.0f, 1e-3f); // out of the box
    }
}

TEST(CrystalFlat, ClosedBoxTopology)
{
    CCrystalFlatMesh flat;
    MakeBoxFlat(flat);
    CCrystalMesh mesh;
    ASSERT_TRUE(mesh.MakeFromFlat(flat, nullptr, true));
    ExpectClosedBox(mesh);
}

TEST(CrystalFlat, WeldingJoinsTheSplitBox)
{
    CCrystalFlatMesh flat;
    MakeBoxFlat(flat, true);
    // Jitter the split corners well inside the tolerance.
    for (u32 i = 0; i < flat.m_PositionCount; ++i)
        flat.m_Positions[i].x += 0.0001f * f32(i % 3);
    CCrystalFlatMesh unwelded;
    MakeBoxFlat(unwelded, true);
    CCrystalMesh split;
    ASSERT_TRUE(split.MakeFromFlat(unwelded, nullptr, true));
    // In the split form each of the six faces owns its four corners: 24 vertices, and 24 edges
    // with none shared.
    EXPECT_EQ(split.m_Vertices.GetCount(), 24u);
    EXPECT_EQ(split.m_Edges.GetCount(), 24u);

    flat.WeldPositions(0.01f);
    EXPECT_EQ(flat.m_PositionCount, 8u);
    // Normals are welded together with positions, so every normal index keeps following its
    // position index.
    EXPECT_EQ(flat.m_NormalCount, 8u);
    for (u32 f = 0; f < 6; ++f)
        for (u32 k = 0; k < 4; ++k)
            EXPECT_EQ(flat.m_Faces[f].m_NormalIndices[k], flat.m_Faces[f].m_PositionIndices[k]);
    CCrystalMesh welded;
    ASSERT_TRUE(welded.MakeFromFlat(flat, nullptr, true));
    ExpectClosedBox(welded);

    // A tolerance below the jitter welds only the exact twins (i % 3 == 0
    // ones among themselves and so on): more than 8 positions stay.
    CCrystalFlatMesh fine;
    MakeBoxFlat(fine, true);
    // Even positions stay put and odd ones move 0.001, twice the 0.0005 tolerance. Each corner can
    // therefore keep at most an even and an odd copy, so no more than 16 positions remain.
    for (u32 i = 0; i < fine.m_PositionCount; ++i)
        fine.m_Positions[i].x += 0.001f * f32(i % 2);
    fine.WeldPositions(0.0005f);
    EXPECT_GT(fine.m_PositionCount, 8u);
    EXPECT_LE(fine.m_PositionCount, 16u);
}

TEST(CrystalFlat, AppendWeldedJoinsTwoHalves)
{
    // Faces +x and +y in one form, the other four in another, each with
    // positions of its own: appending with welding gives back the closed box.
    CCrystalFlatMesh box;
    MakeBoxFlat(box, true);
    const std::vector<u32> Halves[2] = {{1, 3}, {0, 2, 4, 5}};
    CCrystalFlatMesh halves[2];
    for (u32 h = 0; h < 2; ++h)
    {
        CCrystalFlatMesh& half = halves[h];
        const u32 n = u32(Halves[h].size());
        half.AllocFaces(n);
        half.AllocPositions(4 * n);
        half.AllocNormals(4 * n);
        for (u32 f = 0; f < n; ++f)
        {
            // The whole face record is copied, then its indices are redirected to four positions
            // of its own (4f to 4f+3), so each half starts unwelded.
            half.m_Faces[f] = box.m_Faces[Halves[h][f]];
            for (u32 k = 0; k < 4; ++k)
            {
                half.m_Positions[4 * f + k] = box.m_Positions[half.m_Faces[f].m_PositionIndices[k]];
                // Half 0 gets +x normals and half 1 gets +y normals, so any welded normal can be
                // recognised by its mix.
                half.m_Normals[4 * f + k] = {h == 0 ? 1.0f : 0.0f, h == 1 ? 1.0f : 0.0f, 0.0f};
                half.m_Faces[f].m_PositionIndices[k] = 4 * f + k;
                half.m_Faces[f].m_NormalIndices[k] = 4 * f + k;
            }
        }
        half.WeldPositions(0.01f);
    }
    // Two faces sharing an edge keep 4 + 4 - 2 = 6 positions; the other four faces reach all eight
    // corners.
    EXPECT_EQ(halves[0].m_PositionCount, 6u);
    EXPECT_EQ(halves[1].m_PositionCount, 8u);
    halves[0].AppendWelded(halves[1], 0.01f);
    EXPECT_EQ(halves[0].m_FaceCount, 6u);
    ASSERT_EQ(halves[0].m_PositionCount, 8u);
    EXPECT_EQ(halves[0].m_NormalCount, 8u);
    // The six welded positions carry the normalised sum of both normals, the
    // two appended ones their own.
    const f32 h = 1.0f / std::sqrt(2.0f);
    for (u32 i = 0; i < 8; ++i)
    {
        const GmVec3& n = halves[0].m_Normals[i];
        // The first six entries are half 0's positions, each also found in half 1; the two after
        // them come only from half 1.
        if (i < 6)
        {
            EXPECT_NEAR(n.x, h, 1e-6f) << i;
            EXPECT_NEAR(n.y, h, 1e-6f) << i;
        }
        else
        {
            EXPECT_EQ(n, (GmVec3{0, 1, 0})) << i;
        }
    }
    CCrystalMesh mesh;
    ASSERT_TRUE(mesh.MakeFromFlat(halves[0], nullptr, true));
    ExpectClosedBox(mesh);
}
} // namespace
