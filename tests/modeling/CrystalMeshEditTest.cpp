// The crystal mesh's editing operations, case by case: circles, transforms,
// marks, copies, mirroring, flipping, corner rotation, detaching, extruding,
// splitting, triangulating and joining.
#include "CrystalTestUtil.h"

#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalQuad.h"
#include "modeling/CrystalVertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using CrystalTest::ExpectNear;

template <class T>
CFastBuffer<T*> EditList(std::initializer_list<T*> elements)
{
    CFastBuffer<T*> list;
    for (T* e : elements)
        list.Add(e);
    return list;
}

// A plain quad over four new vertices (grid order), with its sides' edges
// and one channel whose pairs name the corners: corner k has (k, 10 k).
CCrystalFace* EditQuad(CCrystalMesh& mesh, const GmVec3& a, const GmVec3& b, const GmVec3& c, const GmVec3& d)
{
    CCrystalFace* face =
        mesh.AddQuad(mesh.AddVertex(a), mesh.AddVertex(b), mesh.AddVertex(c), mesh.AddVertex(d));
    const s32 channel = face->AddTexCoordChannel();
    for (u32 k = 0; k < 4; ++k)
        face->m_TexCoordChannels[u32(channel)].m_Corners[k].Set(f32(k), 10.0f * f32(k));
    return face;
}

std::vector<CCrystalVertex*> EditCorners(const CCrystalFace* face)
{
    std::vector<CCrystalVertex*> corners;
    for (u32 k = 0; k < face->GetVertexCount(); ++k)
        corners.push_back(face->GetCorner(k));
    return corners;
}

// The mesh with its change word cleared, as after a rebuild.
void EditClearChanged(CCrystalMesh& mesh)
{
    mesh.m_ChangedFlags = 0;
}

TEST(CrystalMeshEdit, AddCircleCounts)
{
    struct SCase
    {
        u32 n;
        f32 radius;
        u32 vertices, edges, quads, triangles;
    };
    const SCase cases[] = {{2, 1.0f, 0, 0, 0, 0}, {6, 0.0f, 0, 0, 0, 0}, {3, 1.0f, 3, 3, 0, 1},
                           {4, 1.0f, 4, 4, 1, 0}, {5, 1.0f, 5, 6, 1, 1}, {6, 1.0f, 6, 7, 2, 0},
                           {8, 2.0f, 8, 10, 3, 0}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.n);
        CCrystalMesh mesh;
        CCrystalFaceList faces;
        faces.Add(nullptr); // emptied first
        mesh.AddCircle({1.0f, 2.0f, 3.0f}, c.radius, c.n, {0.0f, 0.0f, 1.0f}, &faces);
        EXPECT_EQ(mesh.m_Vertices.GetCount(), c.vertices);
        EXPECT_EQ(mesh.m_Edges.GetCount(), c.edges);
        u32 quads = 0, triangles = 0;
        for (const CCrystalFace* face : mesh.m_Faces)
            (face->GetKind() == ECrystalFace_Quad ? quads : triangles) += 1;
        EXPECT_EQ(quads, c.quads);
        EXPECT_EQ(triangles, c.triangles);
        if (c.vertices == 0)
            continue;
        EXPECT_EQ(faces.GetCount(), c.quads + c.triangles);
        EXPECT_EQ(mesh.m_ChangedFlags, CCrystalMesh::ChangedGeometry);
        // Every face side is an edge, and every edge borders a face.
        for (const CCrystalEdge* edge : mesh.m_Edges)
        {
            CCrystalFace* f1;
            CCrystalFace* f2;
            EXPECT_GE(edge->GetCommonFaces(f1, f2), 1u);
        }
    }
    // No axis, no circle.
    CCrystalMesh mesh;
    mesh.AddCircle({0.0f, 0.0f, 0.0f}, 1.0f, 6, {0.0f, 0.0f, 0.0f}, nullptr);
    EXPECT_EQ(mesh.m_Vertices.GetCount(), 0u);
}

TEST(CrystalMeshEdit, AddCircleLayoutAndTurn)
{
    // About x: (0, r cos, r sin); about y: (r sin, 0, r cos); about z:
    // (-r sin, r cos, 0), vertex i at angle i 2 pi / n.
    const GmVec3 axes[3] = {{2.0f, 5.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 3.0f}};
    for (u32 a = 0; a < 3; ++a)
    {
        CCrystalMesh mesh;
        mesh.AddCircle({1.0f, 1.0f, 1.0f}, 2.0f, 4, axes[a], nullptr);
        ASSERT_EQ(mesh.m_Vertices.GetCount(), 4u);
        EXPECT_TRUE(mesh.m_Faces.GetCount() == 0);
        const GmVec3 expected[3] = {{1.0f, 1.0f, 3.0f}, {3.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, 1.0f}};
        ExpectNear(mesh.m_Vertices[1]->m_Position, expected[a]);
        ExpectNear(mesh.m_Vertices[0]->m_Position,
                   a == 1 ? GmVec3{1.0f, 1.0f, 3.0f} : GmVec3{1.0f, 3.0f, 1.0f});
    }
    // The disc's corners in grid order; a negative axis component turns it.
    CCrystalMesh up;
    CCrystalFaceList upFaces;
    up.AddCircle({0.0f, 0.0f, 0.0f}, 1.0f, 5, {0.0f, 0.0f, 1.0f}, &upFaces);
    ASSERT_EQ(upFaces.GetCount(), 2u);
    CCrystalVertex* const* v = up.m_Vertices.GetData();
    EXPECT_EQ(EditCorners(upFaces[0]), (std::vector<CCrystalVertex*>{v[3], v[1], v[4], v[0]}));
    EXPECT_EQ(EditCorners(upFaces[1]), (std::vector<CCrystalVertex*>{v[2], v[1], v[3]}));
    EXPECT_NE(up.FindEdge(v[3], v[1]), nullptr);
    CCrystalMesh down;
    CCrystalFaceList downFaces;
    down.AddCircle({0.0f, 0.0f, 0.0f}, 1.0f, 5, {1.0f, 0.0f, -1.0f}, &downFaces);
    // x is the axis; the negative z still turns the faces.
    ASSERT_EQ(downFaces.GetCount(), 2u);
    CCrystalVertex* const* w = down.m_Vertices.GetData();
    EXPECT_EQ(EditCorners(downFaces[0]), (std::vector<CCrystalVertex*>{w[1], w[3], w[0], w[4]}));
    EXPECT_EQ(EditCorners(downFaces[1]), (std::vector<CCrystalVertex*>{w[2], w[3], w[1]}));
    EXPECT_NEAR(w[1]->m_Position.x, 0.0f, 1e-6f);
    // Both faces of a disc face the same way, opposite to the turned disc's.
    EXPECT_GT(upFaces[0]->m_Normal.Dot(upFaces[1]->m_Normal), 0.99f);
    CCrystalMesh downZ;
    CCrystalFaceList downZFaces;
    downZ.AddCircle({0.0f, 0.0f, 0.0f}, 1.0f, 5, {0.0f, 0.0f, -1.0f}, &downZFaces);
    EXPECT_LT(upFaces[0]->m_Normal.Dot(downZFaces[0]->m_Normal), -0.99f);
    EXPECT_LT(upFaces[1]->m_Normal.Dot(downZFaces[1]->m_Normal), -0.99f);
}

TEST(CrystalMeshEdit, RotateTranslateScale)
{
    struct SCase
    {
        GmVec3 axis, from, to;
    };
    const SCase cases[] = {
        {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {{2.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, // the first nonzero component: x
        {{0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
    };
    for (const SCase& c : cases)
    {
        CCrystalMesh mesh;
        CCrystalVertex* v = mesh.AddVertex(c.from);
        v->m_Normal = c.from;
        EditClearChanged(mesh);
        mesh.RotateVertices(EditList({v}), 90.0f, {0.0f, 0.0f, 0.0f}, c.axis);
        ExpectNear(v->m_Position, c.to);
        ExpectNear(v->m_Normal, c.to);
        EXPECT_EQ(mesh.m_ChangedFlags, CCrystalMesh::ChangedGeometry);
    }
    CCrystalMesh mesh;
    CCrystalVertex* v = mesh.AddVertex({2.0f, 0.0f, 0.0f});
    v->m_Normal.Set(0.0f, 1.0f, 0.0f);
    // About a centre: (2, 0, 0) turns about (1, 0, 0) to (1, 1, 0).
    mesh.RotateVertices(EditList({v}), 90.0f, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    ExpectNear(v->m_Position, {1.0f, 1.0f, 0.0f});
    v->m_Position.Set(2.0f, 0.0f, 0.0f);
    mesh.ScaleVertices(EditList({v}), {2.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f});
    ExpectNear(v->m_Position, {3.0f, 0.0f, 0.0f});
    mesh.TranslateVertices(EditList({v, v}), {0.5f, -1.0f, 2.0f}); // listed twice, moved once
    ExpectNear(v->m_Position, {3.5f, -1.0f, 2.0f});
    ExpectNear(v->m_Normal, {-1.0f, 0.0f, 0.0f}); // only the rotation turned it
}

TEST(CrystalMeshEdit, BendVertices)
{
    CCrystalMesh mesh;
    CCrystalVertex* q = mesh.AddVertex({1.0f, 0.0f, 0.0f});
    CCrystalVertex* far = mesh.AddVertex({1.0f, 0.0f, 2.0f});
    CCrystalVertex* half = mesh.AddVertex({1.0f, 0.0f, -1.0f});
    far->m_Normal.Set(1.0f, 0.0f, 0.0f);
    // q is nearest the centre; the bend runs along d x axis = (0, 0, 1);
    // the farthest vertex turns by the whole angle, the others by their
    // share of it.
    mesh.BendVertices(EditList({q, far, half}), 90.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    ExpectNear(q->m_Position, {1.0f, 0.0f, 0.0f});
    ExpectNear(far->m_Position, {0.0f, 0.0f, -1.0f});
    ExpectNear(far->m_Normal, {0.0f, 0.0f, -1.0f});
    const f32 r = std::sqrt(0.5f);
    ExpectNear(half->m_Position, {r, 0.0f, r});
    // Without a vertical axis component nothing moves.
    mesh.BendVertices(EditList({q, far}), 90.0f, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    ExpectNear(far->m_Position, {0.0f, 0.0f, -1.0f});
    // One vertex, or all of them on the bend's plane: no extent across the
    // bend, so nothing moves (and no position becomes NaN).
    CCrystalMesh flat;
    CCrystalVertex* a = flat.AddVertex({1.0f, 0.0f, 0.0f});
    CCrystalVertex* b = flat.AddVertex({3.0f, 0.0f, 0.0f});
    flat.BendVertices(EditList({a}), 45.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    flat.BendVertices(EditList({a, b}), 45.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    ExpectNear(a->m_Position, {1.0f, 0.0f, 0.0f});
    ExpectNear(b->m_Position, {3.0f, 0.0f, 0.0f});
    EXPECT_EQ(flat.m_ChangedFlags, CCrystalMesh::ChangedGeometry);
}

TEST(CrystalMeshEdit, MarkElements)
{
    CCrystalMesh mesh;
    CCrystalFace* face =
        EditQuad(mesh, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f});
    CCrystalVertex* lone = mesh.AddVertex({5.0f, 5.0f, 5.0f});
    CCrystalVertex* x = mesh.AddVertex({6.0f, 5.0f, 5.0f});
    CCrystalVertex* y = mesh.AddVertex({7.0f, 5.0f, 5.0f});
    CCrystalVertex* untouched = mesh.AddVertex({8.0f, 5.0f, 5.0f});
    CCrystalEdge* edge = mesh.AddEdge(x, y);
    untouched->m_Index = 7;
    const CCrystalFaceList faces = EditList({face});
    const CCrystalEdgeList edges = EditList({edge});
    const CCrystalVertexList vertices = EditList({lone});
    mesh.MarkElements(&faces, &edges, &vertices);
    for (CCrystalVertex* v : mesh.m_Vertices)
        EXPECT_EQ(v->m_Index, v == untouched ? 0u : 1u);
    mesh.MarkElements(nullptr, nullptr, nullptr);
    for (CCrystalVertex* v : mesh.m_Vertices)
        EXPECT_EQ(v->m_Index, 0u);
}

TEST(CrystalMeshEdit, DuplicateFacesAndEdges)
{
    CCrystalMesh mesh;
    CCrystalFace* left =
        EditQuad(mesh, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f});
    CCrystalFace* right = mesh.AddQuad(left->GetCorner(1), mesh.AddVertex({2.0f, 0.0f, 0.0f}),
                                       left->GetCorner(3), mesh.AddVertex({2.0f, 1.0f, 0.0f}));
    mesh.FindEdge(left->GetCorner(1), left->GetCorner(3))->m_IsCurved = 1;
    mesh.FindEdge(left->GetCorner(0), left->GetCorner(1))->m_LineId = 9;
    left->m_SurfaceId = 4;
    left->m_FlatGroup = 2;
    EditClearChanged(mesh);
    CCrystalFaceList copies;
    mesh.DuplicateFaces(EditList({left, right}), &copies);
    ASSERT_EQ(copies.GetCount(), 2u);
    // The two copies share their two corners at equal positions, like the
    // originals: 6 new vertices and 7 new edges.
    EXPECT_EQ(mesh.m_Vertices.GetCount(), 12u);
    EXPECT_EQ(mesh.m_Edges.GetCount(), 14u);
    EXPECT_EQ(mesh.m_Faces.GetCount(), 4u);
    EXPECT_EQ(copies[0]->GetCorner(1), copies[1]->GetCorner(0));
    for (u32 k = 0; k < 4; ++k)
    {
        EXPECT_NE(copies[0]->GetCorner(k), left->GetCorner(k));
        EXPECT_EQ(copies[0]->GetCorner(k)->m_Position, left->GetCorner(k)->m_Position);
        EXPECT_EQ(copies[0]->m_TexCoordChannels[0].m_Corners[k], left->m_TexCoordChannels[0].m_Corners[k]);
    }
    EXPECT_EQ(copies[0]->GetKind(), ECrystalFace_Quad);
    EXPECT_EQ(copies[0]->m_SurfaceId, 4u);
    EXPECT_EQ(mesh.FindEdge(copies[0]->GetCorner(1), copies[0]->GetCorner(3))->m_IsCurved, 1u);
    EXPECT_EQ(mesh.FindEdge(copies[0]->GetCorner(0), copies[0]->GetCorner(1))->m_LineId, 9u);
    EXPECT_EQ(mesh.m_ChangedFlags, CCrystalMesh::ChangedGeometry);

    CCrystalEdgeList edgeCopies;
    CCrystalEdge* curved = mesh.FindEdge(left->GetCorner(1), left->GetCorner(3));
    CCrystalEdge* top = mesh.FindEdge(left->GetCorner(2), left->GetCorner(3));
    mesh.DuplicateEdges(EditList({curved, top}), &edgeCopies);
    ASSERT_EQ(edgeCopies.GetCount(), 2u);
    // Corner 3's copy serves both edges.
    EXPECT_EQ(mesh.m_Vertices.GetCount(), 15u);
    EXPECT_EQ(edgeCopies[0]->m_IsCurved, 1u);
    EXPECT_FALSE(edgeCopies[0]->HasVertex(curved->m_VertexA) || edgeCopies[0]->HasVertex(curved->m_VertexB));
    EXPECT_TRUE(edgeCopies[0]->HasVertex(edgeCopies[1]->m_VertexA) ||
                edgeCopies[0]->HasVertex(edgeCopies[1]->m_VertexB));
}

TEST(CrystalMeshEdit, FlipTwiceAndRotateCorners)
{
    CCrystalMesh mesh;
    CCrystalFace* quad =
        EditQuad(mesh, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f});
    quad->m_FlatGroup = 3;
    const std::vector<CCrystalVertex*> corners = EditCorners(quad);
    CCrystalFaceList list = EditList({quad});
    EditClearChanged(mesh);
    mesh.FlipFaces(list, &list);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(EditCorners(list[0]),
              (std::vector<CCrystalVertex*>{corners[1], corners[0], corners[3], corners[2]}));
    ExpectNear(list[0]->m_Normal, {0.0f, 0.0f, -1.0f});
    EXPECT_EQ(list[0]->m_TexCoordChannels[0].m_Corners[0], (GmVec2{1.0f, 10.0f}));
    EXPECT_EQ(list[0]->m_FlatGroup, 3);
    EXPECT_EQ(mesh.m_ChangedFlags, CCrystalMesh::ChangedGeometry);
    mesh.FlipFaces(list, &list);
    EXPECT_EQ(EditCorners(list[0]), corners);
    EXPECT_EQ(list[0]->m_TexCoordChannels[0].m_Corners[1], (GmVec2{1.0f, 10.0f}));
    EXPECT_EQ(mesh.m_Faces.GetCount(), 1u);
    EXPECT_EQ(mesh.m_Edges.GetCount(), 4u);

    // Quads (1, 3, 0, 2) forward, (2, 0, 3, 1) backward; the pairs move with
    // the corners or stay.
    mesh.RotateCorners(true, true, list, &list);
    EXPECT_EQ(EditCorners(list[0]),
              (std::vector<CCrystalVertex*>{corners[1], corners[3], corners[0], corners[2]}));
    EXPECT_EQ(list[0]->m_TexCoordChannels[0].m_Corners[0], (GmVec2{1.0f, 10.0f}));
    ExpectNear(list[0]->m_Normal, {0.0f, 0.0f, 1.0f});
    mesh.RotateCorners(false, false, list, &list);
    EXPECT_EQ(EditCorners(list[0]), corners);
    EXPECT_EQ(list[0]->m_TexCoordChannels[0].m_Corners[0], (GmVec2{1.0f, 10.0f}));

    CCrystalMesh triangles;
    CCrystalFace* t = triangles.AddTriangle(triangles.AddVertex({0.0f, 0.0f, 0.0f}),
                                            triangles.AddVertex({1.0f, 0.0f, 0.0f}),
                                            triangles.AddVertex({0.0f, 1.0f, 0.0f}));
    const std::vector<CCrystalVertex*> tc = EditCorners(t);
    CCrystalFaceList tl = EditList({t});
    triangles.RotateCorners(true, false, tl, &tl);
    EXPECT_EQ(EditCorners(tl[0]), (std::vector<CCrystalVertex*>{tc[1], tc[2], tc[0]}));
    triangles.RotateCorners(false, false, tl, &tl);
    triangles.RotateCorners(false, false, tl, &tl);
    EXPECT_EQ(EditCorners(tl[0]), (std::vector<CCrystalVertex*>{tc[2], tc[0], tc[1]}));
    triangles.FlipFaces(tl, &tl);
    EXPECT_EQ(EditCorners(tl[0]), (std::vector<CCrystalVertex*>{tc[0], tc[2], tc[1]}));
}

TEST(CrystalMeshEdit, MirrorAcrossX)
{
    CCrystalMesh mesh;
    CCrystalFace* face =
        EditQuad(mesh, {1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.0f});
    const std::vector<CCrystalVertex*> corners = EditCorners(face);
    CCrystalFaceList out;
    mesh.MirrorFaces({3.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 5.0f}, EditList({face}), &out);
    ASSERT_EQ(out.GetCount(), 1u);
    EXPECT_EQ(EditCorners(out[0]),
              (std::vector<CCrystalVertex*>{corners[1], corners[0], corners[3], corners[2]}));
    ExpectNear(corners[0]->m_Position, {-1.0f, 0.0f, 0.0f});
    ExpectNear(corners[1]->m_Position, {-2.0f, 0.0f, 0.0f});
    ExpectNear(corners[3]->m_Position, {-2.0f, 1.0f, 0.0f});
    // Reflected and rewound: the face still faces +z.
    ExpectNear(out[0]->m_Normal, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(mesh.m_ChangedFlags, CCrystalMesh::ChangedGeometry);
}

TEST(CrystalMeshEdit, TriangulateThenJoin)
{
    CCrystalMesh mesh;
    CCrystalFace* quad =
        EditQuad(mesh, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f});
    quad->m_FlatGroup = 5;
    const std::vector<CCrystalVertex*> corners = EditCorners(quad);
    CCrystalFaceList triangles;
    EditClearChanged(mesh);
    EXPECT_EQ(mesh.TriangulateQuads(EditList({quad}), &triangles), 2u);
    ASSERT_EQ(triangles.GetCount(), 2u);
    EXPECT_EQ(mesh.m_Edges.GetCount(), 5u);
    EXPECT_NE(mesh.FindEdge(corners[1], corners[2]), nullptr);
    EXPECT_EQ(EditCorners(triangles[0]), (std::vector<CCrystalVertex*>{corners[0], corners[1], corners[2]}));
    EXPECT_EQ(EditCorners(triangles[1]), (std::vector<CCrystalVertex*>{corners[3], corners[2], corners[1]}));
    EXPECT_EQ(triangles[1]->GetKind(), ECrystalFace_Triangle);
    EXPECT_EQ(triangles[1]->m_TexCoordChannels[0].m_Corners[0], (GmVec2{3.0f, 30.0f}));
    EXPECT_EQ(triangles[1]->m_FlatGroup, 5);
    EXPECT_EQ(mesh.m_ChangedFlags, CCrystalMesh::ChangedGeometry);

    CCrystalFaceList quads;
    EXPECT_EQ(mesh.JoinTrianglesToQuads(triangles, &quads), 1u);
    ASSERT_EQ(quads.GetCount(), 1u);
    EXPECT_EQ(mesh.m_Faces.GetCount(), 1u);
    EXPECT_EQ(mesh.m_Edges.GetCount(), 4u);
    EXPECT_EQ(mesh.FindEdge(corners[1], corners[2]), nullptr);
    EXPECT_EQ(quads[0]->GetKind(), ECrystalFace_Quad);
    EXPECT_EQ(EditCorners(quads[0]), corners);
    for (u32 k = 0; k < 4; ++k)
        EXPECT_EQ(quads[0]->m_TexCoordChannels[0].m_Corners[k], (GmVec2{f32(k), 10.0f * f32(k)}));
    EXPECT_EQ(quads[0]->m_FlatGroup, 5);

    // A patch quad goes to triangle patches and back; a lone triangle is
    // not joined.
    CCrystalFaceList patch;
    mesh.ConvertToPatches(quads, &patch);
    ASSERT_EQ(patch[0]->GetKind(), ECrystalFace_QuadPatch);
    mesh.TriangulateAll();
    ASSERT_EQ(mesh.m_Faces.GetCount(), 2u);
    EXPECT_EQ(mesh.m_Faces[0]->GetKind(), ECrystalFace_TrianglePatch);
    EXPECT_EQ(mesh.JoinTrianglesToQuads(EditList({mesh.m_Faces[0]}), nullptr), 0u);
    mesh.JoinAllTriangles();
    ASSERT_EQ(mesh.m_Faces.GetCount(), 1u);
    EXPECT_EQ(mesh.m_Faces[0]->GetKind(), ECrystalFace_QuadPatch);
    CCrystalFaceList plain;
    mesh.ConvertToPlain(EditList({mesh.m_Faces[0]}), &plain);
    EXPECT_EQ(plain[0]->GetKind(), ECrystalFace_Quad);
    EXPECT_EQ(EditCorners(plain[0]), corners);
}

TEST(CrystalMeshEdit, DartIsNotJoined)
{
    // Two coplanar triangles facing the same way and sharing the side b-c,
    // whose quadrilateral a, b, d, c has a reflex corner at b: its
    // diagonals a-d and b-c do not cross.
    CCrystalMesh mesh;
    CCrystalVertex* a = mesh.AddVertex({0.0f, 0.0f, 0.0f});
    CCrystalVertex* b = mesh.AddVertex({4.0f, 0.0f, 0.0f});
    CCrystalVertex* c = mesh.AddVertex({0.0f, 4.0f, 0.0f});
    CCrystalVertex* d = mesh.AddVertex({6.0f, -1.0f, 0.0f});
    CCrystalFace* first = mesh.AddTriangle(a, b, c);
    CCrystalFace* second = mesh.AddTriangle(d, c, b);
    ExpectNear(first->m_Normal, second->m_Normal);
    EXPECT_EQ(mesh.JoinTrianglesToQuads(EditList({first, second}), nullptr), 0u);
    EXPECT_EQ(mesh.m_Faces.GetCount(), 2u);
    EXPECT_EQ(mesh.m_Edges.GetCount(), 5u);
    // Moved to make the quadrilateral convex, the pair joins.
    d->m_Position.Set(4.0f, 4.0f, 0.0f);
    first->UpdateNormal();
    second->UpdateNormal();
    EXPECT_EQ(mesh.JoinTrianglesToQuads(EditList({first, second}), nullptr), 1u);
    EXPECT_EQ(mesh.m_Edges.GetCount(), 4u);
}

TEST(CrystalMeshEdit, SplitEdge)
{
    CCrystalMesh mesh;
    CCrystalFace* quad =
        EditQuad(mesh, {0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {2.0f, 2.0f, 0.0f});
    const std::vector<CCrystalVertex*> c = EditCorners(quad);
    CCrystalEdge* bottom = mesh.FindEdge(c[0], c[1]);
    CCrystalFaceList out;
    // A vertex already lies there: nothing changes.
    EditClearChanged(mesh);
    mesh.SplitEdge(bottom, {2.0f, 2.0f, 0.0f}, &out);
    EXPECT_EQ(out.GetCount(), 0u);
    EXPECT_EQ(mesh.m_Vertices.GetCount(), 4u);
    EXPECT_EQ(mesh.m_Faces[0], quad);
    EXPECT_EQ(mesh.m_Edges.GetCount(), 4u);

    // The quad walks A -> B -> D -> C: splitting A-B gives X = B, Y = A, Z =
    // D, the triangle (new, B, D) and the quad (new, D, A, C) in grid order.
    mesh.SplitEdge(bottom, {1.5f, 0.0f, 0.0f}, &out);
    ASSERT_EQ(out.GetCount(), 2u);
    CCrystalVertex* n = mesh.m_Vertices[4];
    ExpectNear(n->m_Position, {1.5f, 0.0f, 0.0f});
    EXPECT_EQ(out[0]->GetKind(), ECrystalFace_Triangle);
    EXPECT_EQ(EditCorners(out[0]), (std::vector<CCrystalVertex*>{n, c[1], c[3]}));
    EXPECT_EQ(out[1]->GetKind(), ECrystalFace_Quad);
    EXPECT_EQ(EditCorners(out[1]), (std::vector<CCrystalVertex*>{n, c[3], c[0], c[2]}));
    ExpectNear(out[0]->m_Normal, {0.0f, 0.0f, 1.0f});
    ExpectNear(out[1]->m_Normal, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(mesh.FindEdge(c[0], c[1]), nullptr);
    EXPECT_NE(mesh.FindEdge(n, c[0]), nullptr);
    EXPECT_NE(mesh.FindEdge(n, c[1]), nullptr);
    EXPECT_NE(mesh.FindEdge(n, c[3]), nullptr);
    EXPECT_EQ(mesh.m_Edges.GetCount(), 6u);
    // The corners keep their pairs; the new one lies between A's and B's.
    EXPECT_EQ(out[1]->m_TexCoordChannels[0].m_Corners[1], (GmVec2{3.0f, 30.0f}));
    EXPECT_NEAR(out[0]->m_TexCoordChannels[0].m_Corners[0].x, 0.75f, 1e-6f);
    EXPECT_NEAR(out[0]->m_TexCoordChannels[0].m_Corners[0].y, 7.5f, 1e-5f);
    EXPECT_EQ(mesh.m_ChangedFlags, CCrystalMesh::ChangedGeometry);

    // A triangle patch becomes two triangle patches: (new, X, Z), (new, Z, Y).
    CCrystalMesh tri;
    CCrystalVertex* a = tri.AddVertex({0.0f, 0.0f, 0.0f});
    CCrystalVertex* b = tri.AddVertex({1.0f, 0.0f, 0.0f});
    CCrystalVertex* d = tri.AddVertex({0.0f, 1.0f, 0.0f});
    tri.EnsureEdge(d, a)->m_IsCurved = 1;
    CCrystalFace* t = tri.AddTriangle(a, b, d);
    ASSERT_EQ(t->GetKind(), ECrystalFace_TrianglePatch);
    tri.SplitEdge(tri.FindEdge(d, a), {0.0f, 0.5f, 0.0f}, &out);
    ASSERT_EQ(out.GetCount(), 2u);
    CCrystalVertex* m = tri.m_Vertices[3];
    EXPECT_EQ(EditCorners(out[0]), (std::vector<CCrystalVertex*>{m, a, b}));
    EXPECT_EQ(EditCorners(out[1]), (std::vector<CCrystalVertex*>{m, b, d}));
    EXPECT_EQ(out[1]->GetKind(), ECrystalFace_TrianglePatch);
}

TEST(CrystalMeshEdit, DetachMiddleOfThreeQuads)
{
    // A strip of three quads over 8 vertices and 10 edges.
    CCrystalMesh mesh;
    CCrystalVertex* v[8];
    for (u32 i = 0; i < 4; ++i)
    {
        v[i] = mesh.AddVertex({f32(i), 0.0f, 0.0f});
        v[4 + i] = mesh.AddVertex({f32(i), 1.0f, 0.0f});
    }
    CCrystalFace* faces[3];
    for (u32 i = 0; i < 3; ++i)
        faces[i] = mesh.AddQuad(v[i], v[i + 1], v[4 + i], v[5 + i]);
    ASSERT_EQ(mesh.m_Edges.GetCount(), 10u);
    EditClearChanged(mesh);
    EXPECT_EQ(mesh.DetachFaces(EditList({faces[1]})), 2u);
    EXPECT_EQ(mesh.m_Vertices.GetCount(), 12u);
    EXPECT_EQ(mesh.m_Edges.GetCount(), 12u);
    EXPECT_EQ(mesh.m_Faces.GetCount(), 3u);
    // The middle quad keeps its vertices; its neighbours moved off them.
    EXPECT_EQ(EditCorners(faces[1]), (std::vector<CCrystalVertex*>{v[1], v[2], v[5], v[6]}));
    for (CCrystalVertex* shared : {v[1], v[2], v[5], v[6]})
    {
        ASSERT_EQ(shared->m_Faces.GetCount(), 1u);
        EXPECT_EQ(shared->m_Faces[0], faces[1]);
    }
    EXPECT_NE(faces[0]->GetCorner(1), v[1]);
    EXPECT_EQ(faces[0]->GetCorner(1)->m_Position, v[1]->m_Position);
    EXPECT_EQ(faces[0]->GetCorner(0), v[0]);
    // Every face's sides are edges, each bordering just that face.
    for (CCrystalFace* face : faces)
        for (u32 s = 0; s < 4; ++s)
        {
            CCrystalEdge* edge = mesh.FindEdge(face->GetCorner(CrystalQuadWinding[s]),
                                               face->GetCorner(CrystalQuadWinding[(s + 1) % 4]));
            ASSERT_NE(edge, nullptr);
            CCrystalFace* f1;
            CCrystalFace* f2;
            EXPECT_EQ(edge->GetCommonFaces(f1, f2), 1u);
        }
    EXPECT_EQ(mesh.m_ChangedFlags, CCrystalMesh::ChangedGeometry);
}

TEST(CrystalMeshEdit, ExtrudeEdge)
{
    CCrystalMesh mesh;
    CCrystalFace* quad =
        EditQuad(mesh, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f});
    const std::vector<CCrystalVertex*> c = EditCorners(quad);
    CCrystalEdge* top = mesh.FindEdge(c[2], c[3]);
    top->m_IsCurved = 1;
    mesh.FindEdge(c[0], c[2])->m_IsCurved = 1;
    CCrystalFaceList walls;
    EditClearChanged(mesh);
    mesh.ExtrudeEdges(true, EditList({top}), &walls);
    ASSERT_EQ(walls.GetCount(), 1u);
    // The edge is left alone on the old vertices; the quad moved to copies.
    EXPECT_EQ(c[2]->m_Faces.GetCount(), 1u);
    EXPECT_EQ(c[2]->m_Faces[0], walls[0]);
    EXPECT_NE(quad->GetCorner(2), c[2]);
    EXPECT_EQ(mesh.m_Vertices.GetCount(), 6u);
    // 4 old edges, the duplicate and two side edges.
    EXPECT_EQ(mesh.m_Edges.GetCount(), 7u);
    EXPECT_EQ(walls[0]->GetKind(), ECrystalFace_QuadPatch);
    // The side edge at C follows the curved edge leaving it (C-A).
    EXPECT_EQ(mesh.FindEdge(c[2], quad->GetCorner(2))->m_IsCurved, 1u);
    EXPECT_EQ(mesh.FindEdge(c[3], quad->GetCorner(3))->m_IsCurved, 0u);
    // The wall walks the duplicate edge against the quad.
    CCrystalVertex* dc = quad->GetCorner(2);
    CCrystalVertex* dd = quad->GetCorner(3);
    EXPECT_TRUE(quad->IsForwardPair(dd, dc));
    EXPECT_TRUE(walls[0]->IsForwardPair(dc, dd));
    // The wall's normal went to its four corners.
    for (u32 k = 0; k < 4; ++k)
        EXPECT_EQ(walls[0]->GetCorner(k)->m_Normal, walls[0]->m_Normal);
    // The caller moves the old vertices; the wall then faces the quad's way.
    mesh.TranslateVertices(EditList({c[2], c[3]}), {0.0f, 1.0f, 0.0f});
    walls[0]->UpdateNormal();
    ExpectNear(walls[0]->m_Normal, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(mesh.m_ChangedFlags, CCrystalMesh::ChangedGeometry);
}
} // namespace
