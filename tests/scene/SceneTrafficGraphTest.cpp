// The traffic graph and traffic paths: the graph chunk's layout (free slots
// written as markers, directions normalised) and the indices a file may
// not break; the queries with their one-way rules and refusals; the path's
// chunk (only six scene paths kept, segments without tangent orientation),
// its scene-path slots, graph binding, editor member and start object; and
// the seeds of the scene-toy fuzz target.
#include "scene/toys/SceneTrafficGraph.h"
#include "scene/toys/SceneTrafficPath.h"

#include "SceneTrafficTestUtil.h"
#include "foundation/LogCapture.h"
#include "foundation/MwMemberTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/nod/MwId.h"
#include "scene/SceneLocation.h"
#include "scene/toys/SceneMobilTraffic.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr u16 TrafficNone = CSceneTrafficGraph::FreeSlot;
constexpr u16 TrafficEmpty = CSceneTrafficGraph::EmptySlot;

// An older file's graph: the edge data chunk (ClassId + 5) written after the
// graph chunk, each entry a reference and, for a set one, an id, a word and
// a boolean.
class CTrafficGraphOldWriter : public CSceneTrafficGraph
{
public:
    u32 GetChunkFlags(u32 chunkId) const override
    {
        return chunkId == ClassId + 5 ? MwChunk_ReadWrite : CSceneTrafficGraph::GetChunkFlags(chunkId);
    }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        if (chunkId != ClassId + 5 || !ar.IsWriting())
            return CSceneTrafficGraph::ArchiveChunk(ar, chunkId);
        for (u32 i = 0; i < GetEdgeCount(); ++i)
        {
            CMwNod* nod = i == 0 ? m_Marker.Get() : nullptr;
            ar.ArchiveNodRef(nod);
            if (!nod)
                continue;
            MwId id = MwId::CreateFromName("Crossing");
            id.Archive(ar);
            u32 word = 42;
            ar.WriteNat32(&word);
            u32 flag = 1;
            ar.WriteBool(&flag);
        }
        return 0;
    }
    CMwNodRef<CSceneLocation> m_Marker{new CSceneLocation};
};

// A path that writes more scene paths than its six slots.
class CTrafficPathWideWriter : public CSceneTrafficPath
{
public:
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        if (chunkId != ChunkRoute || !ar.IsWriting())
            return CSceneTrafficPath::ArchiveChunk(ar, chunkId);
        u32 count = static_cast<u32>(m_Paths.size());
        ar.WriteNat32(&count);
        for (const CMwNodRef<CScenePath>& path : m_Paths)
        {
            CMwNod* nod = path.Get();
            ar.ArchiveNodRef(nod);
        }
        u32 edges = 2;
        ar.WriteNat32(&edges);
        u16 route[2] = {1, 0};
        ar.WriteNat16(route, 2);
        u32 limits = 1;
        ar.WriteNat32(&limits);
        f32 limit = 13.5f;
        ar.WriteReal(&limit);
        return 0;
    }
    std::vector<CMwNodRef<CScenePath>> m_Paths;
};

class SceneTrafficGraphTest : public CSceneFixture
{
protected:
    // Nodes 0 (0, 0, 0), 1 (10, 0, 0), 2 (20, 0, 0), 3 (10, 0, 10); edges
    // 0: 0-1, 1: 1-2, 2: 1-3, all two-way.
    SceneTrafficGraphTest() : m_Graph(new CSceneTrafficGraph)
    {
        for (const GmVec3& p : {GmVec3{0, 0, 0}, GmVec3{10, 0, 0}, GmVec3{20, 0, 0}, GmVec3{10, 0, 10}})
            m_Graph->AddNode(p, {0.f, 0.f, 1.f});
        m_Graph->AddEdge(0, 1);
        m_Graph->AddEdge(1, 2);
        m_Graph->AddEdge(1, 3);
    }

    std::vector<u16> Route(u16 from, u16 to, bool expectFound = true)
    {
        std::vector<u16> route{999};
        EXPECT_EQ(m_Graph->FindRoute(from, to, route), expectFound) << from << " to " << to;
        return route;
    }

    CSystemEngine m_Files;
    CMwNodRef<CSceneTrafficGraph> m_Graph;
};

// The graph chunk's bytes, field by field, with a freed node (and the edge
// it freed) in the lists.
TEST_F(SceneTrafficGraphTest, GraphChunkWritesAFreedNodeAsMarkersAndZeros)
{
    CMwNodRef<CSceneLocation> sign(new CSceneLocation);
    const u16 lamp = m_Graph->AddNode({5.f, 6.f, 7.f}, {0.f, 3.f, 4.f}, sign.Get());
    m_Graph->AddEdge(3, lamp);
    m_Graph->FreeNode(2); // frees edge 1 too
    ASSERT_FALSE(m_Graph->IsNodeUsed(2));
    ASSERT_FALSE(m_Graph->IsEdgeUsed(1));

    const TrafficBytes bytes = TrafficSave(m_Files, m_Graph.Get());
    const size_t chunk = TrafficFindWord(bytes, CSceneTrafficGraph::ChunkGraph);
    ASSERT_NE(chunk, std::string::npos);
    size_t at = chunk + 4;
    EXPECT_EQ(TrafficAt<u32>(bytes, at), 4u);     // edges
    EXPECT_EQ(TrafficAt<u32>(bytes, at + 4), 5u); // nodes
    at += 8;
    const u16 ends[4][2] = {{0, 1}, {TrafficNone, TrafficNone}, {1, 3}, {3, 4}};
    for (const auto& edge : ends)
    {
        EXPECT_EQ(TrafficAt<u16>(bytes, at), edge[0]);
        EXPECT_EQ(TrafficAt<u16>(bytes, at + 2), edge[1]);
        at += 4;
    }
    // Node 0: edge 0 in its first slot, its place, no object, its direction.
    EXPECT_EQ(TrafficAt<u16>(bytes, at), 0u);
    for (u32 s = 1; s < 6; ++s)
        EXPECT_EQ(TrafficAt<u16>(bytes, at + 2 * s), TrafficEmpty);
    EXPECT_EQ(TrafficAt<u32>(bytes, at + 24), 0xFFFFFFFFu);
    EXPECT_EQ(TrafficAt<f32>(bytes, at + 36), 1.f);
    at += 40;
    // Node 1 lost edge 1 from its second slot.
    EXPECT_EQ(TrafficAt<u16>(bytes, at), 0u);
    EXPECT_EQ(TrafficAt<u16>(bytes, at + 2), TrafficEmpty);
    EXPECT_EQ(TrafficAt<u16>(bytes, at + 4), 2u);
    EXPECT_EQ(TrafficAt<f32>(bytes, at + 12), 10.f);
    at += 40;
    // Node 2 is free: six markers, a zero place and no object.
    for (u32 s = 0; s < 6; ++s)
        EXPECT_EQ(TrafficAt<u16>(bytes, at + 2 * s), TrafficNone) << s;
    for (u32 c = 0; c < 3; ++c)
        EXPECT_EQ(TrafficAt<f32>(bytes, at + 12 + 4 * c), 0.f);
    EXPECT_EQ(TrafficAt<u32>(bytes, at + 24), 0xFFFFFFFFu);

    // Back from the file: the same lists, the lamp's object and its
    // direction (set as (0, 3, 4)) normalised.
    CMwNodRef<CSceneTrafficGraph> back = TrafficLoad<CSceneTrafficGraph>(m_Files, bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetEdgeCount(), 4u);
    ASSERT_EQ(back->GetNodeCount(), 5u);
    EXPECT_FALSE(back->IsNodeUsed(2));
    EXPECT_FALSE(back->IsEdgeUsed(1));
    EXPECT_EQ(back->GetEdge(3).NodeA, 3u);
    EXPECT_EQ(back->GetEdge(3).NodeB, 4u);
    const STrafficNode& node = back->GetNode(lamp);
    EXPECT_EQ(node.Position, (GmVec3{5.f, 6.f, 7.f}));
    EXPECT_NEAR(node.Direction.y, 0.6f, 1e-6f);
    EXPECT_NEAR(node.Direction.z, 0.8f, 1e-6f);
    ASSERT_NE(node.Object.Get(), nullptr);
    EXPECT_TRUE(node.Object->IsKindOf(CSceneLocation::ClassId));
    EXPECT_EQ(back->FindNearestNode({20.f, 0.f, 0.f}), 1u) << "the free node is never the nearest";
}

// Indices from the file are checked against the lists read: an edge's node
// past the node count or a node's edge past the edge count fails the read;
// the free and empty markers, and a direction to normalise, do not.
TEST_F(SceneTrafficGraphTest, GraphChunkRefusesIndicesOutsideTheLists)
{
    const TrafficBytes good = TrafficSave(m_Files, m_Graph.Get());
    const size_t chunk = TrafficFindWord(good, CSceneTrafficGraph::ChunkGraph);
    ASSERT_NE(chunk, std::string::npos);
    const size_t edges = chunk + 12;
    const size_t nodes = edges + 3 * 4;
    struct Case
    {
        const char* m_What;
        size_t m_At;
        u16 m_Value;
        bool m_Loads;
    };
    const Case cases[] = {
        {"an edge's NodeB past the nodes", edges + 2, 4, false},
        {"an edge's NodeA past the nodes", edges + 4, 0x1234, false},
        {"a free edge", edges + 4, TrafficNone, true},
        {"a node's slot past the edges", nodes + 2, 3, false},
        {"a node's slot marked free past the first", nodes + 40 + 10, TrafficNone, false},
        {"an empty slot", nodes + 4, TrafficEmpty, true},
        {"a free node's other slots", nodes + 2 * 40 + 2, 0x7777, true},
    };
    for (const Case& c : cases)
    {
        TrafficBytes bytes = good;
        TrafficPut<u16>(bytes, c.m_At, c.m_Value);
        if (c.m_At == nodes + 2 * 40 + 2)
            TrafficPut<u16>(bytes, nodes + 2 * 40, TrafficNone); // node 2 freed
        EXPECT_EQ(static_cast<bool>(TrafficLoad<CSceneTrafficGraph>(m_Files, bytes)), c.m_Loads) << c.m_What;
    }

    // Counts beyond the bytes, and beyond what a 16-bit index names.
    for (u32 count : {1000u, 0x10000u, 0xFFFFFFFFu})
        for (size_t at : {chunk + 4, chunk + 8})
        {
            TrafficBytes bytes = good;
            TrafficPut<u32>(bytes, at, count);
            EXPECT_FALSE(TrafficLoad<CSceneTrafficGraph>(m_Files, bytes)) << count;
        }

    // A direction of length 5 comes back of length 1.
    TrafficBytes bytes = good;
    TrafficPut<f32>(bytes, nodes + 28, 3.f);
    TrafficPut<f32>(bytes, nodes + 36, 4.f);
    CMwNodRef<CSceneTrafficGraph> back = TrafficLoad<CSceneTrafficGraph>(m_Files, bytes);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->GetNode(0).Direction.x, 0.6f, 1e-6f);
    EXPECT_NEAR(back->GetNode(0).Direction.z, 0.8f, 1e-6f);
}

// A count of 0 keeps the list it stands for (the indices are checked against
// it); an older file's per-edge chunk is read past.
TEST_F(SceneTrafficGraphTest, ZeroCountsKeepTheirListAndOldEdgeDataIsDropped)
{
    CMwNodRef<CSceneTrafficGraph> nodesOnly(new CSceneTrafficGraph);
    for (f32 x : {1.f, 2.f, 3.f, 4.f})
        nodesOnly->AddNode({x, 0.f, 0.f}, {1.f, 0.f, 0.f});
    CClassicBufferMemory stream;
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    nodesOnly->ArchiveChunk(ar, CSceneTrafficGraph::ChunkGraph);
    ar.CloseWrite();
    // A plain archive writes no references: room for the four a file holds.
    const u8 room[16] = {};
    stream.Write(room, sizeof(room));
    ar.OpenRead(&stream);
    m_Graph->ArchiveChunk(ar, CSceneTrafficGraph::ChunkGraph);
    ar.CloseRead();
    EXPECT_EQ(m_Graph->GetEdgeCount(), 3u) << "no edges read: the graph's stay";
    ASSERT_EQ(m_Graph->GetNodeCount(), 4u);
    EXPECT_EQ(m_Graph->GetNode(3).Position.x, 4.f);
    EXPECT_TRUE(m_Graph->IsNodeIsolated(1)) << "the nodes read list no edge";

    CMwNodRef<CTrafficGraphOldWriter> old(new CTrafficGraphOldWriter);
    old->AddNode({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f});
    old->AddNode({1.f, 0.f, 0.f}, {1.f, 0.f, 0.f});
    old->AddEdge(0, 1);
    old->AddEdge(1, 0);
    CMwNodRef<CSceneTrafficGraph> back =
        TrafficLoad<CSceneTrafficGraph>(m_Files, TrafficSave(m_Files, old.Get()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetEdgeCount(), 2u);
    EXPECT_EQ(back->FindEdge(0, 1), 0u);
}

// FindEdge, SharedNode with its one-way rule, IsNodeIsolated and
// FindNearestNode, and what they answer for indices outside the lists.
TEST_F(SceneTrafficGraphTest, QueriesFollowTheSlotsAndRefuseBadIndices)
{
    EXPECT_EQ(m_Graph->FindEdge(1, 0), 0u);
    EXPECT_EQ(m_Graph->FindEdge(3, 1), 2u);
    EXPECT_EQ(m_Graph->FindEdge(0, 2), TrafficNone);
    EXPECT_EQ(m_Graph->FindEdge(9, 1), TrafficNone);

    u16 node = 999;
    EXPECT_TRUE(m_Graph->SharedNode(0, 1, node, true));
    EXPECT_EQ(node, 1u);
    EXPECT_FALSE(m_Graph->SharedNode(1, 1000, node, false));
    EXPECT_FALSE(m_Graph->SharedNode(1000, 1, node, false));
    const u16 lone = m_Graph->AddNode({50.f, 0.f, 0.f}, {1.f, 0.f, 0.f});
    const u16 spur = m_Graph->AddEdge(lone, lone);
    EXPECT_FALSE(m_Graph->SharedNode(0, spur, node, false));

    // Both one-way: at edge 1's NodeA (node 1) edge 0 must end there.
    m_Graph->SetEdgeOneWay(0, true);
    m_Graph->SetEdgeOneWay(1, true);
    EXPECT_TRUE(m_Graph->SharedNode(1, 0, node, true));
    EXPECT_EQ(node, 1u);
    // At edge 0's NodeB (node 1) edge 1 must start there.
    EXPECT_TRUE(m_Graph->SharedNode(0, 1, node, true));
    // Edge 2 turned round (3 to 1, one-way) meets edge 1 at node 1 = its end.
    CMwNodRef<CSceneTrafficGraph> loop(new CSceneTrafficGraph);
    for (f32 x : {0.f, 1.f, 2.f})
        loop->AddNode({x, 0.f, 0.f}, {1.f, 0.f, 0.f});
    loop->AddEdge(0, 1, true); // 0
    loop->AddEdge(2, 1, true); // 1: two one-way edges both ending at node 1
    EXPECT_FALSE(loop->SharedNode(0, 1, node, true));
    EXPECT_TRUE(loop->SharedNode(0, 1, node, false));
    EXPECT_EQ(node, 1u);

    EXPECT_FALSE(m_Graph->IsNodeIsolated(1));
    EXPECT_TRUE(loop->IsNodeIsolated(loop->AddNode({}, {})));
    EXPECT_FALSE(m_Graph->IsNodeIsolated(500));

    // Nearest: node 3 and node 1 are both 5 from (10, 0, 5): the lower wins.
    EXPECT_EQ(m_Graph->FindNearestNode({10.f, 0.f, 5.f}), 1u);
    EXPECT_EQ(m_Graph->FindNearestNode({10.f, 0.f, 9.f}), 3u);
    EXPECT_EQ(CMwNodRef<CSceneTrafficGraph>(new CSceneTrafficGraph)->FindNearestNode({}), TrafficNone);
}

// The breadth-first route: from an edge to itself, along the graph in travel
// order, a one-way edge left only through its NodeB and entered only at its
// NodeA, and start or target indices outside the list.
TEST_F(SceneTrafficGraphTest, FindRouteRunsBreadthFirstWithOneWayRules)
{
    EXPECT_TRUE(Route(1, 1).empty());
    EXPECT_EQ(Route(0, 2), (std::vector<u16>{2}));
    EXPECT_EQ(Route(2, 1), (std::vector<u16>{1}));

    // A longer chain: 2-4 (edge 3), 4-5 (edge 4).
    const u16 n4 = m_Graph->AddNode({30.f, 0.f, 0.f}, {1.f, 0.f, 0.f});
    const u16 n5 = m_Graph->AddNode({40.f, 0.f, 0.f}, {1.f, 0.f, 0.f});
    const u16 e3 = m_Graph->AddEdge(2, n4);
    const u16 e4 = m_Graph->AddEdge(n4, n5);
    EXPECT_EQ(Route(0, e4), (std::vector<u16>{1, e3, e4}));
    EXPECT_EQ(Route(e4, 0), (std::vector<u16>{e3, 1, 0}));

    // Edge 1 one-way (1 to 2): edge 0 still reaches edge 3 through it, but
    // from edge 3 nothing gets back past it.
    m_Graph->SetEdgeOneWay(1, true);
    EXPECT_EQ(Route(0, e3), (std::vector<u16>{1, e3}));
    EXPECT_TRUE(Route(e3, 0, false).empty());
    // Leaving edge 1 itself: only through node 2.
    EXPECT_EQ(Route(1, e3), (std::vector<u16>{e3}));
    EXPECT_TRUE(Route(1, 2, false).empty());
    EXPECT_TRUE(Route(1, 0, false).empty());

    // A one-way edge whose NodeB is where the search stands is not entered
    // backwards: edge 5 runs from node 0 to node 1, seen from edge 2 (whose
    // NodeA is node 1) only its wrong end touches.
    const u16 n6 = m_Graph->AddNode({0.f, 0.f, -10.f}, {1.f, 0.f, 0.f});
    const u16 e5 = m_Graph->AddEdge(n6, 1, true);
    EXPECT_TRUE(Route(2, e5, false).empty());
    m_Graph->SetEdgeOneWay(e5, false);
    EXPECT_EQ(Route(2, e5), (std::vector<u16>{e5}));

    for (const auto& [from, to] : {std::pair<u16, u16>{0, 99}, {99, 0}, {TrafficNone, 0}})
    {
        std::vector<u16> route;
        EXPECT_FALSE(m_Graph->FindRoute(from, to, route));
    }
    m_Graph->FreeEdge(0);
    EXPECT_TRUE(Route(0, 2, false).empty()) << "a freed edge is no start";
}

class SceneTrafficPathTest : public SceneTrafficGraphTest
{
protected:
    SceneTrafficPathTest() : m_Path(new CSceneTrafficPath) {}
    CMwNodRef<CSceneTrafficPath> m_Path;
};

// The route chunk: only six scene paths are kept (the others let go), every
// segment of a path read stops using its tangents, the edges and the speed
// limits come back; n written as 6.
TEST_F(SceneTrafficPathTest, RouteChunkKeepsSixScenePathsAndReadsTheRest)
{
    CMwNodRef<CTrafficPathWideWriter> wide(new CTrafficPathWideWriter);
    for (u32 i = 0; i < 8; ++i)
        wide->m_Paths.push_back(TrafficStraightPath(static_cast<f32>(i + 1)));
    const TrafficBytes bytes = TrafficSave(m_Files, wide.Get());
    CMwNodRef<CSceneTrafficPath> back = TrafficLoad<CSceneTrafficPath>(m_Files, bytes);
    ASSERT_TRUE(back);
    for (u32 i = 0; i < 6; ++i)
    {
        CScenePath* path = back->GetScenePath(i);
        ASSERT_NE(path, nullptr) << i;
        EXPECT_EQ(path->GetLength(), static_cast<f32>(i + 1));
        ASSERT_EQ(path->GetSegmentCount(), 1u);
        EXPECT_FALSE(path->GetSegment(0)->UsesTangentOrientation()) << i;
        EXPECT_EQ(path->GetRefCount(), 1u) << "one reference, the path's";
    }
    EXPECT_EQ(back->GetScenePath(6), back->GetScenePath(0));
    ASSERT_EQ(back->GetEdgeCount(), 2u);
    EXPECT_EQ(back->GetEdge(0), 1u);
    ASSERT_EQ(back->GetSpeedLimits().GetCount(), 1u);
    EXPECT_EQ(back->GetSpeedLimits()[0], 13.5f);
    u32 count = 0;
    const s32 index = TrafficFuzzClassIndex("CSceneTrafficPath", count);
    if (index >= 0)
        TrafficWriteSeed("trafficpath-eight-scene-paths", static_cast<u8>(index), bytes);

    // Written back: six references, the edges and the limits.
    const TrafficBytes again = TrafficSave(m_Files, back.Get());
    const size_t chunk = TrafficFindWord(again, CSceneTrafficPath::ChunkRoute);
    ASSERT_NE(chunk, std::string::npos);
    EXPECT_EQ(TrafficAt<u32>(again, chunk + 4), 6u);
    CMwNodRef<CSceneTrafficPath> twice = TrafficLoad<CSceneTrafficPath>(m_Files, again);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->GetScenePathLength(5), 6.f);
    EXPECT_EQ(twice->GetEdgeCount(), 2u);

    // A count of references the bytes cannot hold fails the read.
    TrafficBytes cut = bytes;
    TrafficPut<u32>(cut, TrafficFindWord(cut, CSceneTrafficPath::ChunkRoute) + 4, 0x40000000u);
    EXPECT_FALSE(TrafficLoad<CSceneTrafficPath>(m_Files, cut));
}

// Slots, lengths, the graph binding (and forgetting it when it goes) and
// the start object with edges that the graph does not hold.
TEST_F(SceneTrafficPathTest, ScenePathSlotsGraphAndStartObject)
{
    EXPECT_EQ(m_Path->GetScenePathLength(0), 1.f) << "an empty slot";
    CMwNodRef<CScenePath> five = TrafficStraightPath(5.f);
    m_Path->SetScenePath(5, five.Get());
    EXPECT_EQ(m_Path->GetScenePath(5), five.Get());
    EXPECT_EQ(m_Path->GetScenePathLength(5), 5.f);
    EXPECT_EQ(m_Path->GetScenePathLength(9), 1.f) << "past the slots: slot 0";

    EXPECT_EQ(m_Path->GetStartObject(), nullptr);
    m_Path->AddEdge(2);
    m_Path->AddEdge(0);
    EXPECT_EQ(m_Path->GetStartObject(), nullptr) << "no graph";
    CMwNodRef<CSceneLocation> marker(new CSceneLocation);
    m_Graph->AddNode({}, {}, nullptr);
    CMwNodRef<CSceneTrafficGraph> other(new CSceneTrafficGraph);
    other->AddNode({}, {}, marker.Get());
    other->AddNode({}, {}, nullptr);
    other->AddEdge(0, 1);

    // Kept paths: the scene's binding.
    m_Path->SetGraph(m_Graph.Get(), true);
    EXPECT_EQ(m_Path->GetGraph(), m_Graph.Get());
    EXPECT_EQ(m_Path->GetEdgeCount(), 2u);
    EXPECT_EQ(m_Path->GetStartObject(), nullptr) << "edge 2 starts at node 1, without object";
    m_Path->SetEdgeCount(0);
    m_Path->AddEdge(0x4000);
    EXPECT_EQ(m_Path->GetStartObject(), nullptr) << "an edge the graph lacks";
    // The same graph again changes nothing; another without keepPaths
    // empties the route and the slots.
    m_Path->SetGraph(m_Graph.Get(), false);
    EXPECT_EQ(m_Path->GetEdgeCount(), 1u);
    m_Path->SetGraph(other.Get(), false);
    EXPECT_EQ(m_Path->GetEdgeCount(), 0u);
    EXPECT_EQ(m_Path->GetScenePath(5), nullptr);
    EXPECT_EQ(five->GetRefCount(), 1u);
    m_Path->AddEdge(0);
    EXPECT_EQ(m_Path->GetStartObject(), marker.Get());

    // The graph going away is forgotten.
    other = nullptr;
    EXPECT_EQ(m_Path->GetGraph(), nullptr);
    EXPECT_EQ(m_Path->GetStartObject(), nullptr);
    m_Path->SetGraph(m_Graph.Get(), true);
    EXPECT_EQ(m_Graph->GetDependantCount(), 1u);
    m_Path = nullptr;
    EXPECT_EQ(m_Graph->GetDependantCount(), 0u) << "a path that goes unhooks itself";
}

// Name and Length through members; DropVehicles: read as none, every set
// logged, the vehicle kept for every path and forgotten when it goes, sets
// below it forwarded, other nodes refused, adds and removals nothing.
TEST_F(SceneTrafficPathTest, MembersAndTheSharedDropVehiclesSlot)
{
    CFastString name("Harbour loop");
    EXPECT_EQ(MemberSet(*m_Path, CSceneTrafficPath::Member_Name, &name), MwParam_Ok);
    EXPECT_STREQ(m_Path->GetName().GetText(), "Harbour loop");
    m_Path->AddEdge(3);
    m_Path->AddEdge(4);
    EXPECT_EQ(MemberGet<u32>(*m_Path, CSceneTrafficPath::Member_Length), 2u);
    EXPECT_EQ(m_Path->GetMemberCount(), 6u);
    EXPECT_EQ(m_Path->GetChunkCount(), 4u);
    EXPECT_EQ(m_Path->GetChunkFlags(CSceneTrafficPath::ChunkRoute), 3u);
    EXPECT_EQ(m_Path->GetChunkFlags(CSceneTrafficPath::ClassId), 1u);
    EXPECT_EQ(m_Graph->GetChunkCount(), 7u);
    EXPECT_EQ(m_Graph->GetChunkFlags(CSceneTrafficGraph::ChunkGraph), 3u);
    EXPECT_EQ(m_Graph->GetChunkFlags(CSceneTrafficGraph::ClassId + 5), 1u);

    CMwNodRef<CSceneTrafficPath> second(new CSceneTrafficPath);
    {
        CMwNodRef<CSceneMobilTraffic> car(new CSceneMobilTraffic);
        CLogCapture log;
        EXPECT_EQ(MemberSet(*m_Path, CSceneTrafficPath::Member_DropVehicles, car.Get()), MwParam_Ok);
        EXPECT_NE(log.Text().find("Please, use editScene"), std::string::npos);
        EXPECT_EQ(CSceneTrafficPath::GetDroppedVehicle(), car.Get());
        EXPECT_EQ(car->GetRefCount(), 1u) << "no reference taken";
        EXPECT_EQ(TrafficMemberNod(*second, CSceneTrafficPath::Member_DropVehicles), nullptr);

        // Below the member: the vehicle kept gets the set.
        CMwMemberPath path(2);
        path.SetFromMemberIds({CSceneTrafficPath::Member_DropVehicles, CSceneMobilTraffic::Member_Speed});
        path.ResetCursor();
        const u32 fast = CSceneMobilTraffic::Speed_Fast;
        EXPECT_EQ(second->ParamSet(&path, &fast), MwParam_Ok);
        EXPECT_EQ(car->m_Speed, fast);

        CMwNodRef<CSceneLocation> notACar(new CSceneLocation);
        EXPECT_NE(MemberSet(*m_Path, CSceneTrafficPath::Member_DropVehicles, notACar.Get()), MwParam_Ok);
        EXPECT_EQ(CSceneTrafficPath::GetDroppedVehicle(), car.Get());

        CMwMemberPath add(1);
        add.SetFromMemberIds({CSceneTrafficPath::Member_DropVehicles});
        add.ResetCursor();
        EXPECT_EQ(m_Path->ParamAdd(&add, car.Get()), MwParam_Ok);
        EXPECT_EQ(CSceneTrafficPath::GetDroppedVehicle(), car.Get());
        u32 lines = 0;
        const std::string text = log.Text();
        for (size_t at = text.find("Please, use editScene"); at != std::string::npos;
             at = text.find("Please, use editScene", at + 1))
            ++lines;
        EXPECT_EQ(lines, 3u) << "every set logs, the forwarded and the refused one too";
    }
    EXPECT_EQ(CSceneTrafficPath::GetDroppedVehicle(), nullptr) << "the vehicle went away";
    CMwMemberPath path(2);
    path.SetFromMemberIds({CSceneTrafficPath::Member_DropVehicles, CSceneMobilTraffic::Member_Speed});
    path.ResetCursor();
    const u32 slow = 0;
    EXPECT_NE(m_Path->ParamSet(&path, &slow), MwParam_Ok) << "nothing kept to forward to";
}

// The seeds of the scene-toy fuzz target for the graph: a sound graph and
// graphs whose indices name nothing.
TEST_F(SceneTrafficGraphTest, FuzzSeedsPickTheTrafficGraph)
{
    u32 count = 0;
    const s32 index = TrafficFuzzClassIndex("CSceneTrafficGraph", count);
    ASSERT_GE(index, 0) << "the graph is in the target's list";
    ASSERT_GE(TrafficFuzzClassIndex("CSceneTrafficPath", count), 0);
    ASSERT_GE(TrafficFuzzClassIndex("CSceneMobilTraffic", count), 0);
    m_Graph->FreeNode(2);
    const TrafficBytes good = TrafficSave(m_Files, m_Graph.Get());
    TrafficWriteSeed("trafficgraph-freed-node", static_cast<u8>(index), good);
    const size_t edges = TrafficFindWord(good, CSceneTrafficGraph::ChunkGraph) + 12;
    TrafficBytes badEdge = good;
    TrafficPut<u16>(badEdge, edges + 2, 0xFFFD);
    TrafficWriteSeed("trafficgraph-bad-edge-node", static_cast<u8>(index), badEdge);
    TrafficBytes badSlot = good;
    TrafficPut<u16>(badSlot, edges + 12 + 2, 0x0100);
    TrafficWriteSeed("trafficgraph-bad-node-slot", static_cast<u8>(index), badSlot);
    EXPECT_FALSE(TrafficLoad<CSceneTrafficGraph>(m_Files, badEdge));
    EXPECT_FALSE(TrafficLoad<CSceneTrafficGraph>(m_Files, badSlot));

    // The kept seeds reach these classes.
    const std::filesystem::path corpus =
        std::filesystem::path(g_SalvorinTestData) / ".." / ".." / "fuzz" / "corpus" / "scene_toy_chunks";
    u32 kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
    {
        const std::string file = entry.path().filename().string();
        const char* classes[] = {"CSceneTrafficGraph", "CSceneTrafficPath", "CSceneMobilTraffic"};
        const char* prefixes[] = {"trafficgraph-", "trafficpath-", "trafficvehicle-"};
        for (u32 k = 0; k < 3; ++k)
        {
            if (file.rfind(prefixes[k], 0) != 0)
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const int first = in.get();
            ASSERT_NE(first, EOF);
            EXPECT_EQ(static_cast<u32>(first) % count,
                      static_cast<u32>(TrafficFuzzClassIndex(classes[k], count)))
                << file;
            ++kept;
        }
    }
    EXPECT_GE(kept, 4u);
}
} // namespace
