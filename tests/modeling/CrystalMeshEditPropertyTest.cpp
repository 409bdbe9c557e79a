// The editing operations on a closed box, of six plain quads and of six quad
// patches: each operation that keeps the surface closed must keep it a
// sphere (every edge between exactly two faces, V - E + F = 2), walked once
// in each direction along every edge, with every face facing out.
#include "CrystalTestUtil.h"

#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalFlat.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalQuad.h"
#include "modeling/CrystalTriangle.h"
#include "modeling/CrystalVertex.h"

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

namespace
{
using CrystalTest::SModelingFixture;

// The box [-1, 1]^3 as six faces of the kind, facing out.
void MakeEditBox(CCrystalMesh& mesh, u32 kind)
{
    CCrystalFlatMesh flat;
    CrystalTest::MakeBoxFlat(flat);
    const u32 kinds[6] = {kind, kind, kind, kind, kind, kind};
    ASSERT_TRUE(mesh.MakeFromFlat(flat, kinds, true));
    for (CCrystalFace* face : mesh.m_Faces)
        face->UpdateNormal();
}

const u8* EditWindingOf(const CCrystalFace* face)
{
    return face->GetVertexCount() == 3 ? CrystalTriangleWinding : CrystalQuadWinding;
}

// Six times the volume the faces enclose, each face cut into a fan along
// its winding: positive when they all face out.
f64 EditSignedVolume(const CCrystalMesh& mesh)
{
    f64 volume = 0.0;
    for (const CCrystalFace* face : mesh.m_Faces)
    {
        const u32 n = face->GetVertexCount();
        const u8* winding = EditWindingOf(face);
        const GmVec3& p0 = face->GetCorner(winding[0])->m_Position;
        for (u32 k = 1; k + 1 < n; ++k)
        {
            const GmVec3& p1 = face->GetCorner(winding[k])->m_Position;
            const GmVec3& p2 = face->GetCorner(winding[k + 1])->m_Position;
            volume += f64(p0.Dot(p1.Cross(p2)));
        }
    }
    return volume;
}

// The checks every closed result must pass.
void ExpectClosedSphere(const CCrystalMesh& mesh, f64 volume)
{
    // Every vertex is in use, so the counts are the surface's.
    for (const CCrystalVertex* v : mesh.m_Vertices)
        EXPECT_GT(v->m_Faces.GetCount(), 0u);
    EXPECT_EQ(s64(mesh.m_Vertices.GetCount()) - s64(mesh.m_Edges.GetCount()) + s64(mesh.m_Faces.GetCount()),
              2);
    for (const CCrystalEdge* edge : mesh.m_Edges)
    {
        ASSERT_NE(edge, nullptr);
        CCrystalFace* f1;
        CCrystalFace* f2;
        ASSERT_EQ(edge->GetCommonFaces(f1, f2), 2u);
        const u32 forward = u32(f1->IsForwardPair(edge->m_VertexA, edge->m_VertexB)) +
                            u32(f2->IsForwardPair(edge->m_VertexA, edge->m_VertexB));
        const u32 backward = u32(f1->IsForwardPair(edge->m_VertexB, edge->m_VertexA)) +
                             u32(f2->IsForwardPair(edge->m_VertexB, edge->m_VertexA));
        EXPECT_EQ(forward, 1u);
        EXPECT_EQ(backward, 1u);
    }
    // Every side of every face is an edge of the list.
    for (const CCrystalFace* face : mesh.m_Faces)
    {
        const u32 n = face->GetVertexCount();
        const u8* winding = EditWindingOf(face);
        for (u32 s = 0; s < n; ++s)
            EXPECT_NE(mesh.FindEdge(face->GetCorner(winding[s]), face->GetCorner(winding[(s + 1) % n])),
                      nullptr);
    }
    const f64 now = EditSignedVolume(mesh);
    EXPECT_GT(now * volume, 0.0);
    // Every face normal points away from the (convex or star-shaped) solid's
    // middle.
    GmVec3 middle = {0.0f, 0.0f, 0.0f};
    for (const CCrystalVertex* v : mesh.m_Vertices)
        middle += v->m_Position;
    middle *= 1.0f / f32(mesh.m_Vertices.GetCount());
    for (const CCrystalFace* face : mesh.m_Faces)
        EXPECT_GT(face->m_Normal.Dot(face->ComputeCentroid() - middle), 0.0f);
}

class CrystalMeshEditBox : public SModelingFixture, public ::testing::WithParamInterface<u32>
{
protected:
    void SetUp() override
    {
        SModelingFixture::SetUp();
        MakeEditBox(m_Mesh, GetParam());
        m_Mesh.Update();
        m_Volume = EditSignedVolume(m_Mesh);
        ASSERT_GT(m_Volume, 0.0);
        ExpectClosedSphere(m_Mesh, m_Volume);
    }

    // Runs the rebuild and checks the result.
    void Check()
    {
        EXPECT_EQ(m_Mesh.m_ChangedFlags, CCrystalMesh::ChangedGeometry);
        m_Mesh.Update();
        ExpectClosedSphere(m_Mesh, m_Volume);
    }

    CCrystalFaceList AllFaces() const
    {
        CCrystalFaceList all;
        for (CCrystalFace* face : m_Mesh.m_Faces)
            all.Add(face);
        return all;
    }

    CCrystalMesh m_Mesh;
    f64 m_Volume = 0.0;
};

TEST_P(CrystalMeshEditBox, TriangulateAllThenJoinAll)
{
    m_Mesh.TriangulateAll();
    EXPECT_EQ(m_Mesh.m_Faces.GetCount(), 12u);
    EXPECT_EQ(m_Mesh.m_Edges.GetCount(), 18u);
    for (const CCrystalFace* face : m_Mesh.m_Faces)
        EXPECT_EQ(face->GetKind(), GetParam() + 2);
    Check();
    m_Mesh.JoinAllTriangles();
    EXPECT_EQ(m_Mesh.m_Faces.GetCount(), 6u);
    EXPECT_EQ(m_Mesh.m_Edges.GetCount(), 12u);
    for (const CCrystalFace* face : m_Mesh.m_Faces)
        EXPECT_EQ(face->GetKind(), GetParam());
    Check();
}

TEST_P(CrystalMeshEditBox, SplitAnyEdge)
{
    const u32 edges = m_Mesh.m_Edges.GetCount();
    for (u32 e = 0; e < edges; ++e)
    {
        SCOPED_TRACE(e);
        CCrystalMesh mesh;
        MakeEditBox(mesh, GetParam());
        CCrystalEdge* edge = mesh.m_Edges[e];
        CCrystalFaceList out;
        mesh.SplitEdge(edge, (edge->m_VertexA->m_Position + edge->m_VertexB->m_Position) * 0.5f, &out);
        EXPECT_EQ(out.GetCount(), 4u);
        EXPECT_EQ(mesh.m_Vertices.GetCount(), 9u);
        EXPECT_EQ(mesh.m_Faces.GetCount(), 8u);
        EXPECT_EQ(mesh.m_ChangedFlags, CCrystalMesh::ChangedGeometry);
        mesh.Update();
        ExpectClosedSphere(mesh, m_Volume);
    }
}

TEST_P(CrystalMeshEditBox, ExtrudeOneFace)
{
    // The top face (z = 1), moved out along its normal as the caller does.
    CCrystalFace* top = nullptr;
    for (CCrystalFace* face : m_Mesh.m_Faces)
        if (face->m_Normal.z > 0.5f)
            top = face;
    ASSERT_NE(top, nullptr);
    CCrystalFaceList listed;
    listed.Add(top);
    CCrystalFaceList walls;
    m_Mesh.ExtrudeFaces(true, listed, &walls);
    ASSERT_EQ(walls.GetCount(), 4u);
    for (const CCrystalFace* wall : walls)
        EXPECT_EQ(wall->GetKind(),
                  GetParam() == ECrystalFace_QuadPatch ? ECrystalFace_QuadPatch : ECrystalFace_Quad);
    EXPECT_EQ(m_Mesh.m_Vertices.GetCount(), 12u);
    EXPECT_EQ(m_Mesh.m_Edges.GetCount(), 20u);
    EXPECT_EQ(m_Mesh.m_Faces.GetCount(), 10u);
    CCrystalVertexList corners;
    for (u32 k = 0; k < 4; ++k)
        corners.Add(top->GetCorner(k));
    m_Mesh.TranslateVertices(corners, top->m_Normal);
    Check();
    EXPECT_GT(EditSignedVolume(m_Mesh), m_Volume);
}

TEST_P(CrystalMeshEditBox, MirrorWholeMesh)
{
    CCrystalFaceList out;
    m_Mesh.MirrorFaces({0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 0.0f}, AllFaces(), &out);
    EXPECT_EQ(out.GetCount(), 6u);
    Check();
    // Off the centre the box moves, and stays a closed box facing out.
    m_Mesh.MirrorFaces({1.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, AllFaces(), &out);
    Check();
    for (const CCrystalVertex* v : m_Mesh.m_Vertices)
        EXPECT_GE(v->m_Position.x, 5.0f - 1e-5f);
}

TEST_P(CrystalMeshEditBox, FlipNegatesEveryNormal)
{
    const CCrystalFaceList before = AllFaces();
    std::vector<GmVec3> normals;
    std::vector<std::vector<CCrystalVertex*>> corners;
    for (const CCrystalFace* face : before)
    {
        normals.push_back(face->m_Normal);
        corners.emplace_back();
        for (u32 k = 0; k < 4; ++k)
            corners.back().push_back(face->GetCorner(k));
    }
    CCrystalFaceList flipped;
    m_Mesh.FlipFaces(before, &flipped);
    ASSERT_EQ(flipped.GetCount(), 6u);
    for (u32 i = 0; i < 6; ++i)
        CrystalTest::ExpectNear(flipped[i]->m_Normal, normals[i] * -1.0f);
    EXPECT_LT(EditSignedVolume(m_Mesh), 0.0);
    m_Mesh.FlipFaces(flipped, &flipped);
    for (u32 i = 0; i < 6; ++i)
        for (u32 k = 0; k < 4; ++k)
            EXPECT_EQ(flipped[i]->GetCorner(k), corners[i][k]);
    Check();
}

TEST_P(CrystalMeshEditBox, DetachSharesNothing)
{
    // Two neighbouring faces of the box, listed once and once more.
    CCrystalFaceList listed;
    listed.Add(m_Mesh.m_Faces[0]);
    listed.Add(m_Mesh.m_Faces[2]);
    listed.Add(m_Mesh.m_Faces[0]);
    const std::unordered_set<const CCrystalFace*> set = {m_Mesh.m_Faces[0], m_Mesh.m_Faces[2]};
    // Faces 0 (x = -1) and 2 (y = -1) share one side; each has 3 sides on
    // the others, and all six of their vertices are corners of others too.
    EXPECT_EQ(m_Mesh.DetachFaces(listed), 6u);
    EXPECT_EQ(m_Mesh.m_ChangedFlags, CCrystalMesh::ChangedGeometry);
    for (const CCrystalVertex* v : m_Mesh.m_Vertices)
    {
        u32 in = 0;
        for (const CCrystalFace* face : v->m_Faces)
            in += u32(set.count(face));
        EXPECT_TRUE(in == 0 || in == v->m_Faces.GetCount());
    }
    for (const CCrystalEdge* edge : m_Mesh.m_Edges)
    {
        CCrystalFace* f1;
        CCrystalFace* f2;
        const u32 n = edge->GetCommonFaces(f1, f2);
        ASSERT_GE(n, 1u);
        if (n == 2)
        {
            EXPECT_EQ(set.count(f1), set.count(f2));
        }
    }
    // 8 + 6 vertices, 12 + 6 edges: two open pieces.
    EXPECT_EQ(m_Mesh.m_Vertices.GetCount(), 14u);
    EXPECT_EQ(m_Mesh.m_Edges.GetCount(), 18u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CrystalMeshEditBox,
                         ::testing::Values(u32(ECrystalFace_Quad), u32(ECrystalFace_QuadPatch)),
                         [](const ::testing::TestParamInfo<u32>& info)
                         { return info.param == ECrystalFace_Quad ? "PlainQuads" : "QuadPatches"; });
} // namespace
