// GmPlanarProjector: cuts an indexed triangle mesh by a receiver plane and
// keeps what lies in front of it; optionally flattens what lies behind onto
// the plane, as seen from a projection centre, bounded by a window of four
// side planes. The result is a vertex list and a 16-bit index list.
//
// Vertex numbers: while building, a number below the source vertex count
// names a source vertex, and source count + k names produced vertex k.
// 0xFFFF means "no image".
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "geometry/GmPlane.h"
#include "geometry/GmVec3.h"
#include "geometry/PlugVertex.h"

class GmPlanarProjector
{
public:
    // Flag bits.
    enum : u32
    {
        Flag_Normals = 1,     // produced vertices get normals
        Flag_Renormalize = 2, // interpolated normals are renormalised
        Flag_Colors = 4,      // produced vertices get colours
        Flag_Project = 8,     // the part behind the plane is flattened onto it
    };
    // Results of Build.
    enum : u32
    {
        Build_Untouched = 0, // no source vertex behind the plane; outputs unchanged
        Build_Cut = 1,
        Build_AllBehind = 2, // a result made only of flattened triangles
        Build_Empty = 3, // no triangle (outputs empty, or unchanged when all lay behind without Flag_Project)
    };
    static constexpr u16 NoImage = 0xFFFF;

    // Entry of the split-edge table: the edge's two source vertex indices,
    // the larger in the low 16 bits, and the vertex made on the plane.
    struct SSplitEdge
    {
        u32 m_Key;
        u16 m_Vertex;
    };
    // Entry of the projected-vertex table.
    struct SProjectedVertex
    {
        u16 m_Source;
        u16 m_Unused;
        u16 m_Vertex;
    };

    // Empty arrays, zero plane and flags; the owner fills the rest.
    GmPlanarProjector();
    virtual ~GmPlanarProjector();
    GmPlanarProjector(const GmPlanarProjector&) = delete;
    GmPlanarProjector& operator=(const GmPlanarProjector&) = delete;

    // Cuts the source mesh; returns Build_*. When the source count plus the
    // produced vertices would reach 0xFFFF the outputs are emptied and the
    // result is Build_Empty.
    u32 Build();
    // The vertex number of the source vertex's image on the plane, or NoImage.
    u16 ProjectVertex(u32 source);
    // Adds the flattened image of one triangle given by vertex numbers.
    void ProjectTriangle(u32 a, u32 b, u32 c);

    GmPlane m_Plane;
    u32 m_Flags;
    GmVec3 m_Centre;
    GmPlane m_SidePlanes[4];
    u32 m_SourceVertexCount;
    const CPlugVertex* m_SourceVertices;
    u32 m_SourceIndexCount;
    const u16* m_SourceIndices;
    CFastBuffer<CPlugVertex> m_Vertices;
    CFastBuffer<u16> m_Indices;
    CFastBuffer<SSplitEdge> m_SplitEdges;
    CFastBuffer<SProjectedVertex> m_ProjectedVertices;
    GmVec3 m_Corners[4];

private:
    const GmVec3& PositionOf(u32 number) const;
    const CPlugVertex& VertexOf(u32 number) const;
    // A new produced vertex at p (normal and colour zero); its number, or
    // NoImage (and the overflow mark set) when numbers would reach 0xFFFF.
    u16 AddVertex(const GmVec3& p);
    // The vertex where the edge from source vertex l to x crosses the plane.
    u16 SplitEdge(u32 l, u32 x, const f32* distances);
    void OutputTriangle(u32 a, u32 b, u32 c);
    // Where the ray from q along dir leaves the window: true with the point
    // and the side; signed: only sides the ray meets against their normal.
    bool FindExit(const GmVec3& q, const GmVec3& dir, bool signedOnly, GmVec3& exit, u32& side) const;
    // The direction in which the flattened edge from the image q runs towards
    // the vertex without image.
    GmVec3 EdgeDirection(const GmVec3& q, u32 missing) const;
    // A new vertex on the plane at p: normal -n, the colour of vertex colourFrom.
    u16 AddPlaneVertex(const GmVec3& p, u32 colourFrom);
    void ClearOutputs();

    bool m_Overflow;
};
