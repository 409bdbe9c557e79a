/*
 * Builds a path mesh from the triangles of a 3-D visual and answers point and path queries from
 * it, while keeping the deck's location list, the only part archived. Rebuild runs each time
 * SetVisual gets a visual or SetOffsetVisualPos runs, and VirtualSet reaches both setters, so
 * editor writes rebuild too. ReadLocations fills a local list and replaces m_Locations at the end.
 */
#include "plug/func/FuncPathMesh.h"

#include "anim/FuncKeysArchive.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"
#include "foundation/param/MwParamStruct.h"
#include "plug/visual/PlugVisual3D.h"
#include "system/SystemNodArchive.h"

#include <memory>

MW_REGISTER_CLASS(CFuncPathMesh, CFunc)

namespace
{
// The VirtualSet access routes writes to both members through VirtualSet rather than straight into
// the fields, so each write rebuilds the mesh.
constexpr u32 SetComputed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
} // namespace

struct CFuncPathMesh::SMwMembers
{
    using C = CFuncPathMesh;
    static inline CMwMemberInfoClass Visual =
        MwMemberClass(MemberVisual, "Visual", MW_FIELD(C, m_Visual), "Visual", SetComputed,
                      MwToolFlags_Default, &CPlugVisual3D::s_MwClassInfo);
    static inline CMwMemberInfoVec3 OffsetVisualPos =
        MwMemberVec3(MemberOffsetVisualPos, "OffsetVisualPos", MW_FIELD(C, m_OffsetVisualPos),
                     "OffsetVisualPos", SetComputed);
    static inline CMwMemberInfo* const Table[] = {&Visual, &OffsetVisualPos};
};
MW_REGISTER_MEMBERS(CFuncPathMesh, CFuncPathMesh::SMwMembers::Table)

CFuncPathMesh::CFuncPathMesh() = default;

CFuncPathMesh::~CFuncPathMesh()
{
    m_Locations.Clear();
    m_Mesh.Clear();
    MwStoreRef(m_Visual, nullptr);
}

void CFuncPathMesh::SetVisual(CPlugVisual* visual)
{
    MwStoreRef(m_Visual, visual);
    if (visual)
        Rebuild();
}

void CFuncPathMesh::SetOffsetVisualPos(const GmVec3& offset)
{
    m_OffsetVisualPos = offset;
    Rebuild();
}

void CFuncPathMesh::Rebuild()
{
    if (!m_Visual)
        return;
    u16* offered = nullptr;
    // A visual may hand out its own index array through offered; only when it does not, and has
    // indices, are they copied into a buffer freed at the end of Rebuild.
    const u32 indexCount = m_Visual->GetIndexCount(&offered);
    std::unique_ptr<u16[]> copied;
    const u16* indices = offered;
    if (!indices && indexCount != 0)
    {
        copied = std::make_unique<u16[]>(indexCount);
        m_Visual->CopyIndices(copied.get());
        indices = copied.get();
    }
    m_Mesh.Clear();
    CPlugVisual3D* visual3D =
        m_Visual->IsKindOf(CPlugVisual3D::ClassId) ? static_cast<CPlugVisual3D*>(m_Visual) : nullptr;
    const CPlugVertex* vertices = visual3D ? visual3D->GetVertices() : nullptr;
    const u32 vertexCount = vertices ? visual3D->GetVertexCount() : 0;
    // Indices are read in threes and one or two left over are ignored: 7 indices give triangles at
    // 0 and 3, and index 6 is unused.
    for (u32 t = 0; t + 3 <= indexCount; t += 3)
    {
        const u16 i0 = indices[t];
        const u16 i1 = indices[t + 1];
        const u16 i2 = indices[t + 2];
        // A visual that is not 3-D leaves vertexCount at 0, so this skips every triple and the
        // mesh stays empty.
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        const GmVec3& c0 = vertices[i0].m_Position;
        const GmVec3& c1 = vertices[i1].m_Position;
        const GmVec3& c2 = vertices[i2].m_Position;
        if (c0 == c1 || c1 == c2 || c0 == c2)
            continue;
        m_Mesh.AddTriangle(c0, c1, c2);
    }
    m_Mesh.LinkNeighbours();
}

u32 CFuncPathMesh::GetTriangleId(const GmVec3& point)
{
    const PathMeshTriangle* t = m_Mesh.LocateTriangle(point);
    return t ? t->m_Id : NoTriangle;
}

bool CFuncPathMesh::FindPath(CFastBuffer<PathMeshWaypoint>& out, u32 startId, const GmVec3& start,
                             const GmVec3& goal)
{
    return m_Mesh.FindPath(out, startId, start, goal);
}

void CFuncPathMesh::AppendLocation(CFuncPathMeshLocation* location)
{
    const u32 count = m_Locations.GetCount();
    m_Locations.SetCount(count + 1);
    m_Locations[count] = location;
}

// ---------------------------------------------------------------------------
// Archive

u32 CFuncPathMesh::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId == ChunkEmpty)
        return 0;
    if (chunkId != ChunkLocations)
        return CFunc::ArchiveChunk(ar, chunkId);
    if (!ar.IsWriting())
    {
        ReadLocations(ar);
        return 0;
    }
    // Writes the count, then each reference in list order, the form ReadLocations reads back.
    u32 count = m_Locations.GetCount();
    ar.ArchiveNat32(&count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = m_Locations[i].Get();
        ar.ArchiveNodRef(nod);
    }
    return 0;
}

void CFuncPathMesh::ReadLocations(CClassicArchive& ar)
{
    u32 count = 0;
    ar.ArchiveNat32(&count);
    // A reference takes at least a u32 in binary and one character in text.
    FuncCheckCount(ar, count, ar.IsText() ? 1u : 4u, "Path mesh locations");
    LocationList read;
    read.SetCount(count);
    u32 kept = 0;
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CFuncPathMeshLocation::ClassId);
        // Null references are dropped and later ones move up: a count of 3 with the middle one
        // null keeps 2.
        if (nod)
            read[kept++] = static_cast<CFuncPathMeshLocation*>(nod);
    }
    // The old references are released only here, after all the new ones are read.
    m_Locations.Clear();
    m_Locations.SetCount(kept);
    for (u32 i = 0; i < kept; ++i)
        m_Locations[i] = read[i].Get();
}

// ---------------------------------------------------------------------------
// Members

u32 CFuncPathMesh::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id == MemberVisual)
    {
        // Holds a counted reference to the visual so it stays alive while the write is forwarded
        // to it.
        CMwNodRef<CPlugVisual> held(m_Visual);
        u32 result = MwParam_Ok;
        // When the path goes on past Visual, the write is the visual's own ParamSet and its result
        // is returned.
        if (MwForwardPastNod(path, held.Get(), result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        // Otherwise the value is the new node itself; null is accepted and clears the visual.
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CPlugVisual3D::ClassId))
            return MwParam_NullOrRange;
        SetVisual(static_cast<CPlugVisual*>(nod));
        return MwParam_Ok;
    }
    if (id == MemberOffsetVisualPos)
    {
        if (!value)
            return MwParam_NullOrRange;
        // Starts from the stored offset so that a write of one component keeps the other two.
        GmVec3 offset = m_OffsetVisualPos;
        path->Pop(nullptr);
        const u32 status = CMwParamStruct::StructSet(&offset.x, 3, path, value);
        if (status == MwParam_Ok)
            SetOffsetVisualPos(offset);
        return status;
    }
    return CFunc::VirtualSet(path, value);
}
