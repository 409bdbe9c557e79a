/*
 * Joins two mesh borders vertex by vertex. Connect sets up the transforms between the two mesh
 * frames, then calls Attach on each side. Attach gathers the edges running between border vertices
 * with their face-key counts, computes a centroid and a turning axis, puts the vertices in a
 * canonical order with OrderVertices and keeps their positions. StitchPositions then moves
 * vertices at the same index on both sides onto each other, or onto a projection plane, always
 * starting from the kept positions. Detach and RestorePositions undo both the moves and any face
 * keys added to the link edges; Attach also overwrites the m_Index field of every mesh vertex as a
 * scratch mark.
 */
#include "modeling/CrystalLink.h"

#include "foundation/base/Log.h"
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalVertex.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
// Distance tolerance of a join; Attach stores it as m_Tolerance, and OrderVertices uses it for the
// squared-distance keys.
constexpr f32 JoinTolerance = 0.001f;
// One full turn in radians; angles measured around the axis are folded into [0, FullTurn).
constexpr f32 FullTurn = 6.2831855f;
// Below this height difference in the plane frame between a vertex and its partner's image, the
// line through them runs nearly parallel to the plane, so StitchPositions leaves the pair at its
// kept positions.
constexpr f32 PlaneTolerance = 1e-5f;

// A group of link vertices while the order is built.
struct SGroup
{
    // Set once the group has served as a single-vertex reference or has been angle-sorted; the
    // refinement loop looks only for single groups with this still 0.
    u32 m_Final = 0;
    f32 m_Key = 0.0f;
    std::vector<CCrystalVertex*> m_Vertices;
};
using GroupList = std::vector<std::unique_ptr<SGroup>>;

// Linear search by pointer, returning the list size when the group is absent; needed because
// insertions shift group positions between splits.
u32 IndexOfGroup(const GroupList& groups, const SGroup* g)
{
    for (u32 i = 0; i < groups.size(); ++i)
        if (groups[i].get() == g)
            return i;
    return u32(groups.size());
}

GmVec3 Transformed(const GmVec3& p, const GmIso4& iso)
{
    GmVec3 r;
    r.SetTransformed(p, iso);
    return r;
}

// Splits the group at gi by the key of each vertex; tol is the tolerance of
// the comparisons (0 for exact ones). Follows the order rules of a join.
template <class KeyOf>
void SplitGroup(GroupList& groups, u32 gi, f32 tol, KeyOf keyOf)
{
    // The first vertex fixes the group's key, so it always stays in G; lo and hi track the range
    // of keys seen so far.
    SGroup* g = groups[gi].get();
    if (g->m_Vertices.empty())
        return;
    g->m_Key = keyOf(g->m_Vertices[0]);
    f32 lo = g->m_Key;
    f32 hi = g->m_Key;
    // The split's groups lie from G's first position to one past the last
    // group it placed after G: lower keys go to the front, higher ones to
    // the back, and the scan for a matching key starts at the front.
    const u32 start = gi;
    u32 end = gi + 1;
    bool lost = false;
    // Keeps gi on G and end one past the split's last group: an insert at or before G shifts both,
    // one inside the range grows end, and one beyond it moves end past the new group.
    auto insertAt = [&](u32 at, f32 key, CCrystalVertex* v)
    {
        auto created = std::make_unique<SGroup>();
        created->m_Key = key;
        created->m_Vertices.push_back(v);
        groups.insert(groups.begin() + at, std::move(created));
        if (at <= gi)
        {
            ++gi;
            ++end;
        }
        else if (at < end)
            ++end;
        else
            end = at + 1;
    };
    // Example with tol 0.001 and keys 5, 2, 9, 5.0005: 2 is below lo and goes to a new front group
    // (lo becomes 2); 5.0005 is swapped into its slot, matches G's key and stays; 9 is above hi
    // and goes to a new back group, giving {2}, {5, 5.0005}, {9}.
    u32 i = 1;
    while (i < g->m_Vertices.size())
    {
        CCrystalVertex* v = g->m_Vertices[i];
        const f32 k = keyOf(v);
        bool leaves = false;
        if (k < lo - tol)
        {
            insertAt(start, k, v);
            lo = k;
            leaves = true;
        }
        else if (k > hi + tol)
        {
            insertAt(end, k, v);
            hi = k;
            leaves = true;
        }
        else
        {
            // A key inside [lo - tol, hi + tol] joins the first group from the front whose key
            // lies within tol, or gets a new group placed before the first group with a larger
            // key, which keeps the keys ascending.
            for (u32 h = start; h < groups.size(); ++h)
            {
                SGroup* other = groups[h].get();
                if (std::fabs(other->m_Key - k) <= tol)
                {
                    if (other != g)
                    {
                        other->m_Vertices.push_back(v);
                        leaves = true;
                    }
                    break;
                }
                if (other->m_Key > k + tol)
                {
                    insertAt(h, k, v);
                    leaves = true;
                    break;
                }
            }
        }
        if (leaves)
        {
            lost = true;
            // Swap-removal: the last vertex moves into slot i and is examined next without
            // advancing i, so the order of G's remaining vertices changes.
            g->m_Vertices[i] = g->m_Vertices.back();
            g->m_Vertices.pop_back();
        }
        else
            ++i;
    }
    // A group that lost vertices but still holds several must be refined again, so its final flag
    // is cleared; a group left with one vertex keeps its flag.
    if (lost && g->m_Vertices.size() != 1)
        g->m_Final = 0;
}
} // namespace

CCrystalLink::CCrystalLink(CCrystalMesh* mesh) : m_Mesh(mesh)
{
    // Both frames stay identity until SetTransforms replaces them.
    m_FromPartner.SetIdentity();
    m_Location.SetIdentity();
}

CCrystalLink::~CCrystalLink()
{
    // The partner is detached only while it still points back at this link, so a partner already
    // joined elsewhere keeps that join.
    if (m_Partner)
    {
        CCrystalLink* partner = m_Partner;
        m_Partner = nullptr;
        if (partner->m_Partner == this)
        {
            partner->Detach();
            partner->m_Partner = nullptr;
        }
    }
    Detach();
    delete m_Projection;
}

bool CCrystalLink::Connect(CCrystalLink* a, const GmIso4& placeA, CCrystalLink* b, const GmIso4& placeB,
                           const GmIso4* projection)
{
    // A null link, a link joined to itself, unequal counts and empty links all take this path with
    // the same log text.
    if (!a || !b || a == b || a->m_VertexCount != b->m_VertexCount || a->m_VertexCount == 0)
    {
        LogLine.Clear();
        LogLine.Append("Link Error : NbVertex is different\r\n");
        LogFlush();
        return false;
    }
    if (a->m_Partner && a->m_Partner != b)
        Disconnect(a, a->m_Partner);
    if (b->m_Partner && b->m_Partner != a)
        Disconnect(b, b->m_Partner);
    SetTransforms(a, placeA, b, placeB, projection);
    // Both flags are cleared before the two Attach calls, so a sees an unordered partner and keeps
    // its axis, while b then sees a as ordered and negates its own; the two borders are ordered
    // turning opposite ways around their axes.
    a->m_Ordered = 0;
    b->m_Ordered = 0;
    a->Attach(b);
    a->m_Location = placeA;
    b->Attach(a);
    b->m_Location = placeB;
    return true;
}

void CCrystalLink::SetTransforms(CCrystalLink* a, const GmIso4& placeA, CCrystalLink* b, const GmIso4& placeB,
                                 const GmIso4* projection)
{
    GmIso4 inverseA;
    GmIso4 inverseB;
    inverseA.SetInverseScaled(placeA);
    inverseB.SetInverseScaled(placeB);
    // The partner's placement first, then the inverse of the own one.
    GmIso4 fromB;
    GmIso4 fromA;
    fromB.SetProduct(placeB, inverseA);
    fromA.SetProduct(placeA, inverseB);
    a->SetFromPartner(fromB);
    b->SetFromPartner(fromA);
    // The one projection frame is expressed in each side's mesh frame by the same product with
    // that side's inverse placement.
    if (projection)
    {
        GmIso4 inA;
        GmIso4 inB;
        inA.SetProduct(*projection, inverseA);
        inB.SetProduct(*projection, inverseB);
        a->SetProjection(&inA);
        b->SetProjection(&inB);
    }
    else
    {
        a->SetProjection(nullptr);
        b->SetProjection(nullptr);
    }
    // The flags are assigned, not OR-ed, so the meshes' other changed bits are replaced by
    // ChangedGeometry.
    if (a->m_Mesh)
        a->m_Mesh->m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    if (b->m_Mesh)
        b->m_Mesh->m_ChangedFlags = CCrystalMesh::ChangedGeometry;
}

void CCrystalLink::Disconnect(CCrystalLink* a, CCrystalLink* b)
{
    // Either link may be null; each given link has its positions and face keys restored before its
    // partner pointer is cleared.
    if (a)
    {
        a->Detach();
        a->m_Partner = nullptr;
    }
    if (b)
    {
        b->Detach();
        b->m_Partner = nullptr;
    }
}

void CCrystalLink::Attach(CCrystalLink* partner)
{
    // Positions kept by an earlier join are put back first, so the centroid, axis and order below
    // come from the vertices' own positions.
    if (m_PositionsSaved)
        RestorePositions();
    m_Partner = partner;
    m_Tolerance = JoinTolerance;

    // The link edges, with their face-key counts.
    m_Edges.Clear();
    m_EdgeFaceKeyCounts.Clear();
    // Every mesh vertex gets m_Index 0 and each link vertex 1, so an edge is a link edge exactly
    // when both of its ends carry 1.
    for (CCrystalVertex* v : m_Mesh->m_Vertices)
        v->m_Index = 0;
    for (CCrystalVertex* v : m_Vertices)
        v->m_Index = 1;
    for (CCrystalEdge* edge : m_Mesh->m_Edges)
    {
        if (!edge)
            continue;
        edge->m_Mark = edge->m_VertexA && edge->m_VertexB && edge->m_VertexA->m_Index == 1 &&
                               edge->m_VertexB->m_Index == 1
                           ? 1
                           : 0;
        if (edge->m_Mark == 1)
        {
            CrystalAppend(m_Edges, edge);
            // The count recorded here is what Detach cuts this edge's face keys back to.
            CrystalAppend(m_EdgeFaceKeyCounts, edge->m_FaceKeys.GetCount());
        }
    }

    m_Centroid.Set(0.0f, 0.0f, 0.0f);
    for (CCrystalVertex* v : m_Vertices)
        m_Centroid += v->m_Position;
    if (m_VertexCount != 0)
        m_Centroid *= 1.0f / f32(m_VertexCount);
    m_Axis.Set(0.0f, 0.0f, 0.0f);
    // The axis is the sum of the cross products of each oriented link edge taken about the
    // centroid; for a flat loop it points along the loop's normal, in the direction the edge
    // orientation gives. Edges without oriented vertices add nothing.
    for (CCrystalEdge* edge : m_Edges)
    {
        CCrystalVertex* first = nullptr;
        CCrystalVertex* second = nullptr;
        if (!edge->GetOrientedVertices(first, second))
            continue;
        m_Axis += (first->m_Position - m_Centroid).Cross(second->m_Position - m_Centroid);
    }
    // A near-zero sum, as with no link edges, leaves the axis at zero rather than dividing by its
    // length.
    if (m_Axis.GetSquaredLength() > 1e-10f)
        m_Axis *= 1.0f / std::sqrt(m_Axis.GetSquaredLength());
    if (partner && partner->m_Ordered)
        m_Axis = m_Axis * -1.0f;

    OrderVertices();
    m_Ordered = 1;
    SavePositions();
}

void CCrystalLink::OrderVertices()
{
    const u32 n = m_VertexCount;
    if (n == 0)
        return;
    // Each vertex's list position before ordering, used at the end to break ties.
    std::unordered_map<const CCrystalVertex*, u32> previous;
    for (u32 i = 0; i < n; ++i)
        previous.emplace(m_Vertices[i], i);
    const f32 tol = m_Tolerance;

    GroupList groups;
    groups.push_back(std::make_unique<SGroup>());
    groups[0]->m_Vertices.assign(m_Vertices.begin(), m_Vertices.end());
    const GmVec3 centroid = m_Centroid;
    // First split: by squared distance to the centroid, within the join tolerance.
    SplitGroup(groups, 0, tol,
               [&](const CCrystalVertex* v) { return (v->m_Position - centroid).GetSquaredLength(); });

    // Refinement by the distances to single vertices.
    for (;;)
    {
        // Each pass takes the first single-vertex group not yet used as a reference, marks it, and
        // splits every group by squared distance to that vertex. The loop ends when no such group
        // remains or when a pass creates no new group.
        SGroup* single = nullptr;
        for (auto& g : groups)
        {
            if (g->m_Vertices.size() == 1 && g->m_Final == 0)
            {
                single = g.get();
                break;
            }
        }
        if (!single)
            break;
        single->m_Final = 1;
        const GmVec3 x = single->m_Vertices[0]->m_Position;
        const size_t before = groups.size();
        // Splitting inserts groups, so the pass walks a snapshot of group pointers and looks up
        // each one's current position again.
        std::vector<SGroup*> pass;
        for (auto& g : groups)
            pass.push_back(g.get());
        for (SGroup* g : pass)
            SplitGroup(groups, IndexOfGroup(groups, g), tol,
                       [&](const CCrystalVertex* v) { return (v->m_Position - x).GetSquaredLength(); });
        if (groups.size() == before)
            break;
    }

    // Angular order of the groups that still hold several vertices.
    std::vector<SGroup*> pass;
    for (auto& g : groups)
        pass.push_back(g.get());
    const GmVec3 axis = m_Axis;
    for (SGroup* g : pass)
    {
        if (g->m_Vertices.size() <= 1)
            continue;
        g->m_Final = 1;
        std::unordered_map<const CCrystalVertex*, f32> keys;
        for (const CCrystalVertex* v : g->m_Vertices)
        {
            // A vertex's key is the smallest angle, measured around the axis in [0, FullTurn),
            // from its direction about the centroid to any other member's; a member a quarter turn
            // away in the axis's right-hand sense scores about 1.571, and one a quarter turn the
            // other way about 4.712. These keys are split with no tolerance.
            const GmVec3 u = (v->m_Position - centroid).GetNormalized();
            f32 best = 0.0f;
            bool any = false;
            for (const CCrystalVertex* q : g->m_Vertices)
            {
                if (q == v)
                    continue;
                const GmVec3 w = (q->m_Position - centroid).GetNormalized();
                f32 theta = std::acos(std::clamp(u.Dot(w), -1.0f, 1.0f));
                if (u.Cross(w).Dot(axis) < 0.0f)
                    theta = FullTurn - theta;
                if (!any || theta < best)
                    best = theta;
                any = true;
            }
            keys[v] = best;
        }
        SplitGroup(groups, IndexOfGroup(groups, g), 0.0f, [&](const CCrystalVertex* v) { return keys[v]; });
    }

    // One group after the other; vertices tied in a group follow their
    // previous list order, so that every vertex appears exactly once.
    u32 out = 0;
    for (auto& g : groups)
    {
        // Groups are already in ascending key order; sorting within each group by previous index
        // keeps ties stable, and since every vertex sits in exactly one group the list is
        // rewritten in place with the same count.
        std::sort(g->m_Vertices.begin(), g->m_Vertices.end(),
                  [&](const CCrystalVertex* a, const CCrystalVertex* b)
                  { return previous[a] < previous[b]; });
        for (CCrystalVertex* v : g->m_Vertices)
            m_Vertices[out++] = v;
    }
    // The working groups are local, so m_Groups is not filled and its count is reset.
    m_GroupCount = 0;
}

void CCrystalLink::Detach()
{
    if (m_PositionsSaved)
        RestorePositions();
    if (m_Edges.GetCount() != 0 && m_Mesh)
    {
        // Edges removed from the mesh since the join are left alone.
        std::unordered_set<const CCrystalEdge*> live(m_Mesh->m_Edges.begin(), m_Mesh->m_Edges.end());
        for (u32 i = 0; i < m_Edges.GetCount(); ++i)
        {
            CCrystalEdge* edge = m_Edges[i];
            if (!live.count(edge))
                continue;
            // Each live edge's face keys are cut back, or padded with zeros, to the count recorded
            // at Attach, and every remaining face side is reset to its default value.
            const u32 count = m_EdgeFaceKeyCounts[i];
            const u32 had = edge->m_FaceKeys.GetCount();
            edge->m_FaceKeys.SetCount(count);
            for (u32 k = had; k < count; ++k)
                edge->m_FaceKeys[k] = 0;
            edge->m_FaceSides.SetCount(count);
            for (u32 k = 0; k < count; ++k)
                edge->m_FaceSides[k] = SCrystalFaceSide();
        }
    }
    m_Edges.Clear();
    m_EdgeFaceKeyCounts.Clear();
}

void CCrystalLink::SetLinkVertices(CCrystalVertex* const* vertices, u32 count)
{
    if (m_Partner)
    {
        CCrystalLink* partner = m_Partner;
        // The partner is disconnected along with this link only while it points back; otherwise
        // only this side is cleared.
        Disconnect(this, partner->m_Partner == this ? partner : nullptr);
    }
    // Without a partner Disconnect did not run, so the link edges and kept positions are released
    // here.
    Detach();
    m_Ordered = 0;
    // The caller's vertices are copied into the list, which stays unordered until the next join.
    m_Vertices.SetCount(count);
    for (u32 i = 0; i < count; ++i)
        m_Vertices[i] = vertices[i];
    m_VertexCount = count;
    if (m_Mesh)
        m_Mesh->m_ChangedFlags |= CCrystalMesh::ChangedGeometry;
}

s32 CCrystalLink::IndexOfVertex(const CCrystalVertex* vertex) const
{
    // Only the first m_VertexCount entries are searched; the result is -1 when the vertex is
    // absent.
    for (u32 i = 0; i < m_VertexCount; ++i)
        if (m_Vertices[i] == vertex)
            return s32(i);
    return -1;
}

void CCrystalLink::SetVertexAt(CCrystalVertex* vertex, u32 index)
{
    // Out-of-range indexes are ignored.
    if (index < m_VertexCount)
        m_Vertices[index] = vertex;
}

void CCrystalLink::SavePositions()
{
    // An existing copy is kept, so a repeated save never overwrites the own positions with
    // stitched ones.
    if (m_PositionsSaved)
        return;
    m_SavedPositions.SetCount(m_VertexCount);
    for (u32 i = 0; i < m_VertexCount; ++i)
        m_SavedPositions[i] = m_Vertices[i]->m_Position;
    m_PositionsSaved = 1;
    if (m_Mesh)
        m_Mesh->m_ChangedFlags |= CCrystalMesh::ChangedGeometry;
}

void CCrystalLink::RestorePositions()
{
    if (m_PositionsSaved)
    {
        // While swapped, the array holds the stitched positions; swapping back first makes it hold
        // the own positions again before they are written to the vertices.
        if (m_PositionsSwapped)
            UnswapSavedPositions();
        for (u32 i = 0; i < m_VertexCount && i < m_SavedPositions.GetCount(); ++i)
            m_Vertices[i]->m_Position = m_SavedPositions[i];
    }
    // Runs even when nothing was saved, leaving the link in the unsaved state.
    m_SavedPositions.Clear();
    m_PositionsSaved = 0;
    if (m_Mesh)
        m_Mesh->m_ChangedFlags |= CCrystalMesh::ChangedGeometry;
}

void CCrystalLink::SwapSavedPositions()
{
    // The swapped flag makes a repeated call do nothing, so positions are never swapped twice.
    if (!m_PositionsSaved || m_PositionsSwapped)
        return;
    for (u32 i = 0; i < m_VertexCount; ++i)
        std::swap(m_Vertices[i]->m_Position, m_SavedPositions[i]);
    m_PositionsSwapped = 1;
}

void CCrystalLink::UnswapSavedPositions()
{
    if (!m_PositionsSaved || !m_PositionsSwapped)
        return;
    for (u32 i = 0; i < m_VertexCount; ++i)
        std::swap(m_Vertices[i]->m_Position, m_SavedPositions[i]);
    m_PositionsSwapped = 0;
}

void CCrystalLink::SetProjection(const GmIso4* projection)
{
    if (!projection)
    {
        delete m_Projection;
        m_Projection = nullptr;
        return;
    }
    // The frame is allocated once and reused by later calls.
    if (!m_Projection)
        m_Projection = new GmIso4;
    *m_Projection = *projection;
}

bool CCrystalLink::IsMovable(const CCrystalVertex* vertex)
{
    // Patch corners may always move, and a vertex on any other face stays fixed; a vertex with no
    // faces stays fixed only when one of its line edges (non-zero line id) leads to a vertex with
    // three or more edges.
    if (vertex->HasFaceOfKind(ECrystalFace_QuadPatch) || vertex->HasFaceOfKind(ECrystalFace_TrianglePatch))
        return true;
    if (vertex->m_Faces.GetCount() != 0)
        return false;
    CFastBuffer<CCrystalEdge*> edges;
    vertex->CollectEdges(&edges);
    for (const CCrystalEdge* edge : edges)
    {
        if (edge->m_LineId == 0)
            continue;
        const CCrystalVertex* other = edge->GetOtherVertex(vertex);
        if (other && other->CollectEdges(nullptr) >= 3)
            return false;
    }
    return true;
}

void CCrystalLink::StitchPositions()
{
    CCrystalLink* partner = m_Partner;
    // Nothing happens without a partner, without this side's kept positions, or with unequal
    // counts.
    if (!partner || !m_PositionsSaved || partner->m_VertexCount != m_VertexCount)
        return;
    for (u32 i = 0; i < m_VertexCount; ++i)
    {
        CCrystalVertex* p = m_Vertices[i];
        CCrystalVertex* q = partner->m_Vertices[i];
        // Each call restarts from the kept positions, so repeated stitching does not add up moves.
        p->m_Position = m_SavedPositions[i];
        if (partner->m_PositionsSaved)
            q->m_Position = partner->m_SavedPositions[i];
        if (!m_Projection)
        {
            // dp is the offset from p to q carried into this mesh's frame; dq is the same seen
            // from the partner's side.
            const GmVec3 dp = Transformed(q->m_Position, m_FromPartner) - p->m_Position;
            const GmVec3 dq = Transformed(p->m_Position, partner->m_FromPartner) - q->m_Position;
            const bool pMoves = IsMovable(p);
            const bool qMoves = IsMovable(q);
            // When only one vertex may move it takes the whole offset; otherwise both move half
            // way. Example: p at (0, 0, 0) and q's image at (2, 0, 0), both movable: p ends at (1,
            // 0, 0), and q moves by half of dq.
            if (pMoves && !qMoves)
                p->m_Position += dp;
            else if (qMoves && !pMoves)
                q->m_Position += dq;
            else
            {
                p->m_Position += dp * 0.5f;
                q->m_Position += dq * 0.5f;
            }
            continue;
        }
        GmIso4 toPlane;
        toPlane.SetInverseScaled(*m_Projection);
        const GmVec3 pp = Transformed(p->m_Position, toPlane);
        const GmVec3 qq = Transformed(Transformed(q->m_Position, m_FromPartner), toPlane);
        const f32 dz = pp.z - qq.z;
        if (std::fabs(dz) <= PlaneTolerance)
            continue;
        // In the plane frame the plane is z = 0, and t = pp.z / (pp.z - qq.z) cuts the line from p
        // to q's image where it crosses it, so onPlane has z 0. Example: pp.z = 1 and qq.z = -1
        // give t = 0.5, the midpoint.
        const f32 t = pp.z / dz;
        const GmVec3 onPlane = pp + (qq - pp) * t;
        p->m_Position = Transformed(onPlane, *m_Projection);
        // q is placed at the image of that point in its own mesh frame, so both sides share it.
        q->m_Position = Transformed(p->m_Position, partner->m_FromPartner);
    }
}

void CCrystalLink::ExtractAround(CCrystalMesh& target)
{
    if (!m_Mesh)
        return;
    // The list is copied into a vector for the pointer-and-count call.
    std::vector<CCrystalVertex*> vertices(m_Vertices.begin(), m_Vertices.end());
    m_Mesh->MarkAndExtract(target, vertices.data(), u32(vertices.size()));
}
