/*
 * Shared behaviour of the crystal face kinds: the base versions of the virtual corner, border and
 * built-vertex queries return empty results (no corner, index 0, null records, zero grid size).
 * The base also keeps what every kind uses: texture-channel storage, edge gathering through the
 * owning mesh, and the rebuild sequence, which is skipped while a corner is missing. Static
 * helpers answer corner and winding questions from a corner array plus a winding array of corner
 * indices. The plain kinds build one record per corner with BuildCornerRecords and describe each
 * side as a two-point border over those records.
 */
#include "modeling/CrystalFace.h"

#include "modeling/CrystalEdge.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalVertex.h"

#include <algorithm>
#include <vector>

// Listeners are told while the face is still whole; each channel's m_Built is freed before Clear
// drops the records that point at them.
CCrystalFace::~CCrystalFace()
{
    NotifyListeners();
    for (SCrystalTexCoordChannel& channel : m_TexCoordChannels)
        delete[] channel.m_Built;
    m_TexCoordChannels.Clear();
}

void CCrystalFace::SetVertex(CCrystalVertex* vertex, u32 /*corner*/)
{
    vertex->AddFace(this);
}

void CCrystalFace::ReplaceVertex(CCrystalVertex* /*vertex*/, u32 /*corner*/) {}

void CCrystalFace::GetVertex(CCrystalVertex*& /*out*/, u32 /*corner*/) const {}

u32 CCrystalFace::IndexOfCorner(const CCrystalVertex* /*vertex*/) const
{
    return 0;
}

bool CCrystalFace::IsForwardPair(const CCrystalVertex* /*a*/, const CCrystalVertex* /*b*/) const
{
    return false;
}

// Resolves the vertex to a corner index first; with the base IndexOfCorner that is always 0.
SCrystalBuiltVertex* CCrystalFace::GetBuiltVertexOf(const CCrystalVertex* vertex)
{
    return GetBuiltVertex(IndexOfCorner(vertex));
}

SCrystalBuiltVertex* CCrystalFace::GetBuiltVertex(u32 /*index*/)
{
    return nullptr;
}

u32 CCrystalFace::GetGridSize(u32 /*axis*/) const
{
    return 0;
}

void CCrystalFace::GetBorder(SCrystalBorder& /*out*/, u32 /*a*/, u32 /*b*/, bool /*forward*/) {}

// The base GetVertex leaves every corner null, so the base face is never valid; only the first
// three corners are tested, so a quad's fourth corner is not looked at.
bool CCrystalFace::IsValid() const
{
    CCrystalVertex* c[3];
    for (u32 i = 0; i < 3; ++i)
    {
        c[i] = GetCorner(i);
        if (!c[i])
            return false;
    }
    return !c[0]->m_Position.IsNear(c[1]->m_Position) && !c[1]->m_Position.IsNear(c[2]->m_Position) &&
           !c[2]->m_Position.IsNear(c[0]->m_Position);
}

bool CCrystalFace::UsesEdge(const CCrystalEdge* /*edge*/) const
{
    return false;
}

u32 CCrystalFace::CollectEdges(u32 n, CCrystalEdge** out) const
{
    u32 found = 0;
    // A face outside a mesh has no edges to find.
    if (!m_Mesh)
        return 0;
    const CCrystalMesh::SEdgeEnd* begin;
    const CCrystalMesh::SEdgeEnd* end;
    // When GetIndexedEdges succeeds for a null vertex, the per-corner ranges are used; otherwise
    // every edge of m_Edges is tested in turn below.
    if (m_Mesh->GetIndexedEdges(nullptr, begin, end))
    {
        // Every side's edge has a corner as its vertex A: gather those of
        // each distinct corner, then take them in list order.
        std::vector<const CCrystalMesh::SEdgeEnd*> sides;
        const u32 corners = GetVertexCount();
        for (u32 i = 0; i < corners; ++i)
        {
            const CCrystalVertex* corner = GetCorner(i);
            // A null corner, or one already met at an earlier index, is skipped, so no corner's
            // edges are gathered twice.
            bool seen = !corner;
            for (u32 j = 0; j < i && !seen; ++j)
                seen = GetCorner(j) == corner;
            if (seen || !m_Mesh->GetIndexedEdges(corner, begin, end))
                continue;
            for (const CCrystalMesh::SEdgeEnd* e = begin; e != end; ++e)
                if (e->m_Edge->m_VertexA == corner && UsesEdge(e->m_Edge))
                    sides.push_back(e);
        }
        // Sorting by each end's m_Position puts the gathered edges in one fixed order, whatever
        // the corner order, before the first n are kept.
        std::sort(sides.begin(), sides.end(),
                  [](const CCrystalMesh::SEdgeEnd* x, const CCrystalMesh::SEdgeEnd* y)
                  { return x->m_Position < y->m_Position; });
        for (const CCrystalMesh::SEdgeEnd* e : sides)
        {
            // Stops at n, so out needs room for n entries only.
            if (found == n)
                break;
            out[found++] = e->m_Edge;
        }
        return found;
    }
    for (CCrystalEdge* edge : m_Mesh->m_Edges)
    {
        if (found == n)
            break;
        if (edge && UsesEdge(edge))
            out[found++] = edge;
    }
    return found;
}

void CCrystalFace::SetChannelCorners(u32 channel, const GmVec2* pairs, u32 count)
{
    // An unknown channel is ignored; at most four pairs are copied, whatever count says.
    if (channel >= m_TexCoordChannels.GetCount())
        return;
    for (u32 i = 0; i < count && i < 4; ++i)
        m_TexCoordChannels[channel].m_Corners[i] = pairs[i];
}

void CCrystalFace::RemoveLastTexCoordChannel()
{
    const u32 count = m_TexCoordChannels.GetCount();
    // No channel: nothing to free.
    if (count == 0)
        return;
    delete[] m_TexCoordChannels[count - 1].m_Built;
    m_TexCoordChannels.SetCount(count - 1);
}

bool CCrystalFace::HasAllCorners() const
{
    // A kind with no corners counts as complete.
    for (u32 i = 0; i < GetVertexCount(); ++i)
        if (!GetCorner(i))
            return false;
    return true;
}

void CCrystalFace::RunPrepareRebuild()
{
    if (!HasAllCorners())
        return;
    PrepareRebuildA();
    PrepareRebuildB();
}

void CCrystalFace::RunUpdateNormal()
{
    if (HasAllCorners())
        UpdateNormal();
}

void CCrystalFace::RunBuild()
{
    if (!HasAllCorners())
        return;
    BuildVertices();
    BuildTexCoords();
    ResetSides();
}

GmVec3 CCrystalFace::ComputeCentroid() const
{
    GmVec3 sum = {0.0f, 0.0f, 0.0f};
    const u32 n = GetVertexCount();
    for (u32 i = 0; i < n; ++i)
        sum += GetCorner(i)->m_Position;
    // Mean of the corner positions; every corner must be set, and zero corners give the zero
    // vector instead of a division by zero.
    return n ? sum * (1.0f / f32(n)) : sum;
}

s32 CCrystalFace::AppendChannel(const GmVec2* corners, u32 count)
{
    const u32 index = m_TexCoordChannels.GetCount();
    m_TexCoordChannels.AddCount(1);
    SCrystalTexCoordChannel& channel = m_TexCoordChannels[index];
    // Corner slots beyond count are zeroed, e.g. count 3 gives (0, 0) in slot 3; m_Built gets
    // count entries, copies of the given pairs, freed later with delete[].
    for (u32 i = 0; i < 4; ++i)
        channel.m_Corners[i] = i < count ? corners[i] : GmVec2{0.0f, 0.0f};
    channel.m_Built = new GmVec2[count];
    for (u32 i = 0; i < count; ++i)
        channel.m_Built[i] = corners[i];
    return s32(index);
}

void CCrystalFace::CopyChannelCornersToBuilt(u32 count)
{
    // Each channel's m_Built must hold at least count entries, and count must be at most four, the
    // size of m_Corners.
    for (SCrystalTexCoordChannel& channel : m_TexCoordChannels)
        for (u32 i = 0; i < count; ++i)
            channel.m_Built[i] = channel.m_Corners[i];
}

u32 CCrystalFace::FindCorner(CCrystalVertex* const* corners, u32 n, const CCrystalVertex* vertex)
{
    for (u32 i = 0; i < n; ++i)
        if (corners[i] == vertex)
            return i;
    // Returning n means not found, which the callers test with < n.
    return n;
}

bool CCrystalFace::FollowsIn(const u8* winding, u32 n, u32 a, u32 b)
{
    // Only the first slot holding a is checked, and the slot after the last wraps to the first,
    // e.g. with quad winding 0, 1, 3, 2, FollowsIn(2, 0) is true; an a that is not in the winding
    // gives false.
    for (u32 i = 0; i < n; ++i)
        if (winding[i] == a)
            return winding[(i + 1) % n] == b;
    return false;
}

bool CCrystalFace::IsForwardIn(CCrystalVertex* const* corners, const u8* winding, u32 n,
                               const CCrystalVertex* a, const CCrystalVertex* b)
{
    const u32 ia = FindCorner(corners, n, a);
    const u32 ib = FindCorner(corners, n, b);
    return ia < n && ib < n && FollowsIn(winding, n, ia, ib);
}

bool CCrystalFace::UsesEdgeIn(CCrystalVertex* const* corners, const u8* winding, u32 n,
                              const CCrystalEdge* edge)
{
    const u32 ia = FindCorner(corners, n, edge->m_VertexA);
    const u32 ib = FindCorner(corners, n, edge->m_VertexB);
    // The edge matches in either direction, so which end is A does not matter.
    return ia < n && ib < n && (FollowsIn(winding, n, ia, ib) || FollowsIn(winding, n, ib, ia));
}

void CCrystalFace::BuildCornerRecords(SCrystalBuiltVertex* records, u32 n)
{
    for (u32 i = 0; i < n; ++i)
    {
        const CCrystalVertex* corner = GetCorner(i);
        SCrystalBuiltVertex& r = records[i];
        r.m_Position = corner->m_Position;
        // m_Normal is normalised in place on the face itself, once per corner.
        if (m_FlatGroup == -1)
        {
            r.m_Normal = corner->GetSmoothedNormal(this);
        }
        else
        {
            m_Normal.Normalize();
            r.m_Normal = m_Normal;
        }
        // The face colour wins over the corner's when m_HasColor is set.
        const f32* color = m_HasColor ? m_Color : corner->m_Color;
        for (u32 c = 0; c < 4; ++c)
            r.m_Color[c] = color[c];
    }
}

void CCrystalFace::GetCornerBorder(SCrystalBorder& out, const u8* winding, u32 n, u32 a, u32 b, bool forward,
                                   SCrystalBuiltVertex* records)
{
    // The walk with the winding starts at the side's corner that the winding
    // leaves from; against it, at the other one.
    const u32 from = FollowsIn(winding, n, a, b) ? a : b;
    // When neither corner follows the other in the winding, b is taken as the start.
    const u32 to = from == a ? b : a;
    const u32 first = forward ? from : to;
    const u32 last = forward ? to : from;
    out.m_First = first;
    out.m_Count = 2;
    // With quad winding 0, 1, 3, 2 and side (3, 1): 1 leads to 3, so from is 1; forward gives
    // first 1 and step 2, backward first 3 and step -2, and the second point is records[first +
    // step].
    out.m_Step = s32(last) - s32(first);
    out.m_StepIncrement = 0;
    out.m_Vertices = records;
}

void CCrystalFace::MarkCornerEdgesStraight(u32 n)
{
    // edges holds four, so n must not exceed four.
    CCrystalEdge* edges[4];
    const u32 found = CollectEdges(n, edges);
    // Only the edges CollectEdges found are marked; a side with no edge in the mesh is passed
    // over.
    for (u32 i = 0; i < found; ++i)
        edges[i]->m_IsStraight = 1;
}
