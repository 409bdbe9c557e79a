/*
 * A mesh vertex keeps a list of the faces that use it and answers questions by scanning its mesh's
 * edge and link lists. Each vertex takes a serial from one counter shared by every mesh, which
 * orders vertices without comparing addresses. MergeInto moves faces, edge ends and link entries
 * from another vertex onto this one, then the mesh lets go of that vertex and it is deleted.
 */
#include "modeling/CrystalVertex.h"

#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalMesh.h"

namespace
{
// Creation serial of the next vertex: the order of vertex pairs on edges, the
// same in every run whatever the memory layout.
u64 s_NextVertexSerial = 1;
} // namespace

CCrystalVertex::CCrystalVertex(CCrystalMesh* mesh) : m_Mesh(mesh), m_Serial(s_NextVertexSerial++) {}

CCrystalVertex::~CCrystalVertex()
{
    NotifyListeners();
    m_Faces.Clear();
}

bool CCrystalVertex::Precedes(const CCrystalVertex* a, const CCrystalVertex* b)
{
    // A null vertex counts as serial 0, before any real vertex; two nulls compare equal.
    const u64 sa = a ? a->m_Serial : 0;
    const u64 sb = b ? b->m_Serial : 0;
    return sa < sb;
}

void CCrystalVertex::AddFace(CCrystalFace* face)
{
    // There is no duplicate check, so the same face can be listed twice.
    const u32 n = m_Faces.GetCount();
    m_Faces.SetCount(n + 1);
    m_Faces[n] = face;
}

void CCrystalVertex::RemoveFace(CCrystalFace* face)
{
    for (u32 i = 0; i < m_Faces.GetCount(); ++i)
    {
        if (m_Faces[i] == face)
        {
            // Only the first match is removed, and the order of the rest is kept.
            m_Faces.RemoveRange(i, 1);
            return;
        }
    }
}

void CCrystalVertex::UpdateNormal()
{
    if (m_Faces.GetCount() == 0)
        return;
    // The first face counts whatever its flat group; later faces count only when not in one (-1).
    // With no faces, the normal is left unchanged.
    GmVec3 sum = m_Faces[0]->m_Normal;
    for (u32 i = 1; i < m_Faces.GetCount(); ++i)
        if (m_Faces[i]->m_FlatGroup == -1)
            sum += m_Faces[i]->m_Normal;
    sum.Normalize();
    m_Normal = sum;
}

GmVec3 CCrystalVertex::GetSmoothedNormal(CCrystalFace* face) const
{
    const CFastBuffer<f32>& weights = m_Mesh->m_SmoothWeights;
    // This writes back to the face: an out-of-range group becomes 0, so a mesh with no weights
    // leaves every face in group 0.
    if (face->m_SmoothGroup >= weights.GetCount())
        face->m_SmoothGroup = 0;
    const u32 group = face->m_SmoothGroup;

    GmVec3 sum = {0.0f, 0.0f, 0.0f};
    for (const CCrystalFace* f : m_Faces)
        if (f->m_SmoothGroup == group)
            sum += f->m_Normal;
    sum.Normalize();

    // A mesh read without any weight blends by the weight a new mesh has.
    const f32 w = group < weights.GetCount() ? weights[group] : CCrystalMesh::DefaultSmoothWeight;
    // A weight of 0 gives the face's own normal, and 1 gives the group average.
    GmVec3 n = face->m_Normal * (1.0f - w) + sum * w;
    n.Normalize();
    return n;
}

void CCrystalVertex::MergeInto(CCrystalVertex* other)
{
    for (CCrystalFace* face : other->m_Faces)
    {
        face->ReplaceVertex(this, face->IndexOfCorner(other));
        AddFace(face);
    }
    for (CCrystalEdge* edge : m_Mesh->m_Edges)
    {
        if (!edge)
            continue;
        if (edge->m_VertexA == other)
            edge->m_VertexA = this;
        else if (edge->m_VertexB == other)
            edge->m_VertexB = this;
    }
    for (CCrystalLink* link : m_Mesh->m_Links)
        for (CCrystalVertex*& v : link->m_Vertices)
            if (v == other)
                v = this;
    // The mesh lets go of the vertex before it is deleted; the flags are then set to exactly
    // ChangedGeometry, replacing any others.
    m_Mesh->TakeOutVertex(other);
    delete other;
    m_Mesh->m_ChangedFlags = CCrystalMesh::ChangedGeometry;
}

u32 CCrystalVertex::CollectEdges(CFastBuffer<CCrystalEdge*>* list) const
{
    u32 count = 0;
    for (CCrystalEdge* edge : m_Mesh->m_Edges)
    {
        if (edge && edge->HasVertex(this))
        {
            ++count;
            // A null list only counts; a given list is appended to, not cleared.
            if (list)
                list->Add(edge);
        }
    }
    return count;
}

bool CCrystalVertex::HasEdge() const
{
    for (const CCrystalEdge* edge : m_Mesh->m_Edges)
        if (edge && edge->HasVertex(this))
            return true;
    return false;
}

bool CCrystalVertex::HasFaceOfKind(u32 kind) const
{
    for (const CCrystalFace* face : m_Faces)
        if (face->GetKind() == kind)
            return true;
    return false;
}

u32 CCrystalVertex::FindFaceSides(u32 faceKey, CCrystalEdge*& first, CCrystalEdge*& second) const
{
    first = nullptr;
    second = nullptr;
    u32 found = 0;
    const CCrystalMesh::SEdgeEnd* begin;
    const CCrystalMesh::SEdgeEnd* end;
    // The mesh's per-vertex edge index is used when it has one; otherwise every edge is scanned
    // and checked for this vertex.
    if (m_Mesh->GetIndexedEdges(this, begin, end))
    {
        for (const CCrystalMesh::SEdgeEnd* e = begin; e != end && found < 2; ++e)
        {
            CCrystalEdge* edge = e->m_Edge;
            if (edge->m_IsCurved && edge->HasFaceKey(faceKey))
                (found++ == 0 ? first : second) = edge;
        }
        return found;
    }
    for (CCrystalEdge* edge : m_Mesh->m_Edges)
    {
        if (!edge || !edge->m_IsCurved || !edge->HasVertex(this) || !edge->HasFaceKey(faceKey))
            continue;
        (found == 0 ? first : second) = edge;
        if (++found == 2)
            break;
    }
    return found;
}

bool CCrystalVertex::IsNear(const CCrystalVertex* other, f32 d) const
{
    // Here d is a squared distance: d = 0.01 accepts vertices strictly closer than 0.1.
    return (m_Position - other->m_Position).GetSquaredLength() < d;
}

bool CCrystalVertex::IsNearOther(const CCrystalVertex* other, f32 d) const
{
    return other != this && IsNear(other, d);
}
