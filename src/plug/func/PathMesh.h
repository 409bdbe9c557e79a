// PathMesh: the walkable floor of a path mesh node, made of the upward-facing
// triangles of a visual (y up). It answers which triangle lies under a point
// and which way leads from one point to another across neighbouring
// triangles.
//
// Triangles are linked across edges whose end points are exactly equal. Where
// more than two triangles share an edge the later pairs overwrite the slots
// of the earlier ones, so a link may be one-sided: the search crosses from T
// to N only when N links back to T, so a floor the links cannot reach both
// ways is unreachable, and every walk along links stops after as many steps
// as there are triangles.
//
// A way is searched from the goal's triangle back to the start's (best first,
// the estimate the largest coordinate difference to the start point, the open
// list in ascending key order, entries of equal key in insertion order), then
// shortened: a waypoint is dropped when the one after it can be seen from the
// last waypoint kept across triangles of the same normal (each component
// within 1e-5). A waypoint is seen only when it lies inside the last triangle
// walked by more than EdgeTolerance, and the route's entry points, on the
// edges between its triangles, stay there when they are within EdgeTolerance
// of their triangle (only those further out are snapped into it): a waypoint
// on an edge is never seen, whatever the rounding, so the one before it is
// kept, and the route is the same on every machine.
//
// Triangle ids come from one counter of the program, never reset, so an id
// never names two triangles, even across rebuilds and meshes.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "geometry/GmSegment2.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"

// The form the caller receives: a point and the id of its triangle.
struct PathMeshWaypoint
{
    f32 x = 0.0f;
    f32 y = 0.0f;
    f32 z = 0.0f;
    u32 m_TriangleId = 0;
};

// An edge of a triangle on the horizontal plane, with its direction, length
// and inward normal computed on first use.
struct PathMeshEdge
{
    GmSegment2 m_Segment;
    GmVec2 m_Dir{};
    GmVec2 m_Normal{};
    f32 m_Length = 0.0f;
    bool m_CacheValid = false;

    // (p - start) . inward normal.
    f32 Distance(f32 x, f32 z);
};

struct PathMeshTriangle
{
    GmVec3 m_Normal{};
    f32 m_PlaneOffset = 0.0f;
    GmVec3 m_Corners[3]{};
    GmVec3 m_Centroid{};
    PathMeshEdge m_Edges[3];
    PathMeshTriangle* m_Neighbours[3] = {nullptr, nullptr, nullptr};
    u32 m_Id = 0;
    // Search state, valid while m_Stamp is the mesh's search number.
    u32 m_Stamp = 0;
    f32 m_Cost = 0.0f;
    f32 m_Estimate = 0.0f;
    u32 m_Open = 0;
    u32 m_ParentEdge = 0;
    f32 m_EntryX = 0.0f;
    f32 m_EntryZ = 0.0f;
    GmVec3 m_EdgeMidpoints[3]{};

    // A point on an edge counts as inside (and one outside by no more than
    // the tolerance).
    bool IsInsideXZ(f32 x, f32 z, f32 tolerance = 0.0f);
    // The plane's height at (x, z); 0 for a vertical plane.
    f32 PlaneHeight(f32 x, f32 z) const;
    // Walks the segment (sx, sz) to (ex, ez) out of the triangle: 2 when it
    // leaves through an edge (neighbour and edge set: the neighbour may be
    // none), 1 when the end lies strictly inside (by more than the
    // tolerance), 0 otherwise. The crossing point of the last edge tried is
    // written to cross when asked.
    u32 WalkSegment(f32 sx, f32 sz, f32 ex, f32 ez, GmVec2* cross, PathMeshTriangle*& neighbour, u32& edge,
                    f32 tolerance = 0.0f);
    // Pulls the point inside (nine tenths of the way from the centroid to
    // the crossing) and puts it on the plane.
    void SnapToTriangle(GmVec3& point);
    // The slot that holds the triangle, or 3 when none does.
    u32 FindNeighbourSlot(const PathMeshTriangle* other) const;
};

class PathMesh
{
public:
    // A triangle's id when none is found.
    static constexpr u32 NoTriangle = 0xFFFFFFFFu;
    // Distance within which a point counts on an edge for visibility.
    static constexpr f32 EdgeTolerance = 1e-5f;

    PathMesh() = default;
    PathMesh(const PathMesh&) = delete;
    PathMesh& operator=(const PathMesh&) = delete;
    ~PathMesh();

    // Makes the triangle (the next program-wide id); kept only when its
    // normal points up.
    void AddTriangle(const GmVec3& c0, const GmVec3& c1, const GmVec3& c2);
    // Links the triangles across their shared edges (every pair compared).
    void LinkNeighbours();
    // Deletes every triangle.
    void Clear();

    // The triangle under the point: among those containing it in (x, z), the
    // one vertically nearest; else the one whose border, reached from its
    // centroid toward the point, is nearest; null for an empty mesh.
    PathMeshTriangle* LocateTriangle(const GmVec3& point);
    // The triangle LocateTriangle finds, the point snapped into it.
    PathMeshTriangle* LocateAndSnap(GmVec3& point);
    // Moves the point toward the target across the mesh, sliding along the
    // border where the way leaves it; answers the triangle reached, the
    // point on its plane.
    PathMeshTriangle* SlideToward(PathMeshTriangle* triangle, GmVec3& point, const GmVec3& target);
    // The way from the start point (in the triangle of that id) to the goal:
    // true with the waypoints in out, false (out unchanged) when the start id
    // names no triangle, no triangle is under the goal or no way leads there.
    bool FindPath(CFastBuffer<PathMeshWaypoint>& out, u32 startId, const GmVec3& start, const GmVec3& goal);

    u32 GetTriangleCount() const { return m_Triangles.GetCount(); }
    PathMeshTriangle* GetTriangle(u32 index) const { return m_Triangles[index]; }
    const CFastBuffer<PathMeshTriangle*>& GetTriangles() const { return m_Triangles; }
    u32 GetSearchNumber() const { return m_SearchNumber; }
    // The id the next triangle made in the program takes.
    static u32 GetNextTriangleId();

private:
    struct SRoutePoint
    {
        GmVec3 m_Point;
        PathMeshTriangle* m_Triangle;
    };
    struct SOpenEntry
    {
        PathMeshTriangle* m_Triangle;
        f32 m_Key;
    };

    bool Search(PathMeshTriangle* origin, const GmVec3& originPoint, PathMeshTriangle* target,
                const GmVec3& targetPoint);
    void Reach(PathMeshTriangle* n, PathMeshTriangle* from, f32 cost, f32 x, f32 z, const GmVec3& target);
    void Expand(PathMeshTriangle* t, const GmVec3& target);
    void InsertOpen(PathMeshTriangle* t, f32 key);
    bool IsVisible(const SRoutePoint& a, const SRoutePoint& b) const;

    CFastBuffer<PathMeshTriangle*> m_Triangles;
    u32 m_SearchNumber = 0;
    CFastBuffer<SOpenEntry> m_Open;
};
