// The path mesh: the floor built from a deck visual (upward triangles only,
// degenerate and out-of-range triples skipped, links across shared edges),
// locating points, walking segments, the route search and its shortening,
// the ids, the locations and the chunks.
#include "PathMeshTestUtil.h"
#include "anim/FuncEngine.h"
#include "anim/FuncKeysRoundTrip.h"
#include "foundation/FuzzSeed.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/func/FuncPathMesh.h"
#include "plug/func/FuncPathMeshLocation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
class PathMeshTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    // A path mesh node over the visual.
    static CMwNodRef<CFuncPathMesh> MeshOf(CPlugVisual* visual)
    {
        CMwNodRef<CPlugVisual> held(visual);
        CMwNodRef<CFuncPathMesh> mesh(new CFuncPathMesh);
        mesh->SetVisual(visual);
        return mesh;
    }
};

const GmVec3 g_Quad[] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};

// True when the point lies on one of the triangle's edges (x, z).
bool OnAnEdge(const PathMeshWaypoint& w, PathMeshTriangle& t)
{
    for (PathMeshEdge& edge : t.m_Edges)
        if (std::fabs(edge.Distance(w.x, w.z)) < 1e-4f)
            return true;
    return false;
}

PathMeshTriangle* TriangleById(CFuncPathMesh& mesh, u32 id)
{
    for (PathMeshTriangle* t : mesh.GetTriangles())
        if (t->m_Id == id)
            return t;
    return nullptr;
}
} // namespace

TEST_F(PathMeshTest, MadeByIdThroughTheFunctionEngine)
{
    for (u32 id : {CFuncPathMesh::ClassId, CFuncPathMeshLocation::ClassId})
    {
        CFuncEngine engine;
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(id, nullptr);
        ASSERT_TRUE(nod);
        EXPECT_EQ(nod->GetClassId(), id);
    }
}

TEST_F(PathMeshTest, QuadTrianglesLinkAcrossTheirSharedEdgeOnly)
{
    CMwNodRef<CFuncPathMesh> mesh =
        MeshOf(NewDeckVisual({std::begin(g_Quad), std::end(g_Quad)}, {0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(mesh->GetTriangles().GetCount(), 2u);
    PathMeshTriangle* a = mesh->GetTriangles()[0];
    PathMeshTriangle* b = mesh->GetTriangles()[1];
    // a's edge 2 (c2 c0) is b's edge 0 (c0 c1).
    EXPECT_EQ(a->m_Neighbours[0], nullptr);
    EXPECT_EQ(a->m_Neighbours[1], nullptr);
    EXPECT_EQ(a->m_Neighbours[2], b);
    EXPECT_EQ(b->m_Neighbours[0], a);
    EXPECT_EQ(b->m_Neighbours[1], nullptr);
    EXPECT_EQ(b->m_Neighbours[2], nullptr);
    EXPECT_EQ(a->m_Normal, (GmVec3{0, 1, 0}));
    EXPECT_EQ(a->m_Centroid.x, (0.f + 0.f + 1.f) * 0.33333334f);
    EXPECT_EQ(a->m_Centroid.z, (0.f + 1.f + 1.f) * 0.33333334f);
}

TEST_F(PathMeshTest, DownwardDegenerateAndOutOfRangeTriplesAreLeftOut)
{
    const u32 before = PathMesh::GetNextTriangleId();
    // Up; down (the quad's first triangle turned over); two equal corners;
    // an index past the four vertices; a trailing pair.
    CMwNodRef<CFuncPathMesh> mesh = MeshOf(
        NewDeckVisual({std::begin(g_Quad), std::end(g_Quad)}, {0, 1, 2, 0, 2, 1, 0, 0, 3, 0, 2, 4, 0, 3}));
    ASSERT_EQ(mesh->GetTriangles().GetCount(), 1u);
    EXPECT_EQ(mesh->GetTriangles()[0]->m_Corners[2], g_Quad[2]);
    // The downward triangle was made (and dropped): it took an id.
    EXPECT_EQ(PathMesh::GetNextTriangleId(), before + 2);
}

TEST_F(PathMeshTest, IdsKeepGrowingAcrossRebuildsAndMeshes)
{
    CMwNodRef<CPlugVisualIndexedTriangles> quad =
        NewDeckVisual({std::begin(g_Quad), std::end(g_Quad)}, {0, 1, 2, 0, 2, 3});
    CMwNodRef<CFuncPathMesh> mesh = MeshOf(quad.Get());
    const u32 first = mesh->GetTriangles()[1]->m_Id;
    EXPECT_EQ(mesh->GetTriangles()[0]->m_Id + 1, first);
    // The offset is stored and rebuilds the floor, but does not move it.
    mesh->SetOffsetVisualPos({5.f, 6.f, 7.f});
    EXPECT_EQ(mesh->GetOffsetVisualPos(), (GmVec3{5.f, 6.f, 7.f}));
    ASSERT_EQ(mesh->GetTriangles().GetCount(), 2u);
    EXPECT_GT(mesh->GetTriangles()[0]->m_Id, first);
    EXPECT_EQ(mesh->GetTriangles()[0]->m_Corners[0], g_Quad[0]);
    const u32 second = mesh->GetTriangles()[1]->m_Id;
    CMwNodRef<CFuncPathMesh> other = MeshOf(quad.Get());
    EXPECT_GT(other->GetTriangles()[0]->m_Id, second);
}

TEST_F(PathMeshTest, TriangleWalksAndSnaps)
{
    CMwNodRef<CFuncPathMesh> mesh = MeshOf(NewDeckVisual({{0, 1, 0}, {0, 1, 2}, {2, 3, 0}}, {0, 1, 2}));
    PathMeshTriangle& t = *mesh->GetTriangles()[0];
    // The plane rises with x: y = 1 + x.
    EXPECT_FLOAT_EQ(t.PlaneHeight(1.f, 0.5f), 2.f);
    EXPECT_TRUE(t.IsInsideXZ(0.f, 1.f)) << "a point on an edge counts inside";
    EXPECT_TRUE(t.IsInsideXZ(0.5f, 0.5f));
    EXPECT_FALSE(t.IsInsideXZ(-0.1f, 0.5f));

    PathMeshTriangle* neighbour = &t;
    u32 edge = 9;
    GmVec2 cross{};
    EXPECT_EQ(t.WalkSegment(0.5f, 0.5f, 0.6f, 0.6f, &cross, neighbour, edge), 1u);
    EXPECT_EQ(t.WalkSegment(0.5f, 0.5f, -1.f, 0.5f, &cross, neighbour, edge), 2u);
    EXPECT_EQ(neighbour, nullptr);
    EXPECT_EQ(edge, 0u);
    EXPECT_FLOAT_EQ(cross.x, 0.f);
    EXPECT_FLOAT_EQ(cross.y, 0.5f);
    // An end on an edge is not strictly inside; from outside nothing is crossed.
    EXPECT_EQ(t.WalkSegment(0.5f, 0.5f, 0.f, 0.5f, nullptr, neighbour, edge, PathMesh::EdgeTolerance), 2u);
    EXPECT_EQ(t.WalkSegment(-1.f, 0.5f, -2.f, 0.5f, nullptr, neighbour, edge), 0u);

    // Nine tenths of the way from the centroid to the crossing, on the plane.
    GmVec3 p = {-3.f, 0.f, t.m_Centroid.z};
    t.SnapToTriangle(p);
    EXPECT_FLOAT_EQ(p.x, t.m_Centroid.x + 0.9f * (0.f - t.m_Centroid.x));
    EXPECT_FLOAT_EQ(p.z, t.m_Centroid.z);
    EXPECT_FLOAT_EQ(p.y, 1.f + p.x);
}

TEST_F(PathMeshTest, LocatesTheNearestFloorAndTheNearestBorder)
{
    // Two floors over the same square, at heights 0 and 2.
    std::vector<GmVec3> corners;
    for (f32 y : {0.f, 2.f})
        for (const GmVec3& c : g_Quad)
            corners.push_back({c.x, y, c.z});
    CMwNodRef<CFuncPathMesh> mesh = MeshOf(NewDeckVisual(corners, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    ASSERT_EQ(mesh->GetTriangles().GetCount(), 4u);
    const CFastBuffer<PathMeshTriangle*>& t = mesh->GetTriangles();
    EXPECT_EQ(mesh->GetTriangleId({0.2f, 1.8f, 0.7f}), t[2]->m_Id);
    EXPECT_EQ(mesh->GetTriangleId({0.2f, 0.9f, 0.7f}), t[0]->m_Id);
    EXPECT_EQ(mesh->GetTriangleId({0.7f, 0.9f, 0.2f}), t[1]->m_Id);
    // Beside the lower quad: the triangle whose border (x = 1) is reached
    // from its centroid toward the point.
    CMwNodRef<CFuncPathMesh> flat =
        MeshOf(NewDeckVisual({std::begin(g_Quad), std::end(g_Quad)}, {0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(flat->GetTriangleId({3.f, 0.f, 0.5f}), flat->GetTriangles()[1]->m_Id);

    CMwNodRef<CFuncPathMesh> empty(new CFuncPathMesh);
    EXPECT_EQ(empty->GetTriangleId({0, 0, 0}), CFuncPathMesh::NoTriangle);
    CFastBuffer<PathMeshWaypoint> route;
    route.Add(PathMeshWaypoint{7.f, 7.f, 7.f, 7});
    EXPECT_FALSE(empty->FindPath(route, 0, {0, 0, 0}, {0, 0, 0}));
    ASSERT_EQ(route.GetCount(), 1u);
    EXPECT_EQ(route[0].m_TriangleId, 7u);
}

TEST_F(PathMeshTest, StartAndGoalInOneTriangleGiveTwoWaypoints)
{
    CMwNodRef<CFuncPathMesh> mesh =
        MeshOf(NewDeckVisual({std::begin(g_Quad), std::end(g_Quad)}, {0, 1, 2, 0, 2, 3}));
    const GmVec3 start = {0.1f, 0.f, 0.5f};
    const GmVec3 goal = {0.2f, 0.f, 0.8f};
    const u32 id = mesh->GetTriangleId(start);
    CFastBuffer<PathMeshWaypoint> route;
    ASSERT_TRUE(mesh->FindPath(route, id, start, goal));
    ASSERT_EQ(route.GetCount(), 2u);
    EXPECT_EQ(route[0].x, start.x);
    EXPECT_EQ(route[0].z, start.z);
    EXPECT_EQ(route[1].x, goal.x);
    EXPECT_EQ(route[1].z, goal.z);
    EXPECT_EQ(route[0].m_TriangleId, id);
    EXPECT_EQ(route[1].m_TriangleId, id);
    // An id that names no triangle: no way, the array kept.
    EXPECT_FALSE(mesh->FindPath(route, CFuncPathMesh::NoTriangle, start, goal));
    EXPECT_EQ(route.GetCount(), 2u);
}

TEST_F(PathMeshTest, LShapedStripRouteBendsOnSharedEdgesAndDropsWhatIsSeenPast)
{
    // Three squares along x, then two up z from the last: an L.
    CMwNodRef<CFuncPathMesh> mesh = MeshOf(NewGridDeck({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}));
    ASSERT_EQ(mesh->GetTriangles().GetCount(), 10u);
    const GmVec3 start = {0.3f, 0.f, 0.6f};
    const GmVec3 goal = {2.7f, 0.f, 2.4f};
    CFastBuffer<PathMeshWaypoint> route;
    ASSERT_TRUE(mesh->FindPath(route, mesh->GetTriangleId(start), start, goal));
    // The straight line leaves the L: the route bends and keeps its ends.
    // It crosses the last square's lower triangle, but the goal is seen from
    // the waypoint before: that triangle's waypoint is dropped.
    const u32 base = mesh->GetTriangles()[0]->m_Id;
    ASSERT_GE(route.GetCount(), 3u);
    EXPECT_EQ(route[route.GetCount() - 1].m_TriangleId, base + 9);
    EXPECT_EQ(route[route.GetCount() - 2].m_TriangleId, base + 7);
    EXPECT_EQ(route[0].x, start.x);
    EXPECT_EQ(route[route.GetCount() - 1].z, goal.z);
    for (u32 i = 1; i + 1 < route.GetCount(); ++i)
    {
        PathMeshTriangle* t = TriangleById(*mesh, route[i].m_TriangleId);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(OnAnEdge(route[i], *t)) << "waypoint " << i;
        EXPECT_EQ(route[i].y, 0.f);
        // Every waypoint lies on the L.
        EXPECT_TRUE(route[i].x >= 2.f - 1e-4f || route[i].z <= 1.f + 1e-4f) << i;
    }
    // The same search again gives the same route.
    CFastBuffer<PathMeshWaypoint> again;
    ASSERT_TRUE(mesh->FindPath(again, mesh->GetTriangleId(start), start, goal));
    ASSERT_EQ(again.GetCount(), route.GetCount());
    for (u32 i = 0; i < route.GetCount(); ++i)
        EXPECT_TRUE(std::memcmp(&again[i], &route[i], sizeof(PathMeshWaypoint)) == 0) << i;

    // Along the straight leg: one waypoint on the way into each triangle
    // (in the start's, its edge), but none in the one before the goal's,
    // which is seen past; the waypoints on edges are kept.
    CFastBuffer<PathMeshWaypoint> straight;
    ASSERT_TRUE(mesh->FindPath(straight, mesh->GetTriangleId(start), start, {2.7f, 0.f, 0.4f}));
    const u32 ids[] = {0, 0, 1, 2, 3, 5};
    ASSERT_EQ(straight.GetCount(), std::size(ids));
    for (u32 i = 0; i < std::size(ids); ++i)
        EXPECT_EQ(straight[i].m_TriangleId, base + ids[i]) << i;
}

TEST_F(PathMeshTest, ThreeTrianglesOnOneEdgeLeaveTheUnlinkedFloorUnreachable)
{
    // A and B lie flat on either side of the edge PQ; C rises from it on
    // B's side. C links last and takes A's slot: B's link to A is one-sided.
    const GmVec3 p = {0, 0, 0}, q = {0, 0, 1};
    CMwNodRef<CFuncPathMesh> mesh =
        MeshOf(NewDeckVisual({p, q, {-1, 0, 0.5f}, {1, 0, 0.5f}, {1, 1, 0.5f}}, {0, 2, 1, 0, 1, 3, 0, 1, 4}));
    ASSERT_EQ(mesh->GetTriangles().GetCount(), 3u);
    PathMeshTriangle* a = mesh->GetTriangles()[0];
    PathMeshTriangle* b = mesh->GetTriangles()[1];
    PathMeshTriangle* c = mesh->GetTriangles()[2];
    EXPECT_EQ(a->FindNeighbourSlot(c), 2u);
    EXPECT_EQ(c->FindNeighbourSlot(a), 0u);
    EXPECT_EQ(b->FindNeighbourSlot(a), 0u);
    EXPECT_EQ(a->FindNeighbourSlot(b), 3u);

    const GmVec3 inA = {-0.5f, 0.f, 0.5f};
    const GmVec3 inB = {0.5f, 0.f, 0.4f};
    const GmVec3 inC = {0.5f, 0.5f, 0.6f};
    CFastBuffer<PathMeshWaypoint> route;
    route.Add(PathMeshWaypoint{9.f, 9.f, 9.f, 9});
    EXPECT_FALSE(mesh->FindPath(route, b->m_Id, inB, inA));
    EXPECT_FALSE(mesh->FindPath(route, a->m_Id, inA, inB));
    ASSERT_EQ(route.GetCount(), 1u);
    EXPECT_EQ(route[0].m_TriangleId, 9u) << "a failed search keeps the caller's array";
    ASSERT_TRUE(mesh->FindPath(route, a->m_Id, inA, inC));
    EXPECT_EQ(route[route.GetCount() - 1].m_TriangleId, c->m_Id);
}

TEST_F(PathMeshTest, LocationsAreCountedOncePerEntryAndKeptByTheChunk)
{
    CMwNodRef<CFuncPathMeshLocation> fresh(new CFuncPathMeshLocation);
    EXPECT_STREQ(fresh->GetName().GetText(), "None");
    GmIso4 identity;
    identity.SetIdentity();
    EXPECT_EQ(std::memcmp(&fresh->GetLocation(), &identity, sizeof(GmIso4)), 0);

    CMwNodRef<CFuncPathMeshLocation> helm(new CFuncPathMeshLocation);
    helm->SetName("Helm");
    GmIso4 spot;
    const f32 floats[12] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.5f, -2.25f, 3.125e-7f};
    std::memcpy(&spot, floats, sizeof(floats));
    helm->SetLocation(spot);
    {
        CMwNodRef<CFuncPathMesh> mesh(new CFuncPathMesh);
        mesh->AppendLocation(helm.Get());
        mesh->AppendLocation(helm.Get());
        EXPECT_EQ(helm->GetRefCount(), 3u);
        for (bool text : {false, true})
        {
            CFuncRoundTrip trip;
            WriteFuzzSeed(text ? "path_mesh_locations_text" : "path_mesh_locations_binary",
                          trip.Save(mesh.Get(), text));
            CMwNodRef<CFuncPathMesh> back = trip.Copy(mesh.Get(), text);
            ASSERT_TRUE(back) << text;
            ASSERT_EQ(back->GetLocations().GetCount(), 2u);
            CFuncPathMeshLocation* read = back->GetLocations()[0].Get();
            EXPECT_EQ(back->GetLocations()[1].Get(), read) << "one node listed twice";
            EXPECT_STREQ(read->GetName().GetText(), "Helm");
            if (!text)
            {
                EXPECT_EQ(std::memcmp(&read->GetLocation(), floats, sizeof(floats)), 0);
            }
            EXPECT_EQ(read->GetRefCount(), 2u);
        }
    }
    EXPECT_EQ(helm->GetRefCount(), 1u);
}

TEST_F(PathMeshTest, LocationChunkRefusesAnotherClass)
{
    CMwNodRef<CFuncPathMesh> mesh(new CFuncPathMesh);
    CMwNodRef<CFuncPathMeshLocation> spot(new CFuncPathMeshLocation);
    mesh->AppendLocation(spot.Get());
    CFuncRoundTrip trip;
    std::vector<u8> bytes = trip.Save(mesh.Get(), false);
    ASSERT_FALSE(bytes.empty());
    // The class id, and the chunk id equal to it.
    ASSERT_EQ(ReplaceClassId(bytes, CFuncPathMeshLocation::ClassId, CFuncPathMesh::ClassId), 2u);
    EXPECT_FALSE(trip.Load(bytes));
}

TEST_F(PathMeshTest, VisualAndOffsetMembersRebuildTheFloor)
{
    CMwNodRef<CPlugVisualIndexedTriangles> quad =
        NewDeckVisual({std::begin(g_Quad), std::end(g_Quad)}, {0, 1, 2, 0, 2, 3});
    CMwNodRef<CFuncPathMesh> mesh(new CFuncPathMesh);
    CMwMemberPath path;
    path.SetFromMemberIds({CFuncPathMesh::MemberVisual});
    CMwNodRef<CFuncPathMeshLocation> notAVisual(new CFuncPathMeshLocation);
    EXPECT_EQ(mesh->ParamSet(&path, notAVisual.Get()), MwParam_NullOrRange);
    path.SetFromMemberIds({CFuncPathMesh::MemberVisual});
    ASSERT_EQ(mesh->ParamSet(&path, quad.Get()), MwParam_Ok);
    EXPECT_EQ(mesh->GetVisual(), quad.Get());
    EXPECT_EQ(quad->GetRefCount(), 2u);
    ASSERT_EQ(mesh->GetTriangles().GetCount(), 2u);

    // One component of the offset: stored, and the floor built again.
    const u32 before = PathMesh::GetNextTriangleId();
    path.SetFromMemberIds({CFuncPathMesh::MemberOffsetVisualPos});
    path.Reserve(2);
    path.Append(1, MwPathKind_Index);
    path.ResetCursor();
    const f32 y = 4.f;
    ASSERT_EQ(mesh->ParamSet(&path, &y), MwParam_Ok);
    EXPECT_EQ(mesh->GetOffsetVisualPos(), (GmVec3{0.f, 4.f, 0.f}));
    EXPECT_EQ(PathMesh::GetNextTriangleId(), before + 2);
    EXPECT_EQ(mesh->GetTriangles()[0]->m_Corners[0].y, 0.f);

    path.SetFromMemberIds({CFuncPathMesh::MemberVisual});
    ASSERT_EQ(mesh->ParamSet(&path, nullptr), MwParam_Ok);
    EXPECT_EQ(quad->GetRefCount(), 1u);
    EXPECT_EQ(mesh->GetTriangles().GetCount(), 2u) << "no visual: the floor stays as it was";
}
