/*
 * Stores a traffic graph as two vectors indexed by u16: nodes, each with SlotCount edge slots, a
 * position, a unit direction and an object, and edges, each with two node indexes and a one-way
 * flag. Freeing leaves entries in place, so indexes stay stable. A freed node's slots hold
 * FreeSlot, a freed edge is reset to a default edge, and an unused slot of a live node holds
 * EmptySlot. AddEdge links each edge into both end nodes' slots, and the queries walk those slots;
 * FindRoute searches breadth first over edges and obeys one-way flags. The graph chunk reads into
 * side lists, checks every index, then replaces.
 */
#include "scene/toys/SceneTrafficGraph.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/nod/MwId.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <deque>

MW_REGISTER_CLASS(CSceneTrafficGraph, CMwNod)

namespace
{
// Least bytes of an edge and of a node in binary: two u16; six u16, two
// vectors and a reference of at least four bytes.
constexpr u64 EdgeBytes = 4;
// Per node: 12 bytes of slots, 24 of position and direction, and 4 of reference, 40 in all.
constexpr u64 NodeBytes = 6 * 2 + 2 * 12 + 4;
} // namespace

// ---------------------------------------------------------------------------
// Building

void CSceneTrafficGraph::Normalise(GmVec3& direction)
{
    const f32 squared = direction.GetSquaredLength();
    // A vector of squared length 1e-10 or less, such as zero, is left as it is instead of being
    // divided by a near-zero length.
    if (squared > 1e-10f)
    {
        const f32 length = direction.GetLength();
        direction = GmVec3{direction.x / length, direction.y / length, direction.z / length};
    }
}

u16 CSceneTrafficGraph::AddNode(const GmVec3& position, const GmVec3& direction, CMwNod* object)
{
    // Capping the count keeps every node index below EmptySlot. On failure the function returns
    // FreeSlot and adds nothing.
    if (m_Nodes.size() >= EmptySlot)
        return FreeSlot;
    STrafficNode node;
    node.Position = position;
    node.Direction = direction;
    Normalise(node.Direction);
    node.Object = object;
    m_Nodes.push_back(std::move(node));
    return static_cast<u16>(m_Nodes.size() - 1);
}

// Both slots are found before either is written, so a full node makes the call fail without
// leaving an edge half linked. A self edge (a == b) takes a single slot.
u16 CSceneTrafficGraph::AddEdge(u16 a, u16 b, bool oneWay)
{
    if (!IsNodeUsed(a) || !IsNodeUsed(b) || m_Edges.size() >= EmptySlot)
        return FreeSlot;
    const u16 edge = static_cast<u16>(m_Edges.size());
    u16* slotA = nullptr;
    u16* slotB = nullptr;
    for (u16& slot : m_Nodes[a].Edges)
        if (!slotA && slot == EmptySlot)
            slotA = &slot;
    for (u16& slot : m_Nodes[b].Edges)
        if (!slotB && slot == EmptySlot && &slot != slotA)
            slotB = &slot;
    if (!slotA || (a != b && !slotB))
        return FreeSlot;
    *slotA = edge;
    if (a != b)
        *slotB = edge;
    // The new edge's index is the old size, so it matches what was written into the slots.
    m_Edges.push_back(STrafficEdge{a, b, oneWay ? 1u : 0u});
    return edge;
}

void CSceneTrafficGraph::FreeEdge(u16 edge)
{
    if (!IsEdgeUsed(edge))
        return;
    // Clears the edge from both end nodes' slots, then resets the entry in place so later edge
    // indexes keep their meaning.
    for (u16 end : {m_Edges[edge].NodeA, m_Edges[edge].NodeB})
        if (IsNodeUsed(end))
            for (u16& slot : m_Nodes[end].Edges)
                if (slot == edge)
                    slot = EmptySlot;
    m_Edges[edge] = STrafficEdge{};
}

void CSceneTrafficGraph::FreeNode(u16 node)
{
    if (!IsNodeUsed(node))
        return;
    // Frees each linked edge first, so no other node keeps a slot naming an edge of this node.
    for (u32 i = 0; i < SlotCount; ++i)
    {
        const u16 edge = m_Nodes[node].Edges[i];
        if (edge != EmptySlot)
            FreeEdge(edge);
    }
    STrafficNode& freed = m_Nodes[node];
    // FreeSlot in the slots, tested through slot 0 elsewhere, is what marks the node as freed.
    // This differs from EmptySlot, which means only that the slot is unused.
    for (u16& slot : freed.Edges)
        slot = FreeSlot;
    freed.Object.Reset();
}

void CSceneTrafficGraph::SetNodeDirection(u16 node, const GmVec3& direction)
{
    // Checks only the index, so a freed node's direction can also be set.
    if (node >= m_Nodes.size())
        return;
    m_Nodes[node].Direction = direction;
    Normalise(m_Nodes[node].Direction);
}

void CSceneTrafficGraph::SetEdgeOneWay(u16 edge, bool oneWay)
{
    if (edge < m_Edges.size())
        m_Edges[edge].IsOneWay = oneWay ? 1u : 0u;
}

// ---------------------------------------------------------------------------
// Queries

bool CSceneTrafficGraph::NodeListsEdge(u16 node, u16 edge) const
{
    if (!IsNodeUsed(node))
        return false;
    // Checks this node's slots only, not the edge's own ends.
    for (u16 slot : m_Nodes[node].Edges)
        if (slot == edge)
            return true;
    return false;
}

// Matches the pair in either order; a one-way flag does not count here.
u16 CSceneTrafficGraph::FindEdge(u16 a, u16 b) const
{
    if (!IsNodeUsed(a))
        return FreeSlot;
    for (u16 slot : m_Nodes[a].Edges)
    {
        if (slot == EmptySlot || !IsEdgeUsed(slot))
            continue;
        const STrafficEdge& e = m_Edges[slot];
        if ((e.NodeA == a && e.NodeB == b) || (e.NodeA == b && e.NodeB == a))
            return slot;
    }
    return FreeSlot;
}

// Returns whether e2 can follow e1 at one of e1's ends, and sets node to that end. When both edges
// are one way and respectOneWay is set, the flow must carry on: at e1's NodeA, e2 must end there;
// at e1's NodeB, e2 must start there. For example, e1 = 1 -> 2 and e2 = 2 -> 5 pass at node 2, but
// e2 = 5 -> 2 does not.
bool CSceneTrafficGraph::SharedNode(u16 e1, u16 e2, u16& node, bool respectOneWay) const
{
    if (!IsEdgeUsed(e1) || !IsEdgeUsed(e2))
        return false;
    const STrafficEdge& s = m_Edges[e1];
    const STrafficEdge& q = m_Edges[e2];
    const bool bothOneWay = respectOneWay && s.IsOneWay && q.IsOneWay;
    if (NodeListsEdge(s.NodeA, e2))
    {
        node = s.NodeA;
        return !bothOneWay || q.NodeB == s.NodeA;
    }
    if (NodeListsEdge(s.NodeB, e2))
    {
        node = s.NodeB;
        return !bothOneWay || q.NodeA == s.NodeB;
    }
    return false;
}

bool CSceneTrafficGraph::IsNodeIsolated(u16 node) const
{
    if (node >= m_Nodes.size())
        return false;
    for (u16 slot : m_Nodes[node].Edges)
        if (slot != EmptySlot)
            return false;
    return true;
}

u16 CSceneTrafficGraph::FindNearestNode(const GmVec3& position) const
{
    // Stays FreeSlot when no node is in use.
    u16 nearest = FreeSlot;
    f32 best = 0.f;
    for (u32 i = 0; i < m_Nodes.size(); ++i)
    {
        if (!IsNodeUsed(i))
            continue;
        const GmVec3& p = m_Nodes[i].Position;
        const GmVec3 d{p.x - position.x, p.y - position.y, p.z - position.z};
        const f32 distance = d.GetLength();
        // The strict less-than keeps the first node found when two are equally near.
        if (nearest == FreeSlot || distance < best)
        {
            nearest = static_cast<u16>(i);
            best = distance;
        }
    }
    return nearest;
}

// Returns the edges after startEdge up to and including targetEdge. When the start is the target
// the route is empty and the result is true. Breadth-first order gives a route with the fewest
// edges.
bool CSceneTrafficGraph::FindRoute(u16 startEdge, u16 targetEdge, std::vector<u16>& route) const
{
    route.clear();
    if (!IsEdgeUsed(startEdge) || !IsEdgeUsed(targetEdge))
        return false;
    constexpr u16 Unmarked = 0xFFFF;
    constexpr u16 StartMark = 0xFFFE;
    // parent[c] holds the edge from which c was reached; an entry other than Unmarked also means c
    // was already queued.
    std::vector<u16> parent(m_Edges.size(), Unmarked);
    // The start's mark stops it from being queued again and ends the walk back at the start.
    parent[startEdge] = StartMark;
    std::deque<u16> queue{startEdge};
    while (!queue.empty())
    {
        const u16 e = queue.front();
        queue.pop_front();
        if (e == targetEdge)
        {
            // For example, start 0 (one way, 1 -> 2) reaching target 5 (two way, 2 - 3) through
            // node 2 gives parent[5] = 0 and the route [5].
            for (u16 at = targetEdge; at != startEdge; at = parent[at])
                route.push_back(at);
            std::reverse(route.begin(), route.end());
            return true;
        }
        const STrafficEdge& edge = m_Edges[e];
        // Leaving e at `node`: a one-way edge is entered only at its NodeA.
        auto expand = [&](u16 node)
        {
            if (!IsNodeUsed(node))
                return;
            for (u16 c : m_Nodes[node].Edges)
            {
                if (!IsEdgeUsed(c) || parent[c] != Unmarked)
                    continue;
                if (m_Edges[c].IsOneWay && m_Edges[c].NodeA != node)
                    continue;
                parent[c] = e;
                queue.push_back(c);
            }
        };
        // An edge is always left at its NodeB, and only a two-way edge can also be left at its
        // NodeA.
        expand(edge.NodeB);
        if (!edge.IsOneWay)
            expand(edge.NodeA);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Archive

u32 CSceneTrafficGraph::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // These chunk ids are accepted and neither read nor written.
    case ClassId:
    case ClassId + 2:
        return 0;
    // These older chunks carry per-edge data that is read and thrown away.
    case ClassId + 1:
    case ClassId + 3:
    case ClassId + 5:
        ReadDroppedEdgeData(ar);
        return 0;
    case ChunkGraph:
        ArchiveGraph(ar);
        return 0;
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

void CSceneTrafficGraph::ReadDroppedEdgeData(CClassicArchive& ar)
{
    // Nothing is written for these chunks.
    if (ar.IsWriting())
        return;
    CScene::CheckReadCount(ar, GetEdgeCount(), 4);
    // Loops over the edges the graph holds when the chunk is met. For each one, the extra fields
    // are read only when a node reference is present.
    for (u32 i = 0; i < m_Edges.size(); ++i)
    {
        if (!CSystemNodArchive::ArchiveDroppedNodRef(ar))
            continue;
        MwId id;
        id.Archive(ar);
        u32 word = 0;
        ar.ReadNat32(&word);
        u32 flag = 0;
        ar.ReadBool(&flag);
    }
}

void CSceneTrafficGraph::ArchiveGraph(CClassicArchive& ar)
{
    u32 edgeCount = GetEdgeCount();
    u32 nodeCount = GetNodeCount();
    // The same two calls write the counts or read them from the file.
    ar.ArchiveNat32(&edgeCount);
    ar.ArchiveNat32(&nodeCount);
    if (ar.IsWriting())
    {
        for (const STrafficEdge& edge : m_Edges)
        {
            u16 ends[2] = {edge.NodeA, edge.NodeB};
            ar.WriteNat16(ends, 2);
        }
        for (STrafficNode& node : m_Nodes)
        {
            // A freed node is written with all slots FreeSlot, a zero position and a null object;
            // its direction is written as stored.
            const bool free = node.Edges[0] == FreeSlot;
            u16 slots[SlotCount];
            for (u32 i = 0; i < SlotCount; ++i)
                slots[i] = free ? FreeSlot : node.Edges[i];
            ar.WriteNat16(slots, SlotCount);
            GmVec3 position = free ? GmVec3{0.f, 0.f, 0.f} : node.Position;
            ar.WriteReal(&position.x, 3);
            CMwNod* object = free ? nullptr : node.Object.Get();
            ar.ArchiveNodRef(object);
            ar.WriteReal(&node.Direction.x, 3);
            Normalise(node.Direction);
        }
        return;
    }

    // Both lists are read aside and checked before they replace the graph's.
    if (static_cast<u64>(edgeCount) > EmptySlot || static_cast<u64>(nodeCount) > EmptySlot)
        CScene::RefuseRead("TrafficGraph: more edges or nodes than a 16-bit index can name");
    // For example, in binary 10 edges and 5 nodes need 10 x 4 + 5 x 40 = 240 bytes. In text each
    // item counts one byte.
    const u64 least = ar.IsText()
                          ? static_cast<u64>(edgeCount) + nodeCount
                          : static_cast<u64>(edgeCount) * EdgeBytes + static_cast<u64>(nodeCount) * NodeBytes;
    if (!ar.GetBuffer() || least > ar.GetBuffer()->GetRemaining())
        CScene::RefuseRead("TrafficGraph: counts beyond the bytes that remain");

    std::vector<STrafficEdge> edges(edgeCount);
    for (STrafficEdge& edge : edges)
    {
        u16 ends[2] = {0, 0};
        ar.ReadNat16(ends, 2);
        edge.NodeA = ends[0];
        edge.NodeB = ends[1];
    }
    std::vector<STrafficNode> nodes(nodeCount);
    for (STrafficNode& node : nodes)
    {
        ar.ReadNat16(node.Edges, SlotCount);
        ar.ReadReal(&node.Position.x, 3);
        CMwNod* object = nullptr;
        // Asks for a node of class CSceneObject.
        CSystemNodArchive::ArchiveNodRefOfClass(ar, object, CSceneObject::ClassId);
        node.Object = object;
        ar.ReadReal(&node.Direction.x, 3);
        Normalise(node.Direction);
    }

    // A count of zero in the file keeps the list the graph already holds. The checks then run
    // against that list and its size.
    const u32 finalEdges = edgeCount ? edgeCount : GetEdgeCount();
    const u32 finalNodes = nodeCount ? nodeCount : GetNodeCount();
    const std::vector<STrafficEdge>& checkedEdges = edgeCount ? edges : m_Edges;
    const std::vector<STrafficNode>& checkedNodes = nodeCount ? nodes : m_Nodes;
    // Edges whose NodeA is FreeSlot are skipped as freed, and their NodeB is not checked.
    for (const STrafficEdge& edge : checkedEdges)
        if (edge.NodeA != FreeSlot && (edge.NodeA >= finalNodes || edge.NodeB >= finalNodes))
            CScene::RefuseRead("TrafficGraph: an edge names a node outside the list");
    for (const STrafficNode& node : checkedNodes)
    {
        // A node whose first slot is FreeSlot is freed, so its slots are not checked.
        if (node.Edges[0] == FreeSlot)
            continue;
        for (u16 slot : node.Edges)
            if (slot != EmptySlot && slot >= finalEdges)
                CScene::RefuseRead("TrafficGraph: a node names an edge outside the list");
    }
    // Only lists read with a nonzero count replace the graph's own.
    if (edgeCount)
        m_Edges = std::move(edges);
    if (nodeCount)
        m_Nodes = std::move(nodes);
}
