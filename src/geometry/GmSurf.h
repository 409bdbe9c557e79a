// Collision surface: one shape in its own local frame, tagged by its type.
// Polygons and meshes carry their own operations; the pair routines that
// make contacts between surfaces are in GmCollide.h.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "geometry/GmBox.h"
#include "geometry/GmBoxTree.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"

class CClassicArchive;

enum GmSurfType : u8
{
    GmSurfType_Sphere = 0,
    GmSurfType_Ellipsoid = 1,
    GmSurfType_Plane = 2,
    GmSurfType_QuadHeight = 3,
    GmSurfType_TriangleHeight = 4,
    GmSurfType_Polygon = 5,
    GmSurfType_Box = 6,
    GmSurfType_Mesh = 7,
    GmSurfType_Cylinder = 8,
    GmSurfType_None = 255,
};

// Number of surface types that the pair table covers (0 to 8).
inline constexpr u32 GmSurfTypeCount = 9;

// One mesh triangle; 32 bytes in archives: plane normal (three floats, unit),
// plane d (float, normal·p + d is the signed distance of p), the three vertex
// indices (u32), material (u16) and two bytes of padding.
struct GmMeshTriangle
{
    GmVec3 m_Normal;
    f32 m_D;
    u32 m_Indices[3];
    u16 m_Material;
    u16 m_Padding;

    static constexpr u32 RecordSize = 32;

    // Writes the record's fields little-endian into the 32 bytes at p.
    void Encode(u8* p) const;
    // Takes the record's fields from the 32 bytes at p.
    void Decode(const u8* p);
};

static_assert(sizeof(GmMeshTriangle) == GmMeshTriangle::RecordSize, "a mesh triangle is 32 bytes");

// One edge of a mesh: the larger vertex index, then the smaller.
struct GmMeshEdge
{
    u32 m_Larger;
    u32 m_Smaller;

    bool operator==(const GmMeshEdge&) const = default;
};

// A segment's hit: triangle index and the barycentric coordinates of the hit
// point P = V0 + u (V1 - V0) + v (V2 - V0).
struct GmMeshHit
{
    u32 m_Triangle;
    f32 m_U;
    f32 m_V;
};

// The data of a Polygon surface: up to four vertices (the first m_Count of
// them meaningful), the unit normal (vertices counter-clockwise seen from its
// side) and the two-sided flag (0: only the front collides). Its 72-byte
// archive record is the surface header (material u16, type u8, one padding
// byte) followed by these fields in this layout.
struct GmSurfPolygon
{
    GmVec3 m_Vertices[4];
    u8 m_Count;
    u8 m_Padding[3];
    GmVec3 m_Normal;
    u32 m_TwoSided;
};

static_assert(sizeof(GmSurfPolygon) == 68, "the polygon record is a 4-byte header and these 68 bytes");

struct GmSurf;

// One mesh and its place, for GmSurf::MergeMeshes.
struct GmMeshPlacement
{
    const GmSurf* m_Mesh;
    GmIso4 m_Location;
};

// A collision surface. Only the fields of its type are meaningful.
struct GmSurf
{
    // Size of the polygon record in archives.
    static constexpr u32 PolygonRecordSize = 72;
    // Mesh version written by ArchiveMesh; version 1 reads the same way.
    static constexpr u32 MeshArchiveVersion = 2;

    u16 m_Material = 0;
    u8 m_Type = GmSurfType_None;

    // Sphere.
    f32 m_Radius = 0.0f;
    // Ellipsoid: radius along local x, y and z.
    GmVec3 m_Radii = {0.0f, 0.0f, 0.0f};
    // Box, in the local frame.
    GmBox m_Box = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    // Polygon.
    GmSurfPolygon m_Polygon = {};
    // Mesh: vertices, triangles, edges (empty until BuildEdgeList) and tree.
    CExactArray<GmVec3> m_Vertices;
    CExactArray<GmMeshTriangle> m_Triangles;
    CExactArray<GmMeshEdge> m_Edges;
    GmBoxTree m_Tree;

    // Material 0, type 255 (no shape).
    GmSurf() = default;

    // Material 0 and type Sphere, Ellipsoid or Box; dimensions kept.
    void InitSphere();
    void InitEllipsoid();
    void InitBox();
    // Material 0, type Polygon with count vertices, one-sided.
    void InitPolygon(u32 count);
    // Material 0, type Mesh with empty arrays and an empty tree.
    void InitMesh();
    // Sphere radius 1; Ellipsoid radii 1; Box centre 0, half-size 0.5; other
    // types unchanged.
    void SetDefault();
    // The local axis-aligned box of a Sphere, Ellipsoid, Box or Mesh (its
    // tree's root box) through out; other types leave out unchanged.
    void GetLocalBox(GmBox& out) const;

    // Polygon: normal = (V1 - V0) × (V2 - V0) normalised, (1, 0, 0) when too short.
    void ComputePolygonNormal();
    // Polygon: the box around its vertices through out.
    void GetPolygonBox(GmBox& out) const;
    // Polygon: the mean of its vertices through out.
    void GetPolygonCentroid(GmVec3& out) const;
    // Polygon: returns whether p lies on or behind the plane and on or inside
    // every edge.
    bool IsInsidePolygon(const GmVec3& p) const;
    // Polygon: copies header, count, vertices, normal and flag of src.
    void CopyPolygon(const GmSurf& src);
    // Polygon: src with every vertex carried by iso and the normal rotated.
    void SetTransformedPolygon(const GmSurf& src, const GmIso4& iso);
    // Polygon: carried by iso in place (vertex order reversed first for a
    // mirror), normal recomputed.
    void TransformPolygon(const GmIso4& iso);
    // Polygon: vertex 0 kept, the others in reverse order, normal negated.
    void FlipPolygon();
    // Polygon: reads or writes the 72-byte record. A record whose type is not
    // Polygon or whose count is not 3 or 4 fails the read as a short read
    // does (CClassicBufferException), the surface left as it was.
    void ArchivePolygonRecord(CClassicArchive& archive);

    // Sphere: returns whether the segment from start to start + delta enters
    // the sphere around centre with t in [0, 1]; t written only on a hit.
    bool IntersectSegmentSphere(const GmVec3& start, const GmVec3& delta, const GmVec3& centre, f32& t) const;
    // Returns whether the common-frame segment from start to start + delta
    // hits the surface placed by location (Sphere or Mesh; false for the other
    // types). On a miss t is unchanged for a Sphere and not below 1 for a Mesh.
    static bool IntersectSegment(const GmVec3& start, const GmVec3& delta, f32& t, const GmSurf& surf,
                                 const GmIso4& location);

    // Mesh: releases vertices, triangles, edges and tree nodes.
    void FreeMesh();
    // Mesh: plane of triangle i from its vertices (normal normalised only
    // when long enough).
    void ComputeTrianglePlane(u32 i);
    // Mesh: rebuilds the tree over the triangles.
    void BuildMeshTree();
    // Mesh: reads or writes u32 version (written 2), the vertices, the
    // triangles and the tree, then rebuilds the tree after a read. Counts
    // beyond what the stream still holds, triangle indices outside the
    // vertices and unknown versions fail the read as a short read does
    // (CClassicBufferException); a failed read leaves an empty mesh.
    void ArchiveMesh(CClassicArchive& archive);
    // Mesh: replaces this mesh by the given meshes placed by their locations
    // (this may be one of them).
    void MergeMeshes(u32 count, const GmMeshPlacement* entries);
    // Mesh: merges vertices within squared distance tolerance of one another
    // and drops the triangles that collapse; the tree is left to rebuild.
    void WeldVertices(f32 tolerance);
    // Mesh: moves vertices and planes by iso (mirrors keep triangles facing
    // out); the tree is rebuilt when it has nodes.
    void TransformMesh(const GmIso4& iso);
    // Mesh: reverses every triangle and recomputes its plane.
    void FlipTriangles();
    // Mesh: fills the edges with each distinct vertex pair of the triangles,
    // ordered by larger then smaller index.
    void BuildEdgeList();
    // Mesh: returns whether the local segment from start to start + delta hits
    // the front of a triangle; t is the smallest hit parameter (2 when no
    // triangle was hit), hit (when given) the triangle hit.
    bool IntersectSegmentMesh(const GmVec3& start, const GmVec3& delta, f32& t, GmMeshHit* hit) const;
    // Mesh: appends the parameter (and the hit) of every triangle the local
    // segment hits, front faces only when twoSided is 0; returns whether any
    // was appended. Hits come in tree order.
    bool IntersectSegmentMeshAll(const GmVec3& start, const GmVec3& delta, u32 twoSided,
                                 CFastBuffer<f32>& params, CFastBuffer<GmMeshHit>* hits) const;

private:
    // Reads the mesh (ArchiveMesh's read side).
    void ReadMesh(CClassicArchive& archive);
    // Writes the mesh (ArchiveMesh's write side).
    void WriteMesh(CClassicArchive& archive);
    // Solves P - V0 = u (V1 - V0) + v (V2 - V0) for triangle i in the two
    // coordinates the plane projects on; returns whether u, v lie inside.
    bool GetBarycentric(u32 i, const GmVec3& p, f32& u, f32& v) const;
};

// Returns whether p, taken to lie in the plane of the triangle a, b, c, lies
// inside it (u > 0, v > 0, u + v <= 1); false for a degenerate triangle.
bool GmIsPointInTriangle(const GmVec3& p, const GmVec3& a, const GmVec3& b, const GmVec3& c);
