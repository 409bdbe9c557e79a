// CCrystalLink: a border of a crystal mesh (an ordered list of its vertices)
// that can be joined to a border of another mesh with as many vertices.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"

class CCrystalEdge;
class CCrystalMesh;
class CCrystalVertex;

// One group of link vertices while a join puts them in order.
struct SCrystalLinkGroup
{
    u32 m_Final = 0;
    f32 m_Key = 0.0f;
    CFastBuffer<CCrystalVertex*> m_Vertices;
};

class CCrystalLink
{
public:
    explicit CCrystalLink(CCrystalMesh* mesh = nullptr);
    CCrystalLink(const CCrystalLink&) = delete;
    CCrystalLink& operator=(const CCrystalLink&) = delete;
    // Detaches a joined partner first (its positions restored, its partner
    // cleared), then restores this link's own positions and edge face keys.
    virtual ~CCrystalLink();

    // Joins two links of as many vertices (at least one each), given the
    // placements of their meshes and an optional projection plane frame.
    // Either link joined to another partner is disconnected from it first.
    // Different counts write "Link Error : NbVertex is different" to the log
    // and change nothing. Needs no Attach beforehand: the join attaches both.
    static bool Connect(CCrystalLink* a, const GmIso4& placeA, CCrystalLink* b, const GmIso4& placeB,
                        const GmIso4* projection = nullptr);
    // The transforms between the two meshes' frames (and the projection in
    // each frame); both meshes are marked changed.
    static void SetTransforms(CCrystalLink* a, const GmIso4& placeA, CCrystalLink* b, const GmIso4& placeB,
                              const GmIso4* projection = nullptr);
    // Restores both links' own positions and edge face keys and clears both
    // partners.
    static void Disconnect(CCrystalLink* a, CCrystalLink* b);

    // One side of a join: the partner, the link edges with their face-key
    // counts, the centroid and axis, the canonical order, the saved positions.
    void Attach(CCrystalLink* partner);
    // Restores the positions and cuts every link edge's keys back to the
    // count it had at Attach; the link edge list is emptied.
    void Detach();
    // Releases the link edges' state, then takes count vertices as the list.
    void SetLinkVertices(CCrystalVertex* const* vertices, u32 count);
    s32 IndexOfVertex(const CCrystalVertex* vertex) const;
    void SetVertexAt(CCrystalVertex* vertex, u32 index);
    // Keep (only when not yet kept) or put back the vertices' own positions;
    // both OR ChangedGeometry into the mesh's flags.
    void SavePositions();
    void RestorePositions();
    // Exchange the saved and live positions around a write (nothing without
    // saved positions).
    void SwapSavedPositions();
    void UnswapSavedPositions();
    // Moves the matched border vertices of the joined pair onto each other
    // (or onto the projection plane).
    void StitchPositions();
    void SetFromPartner(const GmIso4& iso) { m_FromPartner = iso; }
    // Stores a copy, or frees the frame for null.
    void SetProjection(const GmIso4* projection);
    // Copies the faces around the link vertices into the empty target mesh.
    void ExtractAround(CCrystalMesh& target);

    CCrystalMesh* m_Mesh;
    s32 m_Id = -1;
    u32 m_PositionsSaved = 0;
    CCrystalLink* m_Partner = nullptr;
    // Carries the partner mesh's coordinates into this mesh's.
    GmIso4 m_FromPartner;
    CExactArray<CCrystalVertex*> m_Vertices;
    // The vertices' own positions while they are saved (one per vertex).
    CExactArray<GmVec3> m_SavedPositions;
    u32 m_VertexCount = 0;
    // The mesh edges whose two vertices are link vertices, and per such edge
    // the number of face keys it had when the link was joined.
    CExactArray<CCrystalEdge*> m_Edges;
    CExactArray<u32> m_EdgeFaceKeyCounts;
    GmIso4 m_Location;
    // Owned plane frame onto which joined border vertices are projected, or null.
    GmIso4* m_Projection = nullptr;
    u32 m_PositionsSwapped = 0;
    u32 m_Ordered = 0;
    f32 m_Tolerance = 0.001f;
    GmVec3 m_Centroid = {0.0f, 0.0f, 0.0f};
    GmVec3 m_Axis = {0.0f, 0.0f, 0.0f};
    CExactArray<SCrystalLinkGroup> m_Groups;
    u32 m_GroupCount = 0;

private:
    // Puts m_Vertices in the canonical order (by distances, then angles).
    void OrderVertices();
    // Whether a vertex may move when the border is stitched.
    static bool IsMovable(const CCrystalVertex* vertex);
};
