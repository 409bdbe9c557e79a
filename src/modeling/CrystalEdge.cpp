/*
 * Implements CCrystalEdge from its two vertices' face and edge lists. The faces common to both
 * vertices give the winding, the straightness and the count of faces that use the edge. m_FaceKeys
 * and m_FaceSides are parallel arrays: AddFaceKey and RemoveFaceKey keep index i matched,
 * MergeFrom appends just one pair, and UpdateSides resizes the pairs to the key count and refills
 * them from GetSides. The guide range is kept in m_GuideStart and m_GuideEnd, and PlaceOnGuide
 * turns it into vertex positions through EvaluateEdge.
 */
#include "modeling/CrystalEdge.h"

#include "geometry/GmMath.h"
#include "modeling/CrystalEdgeCurve.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalVertex.h"

#include <cmath>
#include <utility>

CCrystalEdge::~CCrystalEdge()
{
    NotifyListeners();
    m_FaceKeys.Clear();
    m_FaceSides.Clear();
}

void CCrystalEdge::SetVertices(CCrystalVertex* a, CCrystalVertex* b)
{
    m_VertexA = a;
    m_VertexB = b;
    SortVertices();
}

void CCrystalEdge::SortVertices()
{
    // Only when B precedes A are the ends swapped. Orientation is named in terms of A and B, so a
    // swap flips AToB and BToA, while None stays.
    if (!CCrystalVertex::Precedes(m_VertexB, m_VertexA))
        return;
    std::swap(m_VertexA, m_VertexB);
    if (m_Orientation == ECrystalOrientation_AToB)
        m_Orientation = ECrystalOrientation_BToA;
    else if (m_Orientation == ECrystalOrientation_BToA)
        m_Orientation = ECrystalOrientation_AToB;
}

u32 CCrystalEdge::GetCommonFaces(CCrystalFace*& first, CCrystalFace*& second) const
{
    first = nullptr;
    second = nullptr;
    u32 found = 0;
    // For each face of A, scans all of B's faces. Matches fill first, second, then first again
    // (found == 1 selects second only once).
    for (CCrystalFace* face : m_VertexA->m_Faces)
    {
        bool inB = false;
        for (const CCrystalFace* other : m_VertexB->m_Faces)
            inB = inB || other == face;
        if (!inB)
            continue;
        (found == 1 ? second : first) = face;
        ++found;
    }
    return found;
}

u32 CCrystalEdge::CountNeighbourEdges(CFastBuffer<CCrystalEdge*>* list) const
{
    // Only entries appended by this call are filtered. Earlier contents of the list stay
    // untouched.
    const u32 start = list ? list->GetCount() : 0;
    // The -2 removes this edge, counted once at each of its two ends.
    const u32 count = m_VertexA->CollectEdges(list) + m_VertexB->CollectEdges(list) - 2;
    if (list)
    {
        // Take both occurrences of this edge out, keeping the others' order.
        u32 kept = start;
        for (u32 i = start; i < list->GetCount(); ++i)
            if ((*list)[i] != this)
                (*list)[kept++] = (*list)[i];
        list->SetCount(kept);
    }
    return count;
}

u32 CCrystalEdge::GetSides(u32 faceKey, CCrystalEdge*& atA, CCrystalEdge*& atB) const
{
    atA = nullptr;
    atB = nullptr;
    u32 ends = 0;
    CCrystalVertex* const vertices[2] = {m_VertexA, m_VertexB};
    CCrystalEdge** const outs[2] = {&atA, &atB};
    for (u32 i = 0; i < 2; ++i)
    {
        CCrystalEdge* first;
        CCrystalEdge* second;
        // An end with other than two sides for this key leaves its output null and is not counted.
        if (vertices[i]->FindFaceSides(faceKey, first, second) != 2)
            continue;
        *outs[i] = first == this ? second : first;
        ++ends;
    }
    return ends;
}

bool CCrystalEdge::HasFaceKey(u32 key) const
{
    for (u32 k : m_FaceKeys)
        if (k == key)
            return true;
    return false;
}

void CCrystalEdge::CopyFrom(const CCrystalEdge& other)
{
    m_IsCurved = other.m_IsCurved;
    m_IsGuide = other.m_IsGuide;
    m_LineId = other.m_LineId;
    m_Orientation = other.m_Orientation;
    // The keys are replaced exactly. The side pairs keep whatever count they had.
    m_FaceKeys.SetCount(other.m_FaceKeys.GetCount());
    for (u32 i = 0; i < other.m_FaceKeys.GetCount(); ++i)
        m_FaceKeys[i] = other.m_FaceKeys[i];
}

void CCrystalEdge::MergeFrom(const CCrystalEdge& other)
{
    m_IsCurved = other.m_IsCurved;
    m_IsGuide = other.m_IsGuide;
    bool added = false;
    for (u32 key : other.m_FaceKeys)
    {
        if (HasFaceKey(key))
            continue;
        CrystalAppend(m_FaceKeys, key);
        added = true;
    }
    if (!added)
        return;
    // One pair whatever the number of keys: the rebuild recomputes the pairs.
    CrystalAppend(m_FaceSides, SCrystalFaceSide{});
    // The creator link is cleared only when keys were actually added.
    if (!other.m_CreatorLink)
        m_CreatorLink = nullptr;
}

bool CCrystalEdge::SameVertices(const CCrystalEdge& other) const
{
    return (m_VertexA == other.m_VertexA && m_VertexB == other.m_VertexB) ||
           (m_VertexA == other.m_VertexB && m_VertexB == other.m_VertexA);
}

void CCrystalEdge::AddFaceKey(u32 key)
{
    CrystalAppend(m_FaceKeys, key);
    CrystalAppend(m_FaceSides, SCrystalFaceSide{});
}

void CCrystalEdge::RemoveFaceKey(u32 key)
{
    for (u32 i = 0; i < m_FaceKeys.GetCount(); ++i)
    {
        if (m_FaceKeys[i] != key)
            continue;
        m_FaceKeys.RemoveRange(i, 1);
        // m_FaceSides can be shorter than the keys after MergeFrom, so the pair index is checked
        // before removal.
        if (i < m_FaceSides.GetCount())
            m_FaceSides.RemoveRange(i, 1);
        return;
    }
}

void CCrystalEdge::UpdateSides()
{
    const u32 keys = m_FaceKeys.GetCount();
    // Resizing to the key count repairs any mismatch left by MergeFrom or CopyFrom.
    m_FaceSides.SetCount(keys);
    for (u32 i = 0; i < keys; ++i)
        GetSides(m_FaceKeys[i], m_FaceSides[i].m_AtA, m_FaceSides[i].m_AtB);
    CCrystalFace* first;
    CCrystalFace* second;
    GetCommonFaces(first, second);
    const bool plainNext =
        (first && first->AllowsStraightEdges()) || (second && second->AllowsStraightEdges());
    // Parsed as (!m_IsGuide && plainNext), so a guide edge is never straight.
    m_IsStraight = !m_IsGuide && plainNext ? 1 : 0;
}

bool CCrystalEdge::GetOrientedVertices(CCrystalVertex*& first, CCrystalVertex*& second) const
{
    CCrystalFace* f1;
    CCrystalFace* f2;
    if (GetCommonFaces(f1, f2) == 0)
        return false;
    const CCrystalFace* face = f1 ? f1 : f2;
    const bool forward = face->IsForwardPair(m_VertexA, m_VertexB);
    first = forward ? m_VertexA : m_VertexB;
    second = forward ? m_VertexB : m_VertexA;
    return true;
}

namespace
{
f32 Clamp01(f32 x)
{
    // NaN becomes 0.
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}
} // namespace

void CCrystalEdge::ProjectOnGuide()
{
    if (!m_Guide)
        return;
    const GmVec3& ga = m_Guide->m_VertexA->m_Position;
    GmVec3 d = m_Guide->m_VertexB->m_Position - ga;
    // A guide whose ends coincide has no chord to project on.
    if (d.GetSquaredLength() <= GmEpsilon)
        return;
    const f32 length = d.GetLength();
    d.Normalize();
    // Each value is the distance along the chord from the guide's A end, as a fraction of the
    // chord length. For example, with a guide from (0,0,0) to (10,0,0), a vertex at (3,1,0) gives
    // 0.3.
    m_GuideStart = Clamp01(std::fabs((ga - m_VertexA->m_Position).Dot(d)) / length);
    m_GuideEnd = Clamp01(std::fabs((ga - m_VertexB->m_Position).Dot(d)) / length);
}

void CCrystalEdge::PlaceOnGuide()
{
    if (!m_Guide)
        return;
    const f32 s0 = m_GuideStart;
    const f32 e0 = m_GuideEnd;
    ProjectOnGuide();
    const f32 s1 = m_GuideStart;
    const f32 e1 = m_GuideEnd;
    // The fresh projections only decide direction. If their order reversed, the old range is
    // swapped; otherwise it is kept. Equal values count as not flipped.
    const bool flipped = (s0 < e0 && s1 > e1) || (s0 > e0 && s1 < e1);
    m_GuideStart = flipped ? e0 : s0;
    m_GuideEnd = flipped ? s0 : e0;
    SCrystalEdgeSample sample;
    EvaluateEdge(m_Guide, m_GuideStart, sample);
    m_VertexA->m_Position = sample.m_Point;
    EvaluateEdge(m_Guide, m_GuideEnd, sample);
    m_VertexB->m_Position = sample.m_Point;
}

u32 CCrystalEdge::Check() const
{
    u32 bits = 0;
    if (CountNeighbourEdges(nullptr) == 0)
        bits |= ECrystalEdgeCheck_Isolated;
    // The threshold is on the squared distance, so it is about 0.00316 in length.
    if ((m_VertexA->m_Position - m_VertexB->m_Position).GetSquaredLength() < 0.00001f)
        bits |= ECrystalEdgeCheck_Short;
    if (m_VertexA == m_VertexB)
        bits |= ECrystalEdgeCheck_SameVertex;
    u32 joining = 0;
    // Scans every edge of the mesh, skipping null entries, so the check costs time linear in the
    // mesh size.
    for (const CCrystalEdge* edge : m_VertexA->m_Mesh->m_Edges)
        if (edge && edge->HasVertex(m_VertexA) && edge->HasVertex(m_VertexB))
            ++joining;
    if (joining != 1)
        bits |= ECrystalEdgeCheck_NotUnique;
    CCrystalFace* f1;
    CCrystalFace* f2;
    if (GetCommonFaces(f1, f2) > 2)
        bits |= ECrystalEdgeCheck_Overused;
    return bits;
}

GmVec3 CCrystalEdge::Midpoint() const
{
    // With one vertex missing, the midpoint is the other vertex's position.
    if (!m_VertexA || !m_VertexB)
        return (m_VertexA ? m_VertexA : m_VertexB)->m_Position;
    return (m_VertexA->m_Position + m_VertexB->m_Position) * 0.5f;
}
