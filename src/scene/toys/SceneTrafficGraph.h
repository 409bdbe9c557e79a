// CSceneTrafficGraph: the road network of a scene's ambient traffic, nodes
// joined by edges. An edge's or a node's index is its identity; freed slots
// stay in the lists with a marker (0xFFFF in an edge's NodeA, in a node's
// first edge slot). Each node lists the edges that meet at it in six slots,
// 0xFFFE marking an empty one.
//
// The queries (FindEdge, SharedNode, IsNodeIsolated, FindNearestNode,
// FindRoute) refuse indices outside the lists: an edge or a node index that
// is out of range or free answers "none".
//
// Chunk ClassId + 4: u32 edge count E, u32 node count N; E x {u16 NodeA,
// u16 NodeB}; N x {6 x u16 Edges, 3 x f32 Position, reference Object,
// 3 x f32 Direction}. A non-zero count read replaces its list by one of
// exactly that size; 0 keeps the list. A free node is written with 0xFFFF in
// all six slots and a zero position and object. Every node's direction is
// normalised after it is read or written. A read whose edges name nodes
// outside the node list (other than the free marker), or whose nodes name
// edges outside the edge list (other than the empty-slot marker), fails.
// Chunks ClassId + 1, + 3, + 5 (older files): for each edge held, a
// reference and, when it is not null, an id, a u32 and a boolean, all read
// and dropped. Chunks ClassId and ClassId + 2 carry nothing.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmVec3.h"

#include <vector>

struct STrafficEdge
{
    u16 NodeA = 0xFFFF; // 0xFFFF: a free edge slot
    u16 NodeB = 0xFFFF;
    u32 IsOneWay = 0; // run only from NodeA to NodeB; not stored in the chunk
};

struct STrafficNode
{
    GmVec3 Position{0.f, 0.f, 0.f};
    CMwNodRef<CMwNod> Object; // a scene object placed at the node
    GmVec3 Direction{0.f, 0.f, 0.f};
    // The edges meeting here; 0xFFFE an empty slot, 0xFFFF first: a free node.
    u16 Edges[6] = {0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE};
};

class CSceneTrafficGraph : public CMwNod
{
    MW_DECLARE_CLASS(CSceneTrafficGraph, 0x0A062000)
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read}, {ClassId + 2, MwChunk_Read},
                  {ClassId + 3, MwChunk_Read}, {ClassId + 4, MwChunk_ReadWrite}, {ClassId + 5, MwChunk_Read})

public:
    static constexpr u16 FreeSlot = 0xFFFF;  // free edge or node; "none" of the queries
    static constexpr u16 EmptySlot = 0xFFFE; // an unused edge slot of a node
    static constexpr u32 SlotCount = 6;
    static constexpr u32 ChunkGraph = ClassId + 4;

    CSceneTrafficGraph() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnLoaded() override {}

    // ---- Building ----
    // Appends a node (its direction normalised); its index.
    u16 AddNode(const GmVec3& position, const GmVec3& direction, CMwNod* object = nullptr);
    // Appends an edge from a to b and lists it in the first empty slot of
    // both nodes; FreeSlot (nothing added) when a node is out of range, free
    // or has no empty slot left.
    u16 AddEdge(u16 a, u16 b, bool oneWay = false);
    // Frees the node's slot: its edges are freed too, the object let go.
    void FreeNode(u16 node);
    // Frees the edge's slot and empties the slots of its nodes that list it.
    void FreeEdge(u16 edge);
    // The direction is kept normalised.
    void SetNodeDirection(u16 node, const GmVec3& direction);

    u32 GetEdgeCount() const { return static_cast<u32>(m_Edges.size()); }
    u32 GetNodeCount() const { return static_cast<u32>(m_Nodes.size()); }
    const STrafficEdge& GetEdge(u32 index) const { return m_Edges[index]; }
    const STrafficNode& GetNode(u32 index) const { return m_Nodes[index]; }
    // In range and not free.
    bool IsEdgeUsed(u32 edge) const { return edge < m_Edges.size() && m_Edges[edge].NodeA != FreeSlot; }
    bool IsNodeUsed(u32 node) const { return node < m_Nodes.size() && m_Nodes[node].Edges[0] != FreeSlot; }
    void SetEdgeOneWay(u16 edge, bool oneWay);

    // ---- Queries ----
    // The edge joining a and b (either way) found in node a's slots; FreeSlot.
    u16 FindEdge(u16 a, u16 b) const;
    // The node where e2 meets e1 (e1's NodeA side first). With respectOneWay
    // and both edges one-way the meeting must follow the travel direction:
    // at e1's NodeA e2 must end there (its NodeB), at e1's NodeB it must
    // start there (its NodeA).
    bool SharedNode(u16 e1, u16 e2, u16& node, bool respectOneWay) const;
    // All six slots empty.
    bool IsNodeIsolated(u16 node) const;
    // The used node nearest to the position (the lowest index on ties);
    // FreeSlot when there is none.
    u16 FindNearestNode(const GmVec3& position) const;
    // Breadth-first search over edges from start to target. On success the
    // route holds the edges after the start up to and including the target
    // in travel order (empty when they are the same). Edges are expanded
    // first through their NodeB, then, unless one-way, through their NodeA;
    // a one-way edge is entered only at its NodeA.
    bool FindRoute(u16 startEdge, u16 targetEdge, std::vector<u16>& route) const;

private:
    void ArchiveGraph(CClassicArchive& ar);
    // The odd chunks of older files: read and dropped.
    void ReadDroppedEdgeData(CClassicArchive& ar);
    static void Normalise(GmVec3& direction);
    // Whether the slot lists the edge.
    bool NodeListsEdge(u16 node, u16 edge) const;

    std::vector<STrafficEdge> m_Edges;
    std::vector<STrafficNode> m_Nodes;
};
