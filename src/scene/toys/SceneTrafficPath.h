// CSceneTrafficPath: a route of the ambient traffic through the scene's
// traffic graph (a list of edge indices), with six ready-made scene paths,
// one per vehicle kind (2) and speed class (3) at index kind x 3 + speed, and
// the speed limits along the route. The traffic vehicles follow one of the
// scene paths; the edges serve the graph's queries.
//
// The graph is kept without a reference and watched: when it goes away the
// path forgets it. Edge indices are checked against the graph where they are
// used.
//
// DropVehicles is an editor member: reading it gives none, every set logs
// "Please, use editScene"; a set of the member itself keeps the vehicle in one
// slot shared by every traffic path (no reference: the vehicle clears it when
// it goes away), a set that goes on below it is forwarded to the vehicle kept.
//
// Chunk ClassId + 2: u32 n (written as 6), n scene-path references (the
// first six fill the slots, the others are read and let go; every segment of
// a path read stops using its tangents for the orientation); u32 m, m x u16
// edges (a non-zero m replaces the list); u32 k, k x f32 speed limits (the
// array resized to k). Chunks ClassId and ClassId + 1 carry nothing.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

#include <vector>

class CScenePath;
class CSceneTrafficGraph;

class CSceneTrafficPath : public CMwNod
{
    MW_DECLARE_CLASS(CSceneTrafficPath, 0x0A063000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_DropVehicles = ClassId,
        Member_Name = ClassId + 1,
        Member_Length = ClassId + 2,
        Member_SpeedLimits = ClassId + 3,
        Member_ScenePaths = ClassId + 4,
        ChunkRoute = ClassId + 2,
        ScenePathCount = 6,
    };

    CSceneTrafficPath();
    // The scene paths are let go, the graph forgets this path.
    ~CSceneTrafficPath() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    // The scene path at the index (index 6 and beyond: the one at 0).
    CScenePath* GetScenePath(u32 index) const;
    // Its length (CScenePath::GetLength); 1 for an empty slot.
    f32 GetScenePathLength(u32 index) const;
    // Holds the scene path in the slot (index < 6).
    void SetScenePath(u32 index, CScenePath* path);

    // Nothing for the same graph; otherwise the graph is kept and, unless
    // keepPaths, the scene paths are let go and the edge list emptied.
    void SetGraph(CSceneTrafficGraph* graph, bool keepPaths);
    CSceneTrafficGraph* GetGraph() const { return m_Graph; }

    void AddEdge(u16 edge) { m_Edges.push_back(edge); }
    u32 GetEdgeCount() const { return static_cast<u32>(m_Edges.size()); }
    u16 GetEdge(u32 index) const { return m_Edges[index]; }
    // Sets the count only (new entries are edge 0).
    void SetEdgeCount(u32 count) { m_Edges.resize(count); }

    // The object at NodeA of the route's first edge; none without edges, a
    // graph, or when the edge or its node is not in the graph.
    CMwNod* GetStartObject() const;

    const CFastString& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name ? name : ""; }
    CExactArray<f32>& GetSpeedLimits() { return m_SpeedLimits; }

    // The vehicle DropVehicles keeps for every traffic path (not counted).
    static CMwNod* GetDroppedVehicle();
    // The vehicle going away clears the slot when it holds it.
    static void ForgetDroppedVehicle(const CMwNod* vehicle);

private:
    void ArchiveRoute(CClassicArchive& ar);
    void ReleaseScenePaths();

    CFastString m_Name;
    CExactArray<CScenePath*> m_ScenePaths; // six, each counted
    CSceneTrafficGraph* m_Graph = nullptr; // not counted: watched as a dependant
    std::vector<u16> m_Edges;
    CExactArray<f32> m_SpeedLimits;
};
