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
    virtual ~CCrystalLink();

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
};
