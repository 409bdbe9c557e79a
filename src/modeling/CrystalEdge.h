// CCrystalEdge: a side between two vertices of a crystal mesh, with its
// curve state, its line id and the keys of the faces that border it.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "modeling/CrystalObservable.h"

class CCrystalEdge;
class CCrystalFace;
class CCrystalLink;
class CCrystalVertex;

// The other edges of one bordering face that meet an edge at its vertex A and
// at its vertex B (null where there is none).
struct SCrystalFaceSide
{
    CCrystalEdge* m_AtA;
    CCrystalEdge* m_AtB;
};

// Values of m_Orientation.
enum ECrystalOrientation : u32
{
    ECrystalOrientation_None = 0,
    ECrystalOrientation_AToB = 1,
    ECrystalOrientation_BToA = 2,
};

class CCrystalEdge : public CCrystalObservable
{
public:
    CCrystalEdge() = default;
    // Notifies the listeners, then frees the key and side arrays.
    ~CCrystalEdge() override;

    u32 GetElementType() const override { return ECrystalElement_Edge; }

    // Stores the pair in vertex order (see SortVertices).
    void SetVertices(CCrystalVertex* a, CCrystalVertex* b);
    // Puts the pair in vertex order; a swap exchanges orientations 1 and 2.
    void SortVertices();
    bool HasVertex(const CCrystalVertex* v) const { return m_VertexA == v || m_VertexB == v; }

    // The faces found in both vertices' face lists, in the order of vertex A's
    // list: the first into the first slot, the second into the second, any
    // further one into the first slot again. Returns how many were found.
    u32 GetCommonFaces(CCrystalFace*& first, CCrystalFace*& second) const;
    // Edges at A plus edges at B minus 2; with a list, the edges are appended
    // and both occurrences of this edge taken out of it.
    u32 CountNeighbourEdges(CFastBuffer<CCrystalEdge*>* list) const;
    // For each end where FindFaceSides finds two edges, the one that is not
    // this edge (null elsewhere); returns how many ends found one.
    u32 GetSides(u32 faceKey, CCrystalEdge*& atA, CCrystalEdge*& atB) const;
    bool HasFaceKey(u32 key) const;

    u32 m_IsStraight = 0;
    u32 m_IsCurved = 0;
    // Nonzero: the edge is a drawn line with this id (unique in its mesh).
    u32 m_LineId = 0;
    u32 m_Mark = 0;
    CCrystalLink* m_CreatorLink = nullptr;
    CExactArray<u32> m_FaceKeys;
    CExactArray<SCrystalFaceSide> m_FaceSides;
    CCrystalVertex* m_VertexA = nullptr;
    CCrystalVertex* m_VertexB = nullptr;
    // Owned and used by the mesh's owner for the drawn line.
    void* m_LineVisual = nullptr;
    u32 m_Orientation = ECrystalOrientation_None;
    CCrystalEdge* m_Guide = nullptr;
    f32 m_GuideStart = 0.0f;
    f32 m_GuideEnd = 1.0f;
    u32 m_IsGuide = 0;
};
