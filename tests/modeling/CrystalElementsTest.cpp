// Elements of the crystal mesh: listeners, selections, vertex normals and
// merges, edge bookkeeping.
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalQuadFace.h"
#include "modeling/CrystalSelection.h"
#include "modeling/CrystalTriangleFace.h"
#include "modeling/CrystalVertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct SCallLog
{
    std::vector<int> m_Calls;
    CCrystalObservable* m_Last = nullptr;
};

// Listener contexts are small records {log, number}; the callback logs the number.
struct SContext
{
    SCallLog* m_Log;
    int m_Number;
};

void LogCall(void* context, CCrystalObservable* element)
{
    SContext* c = static_cast<SContext*>(context);
    c->m_Log->m_Calls.push_back(c->m_Number);
    c->m_Log->m_Last = element;
}

TEST(CrystalObservable, ListenerListLifecycle)
{
    CCrystalObservable o;
    o.RemoveListener(&o); // no list: nothing happens
    EXPECT_EQ(o.m_Listeners, nullptr);

    SCallLog log;
    SContext c[6] = {{&log, 0}, {&log, 1}, {&log, 2}, {&log, 3}, {&log, 4}, {&log, 5}};
    o.AddListener(&c[0], &LogCall);
    ASSERT_NE(o.m_Listeners, nullptr);
    EXPECT_EQ(o.m_Listeners->GetCapacity(), 5u);
    for (u32 i = 1; i < 4; ++i)
        o.AddListener(&c[i], &LogCall);

    // The last record fills the hole.
    o.RemoveListener(&c[1]);
    o.RemoveListener(&c[5]); // no match: nothing happens
    o.NotifyListeners();
    EXPECT_EQ(log.m_Calls, (std::vector<int>{0, 3, 2}));
    EXPECT_EQ(log.m_Last, &o);

    o.AddListener(&c[0], &LogCall);
    o.RemoveAllListeners(&c[0]);
    EXPECT_EQ(o.GetListenerCount(), 2u);
    o.RemoveListener(&c[3]);
    o.RemoveListener(&c[2]);
    EXPECT_EQ(o.m_Listeners, nullptr); // freed with its last record

    o.AddListener(&c[4], &LogCall);
    log.m_Calls.clear();
    o.NotifyAndClear();
    EXPECT_EQ(log.m_Calls, (std::vector<int>{4}));
    EXPECT_EQ(o.m_Listeners, nullptr);
}

// A callback that removes another listener: the removed one is not called.
struct SRemover
{
    CCrystalObservable* m_Target;
    void* m_Victim;
    int m_Calls = 0;
};

void RemoveVictim(void* context, CCrystalObservable*)
{
    SRemover* r = static_cast<SRemover*>(context);
    ++r->m_Calls;
    r->m_Target->RemoveListener(r->m_Victim);
    r->m_Target->RemoveListener(r);
}

TEST(CrystalObservable, CallbacksMayRemoveListeners)
{
    CCrystalObservable o;
    SCallLog log;
    SContext victim = {&log, 7};
    SRemover remover = {&o, &victim};
    o.AddListener(&remover, &RemoveVictim);
    o.AddListener(&victim, &LogCall);
    o.NotifyListeners();
    EXPECT_EQ(remover.m_Calls, 1);
    EXPECT_TRUE(log.m_Calls.empty());
    EXPECT_EQ(o.m_Listeners, nullptr);
}

struct SSelectionFixture : ::testing::Test
{
    CCrystalMesh mesh;
    CCrystalVertex* v[4];
    CCrystalFace* quad;
    CCrystalSelection* sel;

    void SetUp() override
    {
        for (u32 i = 0; i < 4; ++i)
            v[i] = mesh.AddVertex({f32(i & 1), f32(i >> 1), 0.0f});
        quad = mesh.AddQuad(v[0], v[1], v[2], v[3]);
        sel = new CCrystalSelection(&mesh);
        mesh.m_Selections.Add(sel);
    }
};

TEST_F(SSelectionFixture, DestroyedFaceLeavesTheSelection)
{
    sel->AddFace(quad);
    sel->AddVertex(v[0]);
    sel->AddVertex(v[1]);
    sel->AddEdge(mesh.m_Edges[0]);
    EXPECT_EQ(quad->GetListenerCount(), 1u);
    EXPECT_EQ(sel->GetListenerCount(), 4u);

    mesh.RemoveFace(quad);
    EXPECT_EQ(sel->m_Faces.GetCount(), 0u);
    EXPECT_EQ(sel->GetListenerCount(), 3u); // the face's listener on the selection went too

    // A vertex removal: the last element takes its place.
    sel->RemoveVertex(v[0]);
    ASSERT_EQ(sel->m_Vertices.GetCount(), 1u);
    EXPECT_EQ(sel->m_Vertices[0], v[1]);
    EXPECT_EQ(v[0]->m_Listeners, nullptr);
}

TEST_F(SSelectionFixture, DestroyedSelectionLeavesItsElements)
{
    sel->AddFace(quad);
    sel->AddVertex(v[2]);
    CCrystalSelection* other = new CCrystalSelection(&mesh);
    mesh.m_Selections.Add(other);
    other->AddVertex(v[2]);

    mesh.m_Selections.RemoveLast();
    delete other;
    EXPECT_EQ(v[2]->GetListenerCount(), 1u);

    sel->Clear();
    EXPECT_EQ(sel->m_Faces.GetCount() + sel->m_Vertices.GetCount(), 0u);
    EXPECT_EQ(quad->m_Listeners, nullptr);
    EXPECT_EQ(v[2]->m_Listeners, nullptr);
    EXPECT_EQ(sel->m_Listeners, nullptr);

    // The mesh deletes its selections before its elements and the reverse
    // order within DeleteElements leaves nothing dangling (checked by ASan).
    sel->AddFace(quad);
    sel->AddEdge(mesh.m_Edges[1]);
    mesh.DeleteElements();
    EXPECT_EQ(sel->m_Faces.GetCount() + sel->m_Edges.GetCount(), 0u);
    EXPECT_EQ(sel->m_Listeners, nullptr);
}

// A mesh with faces around one vertex; the faces' normals are set by hand.
struct SVertexFixture : ::testing::Test
{
    CCrystalMesh mesh;
    CCrystalVertex* center;
    std::vector<CCrystalFace*> faces;

    CCrystalFace* AddFaceWithNormal(GmVec3 normal, s32 flatGroup, u32 smoothGroup)
    {
        CCrystalVertex* a = mesh.AddVertex({1.0f, f32(faces.size()), 0.0f});
        CCrystalVertex* b = mesh.AddVertex({0.0f, f32(faces.size()), 1.0f});
        CCrystalFace* f = mesh.AddTriangle(center, a, b);
        f->m_Normal = normal;
        f->m_FlatGroup = flatGroup;
        f->m_SmoothGroup = smoothGroup;
        faces.push_back(f);
        return f;
    }

    void SetUp() override { center = mesh.AddVertex({0.0f, 0.0f, 0.0f}); }
};

TEST_F(SVertexFixture, UpdateNormalTakesTheFirstFaceAndLaterSmoothOnes)
{
    center->m_Normal = {9.0f, 9.0f, 9.0f};
    center->m_Faces.Clear();
    center->UpdateNormal();
    EXPECT_EQ(center->m_Normal, (GmVec3{9.0f, 9.0f, 9.0f})); // no face: unchanged

    SetUp();
    AddFaceWithNormal({0.0f, 0.0f, 1.0f}, 3, 0);
    AddFaceWithNormal({1.0f, 0.0f, 0.0f}, 3, 0);
    center->UpdateNormal();
    EXPECT_EQ(center->m_Normal, (GmVec3{0.0f, 0.0f, 1.0f})); // flat only: the first face alone

    AddFaceWithNormal({0.0f, 1.0f, 0.0f}, -1, 0);
    center->UpdateNormal();
    const f32 h = 1.0f / std::sqrt(2.0f);
    EXPECT_NEAR(center->m_Normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(center->m_Normal.y, h, 1e-6f);
    EXPECT_NEAR(center->m_Normal.z, h, 1e-6f);
}

TEST_F(SVertexFixture, SmoothedNormalBlendsByTheGroupWeight)
{
    mesh.m_SmoothWeights.Add(0.0f); // group 1
    mesh.m_SmoothWeights.Add(1.0f); // group 2
    const GmVec3 nz = {0.0f, 0.0f, 1.0f};
    const GmVec3 nx = {1.0f, 0.0f, 0.0f};
    CCrystalFace* z1 = AddFaceWithNormal(nz, -1, 1);
    AddFaceWithNormal(nx, -1, 1);
    CCrystalFace* z2 = AddFaceWithNormal(nz, -1, 2);
    AddFaceWithNormal(nx, -1, 2);
    CCrystalFace* z0 = AddFaceWithNormal(nz, -1, 0);
    AddFaceWithNormal(nx, -1, 0);

    EXPECT_EQ(center->GetSmoothedNormal(z1), nz); // weight 0: the face normal exactly
    const f32 h = 1.0f / std::sqrt(2.0f);
    const GmVec3 full = center->GetSmoothedNormal(z2); // weight 1: the group's average
    EXPECT_NEAR(full.x, h, 1e-6f);
    EXPECT_NEAR(full.z, h, 1e-6f);
    const GmVec3 half = center->GetSmoothedNormal(z0); // default 0.5: halfway
    EXPECT_NEAR(half.x / half.z, 0.5f * h / (0.5f + 0.5f * h), 1e-5f);

    // A mesh without any weight blends by the default 0.5 instead of reading
    // past the list; the face's group is reset to 0.
    mesh.m_SmoothWeights.Clear();
    EXPECT_EQ(center->GetSmoothedNormal(z0), half);
    center->GetSmoothedNormal(z2);
    EXPECT_EQ(z2->m_SmoothGroup, 0u);

    // A group outside the weights is reset to 0 first, and then counts in
    // group 0's average: (2 nz + nx) / sqrt(5) here.
    mesh.m_SmoothWeights.Add(0.5f);
    z2->m_SmoothGroup = 2;
    z1->m_SmoothGroup = 7;
    const GmVec3 reset = center->GetSmoothedNormal(z1);
    EXPECT_EQ(z1->m_SmoothGroup, 0u);
    const f32 r5 = 1.0f / std::sqrt(5.0f);
    EXPECT_NEAR(reset.x / reset.z, 0.5f * r5 / (0.5f + r5), 1e-5f);
}

TEST(CrystalVertex, MergeIntoHandsOverFacesEdgesAndLinks)
{
    CCrystalMesh mesh;
    CCrystalVertex* a = mesh.AddVertex({0, 0, 0});
    CCrystalVertex* b = mesh.AddVertex({1, 0, 0});
    CCrystalVertex* c = mesh.AddVertex({0, 1, 0});
    CCrystalVertex* keep = mesh.AddVertex({0, 0, 0.0001f}); // made last: after a in pair order
    CCrystalFace* tri = mesh.AddTriangle(a, b, c);
    CCrystalLink* link = mesh.AddLink(3);
    link->m_Vertices.SetCount(2);
    link->m_Vertices[0] = b;
    link->m_Vertices[1] = a;

    keep->MergeInto(a);
    EXPECT_EQ(tri->GetCorner(0), keep);
    ASSERT_EQ(keep->m_Faces.GetCount(), 1u);
    EXPECT_EQ(keep->m_Faces[0], tri);
    EXPECT_EQ(link->m_Vertices[1], keep);
    ASSERT_EQ(mesh.m_Vertices.GetCount(), 3u);
    EXPECT_EQ(mesh.m_Vertices[0], b);
    EXPECT_EQ(mesh.m_Vertices[2], keep);

    // The edge a-b kept its slot A: the pair is not re-sorted until asked.
    CCrystalEdge* ab = mesh.m_Edges[0];
    EXPECT_EQ(ab->m_VertexA, keep);
    EXPECT_EQ(ab->m_VertexB, b);
    EXPECT_EQ(mesh.FindEdge(keep, b), nullptr);
    ab->m_Orientation = ECrystalOrientation_AToB;
    mesh.NormalizeEdgeOrder();
    EXPECT_EQ(ab->m_VertexA, b);
    EXPECT_EQ(ab->m_Orientation, u32(ECrystalOrientation_BToA));
    EXPECT_EQ(mesh.FindEdge(keep, b), ab);
}

TEST(CrystalEdge, PairOrderFollowsCreation)
{
    CCrystalMesh mesh;
    CCrystalVertex* first = mesh.AddVertex({5, 0, 0});
    CCrystalVertex* second = mesh.AddVertex({-5, 0, 0});
    CCrystalEdge edge;
    edge.m_Orientation = ECrystalOrientation_AToB;
    edge.SetVertices(second, first);
    EXPECT_EQ(edge.m_VertexA, first);
    EXPECT_EQ(edge.m_VertexB, second);
    EXPECT_EQ(edge.m_Orientation, u32(ECrystalOrientation_BToA));
    edge.SetVertices(first, second);
    EXPECT_EQ(edge.m_Orientation, u32(ECrystalOrientation_BToA)); // no swap, no exchange
}

TEST(CrystalEdge, CommonFacesNeighboursAndSides)
{
    // Three triangles around the edge 0-1 (a fan) and one elsewhere.
    CCrystalMesh mesh;
    CCrystalVertex* v[6];
    for (u32 i = 0; i < 6; ++i)
        v[i] = mesh.AddVertex({f32(i), f32(i * i), 0.0f});
    CCrystalFace* f0 = mesh.AddTriangle(v[0], v[1], v[2]);
    CCrystalFace* f1 = mesh.AddTriangle(v[1], v[0], v[3]);
    CCrystalFace* f2 = mesh.AddTriangle(v[0], v[1], v[4]);
    mesh.AddTriangle(v[2], v[3], v[5]);
    CCrystalEdge* e01 = mesh.FindEdge(v[0], v[1]);

    CCrystalFace* first = nullptr;
    CCrystalFace* second = nullptr;
    EXPECT_EQ(e01->GetCommonFaces(first, second), 3u);
    EXPECT_EQ(first, f2); // the third goes to the first slot again
    EXPECT_EQ(second, f1);
    (void)f0;

    // Edges at 0: 0-1, 2-0, 0-3, 4-0; at 1: 0-1, 1-2, 3-1, 1-4.
    CFastBuffer<CCrystalEdge*> list;
    EXPECT_EQ(e01->CountNeighbourEdges(nullptr), 6u);
    EXPECT_EQ(e01->CountNeighbourEdges(&list), 6u);
    ASSERT_EQ(list.GetCount(), 6u);
    for (CCrystalEdge* e : list)
        EXPECT_NE(e, e01);

    // Face key 9 on the curved edges 0-1, 1-2, 2-0 of f0: each end of 0-1
    // finds its side; an uncurved edge takes no part.
    for (CCrystalEdge* e : {e01, mesh.FindEdge(v[1], v[2]), mesh.FindEdge(v[2], v[0])})
    {
        e->m_IsCurved = 1;
        e->m_FaceKeys.SetCount(1);
        e->m_FaceKeys[0] = 9;
    }
    CCrystalEdge* atA = nullptr;
    CCrystalEdge* atB = nullptr;
    EXPECT_EQ(e01->GetSides(9, atA, atB), 2u);
    EXPECT_EQ(atA, mesh.FindEdge(v[2], v[0]));
    EXPECT_EQ(atB, mesh.FindEdge(v[1], v[2]));
    EXPECT_EQ(e01->GetSides(8, atA, atB), 0u);
    mesh.FindEdge(v[1], v[2])->m_IsCurved = 0;
    EXPECT_EQ(e01->GetSides(9, atA, atB), 1u);
    EXPECT_EQ(atB, nullptr);

    EXPECT_EQ(mesh.CountFaceKeys(), 1u);
    mesh.FindEdge(v[2], v[5])->m_FaceKeys.SetCount(2);
    mesh.FindEdge(v[2], v[5])->m_FaceKeys[0] = 9;
    mesh.FindEdge(v[2], v[5])->m_FaceKeys[1] = 4;
    EXPECT_EQ(mesh.CountFaceKeys(), 2u);
}

TEST(CrystalVertex, QueriesOverTheMesh)
{
    CCrystalMesh mesh;
    CCrystalVertex* a = mesh.AddVertex({0, 0, 0});
    CCrystalVertex* b = mesh.AddVertex({0.001f, 0, 0});
    CCrystalVertex* c = mesh.AddVertex({0, 1, 0});
    CCrystalVertex* lone = mesh.AddVertex({7, 7, 7});
    mesh.AddTriangle(a, b, c);
    EXPECT_EQ(a->CollectEdges(nullptr), 2u);
    EXPECT_TRUE(a->HasEdge());
    EXPECT_FALSE(lone->HasEdge());
    EXPECT_TRUE(a->HasFaceOfKind(ECrystalFace_Triangle));
    EXPECT_FALSE(a->HasFaceOfKind(ECrystalFace_Quad));
    EXPECT_TRUE(a->IsNear(b, 2e-6f));
    EXPECT_FALSE(a->IsNear(b, 1e-6f));
    EXPECT_TRUE(a->IsNear(a, 1e-6f));
    EXPECT_FALSE(a->IsNearOther(a, 1e-6f));
}
} // namespace
