// The rebuild pass of the crystal mesh and its smoothing groups.
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalEdgeCurve.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalVertex.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

void CCrystalMesh::Update()
{
    // Nothing is rebuilt while no change flag is set; the flags are cleared only once the whole
    // pass has run.
    if (m_ChangedFlags == 0)
        return;

    // Every face's and edge's creator link is reset before any link is stitched.
    ClearLinkMarks();
    std::vector<CCrystalLink*> stitched;
    for (CCrystalLink* link : m_Links)
    {
        // Only links with saved positions and a partner are stitched; they are kept in stitched so
        // that RemoveLinkCreated runs on each of them after the build.
        if (!link->m_PositionsSaved || !link->m_Partner)
            continue;
        StitchLink(link);
        stitched.push_back(link);
    }

    // The counts after the stitch hold for the rest of the pass.
    const u32 edgeCount = m_Edges.GetCount();
    const u32 faceCount = m_Faces.GetCount();
    const u32 vertexCount = m_Vertices.GetCount();
    // The edge index lives only for the steps below: GetIndexedEdges answers from it until
    // DropEdgeIndex runs, and returns false outside this pass.
    BuildEdgeIndex();
    // Each step runs over every element before the next step starts, so a later step sees the
    // earlier results for all elements. Edge slots may be null and are skipped; face and vertex
    // slots are not checked.
    for (u32 i = 0; i < edgeCount; ++i)
        if (m_Edges[i])
            m_Edges[i]->UpdateSides();
    for (u32 i = 0; i < faceCount; ++i)
        m_Faces[i]->RunPrepareRebuild();
    for (u32 i = 0; i < edgeCount; ++i)
        if (m_Edges[i])
            UpdateStraightness(m_Edges[i]);
    for (u32 i = 0; i < faceCount; ++i)
        m_Faces[i]->RunUpdateNormal();
    for (u32 i = 0; i < vertexCount; ++i)
        m_Vertices[i]->UpdateNormal();
    for (u32 i = 0; i < faceCount; ++i)
        m_Faces[i]->RunBuild();
    DropEdgeIndex();

    for (CCrystalLink* link : stitched)
        RemoveLinkCreated(link);
    m_ChangedFlags = 0;
}

void CCrystalMesh::ClearLinkMarks()
{
    for (CCrystalFace* face : m_Faces)
        face->m_CreatorLink = nullptr;
    for (CCrystalEdge* edge : m_Edges)
        if (edge)
            edge->m_CreatorLink = nullptr;
}

// Renumbers groups by their first appearance in m_Faces: groups 7, 3, 7, 12 become 0, 1, 0, 2, and
// the weights become the old weights of 7, 3 and 12, with DefaultSmoothWeight for a group past the
// end of the old weight list.
void CCrystalMesh::CompactSmoothGroups()
{
    // Groups are read from files: any u32, so mapped sparsely.
    std::unordered_map<u32, u32> newIndex;
    std::vector<u32> oldOfNew;
    for (CCrystalFace* face : m_Faces)
    {
        const auto [it, added] = newIndex.emplace(face->m_SmoothGroup, u32(oldOfNew.size()));
        if (added)
            oldOfNew.push_back(face->m_SmoothGroup);
        face->m_SmoothGroup = it->second;
    }
    // The new weights go to a separate buffer first, because the old list is still read by old
    // group number.
    CFastBuffer<f32> weights;
    for (u32 old : oldOfNew)
        weights.Add(old < m_SmoothWeights.GetCount() ? m_SmoothWeights[old] : DefaultSmoothWeight);
    m_SmoothWeights.Clear();
    for (f32 w : weights)
        m_SmoothWeights.Add(w);
}

// Every face goes to group 0; the weight list keeps its first weight, or gets the default weight
// when it is empty.
void CCrystalMesh::ResetSmoothGroups()
{
    for (CCrystalFace* face : m_Faces)
        face->m_SmoothGroup = 0;
    if (m_SmoothWeights.GetCount() == 0)
        m_SmoothWeights.Add(DefaultSmoothWeight);
    else
        m_SmoothWeights.SetCount(1);
}

// One entry per distinct end of each non-null edge: edge 4 from V to W gives (V, 4) and (W, 4),
// while a loop edge gives a single entry. Entries are sorted by vertex, then by edge index.
void CCrystalMesh::BuildEdgeIndex()
{
    m_EdgeIndex.clear();
    m_EdgeIndex.reserve(2 * size_t(m_Edges.GetCount()));
    for (u32 i = 0; i < m_Edges.GetCount(); ++i)
    {
        CCrystalEdge* edge = m_Edges[i];
        if (!edge)
            continue;
        m_EdgeIndex.push_back({edge->m_VertexA, i, edge});
        if (edge->m_VertexB != edge->m_VertexA)
            m_EdgeIndex.push_back({edge->m_VertexB, i, edge});
    }
    std::sort(m_EdgeIndex.begin(), m_EdgeIndex.end(),
              [](const SEdgeEnd& x, const SEdgeEnd& y)
              {
                  if (x.m_Vertex != y.m_Vertex)
                      return std::less<const CCrystalVertex*>()(x.m_Vertex, y.m_Vertex);
                  return x.m_Position < y.m_Position;
              });
    m_HasEdgeIndex = true;
}

void CCrystalMesh::DropEdgeIndex()
{
    m_HasEdgeIndex = false;
    m_EdgeIndex.clear();
}

// equal_range compares only the vertex, which is valid because the sort puts the vertex first; a
// vertex with no edge gives begin == end. When no index is built, begin and end are left
// untouched.
bool CCrystalMesh::GetIndexedEdges(const CCrystalVertex* vertex, const SEdgeEnd*& begin,
                                   const SEdgeEnd*& end) const
{
    if (!m_HasEdgeIndex)
        return false;
    const std::less<const CCrystalVertex*> before;
    const auto range = std::equal_range(m_EdgeIndex.begin(), m_EdgeIndex.end(), SEdgeEnd{vertex, 0, nullptr},
                                        [&before](const SEdgeEnd& x, const SEdgeEnd& y)
                                        { return before(x.m_Vertex, y.m_Vertex); });
    // The iterator range is turned into pointers into the index's storage, valid until the index
    // is dropped or rebuilt.
    begin = m_EdgeIndex.data() + (range.first - m_EdgeIndex.begin());
    end = m_EdgeIndex.data() + (range.second - m_EdgeIndex.begin());
    return true;
}
