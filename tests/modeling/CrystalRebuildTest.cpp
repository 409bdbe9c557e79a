// The rebuild pass, smoothing groups and the default shape.
#include "CrystalTestUtil.h"

#include "modeling/CrystalEdgeCurve.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalQuadPatch.h"
#include "modeling/CrystalTrianglePatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using CrystalTest::AddKeyedFace;
using CrystalTest::SModelingFixture;

// Every built vertex of every face, in face order.
std::vector<SCrystalBuiltVertex> AllBuilt(CCrystalMesh& mesh)
{
    std::vector<SCrystalBuiltVertex> out;
    for (CCrystalFace* face : mesh.m_Faces)
        out.insert(out.end(), face->GetBuiltVertices(),
                   face->GetBuiltVertices() + face->GetBuiltVertexCount());
    return out;
}

bool SameBuilt(const std::vector<SCrystalBuiltVertex>& x, const std::vector<SCrystalBuiltVertex>& y)
{
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (!(x[i].m_Position == y[i].m_Position) || !(x[i].m_Normal == y[i].m_Normal))
            return false;
    return true;
}

// A 3 x 3 sheet of quad patches over a bumpy grid, every edge curved and
// carrying the keys of the faces it borders, and a triangle patch on one
// corner.
struct SSheetFixture : SModelingFixture
{
    CCrystalMesh mesh;

    void SetUp() override
    {
        SModelingFixture::SetUp();
        CCrystalVertex* grid[4][4];
        for (u32 j = 0; j < 4; ++j)
            for (u32 i = 0; i < 4; ++i)
                grid[j][i] = mesh.AddVertex({f32(i), 0.3f * f32((i * 7 + j * 3) % 4), f32(j)});
        u32 key = 1;
        for (u32 j = 0; j < 3; ++j)
            for (u32 i = 0; i < 3; ++i)
                AddKeyedFace(mesh, ECrystalFace_QuadPatch,
                             {grid[j][i], grid[j][i + 1], grid[j + 1][i], grid[j + 1][i + 1]}, key++);
        AddKeyedFace(mesh, ECrystalFace_TrianglePatch,
                     {grid[0][1], grid[0][0], mesh.AddVertex({0.5f, 1, -1})}, key);
    }
};

TEST_F(SSheetFixture, UpdateRebuildsOnceAndKeepsTheCounts)
{
    const u32 faces = mesh.m_Faces.GetCount();
    const u32 edges = mesh.m_Edges.GetCount();
    CCrystalLink* link = mesh.AddLink(3);
    mesh.m_Faces[2]->m_CreatorLink = link;
    mesh.m_Edges[5]->m_CreatorLink = link;
    mesh.Update();
    EXPECT_EQ(mesh.m_ChangedFlags, 0u);
    EXPECT_EQ(mesh.m_Faces.GetCount(), faces);
    EXPECT_EQ(mesh.m_Edges.GetCount(), edges);
    EXPECT_EQ(mesh.m_Faces[2]->m_CreatorLink, nullptr);
    EXPECT_EQ(mesh.m_Edges[5]->m_CreatorLink, nullptr);
    for (u32 f = 0; f < 9; ++f)
        EXPECT_EQ(mesh.m_Faces[f]->GetBuiltVertexCount(), 17u * 17u) << f;

    // Every curved edge without a guide runs from A at 0 to B at 1, and
    // every built normal of these non-degenerate patches has unit length.
    for (CCrystalEdge* edge : mesh.m_Edges)
    {
        EXPECT_EQ(edge->m_FaceSides.GetCount(), edge->m_FaceKeys.GetCount());
        SCrystalEdgeSample sample;
        EvaluateEdge(edge, 0.0f, sample);
        EXPECT_NEAR((sample.m_Point - edge->m_VertexA->m_Position).GetLength(), 0.0f, 1e-5f);
        EvaluateEdge(edge, 1.0f, sample);
        EXPECT_NEAR((sample.m_Point - edge->m_VertexB->m_Position).GetLength(), 0.0f, 1e-5f);
    }
    const std::vector<SCrystalBuiltVertex> first = AllBuilt(mesh);
    u32 notUnit = 0;
    for (const SCrystalBuiltVertex& v : first)
        notUnit += std::fabs(v.m_Normal.GetLength() - 1.0f) < 1e-5f ? 0 : 1;
    EXPECT_EQ(notUnit, 0u);

    // An unchanged mesh is not rebuilt.
    mesh.m_Vertices[5]->m_Position.y += 1.0f;
    mesh.Update();
    EXPECT_TRUE(SameBuilt(AllBuilt(mesh), first));
    mesh.m_Vertices[5]->m_Position.y -= 1.0f;
    // A second rebuild of the same mesh changes nothing.
    mesh.m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    mesh.Update();
    EXPECT_TRUE(SameBuilt(AllBuilt(mesh), first));
    EXPECT_EQ(mesh.m_Edges.GetCount(), edges);
}

TEST_F(SSheetFixture, NeighbouringPatchesShareTheirBorders)
{
    mesh.Update();
    // Faces 0 and 1 meet along the side B-D of face 0, C-A... of face 1:
    // their built points along it agree.
    SCrystalBorder left, right;
    mesh.m_Faces[0]->GetBorder(left, 1, 3, true);
    mesh.m_Faces[1]->GetBorder(right, 0, 2, false);
    ASSERT_EQ(left.m_Count, right.m_Count);
    for (u32 k = 0; k < left.m_Count; ++k)
    {
        const GmVec3 p = left.m_Vertices[left.m_First + k * u32(left.m_Step)].m_Position;
        const GmVec3 q = right.m_Vertices[right.m_First + k * u32(right.m_Step)].m_Position;
        EXPECT_NEAR((p - q).GetLength(), 0.0f, 1e-5f) << k;
    }
}

TEST(CrystalRebuild, PlainQuadIsStraightAndFlat)
{
    CCrystalMesh mesh;
    CCrystalVertex* v[4];
    for (u32 i = 0; i < 4; ++i)
        v[i] = mesh.AddVertex({f32(i & 1), 2.0f, f32(i >> 1)});
    CCrystalFace* quad = mesh.AddQuad(v[0], v[1], v[2], v[3]);
    quad->m_FlatGroup = 0;
    mesh.Update();
    for (CCrystalEdge* edge : mesh.m_Edges)
        EXPECT_EQ(edge->m_IsStraight, 1u);
    EXPECT_EQ(quad->m_Normal, (GmVec3{0, -1, 0}));
    for (u32 k = 0; k < 4; ++k)
        EXPECT_EQ(quad->GetBuiltVertex(k)->m_Normal, quad->m_Normal);
    // A face without all its corners is left out of the pass.
    mesh.AddFace(ECrystalFace_QuadPatch);
    mesh.AddFace(ECrystalFace_TrianglePatch);
    mesh.Update();
    EXPECT_EQ(mesh.m_ChangedFlags, 0u);
}

TEST(CrystalRebuild, SmoothingWeightsZeroAndOne)
{
    // Three triangles around the vertex top, each with its own normal.
    CCrystalMesh mesh;
    CCrystalVertex* top = mesh.AddVertex({0, 1, 0});
    CCrystalVertex* ring[4];
    for (u32 i = 0; i < 4; ++i)
        ring[i] = mesh.AddVertex({std::cos(1.5f * f32(i)), 0.0f, std::sin(1.5f * f32(i))});
    CCrystalFace* faces[3];
    for (u32 i = 0; i < 3; ++i)
        faces[i] = mesh.AddTriangle(top, ring[i + 1], ring[i]);
    mesh.m_SmoothWeights.SetCount(2);
    mesh.m_SmoothWeights[0] = 0.0f;
    mesh.m_SmoothWeights[1] = 1.0f;
    faces[0]->m_SmoothGroup = 0;
    faces[1]->m_SmoothGroup = 1;
    faces[2]->m_SmoothGroup = 1;
    mesh.Update();
    // Weight 0: faceted.
    EXPECT_NEAR((faces[0]->GetBuiltVertexOf(top)->m_Normal - faces[0]->m_Normal).GetLength(), 0.0f, 1e-6f);
    // Weight 1: the group's average at the vertex.
    const GmVec3 average = (faces[1]->m_Normal + faces[2]->m_Normal).GetNormalized();
    for (CCrystalFace* face : {faces[1], faces[2]})
    {
        const GmVec3 n = face->GetBuiltVertexOf(top)->m_Normal;
        EXPECT_NEAR((n - average).GetLength(), 0.0f, 1e-6f);
    }
}

TEST(CrystalRebuild, CompactAndResetSmoothGroups)
{
    CCrystalMesh mesh;
    for (u32 i = 0; i < 4; ++i)
        mesh.AddFace(ECrystalFace_Triangle);
    mesh.m_SmoothWeights.SetCount(4);
    const f32 Weights[4] = {0.0f, 0.1f, 0.2f, 0.3f};
    for (u32 g = 0; g < 4; ++g)
        mesh.m_SmoothWeights[g] = Weights[g];
    const u32 Groups[4] = {3, 1, 3, 1};
    for (u32 i = 0; i < 4; ++i)
        mesh.m_Faces[i]->m_SmoothGroup = Groups[i];
    mesh.CompactSmoothGroups();
    ASSERT_EQ(mesh.m_SmoothWeights.GetCount(), 2u);
    EXPECT_EQ(mesh.m_SmoothWeights[0], 0.3f);
    EXPECT_EQ(mesh.m_SmoothWeights[1], 0.1f);
    const u32 Compacted[4] = {0, 1, 0, 1};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(mesh.m_Faces[i]->m_SmoothGroup, Compacted[i]);

    // A group read from a file beyond the weights (a flat face keeps it
    // through the rebuild) takes the preset weight.
    mesh.m_Faces[1]->m_SmoothGroup = 0xFFFFFFF0u;
    mesh.CompactSmoothGroups();
    ASSERT_EQ(mesh.m_SmoothWeights.GetCount(), 3u);
    EXPECT_EQ(mesh.m_SmoothWeights[0], 0.3f);
    EXPECT_EQ(mesh.m_SmoothWeights[1], 0.5f);
    EXPECT_EQ(mesh.m_SmoothWeights[2], 0.1f);
    EXPECT_EQ(mesh.m_Faces[1]->m_SmoothGroup, 1u);
    EXPECT_EQ(mesh.m_Faces[3]->m_SmoothGroup, 2u);

    mesh.ResetSmoothGroups();
    EXPECT_EQ(mesh.m_SmoothWeights.GetCount(), 1u);
    EXPECT_EQ(mesh.m_SmoothWeights[0], 0.3f);
    EXPECT_EQ(mesh.m_Faces[1]->m_SmoothGroup, 0u);
    // No weight at all (a file with none): one preset weight.
    mesh.m_SmoothWeights.Clear();
    mesh.ResetSmoothGroups();
    ASSERT_EQ(mesh.m_SmoothWeights.GetCount(), 1u);
    EXPECT_EQ(mesh.m_SmoothWeights[0], 0.5f);
}

TEST(CrystalRebuild, DefaultShapeIsBuilt)
{
    CCrystalMesh shape;
    shape.ResetToDefaultShape();
    EXPECT_EQ(shape.m_Vertices.GetCount(), 12u);
    EXPECT_EQ(shape.m_Faces.GetCount(), 5u);
    EXPECT_EQ(shape.m_Edges.GetCount(), 16u);
    EXPECT_EQ(shape.m_ChangedFlags, 0u);
    for (CCrystalFace* face : shape.m_Faces)
    {
        EXPECT_EQ(static_cast<CCrystalQuadPatch*>(face)->GetTargetLevel(), 4u);
        // No edge is curved: each patch holds its four corners.
        ASSERT_EQ(face->GetBuiltVertexCount(), 4u);
        for (u32 k = 0; k < 4; ++k)
            EXPECT_EQ(face->GetBuiltVertex(k)->m_Position, face->GetCorner(k)->m_Position);
        EXPECT_GT(face->m_Normal.y, 0.0f);
    }
}
} // namespace
