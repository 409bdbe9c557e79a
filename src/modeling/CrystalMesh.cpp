/*
 * Owns and edits the vertices, edges, faces and links of a crystal mesh. The Add calls create
 * elements through the New factories and append them to the owning lists. EnsureEdge and FindEdge
 * order the two ends by CCrystalVertex::Precedes before matching, and EnsureEdge reuses null edge
 * slots. Removal calls take elements out of the lists and delete vertices left with no face, edge
 * or link. Every write of m_ChangedFlags here is an assignment, so earlier bits are replaced.
 */
#include "modeling/CrystalMesh.h"

#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalQuad.h"
#include "modeling/CrystalQuadFace.h"
#include "modeling/CrystalQuadPatch.h"
#include "modeling/CrystalSelection.h"
#include "modeling/CrystalTriangle.h"
#include "modeling/CrystalTriangleFace.h"
#include "modeling/CrystalTrianglePatch.h"
#include "modeling/CrystalVertex.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace
{
// Deletes every element of the list, then empties it.
template <class List>
void DeleteAll(List& list)
{
    for (auto* element : list)
        delete element;
    list.Clear();
}
} // namespace

CCrystalMesh::CCrystalMesh()
{
    m_LodTable.SetCount(3);
    m_LodTable[0] = {4, 64.0f};
    m_LodTable[1] = {2, 128.0f};
    m_LodTable[2] = {1, 192.0f};
    m_SmoothWeights.Add(DefaultSmoothWeight);
}

CCrystalMesh::~CCrystalMesh()
{
    // Selections are deleted before the elements.
    DeleteAll(m_Selections);
    DeleteElements();
}

void CCrystalMesh::ResetToDefaultShape()
{
    // Four vertices at y = 0 and eight at y = 1 are joined into five quad patches of four corners
    // each. The first face uses vertices 0, 1, 3 and 2, and each of the other four pairs two
    // bottom vertices with two top ones. Every colour component is set to 1.
    static constexpr f32 Positions[12][3] = {{1, 0, 1},   {1, 0, -1}, {-1, 0, -1}, {-1, 0, 1},
                                             {2, 1, 1},   {2, 1, -1}, {1, 1, -2},  {-1, 1, -2},
                                             {-2, 1, -1}, {-2, 1, 1}, {-1, 1, 2},  {1, 1, 2}};
    static constexpr u32 Corners[5 * 4] = {0, 1, 3, 2, 0, 4, 1, 5, 1, 6, 2, 7, 2, 8, 3, 9, 3, 10, 0, 11};
    static constexpr u32 Kinds[5] = {ECrystalFace_QuadPatch, ECrystalFace_QuadPatch, ECrystalFace_QuadPatch,
                                     ECrystalFace_QuadPatch, ECrystalFace_QuadPatch};
    SCrystalBuiltVertex records[12] = {};
    for (u32 i = 0; i < 12; ++i)
    {
        records[i].m_Position.Set(Positions[i][0], Positions[i][1], Positions[i][2]);
        for (f32& c : records[i].m_Color)
            c = 1.0f;
    }
    MakeFromVertexRecords(12, records, 5, Corners, Kinds, true);
    Update();
}

void CCrystalMesh::DeleteElements()
{
    // Links go first because their destructors detach, which writes kept positions back into
    // vertices and reads the mesh edge list, so both must still exist.
    DeleteAll(m_Links);
    DeleteAll(m_Faces);
    DeleteAll(m_Edges);
    DeleteAll(m_Vertices);
    m_ChangedFlags = ChangedGeometry;
}

namespace
{
// Moves every element of from to the end of to, giving each the new mesh.
template <class T>
void MoveElements(CExactArray<T*>& to, CExactArray<T*>& from, CCrystalMesh* mesh)
{
    const u32 base = to.GetCount();
    to.SetCount(base + from.GetCount());
    for (u32 i = 0; i < from.GetCount(); ++i)
    {
        to[base + i] = from[i];
        // Only element types that have an m_Mesh member are retargeted, since the requires check
        // is resolved at compile time; null entries are moved but not touched.
        if constexpr (requires { from[i]->m_Mesh; })
            if (from[i])
                from[i]->m_Mesh = mesh;
    }
    from.Clear();
}
} // namespace

void CCrystalMesh::AppendFrom(CCrystalMesh& other)
{
    if (&other == this)
        return;
    // Links are not moved and stay with the other mesh; appending a mesh to itself does nothing.
    MoveElements(m_Faces, other.m_Faces, this);
    MoveElements(m_Edges, other.m_Edges, this);
    MoveElements(m_Vertices, other.m_Vertices, this);
    other.m_ChangedFlags = ChangedGeometry;
    m_ChangedFlags = ChangedGeometry;
}

void CCrystalMesh::TransformVertices(const GmIso4& iso)
{
    for (CCrystalVertex* v : m_Vertices)
    {
        // Positions get the full transform; normals get only its rotation.
        v->m_Position.SetTransformed(v->m_Position, iso);
        v->m_Normal.Rotate(iso);
    }
    m_ChangedFlags = ChangedGeometry;
}

void CCrystalMesh::SetPatchLevel(CCrystalFace* face, u32 level)
{
    // Other face kinds have no level and are left unchanged.
    if (face->GetKind() == ECrystalFace_QuadPatch)
        static_cast<CCrystalQuadPatch*>(face)->SetTargetLevel(level);
    else if (face->GetKind() == ECrystalFace_TrianglePatch)
        static_cast<CCrystalTrianglePatch*>(face)->SetLevel(level);
}

void CCrystalMesh::SetDefaultSubdivLevel(u32 level)
{
    // The level is clamped to the triangle patch maximum for every face kind, then stored so
    // NewFace gives later faces the same level.
    level = std::min(level, CCrystalTrianglePatch::MaxLevel);
    for (CCrystalFace* face : m_Faces)
        SetPatchLevel(face, level);
    m_DefaultSubdivLevel = level;
    m_ChangedFlags = ChangedGeometry;
}

void CCrystalMesh::CopyFaceAttributes(const CCrystalFace* source, CCrystalFace* target)
{
    target->m_HasColor = source->m_HasColor;
    for (u32 i = 0; i < 4; ++i)
        target->m_Color[i] = source->m_Color[i];
    target->m_UseVertexColors = source->m_UseVertexColors;
    target->m_SurfaceId = source->m_SurfaceId;
    target->m_SmoothGroup = source->m_SmoothGroup;
    m_ChangedFlags = ChangedGeometry;
}

void CCrystalMesh::CopyTexCoordChannels(const CCrystalFace* source, CCrystalFace* target)
{
    // Channels are appended to the target's existing ones, each copying as many corners as both
    // faces have; a channel the target refuses (negative index) is skipped.
    const u32 corners = std::min(source->GetVertexCount(), target->GetVertexCount());
    for (const SCrystalTexCoordChannel& channel : source->m_TexCoordChannels)
    {
        const s32 index = target->AddTexCoordChannel();
        if (index >= 0)
            target->SetChannelCorners(u32(index), channel.m_Corners, corners);
    }
    m_ChangedFlags = ChangedGeometry;
}

void CCrystalMesh::SetChannelCoords(CCrystalFace* face, u32 channel, const GmVec2* pairs)
{
    // pairs is read for every corner of the face, and the flag becomes ChangedTexCoords alone.
    face->SetChannelCorners(channel, pairs, face->GetVertexCount());
    m_ChangedFlags = ChangedTexCoords;
}

CCrystalVertex* CCrystalMesh::NewVertex()
{
    // The factories only create; an element joins no list until an Add call places it.
    return new CCrystalVertex(this);
}

CCrystalEdge* CCrystalMesh::NewEdge()
{
    return new CCrystalEdge;
}

CCrystalFace* CCrystalMesh::NewFace(u32 kind)
{
    CCrystalFace* face = nullptr;
    switch (kind)
    {
    case ECrystalFace_Quad:
        face = new CCrystalQuadFace(this);
        break;
    case ECrystalFace_QuadPatch:
        face = new CCrystalQuadPatch(this);
        break;
    case ECrystalFace_Triangle:
        face = new CCrystalTriangleFace(this);
        break;
    case ECrystalFace_TrianglePatch:
        face = new CCrystalTrianglePatch(this);
        break;
    // An unknown kind gives null, and no level is set.
    default:
        return nullptr;
    }
    SetPatchLevel(face, m_DefaultSubdivLevel);
    return face;
}

CCrystalVertex* CCrystalMesh::AddVertex(const GmVec3& position)
{
    CCrystalVertex* v = NewVertex();
    v->m_Position = position;
    CrystalAppend(m_Vertices, v);
    m_ChangedFlags = ChangedGeometry;
    return v;
}

CCrystalEdge* CCrystalMesh::AddEdge(CCrystalVertex* a, CCrystalVertex* b)
{
    // The ends are used as given, without ordering, and no existing edge is looked up.
    return PlaceNewEdge(a, b, m_Edges.GetCount());
}

CCrystalEdge* CCrystalMesh::PlaceNewEdge(CCrystalVertex* a, CCrystalVertex* b, u32 slot)
{
    CCrystalEdge* edge = NewEdge();
    edge->SetVertices(a, b);
    // A slot inside the list overwrites that entry, and EnsureEdge passes only null slots there;
    // any other slot appends.
    if (slot < m_Edges.GetCount())
        m_Edges[slot] = edge;
    else
        CrystalAppend(m_Edges, edge);
    m_ChangedFlags = ChangedGeometry;
    return edge;
}

CCrystalEdge* CCrystalMesh::FindSortedEdge(const CCrystalVertex* a, const CCrystalVertex* b) const
{
    // The ends must be in the stored order; (b, a) does not match an edge stored as (a, b).
    for (CCrystalEdge* edge : m_Edges)
        if (edge && edge->m_VertexA == a && edge->m_VertexB == b)
            return edge;
    return nullptr;
}

CCrystalEdge* CCrystalMesh::EnsureEdge(CCrystalVertex* a, CCrystalVertex* b)
{
    // Ordering the ends first makes (a, b) and (b, a) find or create the same edge. The lowest
    // null slot is reused: with edges [e0, null, e2, null] and no match, the new edge goes into
    // slot 1.
    if (CCrystalVertex::Precedes(b, a))
        std::swap(a, b);
    u32 slot = m_Edges.GetCount();
    for (u32 i = 0; i < m_Edges.GetCount(); ++i)
    {
        CCrystalEdge* edge = m_Edges[i];
        if (!edge)
            slot = std::min(slot, i);
        else if (edge->m_VertexA == a && edge->m_VertexB == b)
            return edge;
    }
    return PlaceNewEdge(a, b, slot);
}

CCrystalFace* CCrystalMesh::AddFace(u32 kind)
{
    CCrystalFace* face = NewFace(kind);
    if (face)
    {
        CrystalAppend(m_Faces, face);
        m_ChangedFlags = ChangedGeometry;
    }
    return face;
}

bool CCrystalMesh::EnsureSides(CCrystalVertex* const* corners, const u8* winding, u32 n)
{
    bool curved = false;
    for (u32 i = 0; i < n; ++i)
        curved = EnsureEdge(corners[winding[i]], corners[winding[(i + 1) % n]])->m_IsCurved || curved;
    return curved;
}

CCrystalFace* CCrystalMesh::AddCornerFace(u32 kind, CCrystalVertex* const* corners, u32 n)
{
    CCrystalFace* face = AddFace(kind);
    for (u32 i = 0; i < n; ++i)
        face->SetVertex(corners[i], i);
    face->UpdateNormal();
    // Each corner's normal is overwritten with the new face's normal, whatever faces it already
    // has.
    for (u32 i = 0; i < n; ++i)
        corners[i]->m_Normal = face->m_Normal;
    m_ChangedFlags = ChangedGeometry;
    return face;
}

CCrystalFace* CCrystalMesh::AddTriangle(CCrystalVertex* a, CCrystalVertex* b, CCrystalVertex* c)
{
    CCrystalVertex* const corners[3] = {a, b, c};
    const bool curved = EnsureSides(corners, CrystalTriangleWinding, 3);
    // Any curved side turns the face into the patch kind.
    return AddCornerFace(curved ? ECrystalFace_TrianglePatch : ECrystalFace_Triangle, corners, 3);
}

CCrystalFace* CCrystalMesh::AddQuad(CCrystalVertex* a, CCrystalVertex* b, CCrystalVertex* c,
                                    CCrystalVertex* d)
{
    CCrystalVertex* const corners[4] = {a, b, c, d};
    const bool curved = EnsureSides(corners, CrystalQuadWinding, 4);
    return AddCornerFace(curved ? ECrystalFace_QuadPatch : ECrystalFace_Quad, corners, 4);
}

void CCrystalMesh::SetTriangleCorners(CCrystalFace* face, CCrystalVertex* a, CCrystalVertex* b,
                                      CCrystalVertex* c)
{
    // Any null argument leaves the face unchanged.
    if (!face || !a || !b || !c)
        return;
    face->SetVertex(a, 0);
    face->SetVertex(b, 1);
    face->SetVertex(c, 2);
    m_ChangedFlags = ChangedGeometry;
}

void CCrystalMesh::SetQuadCorners(CCrystalFace* face, CCrystalVertex* a, CCrystalVertex* b, CCrystalVertex* c,
                                  CCrystalVertex* d)
{
    // Without d nothing changes; d is set only when a, b and c are all non-null, that is, when the
    // first three corners were actually written.
    if (!face || !d)
        return;
    SetTriangleCorners(face, a, b, c);
    if (a && b && c)
        face->SetVertex(d, 3);
}

namespace
{
// Takes the first occurrence of the element out of the list, keeping the
// order of the others; returns whether it was there.
template <class T>
bool TakeOut(CExactArray<T*>& list, const T* element)
{
    for (u32 i = 0; i < list.GetCount(); ++i)
    {
        if (list[i] == element)
        {
            // RemoveRange keeps the order of later elements; only the first match is taken.
            list.RemoveRange(i, 1);
            return true;
        }
    }
    return false;
}
} // namespace

void CCrystalMesh::RemoveFace(CCrystalFace* face)
{
    if (!face)
        return;
    // The face leaves the mesh list and each corner's face list; its edges stay in the mesh.
    TakeOut(m_Faces, face);
    for (u32 i = 0; i < face->GetVertexCount(); ++i)
        if (CCrystalVertex* corner = face->GetCorner(i))
            corner->RemoveFace(face);
    delete face;
    m_ChangedFlags = ChangedGeometry;
}

bool CCrystalMesh::IsVertexUsed(const CCrystalVertex* vertex) const
{
    // A vertex still serving as a face corner is kept even without an edge,
    // and so is one a link holds (the link would be left pointing at it).
    return vertex->m_Faces.GetCount() != 0 || vertex->HasEdge() || IsLinkVertex(vertex);
}

bool CCrystalMesh::IsLinkVertex(const CCrystalVertex* vertex) const
{
    for (const CCrystalLink* link : m_Links)
        if (link->IndexOfVertex(vertex) >= 0)
            return true;
    return false;
}

void CCrystalMesh::RemoveEdge(CCrystalEdge* edge)
{
    if (!edge)
        return;
    TakeOut(m_Edges, edge);
    CCrystalVertex* const ends[2] = {edge->m_VertexA, edge->m_VertexB};
    for (u32 i = 0; i < 2; ++i)
    {
        CCrystalVertex* v = ends[i];
        // An end left with no face, edge or link is taken out and deleted; the second end is
        // skipped when it equals the first, so a looped edge deletes its vertex once.
        if (!v || (i == 1 && v == ends[0]) || IsVertexUsed(v))
            continue;
        TakeOutVertex(v);
        delete v;
    }
    delete edge;
    m_ChangedFlags = ChangedGeometry;
}

void CCrystalMesh::RemoveUnusedVertices()
{
    std::unordered_set<const CCrystalVertex*> used;
    // The ends of all edges and every link vertex count as used, and face corners are kept by the
    // check below; kept vertices stay in their previous order.
    used.reserve(m_Edges.GetCount() * 2);
    for (const CCrystalEdge* edge : m_Edges)
    {
        if (edge)
        {
            used.insert(edge->m_VertexA);
            used.insert(edge->m_VertexB);
        }
    }
    for (const CCrystalLink* link : m_Links)
        for (u32 i = 0; i < link->m_VertexCount; ++i)
            used.insert(link->m_Vertices[i]);
    std::vector<CCrystalVertex*> kept;
    std::vector<CCrystalVertex*> unused;
    kept.reserve(m_Vertices.GetCount());
    for (CCrystalVertex* v : m_Vertices)
    {
        // A vertex still serving as a face corner is kept even without an edge.
        if (used.count(v) || v->m_Faces.GetCount() != 0)
            kept.push_back(v);
        else
            unused.push_back(v);
    }
    if (!unused.empty())
    {
        m_Vertices.SetCount(u32(kept.size()));
        std::copy(kept.begin(), kept.end(), m_Vertices.begin());
        for (CCrystalVertex* v : unused)
            delete v;
    }
    // The flag is set even when no vertex was removed.
    m_ChangedFlags = ChangedGeometry;
}

CCrystalLink* CCrystalMesh::AddLink(s32 id)
{
    CCrystalLink* link = new CCrystalLink(this);
    // An id of -1 keeps the link's default id.
    if (id != -1)
        link->m_Id = id;
    m_Links.Add(link);
    m_ChangedFlags = ChangedGeometry;
    return link;
}

void CCrystalMesh::RemoveLink(CCrystalLink* link)
{
    for (u32 i = 0; i < m_Links.GetCount(); ++i)
    {
        if (m_Links[i] != link)
            continue;
        // Shifting keeps the order of the other links; a link not in the list is neither removed
        // nor deleted.
        for (u32 j = i + 1; j < m_Links.GetCount(); ++j)
            m_Links[j - 1] = m_Links[j];
        m_Links.RemoveLast();
        delete link;
        m_ChangedFlags = ChangedGeometry;
        return;
    }
}

void CCrystalMesh::NormalizeEdgeOrder()
{
    for (CCrystalEdge* edge : m_Edges)
        if (edge)
            edge->SortVertices();
}

void CCrystalMesh::TakeOutVertex(CCrystalVertex* vertex)
{
    // The vertex only leaves the list; it is not deleted.
    TakeOut(m_Vertices, vertex);
}

CCrystalEdge* CCrystalMesh::FindEdge(CCrystalVertex* a, CCrystalVertex* b) const
{
    if (CCrystalVertex::Precedes(b, a))
        std::swap(a, b);
    return FindSortedEdge(a, b);
}

CCrystalVertex* CCrystalMesh::FindVertexExact(const GmVec3& p) const
{
    // Exact component equality; the first match in list order is returned.
    for (CCrystalVertex* v : m_Vertices)
        if (v->m_Position == p)
            return v;
    return nullptr;
}

CCrystalVertex* CCrystalMesh::FindVertexExactMarked(const GmVec3& p, u32 mark) const
{
    // The mark is compared with m_Index, the field a link's Attach sets to 0 or 1 as a scratch
    // mark.
    for (CCrystalVertex* v : m_Vertices)
        if (v->m_Position == p && v->m_Index == mark)
            return v;
    return nullptr;
}

CCrystalVertex* CCrystalMesh::FindNearestVertex(const GmVec3& p) const
{
    // An exact match wins first; otherwise the smallest squared distance wins, the first of equal
    // ones, and an empty mesh gives null.
    if (CCrystalVertex* exact = FindVertexExact(p))
        return exact;
    CCrystalVertex* best = nullptr;
    f32 bestDistance = 0.0f;
    for (CCrystalVertex* v : m_Vertices)
    {
        const f32 d = (v->m_Position - p).GetSquaredLength();
        if (!best || d < bestDistance)
        {
            best = v;
            bestDistance = d;
        }
    }
    return best;
}

CCrystalVertex* CCrystalMesh::FindVertex(const GmVec3& p, f32 d) const
{
    if (CCrystalVertex* exact = FindVertexExact(p))
        return exact;
    // d is compared with the squared distance, so d = 0.01 accepts vertices closer than 0.1; the
    // first such vertex in list order is returned, not the nearest.
    for (CCrystalVertex* v : m_Vertices)
        if ((v->m_Position - p).GetSquaredLength() < d)
            return v;
    return nullptr;
}

bool CCrystalMesh::FindLinkById(s32 id, CCrystalLink*& out) const
{
    for (CCrystalLink* link : m_Links)
    {
        if (link->m_Id == id)
        {
            // out is left untouched when no link has the id.
            out = link;
            return true;
        }
    }
    return false;
}

CCrystalEdge* CCrystalMesh::FindEdgeByLineId(u32 id) const
{
    // Id 0 marks edges that are not lines, as CountLineEdges counts them, so asking for 0 returns
    // the first such edge.
    for (CCrystalEdge* edge : m_Edges)
        if (edge && edge->m_LineId == id)
            return edge;
    return nullptr;
}

u32 CCrystalMesh::CountLineEdges() const
{
    u32 count = 0;
    for (const CCrystalEdge* edge : m_Edges)
        if (edge && edge->m_LineId != 0)
            ++count;
    return count;
}

u32 CCrystalMesh::CountFaceKeys() const
{
    // Keys from every edge are pooled, sorted and deduplicated, so the result counts distinct
    // values; zero entries, such as those Detach pads with, count as one value.
    std::vector<u32> keys;
    for (const CCrystalEdge* edge : m_Edges)
        if (edge)
            keys.insert(keys.end(), edge->m_FaceKeys.begin(), edge->m_FaceKeys.end());
    std::sort(keys.begin(), keys.end());
    return u32(std::unique(keys.begin(), keys.end()) - keys.begin());
}
