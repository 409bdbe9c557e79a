// CCrystalEdge: a side between two vertices of a crystal mesh, with its
// curve state, its line id and the keys of the faces that border it.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "geometry/GmVec3.h"
#include "modeling/CrystalObservable.h"

class CMwNod;
class CCrystalEdge;
class CCrystalFace;
class CCrystalLink;
class CCrystalVertex;

// The other edges of one bordering face that meet an edge at its vertex A and
// at its vertex B (null where there is none).
struct SCrystalFaceSide
{
    CCrystalEdge* m_AtA = nullptr;
    CCrystalEdge* m_AtB = nullptr;
};

// Values of m_Orientation.
enum ECrystalOrientation : u32
{
    ECrystalOrientation_None = 0,
    ECrystalOrientation_AToB = 1,
    ECrystalOrientation_BToA = 2,
};

// Bits of CCrystalEdge::Check.
enum ECrystalEdgeCheck : u32
{
    // No other edge meets the edge at either vertex.
    ECrystalEdgeCheck_Isolated = 1,
    // The vertices lie closer than the squared distance 0.00001.
    ECrystalEdgeCheck_Short = 2,
    // Both ends are the same vertex.
    ECrystalEdgeCheck_SameVertex = 4,
    // Not exactly one mesh edge joins the two vertices.
    ECrystalEdgeCheck_NotUnique = 8,
    // More than two faces use both vertices.
    ECrystalEdgeCheck_Overused = 16,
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
    // The vertex at the other end from v (A unless v is A).
    CCrystalVertex* GetOtherVertex(const CCrystalVertex* v) const
    {
        return v == m_VertexA ? m_VertexB : m_VertexA;
    }

    // Curved and guide flags, line id, orientation and an exact copy of the
    // face keys; not the vertices, side pairs or guide fields.
    void CopyFrom(const CCrystalEdge& other);
    // Curved and guide flags; the other's keys this edge lacks are appended
    // in the other's order, and when any was, one empty side pair is added
    // and the creator link is cleared if the other has none.
    void MergeFrom(const CCrystalEdge& other);
    // Both edges join the same two vertices, in either order.
    bool SameVertices(const CCrystalEdge& other) const;
    bool IsCurvedOrLine() const { return m_IsCurved != 0 || m_LineId != 0; }
    // Appends the key and an empty side pair.
    void AddFaceKey(u32 key);
    // Removes the key and the side pair at its index (the others keep their
    // order); nothing when the key is absent.
    void RemoveFaceKey(u32 key);
    // Rebuild step: one side pair per key from GetSides, and the edge is
    // straight when it is nobody's guide and a face on it allows straight
    // edges.
    void UpdateSides();
    // The vertices in the winding of the first face on the edge; false, with
    // the outputs untouched, when no face uses both.
    bool GetOrientedVertices(CCrystalVertex*& first, CCrystalVertex*& second) const;
    // The guide range from the projections of the vertices on the guide's
    // chord, each in [0, 1]; nothing without a guide or with a guide whose
    // ends coincide.
    void ProjectOnGuide();
    // Keeps the guide range, swapped when the projections say the vertices
    // have changed ends, and moves the vertices onto the guide's curve at
    // the range's ends.
    void PlaceOnGuide();
    // ECrystalEdgeCheck bits.
    u32 Check() const;
    GmVec3 Midpoint() const;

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
    CMwNod* m_LineVisual = nullptr;
    u32 m_Orientation = ECrystalOrientation_None;
    CCrystalEdge* m_Guide = nullptr;
    f32 m_GuideStart = 0.0f;
    f32 m_GuideEnd = 1.0f;
    u32 m_IsGuide = 0;
    // While a mesh body is read: the two vertex indices and the guide index
    // (-1 none) as the file gives them, until the mesh resolves them.
    u32 m_FileVertexA = 0;
    u32 m_FileVertexB = 0;
    s32 m_FileGuide = -1;
};
