#include "modeling/CrystalEdge.h"

#include "modeling/CrystalFace.h"
#include "modeling/CrystalVertex.h"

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
    const u32 start = list ? list->GetCount() : 0;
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
