/*
 * Implements the traffic path: six counted scene-path slots, a graph pointer held without a count
 * and watched as a dependant, the route's edge list and its speed limits. SetGraph registers this
 * path with the new graph and leaves the old one, and the two OnDependency handlers clear m_Graph,
 * so GetStartObject never reads a graph that has gone. The member table publishes five members,
 * and the Virtual handlers compute the two that have no field, DropVehicles and Length.
 * ArchiveRoute reads and writes the route chunk, filling the slots through SetScenePath.
 */
#include "scene/toys/SceneTrafficPath.h"

#include "anim/FuncKeysPath.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"
#include "scene/Scene.h"
#include "scene/ScenePath.h"
#include "scene/toys/SceneMobilTraffic.h"
#include "scene/toys/SceneTrafficGraph.h"
#include "system/SystemNodArchive.h"

#include <utility>

MW_REGISTER_CLASS(CSceneTrafficPath, CMwNod)

namespace
{
// The vehicle DropVehicles keeps, shared by every traffic path.
CMwNod* s_DroppedVehicle = nullptr;

// Clears the shared LogLine buffer first so that no earlier text is flushed with the message.
void LogUseEditScene()
{
    LogLine.Clear();
    LogLine.Append("Please, use editScene\r\n");
    LogFlush();
}
} // namespace

struct CSceneTrafficPath::SMwMembers
{
    using C = CSceneTrafficPath;
    // DropVehicles has no field (MW_NO_FIELD), so the Virtual flags send every get, set, add and
    // sub of it to the handlers below.
    static constexpr u32 Computed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet |
                                    MwAccess_VirtualSet | MwAccess_VirtualAdd | MwAccess_VirtualSub |
                                    MwAccess_Add | MwAccess_Sub;
    static inline CMwMemberInfoClass DropVehicles =
        MwMemberClass(Member_DropVehicles, "DropVehicles", MW_NO_FIELD, "DropVehicles", Computed,
                      MwToolFlags_Default, &CSceneMobilTraffic::s_MwClassInfo);
    static inline CMwMemberInfo Name =
        MwMemberValue(EMwType_String, Member_Name, "Name", MW_FIELD(C, m_Name), "Name",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet);
    // Computed and read-only: VirtualGet answers with the number of edges in the route, not with a
    // distance.
    static inline CMwMemberInfo Length = MwMemberValue(EMwType_Natural, Member_Length, "Length", MW_NO_FIELD,
                                                       "Length", MwAccess_Read | MwAccess_VirtualGet);
    static inline CMwMemberInfoContainer SpeedLimits = MwMemberContainer(
        MwContainerCode(EMwType_Real, EMwForm_ExactArray), Member_SpeedLimits, "SpeedLimits",
        MW_FIELD(C, m_SpeedLimits), "SpeedLimits", MwAccess_Read | MwAccess_Write, MwToolFlags_Default,
        MwAccess_Read | MwAccess_Write, "SpeedLimit");
    // Members can only read the slots; they are written through SetScenePath or by a chunk read.
    static inline CMwMemberInfoContainer ScenePaths =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_ScenePaths, "ScenePaths",
                          MW_FIELD(C, m_ScenePaths), "ScenePaths", MwAccess_Read, MwToolFlags_Default,
                          MwAccess_Read, "ScenePath", &CScenePath::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&DropVehicles, &Name, &Length, &SpeedLimits, &ScenePaths};
};
MW_REGISTER_MEMBERS(CSceneTrafficPath, CSceneTrafficPath::SMwMembers::Table)

CSceneTrafficPath::CSceneTrafficPath()
{
    // Sized once to six and never resized, so the index clamps in GetScenePath and SetScenePath
    // are all that keep access in range; each slot starts empty.
    m_ScenePaths.SetCount(ScenePathCount);
    for (CScenePath*& slot : m_ScenePaths)
        slot = nullptr;
}

CSceneTrafficPath::~CSceneTrafficPath()
{
    // Drops the six references, then leaves the graph's dependants so the graph does not notify a
    // deleted path.
    ReleaseScenePaths();
    if (m_Graph)
        m_Graph->DependantRemoveIfPresent(this);
    m_Graph = nullptr;
}

void CSceneTrafficPath::ReleaseScenePaths()
{
    // exchange empties the slot before Adopt takes over its reference and Reset releases it, so no
    // slot still points at a released path.
    for (CScenePath*& slot : m_ScenePaths)
        CMwNodRef<CScenePath>::Adopt(std::exchange(slot, nullptr)).Reset();
}

// ---------------------------------------------------------------------------
// Scene paths and graph

CScenePath* CSceneTrafficPath::GetScenePath(u32 index) const
{
    // An out-of-range index falls back to slot 0 instead of failing: GetScenePath(7) returns what
    // GetScenePath(0) returns, which may be null.
    return m_ScenePaths[index < ScenePathCount ? index : 0];
}

f32 CSceneTrafficPath::GetScenePathLength(u32 index) const
{
    const CScenePath* path = GetScenePath(index);
    return path ? path->GetLength() : 1.f;
}

void CSceneTrafficPath::SetScenePath(u32 index, CScenePath* path)
{
    if (index < ScenePathCount)
        MwStoreRef(m_ScenePaths[index], path);
}

void CSceneTrafficPath::SetGraph(CSceneTrafficGraph* graph, bool keepPaths)
{
    // The early return stops the graph from being added twice as a dependant, and it keeps the
    // paths and edges even when keepPaths is false.
    if (graph == m_Graph)
        return;
    if (m_Graph)
        m_Graph->DependantRemoveIfPresent(this);
    m_Graph = graph;
    if (m_Graph)
        m_Graph->DependantAdd(this);
    // The edges are indices into the old graph, so unless the caller keeps them they are emptied
    // along with the scene paths.
    if (keepPaths)
        return;
    ReleaseScenePaths();
    m_Edges.clear();
}

void CSceneTrafficPath::OnDependencyDestroyed(CMwNod* nod)
{
    // Only the graph is watched here; every dependency also goes on to the base.
    if (nod == m_Graph)
        m_Graph = nullptr;
    CMwNod::OnDependencyDestroyed(nod);
}

void CSceneTrafficPath::OnDependencyReleased(CMwNod* nod)
{
    // The graph's last reference went: it is deleted once we let go.
    if (nod == m_Graph)
        m_Graph = nullptr;
    CMwNod::OnDependencyReleased(nod);
}

CMwNod* CSceneTrafficPath::GetStartObject() const
{
    // Each test guards the next: an empty route has no first edge, and IsEdgeUsed rejects an index
    // that is out of range or freed before GetEdge reads it.
    if (m_Edges.empty() || !m_Graph || !m_Graph->IsEdgeUsed(m_Edges[0]))
        return nullptr;
    const u16 node = m_Graph->GetEdge(m_Edges[0]).NodeA;
    // IsNodeUsed checks both the range and the free marker of NodeA; a used node can still hold a
    // null object.
    return m_Graph->IsNodeUsed(node) ? m_Graph->GetNode(node).Object.Get() : nullptr;
}

CMwNod* CSceneTrafficPath::GetDroppedVehicle()
{
    return s_DroppedVehicle;
}

void CSceneTrafficPath::ForgetDroppedVehicle(const CMwNod* vehicle)
{
    // Compares first so that another vehicle going away leaves the kept one in place; a null
    // argument changes nothing.
    if (vehicle && s_DroppedVehicle == vehicle)
        s_DroppedVehicle = nullptr;
}

// ---------------------------------------------------------------------------
// Members

u32 CSceneTrafficPath::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_DropVehicles:
        // DropVehicles always reads as null.
        return MwAnswerNod(path, out, nullptr);
    case Member_Length:
        return MwAnswerValue<u32>(path, out, GetEdgeCount());
    default:
        return CMwNod::VirtualGet(path, out);
    }
}

u32 CSceneTrafficPath::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_DropVehicles:
    {
        // Logged on every set, including one forwarded to the kept vehicle and one that is
        // refused.
        LogUseEditScene();
        u32 result = MwParam_Ok;
        // When the path goes on past DropVehicles, the set is handed to the kept vehicle and its
        // result is returned; otherwise the value is the vehicle itself.
        if (MwForwardPastNod(path, s_DroppedVehicle, result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        // A null value clears the slot; a node that is not a CSceneMobilTraffic is refused and the
        // slot is kept.
        CMwNod* vehicle = static_cast<CMwNod*>(const_cast<void*>(value));
        // Only a vehicle is kept: it clears the slot when it goes away.
        if (vehicle && !vehicle->IsKindOf(CSceneMobilTraffic::ClassId))
            return MwParam_NullOrRange;
        s_DroppedVehicle = vehicle;
        return MwParam_Ok;
    }
    case Member_Name:
    {
        CFastString name;
        // A value that cannot be taken as a string leaves the name unchanged.
        if (!MwTakeValue(path, value, name))
            return MwParam_NullOrRange;
        m_Name = name;
        return MwParam_Ok;
    }
    default:
        return CMwNod::VirtualSet(path, value);
    }
}

u32 CSceneTrafficPath::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_DropVehicles)
        return CMwNod::VirtualAdd(path, value);
    // Adding to or removing from DropVehicles only pops the member off the path and changes
    // nothing.
    path->Pop(nullptr);
    return MwParam_Ok;
}

u32 CSceneTrafficPath::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_DropVehicles)
        return CMwNod::VirtualSub(path, value);
    path->Pop(nullptr);
    return MwParam_Ok;
}

// ---------------------------------------------------------------------------
// Archive

u32 CSceneTrafficPath::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
    case ClassId + 1:
        return 0;
    case ChunkRoute:
        ArchiveRoute(ar);
        return 0;
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

void CSceneTrafficPath::ArchiveRoute(CClassicArchive& ar)
{
    if (ar.IsWriting())
    {
        // Always six, so a file written here holds exactly the six slots, null ones included.
        u32 count = ScenePathCount;
        ar.WriteNat32(&count);
        for (CScenePath* scenePath : m_ScenePaths)
        {
            CMwNod* nod = scenePath;
            ar.ArchiveNodRef(nod);
        }
        u32 edgeCount = GetEdgeCount();
        ar.WriteNat32(&edgeCount);
        // A zero count writes no data after it, and the read side expects the same.
        if (edgeCount)
            ar.WriteNat16(m_Edges.data(), edgeCount);
        u32 limitCount = m_SpeedLimits.GetCount();
        ar.WriteNat32(&limitCount);
        if (limitCount)
            ar.WriteReal(m_SpeedLimits.GetData(), limitCount);
        return;
    }

    u32 count = 0;
    ar.ReadNat32(&count);
    // The count is checked by CScene::CheckReadCount, with four bytes per element, before the loop
    // uses it.
    CScene::CheckReadCount(ar, count, 4);
    for (u32 i = 0; i < count; ++i)
    {
        // A count of 8 fills slots 0 to 5, and references 6 and 7 are read and dropped.
        if (i >= ScenePathCount)
        {
            // Only six slots: the others are read and let go.
            CSystemNodArchive::ArchiveDroppedNodRef(ar);
            continue;
        }
        CMwNod* nod = nullptr;
        // The reference is read as the CScenePath class, which the static_cast below relies on.
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CScenePath::ClassId);
        auto* scenePath = static_cast<CScenePath*>(nod);
        SetScenePath(i, scenePath);
        if (scenePath)
            for (u32 s = 0; s < scenePath->GetSegmentCount(); ++s)
                if (CFuncKeysPath* segment = scenePath->GetSegment(s))
                    segment->SetUseTangentOrientation(false);
    }

    u32 edgeCount = 0;
    ar.ReadNat32(&edgeCount);
    CScene::CheckReadCount(ar, edgeCount, 2);
    // A zero count keeps the current edge list, whereas the speed limits below are resized to
    // zero.
    if (edgeCount > 0)
    {
        // Reads into a temporary vector so that m_Edges is replaced as a whole.
        std::vector<u16> edges(edgeCount);
        ar.ReadNat16(edges.data(), edgeCount);
        m_Edges = std::move(edges);
    }

    u32 limitCount = 0;
    ar.ReadNat32(&limitCount);
    CScene::CheckReadCount(ar, limitCount, 4);
    m_SpeedLimits.SetCount(limitCount);
    if (limitCount)
        ar.ReadReal(m_SpeedLimits.GetData(), limitCount);
}
