/*
 * Keeps the triangles of a walkable floor and answers queries on them in the horizontal (x, z)
 * plane, with heights taken from each triangle's plane. AddTriangle fills each triangle's plane,
 * centroid, edges and edge midpoints. LinkNeighbours then fills the neighbour slots that every
 * walk, search and snap follows. FindPath locates the goal's triangle and runs Search from there
 * to the start's triangle; Search stamps each reached triangle with a cost, an entry point and a
 * parent edge. FindPath then follows the parent edges from the start to the goal and drops the
 * waypoints that IsVisible lets it skip.
 */
#include "plug/func/PathMesh.h"

#include <cmath>

namespace
{
// The program's triangle counter: never reset, so ids are never reused.
u32 s_NextTriangleId = 0;

// The largest finite float, so any finite distance beats it.
constexpr f32 FarDistance = 3.4028235e38f;
// The float nearest one third; the centroid is the sum of the corners scaled by it.
constexpr f32 Third = 0.33333334f;

// An undirected edge match: the corners may come in either order but are compared exactly, so
// shared corners must be bit-equal for a link.
bool SameCorners(const GmVec3& a0, const GmVec3& a1, const GmVec3& b0, const GmVec3& b1)
{
    return (a0 == b0 && a1 == b1) || (a0 == b1 && a1 == b0);
}

// The edge of r whose end points are {a, b}, or 3.
u32 FindEdge(const PathMeshTriangle& r, const GmVec3& a, const GmVec3& b)
{
    // Edge i runs from corner i to corner (i + 1) % 3, the same numbering that m_Edges and
    // m_Neighbours use.
    for (u32 i = 0; i < 3; ++i)
        if (SameCorners(r.m_Corners[i], r.m_Corners[(i + 1) % 3], a, b))
            return i;
    return 3;
}

bool NormalsAlike(const GmVec3& a, const GmVec3& b)
{
    // IsVisible uses this fixed per-component bound to keep a sight line on triangles whose planes
    // face the same way.
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}
} // namespace

// ---------------------------------------------------------------------------
// Edges and triangles

f32 PathMeshEdge::Distance(f32 x, f32 z)
{
    // Direction, length and normal are computed on the first call from m_Segment and then reused,
    // so a later change to m_Segment is not seen.
    if (!m_CacheValid)
    {
        m_Segment.GetDirection(m_Dir, m_Length);
        // Take the upward triangle (0,0,0), (1,0,0), (0,0,-1). Its edge 0 points to +x, so this
        // normal points to -z, toward the third corner.
        m_Normal.Set(m_Dir.y, -m_Dir.x);
        m_CacheValid = true;
    }
    // Signed offset along the normal from the edge's start. In the same triangle the centroid has
    // z = -1/3, which gives (-1/3)(-1) = 1/3 on edge 0: positive inside.
    return (x - m_Segment.m_X1) * m_Normal.x + (z - m_Segment.m_Z1) * m_Normal.y;
}

bool PathMeshTriangle::IsInsideXZ(f32 x, f32 z, f32 tolerance)
{
    // A point is outside as soon as one edge finds it further out than the tolerance; the negated
    // test also counts a NaN distance as outside.
    for (PathMeshEdge& edge : m_Edges)
        if (!(edge.Distance(x, z) >= -tolerance))
            return false;
    return true;
}

f32 PathMeshTriangle::PlaneHeight(f32 x, f32 z) const
{
    // Kept triangles have a normal y above 0, so this case does not arise for them.
    if (m_Normal.y == 0.0f)
        return 0.0f;
    // Solves n.p + offset = 0 for y; for example, normal (0,1,0) with offset -2 gives height 2
    // everywhere.
    return -(m_Normal.x * x + m_Normal.z * z + m_PlaneOffset) / m_Normal.y;
}

u32 PathMeshTriangle::WalkSegment(f32 sx, f32 sz, f32 ex, f32 ez, GmVec2* cross, PathMeshTriangle*& neighbour,
                                  u32& edgeIndex, f32 tolerance)
{
    // Counts the edges that keep the end inside by more than the tolerance; three such edges mean
    // the end lies strictly within the triangle.
    u32 counted = 0;
    for (u32 i = 0; i < 3; ++i)
    {
        PathMeshEdge& edge = m_Edges[i];
        if (edge.Distance(ex, ez) > tolerance)
        {
            ++counted;
            continue;
        }
        // Only an edge whose inner side holds the start can be the exit.
        if (!(edge.Distance(sx, sz) >= 0.0f))
            continue;
        const GmSegment2& seg = edge.m_Segment;
        const f32 rx = ex - sx;
        const f32 rz = ez - sz;
        const f32 qx = seg.m_X2 - seg.m_X1;
        const f32 qz = seg.m_Z2 - seg.m_Z1;
        // A zero det means the walked segment runs parallel to the edge, so there is no single
        // crossing.
        const f32 det = rx * qz - rz * qx;
        if (det == 0.0f)
            continue;
        const f32 ax = seg.m_X1 - sx;
        const f32 az = seg.m_Z1 - sz;
        // Cramer's rule on start + t r = edge start + s q: t is the fraction along the walked
        // segment, s the fraction along the edge.
        const f32 t = (ax * qz - az * qx) / det;
        const f32 s = (ax * rz - az * rx) / det;
        // cross is written before the s test, so when no edge matches it holds the crossing of the
        // last edge tried.
        if (cross)
            cross->Set(sx + t * rx, sz + t * rz);
        // The crossing lies on the edge itself; at a border the neighbour in slot i is null.
        if (s >= 0.0f && s <= 1.0f)
        {
            neighbour = m_Neighbours[i];
            edgeIndex = i;
            return 2;
        }
    }
    // An end that is outside with no edge crossing found gives 0.
    return counted == 3 ? 1 : 0;
}

void PathMeshTriangle::SnapToTriangle(GmVec3& point)
{
    // A point already inside only gets its height set.
    if (!IsInsideXZ(point.x, point.z))
    {
        GmVec2 cross{};
        PathMeshTriangle* neighbour = nullptr;
        u32 edge = 0;
        switch (WalkSegment(m_Centroid.x, m_Centroid.z, point.x, point.z, &cross, neighbour, edge))
        {
        case 2:
            // Going nine tenths of the way keeps the point inside, clear of the crossed edge.
            point.x = m_Centroid.x + 0.9f * (cross.x - m_Centroid.x);
            point.z = m_Centroid.z + 0.9f * (cross.y - m_Centroid.z);
            break;
        case 0:
            // With no exit found, the point falls back to the centroid.
            point.x = m_Centroid.x;
            point.z = m_Centroid.z;
            break;
        default:
            break;
        }
    }
    point.y = PlaneHeight(point.x, point.z);
}

u32 PathMeshTriangle::FindNeighbourSlot(const PathMeshTriangle* other) const
{
    for (u32 i = 0; i < 3; ++i)
        if (m_Neighbours[i] == other)
            return i;
    return 3;
}

// ---------------------------------------------------------------------------
// Building

PathMesh::~PathMesh()
{
    Clear();
}

u32 PathMesh::GetNextTriangleId()
{
    // Reads the counter without advancing it.
    return s_NextTriangleId;
}

void PathMesh::AddTriangle(const GmVec3& c0, const GmVec3& c1, const GmVec3& c2)
{
    auto* t = new PathMeshTriangle;
    // The id is taken before the up test, so a triangle that is then rejected still uses one up.
    t->m_Id = s_NextTriangleId++;
    t->m_Corners[0] = c0;
    t->m_Corners[1] = c1;
    t->m_Corners[2] = c2;
    // The winding c0, c1, c2 sets the sign; a near-degenerate triangle keeps its unnormalised
    // normal.
    GmVec3 normal = (c1 - c0).Cross(c2 - c0);
    const f32 squared = normal.GetSquaredLength();
    if (squared > 1e-10f)
        normal *= 1.0f / std::sqrt(squared);
    t->m_Normal = normal;
    // Chosen so that n.c0 + offset = 0: the plane passes through the first corner.
    t->m_PlaneOffset = -normal.Dot(c0);
    t->m_Centroid = (c0 + c1 + c2) * Third;
    for (u32 i = 0; i < 3; ++i)
    {
        const GmVec3& a = t->m_Corners[i];
        const GmVec3& b = t->m_Corners[(i + 1) % 3];
        t->m_Edges[i].m_Segment = GmSegment2(a.x, a.z, b.x, b.z);
        t->m_EdgeMidpoints[i] = (a + b) * 0.5f;
    }
    // Keeps only normals with positive y; the negated test also drops NaN normals, and floors
    // wound the other way are discarded.
    if (!(normal.y > 0.0f))
    {
        delete t;
        return;
    }
    m_Triangles.Add(t);
}

void PathMesh::LinkNeighbours()
{
    const u32 count = m_Triangles.GetCount();
    // Every ordered pair is compared, so the cost grows with the square of the triangle count.
    for (u32 qi = 0; qi < count; ++qi)
    {
        PathMeshTriangle& q = *m_Triangles[qi];
        for (u32 ri = 0; ri < count; ++ri)
        {
            if (ri == qi)
                continue;
            PathMeshTriangle& r = *m_Triangles[ri];
            for (u32 e = 0; e < 3; ++e)
            {
                // Filled slots are skipped, so each edge of q links to the first triangle found
                // that shares it.
                if (q.m_Neighbours[e])
                    continue;
                const u32 other = FindEdge(r, q.m_Corners[e], q.m_Corners[(e + 1) % 3]);
                if (other == 3)
                    continue;
                r.m_Neighbours[other] = &q;
                q.m_Neighbours[e] = &r;
                // Stops after the first edge that q shares with r.
                break;
            }
        }
    }
}

void PathMesh::Clear()
{
    for (PathMeshTriangle* t : m_Triangles)
        delete t;
    m_Triangles.Clear();
    // The open list holds triangle pointers, so it is emptied along with them.
    m_Open.Clear();
}

// ---------------------------------------------------------------------------
// Locating

PathMeshTriangle* PathMesh::LocateTriangle(const GmVec3& point)
{
    // Two candidate sets. Triangles that contain the point in (x, z) are ranked by vertical gap.
    // While none contains it, triangles whose border lies toward the point are ranked by 3D
    // distance.
    PathMeshTriangle* inside = nullptr;
    f32 insideDistance = FarDistance;
    PathMeshTriangle* border = nullptr;
    f32 borderDistance = FarDistance;
    for (PathMeshTriangle* t : m_Triangles)
    {
        if (t->IsInsideXZ(point.x, point.z))
        {
            const f32 d = std::fabs(t->PlaneHeight(point.x, point.z) - point.y);
            if (!inside || d < insideDistance)
            {
                inside = t;
                insideDistance = d;
            }
            continue;
        }
        // Once a containing triangle is known, border candidates are no longer weighed, and any
        // found earlier are ignored in the answer.
        if (inside)
            continue;
        GmVec2 cross{};
        PathMeshTriangle* neighbour = nullptr;
        u32 edge = 0;
        if (t->WalkSegment(t->m_Centroid.x, t->m_Centroid.z, point.x, point.z, &cross, neighbour, edge) != 2)
            continue;
        // The crossing lifted onto the triangle's plane; cross.y holds z.
        const GmVec3 x = {cross.x, t->PlaneHeight(cross.x, cross.y), cross.y};
        const f32 d = (x - point).GetLength();
        if (d < borderDistance)
        {
            border = t;
            borderDistance = d;
        }
    }
    return inside ? inside : border;
}

PathMeshTriangle* PathMesh::LocateAndSnap(GmVec3& point)
{
    PathMeshTriangle* t = LocateTriangle(point);
    if (t)
        t->SnapToTriangle(point);
    return t;
}

PathMeshTriangle* PathMesh::SlideToward(PathMeshTriangle* t, GmVec3& point, const GmVec3& target)
{
    if (!t)
        return nullptr;
    GmVec3 goal = target;
    // Each step crosses into a neighbour or slides along the border; the
    // bound stops a walk that one-sided links would keep going.
    const u32 steps = 4 * m_Triangles.GetCount() + 4;
    for (u32 step = 0; step < steps; ++step)
    {
        // A point left just off the edge by the previous slide is pulled back in first.
        if (!t->IsInsideXZ(point.x, point.z))
            t->SnapToTriangle(point);
        // The walk ends once the point is within 1e-5 of the goal on both axes.
        if (std::fabs(point.x - goal.x) < 0.00001f && std::fabs(point.z - goal.z) < 0.00001f)
            break;
        if (t->IsInsideXZ(goal.x, goal.z))
        {
            point.x = goal.x;
            point.z = goal.z;
            break;
        }
        GmVec2 cross{};
        PathMeshTriangle* neighbour = nullptr;
        u32 edge = 0;
        // Any answer other than leaving through an edge ends the walk where the point is.
        if (t->WalkSegment(point.x, point.z, goal.x, goal.z, &cross, neighbour, edge) != 2)
            break;
        // Crosses only into a neighbour that links back, the same rule Search follows.
        if (neighbour && neighbour->FindNeighbourSlot(t) != 3)
        {
            point.x = cross.x;
            point.z = cross.y;
            t = neighbour;
            continue;
        }
        // The border: what is left of the motion goes along the edge.
        PathMeshEdge& border = t->m_Edges[edge];
        // Called only to fill the edge's cached direction and normal before they are read below.
        border.Distance(cross.x, cross.y);
        // The remaining motion projected on the edge direction.
        const f32 along = (goal.x - cross.x) * border.m_Dir.x + (goal.z - cross.y) * border.m_Dir.y;
        // A step of 0.001 along the inward normal puts the point back inside this triangle.
        point.x = cross.x + border.m_Normal.x * 0.001f;
        point.z = cross.y + border.m_Normal.y * 0.001f;
        // Only nine tenths of the slide is kept, so repeated slides get shorter.
        goal.x = point.x + border.m_Dir.x * along * 0.9f;
        goal.z = point.z + border.m_Dir.y * along * 0.9f;
    }
    // The height comes from the last triangle reached.
    point.y = t->PlaneHeight(point.x, point.z);
    return t;
}

// ---------------------------------------------------------------------------
// The search

void PathMesh::InsertOpen(PathMeshTriangle* t, f32 key)
{
    // After the entries of equal key: those come out first.
    u32 at = 0;
    const u32 count = m_Open.GetCount();
    // For example, keys [1, 2, 2, 3] and a new key 2 give at = 3, after both 2s.
    while (at < count && !(key < m_Open[at].m_Key))
        ++at;
    // Add grows the list by one; the loop shifts the tail up, then the entry is written in its
    // place.
    m_Open.Add(SOpenEntry{t, key});
    for (u32 i = count; i > at; --i)
        m_Open[i] = m_Open[i - 1];
    m_Open[at] = SOpenEntry{t, key};
}

void PathMesh::Reach(PathMeshTriangle* n, PathMeshTriangle* from, f32 cost, f32 x, f32 z,
                     const GmVec3& target)
{
    // Only across a link both triangles hold: the way back needs it.
    const u32 parentEdge = n->FindNeighbourSlot(from);
    if (parentEdge == 3)
        return;
    // The first reach in this search: every search field is set fresh and the triangle goes on the
    // open list.
    if (n->m_Stamp != m_SearchNumber)
    {
        n->m_Stamp = m_SearchNumber;
        n->m_Open = 1;
        const GmVec3 d = n->m_Centroid - target;
        // The largest absolute coordinate difference from centroid to target; for example, a
        // centroid at (1, 0, 4) and a target at the origin give 4.
        n->m_Estimate = std::fmax(std::fabs(d.x), std::fmax(std::fabs(d.y), std::fabs(d.z)));
        n->m_Cost = cost;
        n->m_EntryX = x;
        n->m_EntryZ = z;
        n->m_ParentEdge = parentEdge;
        InsertOpen(n, n->m_Cost + n->m_Estimate);
        return;
    }
    // A closed triangle, or a cost no lower than its current one, is left unchanged.
    if (!n->m_Open || !(cost < n->m_Cost))
        return;
    n->m_Cost = cost;
    n->m_EntryX = x;
    n->m_EntryZ = z;
    n->m_ParentEdge = parentEdge;
    // The old entry is removed so the triangle stays in the list once, under its new key.
    for (u32 i = 0; i < m_Open.GetCount(); ++i)
        if (m_Open[i].m_Triangle == n)
        {
            m_Open.RemoveAt(i);
            break;
        }
    InsertOpen(n, n->m_Cost + n->m_Estimate);
}

void PathMesh::Expand(PathMeshTriangle* t, const GmVec3& target)
{
    // Once closed, Reach no longer lowers this triangle's cost.
    t->m_Open = 0;
    for (u32 i = 0; i < 3; ++i)
    {
        PathMeshTriangle* n = t->m_Neighbours[i];
        if (!n)
            continue;
        const GmSegment2& seg = t->m_Edges[i].m_Segment;
        // The edge midpoint is the fallback crossing when the straight line misses the edge.
        f32 cx = t->m_EdgeMidpoints[i].x;
        f32 cz = t->m_EdgeMidpoints[i].z;
        // Where the line from the target point to the entry point meets the edge.
        const f32 rx = t->m_EntryX - target.x;
        const f32 rz = t->m_EntryZ - target.z;
        const f32 qx = seg.m_X2 - seg.m_X1;
        const f32 qz = seg.m_Z2 - seg.m_Z1;
        const f32 det = rx * qz - rz * qx;
        if (det != 0.0f)
        {
            const f32 ax = seg.m_X1 - target.x;
            const f32 az = seg.m_Z1 - target.z;
            const f32 u = (ax * qz - az * qx) / det;
            const f32 s = (ax * rz - az * rx) / det;
            // A u in [0, 1] keeps the crossing between the target and the entry point; an s in [0,
            // 1] keeps it on the edge.
            if (u >= 0.0f && u <= 1.0f && s >= 0.0f && s <= 1.0f)
            {
                cx = target.x + u * rx;
                cz = target.z + u * rz;
            }
        }
        const f32 dx = cx - t->m_EntryX;
        const f32 dz = cz - t->m_EntryZ;
        // Cost grows by the horizontal distance from t's entry point to the crossing.
        Reach(n, t, t->m_Cost + std::sqrt(dx * dx + dz * dz), cx, cz, target);
    }
}

bool PathMesh::Search(PathMeshTriangle* origin, const GmVec3& originPoint, PathMeshTriangle* target,
                      const GmVec3& targetPoint)
{
    // A new number makes every stamp from earlier searches stale, with no clearing pass.
    ++m_SearchNumber;
    m_Open.Clear();
    origin->m_Stamp = m_SearchNumber;
    origin->m_Open = 0;
    origin->m_Cost = 0.0f;
    origin->m_Estimate = 0.0f;
    // The origin's parent edge is never followed: FindPath stops when it reaches the origin.
    origin->m_ParentEdge = 0;
    origin->m_EntryX = originPoint.x;
    origin->m_EntryZ = originPoint.z;
    InsertOpen(origin, 0.0f);
    // Each triangle enters the list once a search (a key change moves its
    // entry), so the loop ends.
    while (m_Open.GetCount() != 0)
    {
        PathMeshTriangle* t = m_Open[0].m_Triangle;
        m_Open.RemoveAt(0);
        // The target is tested when it leaves the list, not when it is first reached.
        if (t == target)
            return true;
        if (t->m_Stamp == m_SearchNumber)
            Expand(t, targetPoint);
    }
    return false;
}

bool PathMesh::IsVisible(const SRoutePoint& a, const SRoutePoint& b) const
{
    // Walks from a's triangle toward b; each crossing must lead to a neighbour whose normal
    // matches that of a's triangle.
    PathMeshTriangle* t = a.m_Triangle;
    const GmVec3& normal = t->m_Normal;
    // The step bound ends a walk that the links would keep looping.
    for (u32 step = 0; step <= m_Triangles.GetCount(); ++step)
    {
        PathMeshTriangle* neighbour = nullptr;
        u32 edge = 0;
        const u32 walk = t->WalkSegment(a.m_Point.x, a.m_Point.z, b.m_Point.x, b.m_Point.z, nullptr,
                                        neighbour, edge, EdgeTolerance);
        // True only when b lies inside the current triangle by more than EdgeTolerance.
        if (walk != 2)
            return walk == 1;
        if (!neighbour || !NormalsAlike(neighbour->m_Normal, normal))
            return false;
        t = neighbour;
    }
    return false;
}

bool PathMesh::FindPath(CFastBuffer<PathMeshWaypoint>& out, u32 startId, const GmVec3& start,
                        const GmVec3& goal)
{
    PathMeshTriangle* ts = nullptr;
    for (PathMeshTriangle* t : m_Triangles)
        if (t->m_Id == startId)
        {
            ts = t;
            break;
        }
    if (!ts)
        return false;
    PathMeshTriangle* tg = LocateTriangle(goal);
    // Search runs from the goal's triangle to the start's, so parent edges lead from the start
    // toward the goal.
    if (!tg || !Search(tg, goal, ts, start))
        return false;

    CFastBuffer<SRoutePoint> route;
    route.Add(SRoutePoint{start, ts});
    PathMeshTriangle* t = ts;
    for (u32 steps = 0; t != tg; ++steps)
    {
        // Needing more steps than there are triangles means the parent links loop.
        if (steps >= m_Triangles.GetCount())
            return false;
        // The entry point lies on the edge shared with the parent; y is set below.
        GmVec3 entry = {t->m_EntryX, 0.0f, t->m_EntryZ};
        // Entry points within EdgeTolerance stay where they are, so points on edges stay on edges.
        if (t->IsInsideXZ(entry.x, entry.z, EdgeTolerance))
            entry.y = t->PlaneHeight(entry.x, entry.z);
        else
            t->SnapToTriangle(entry);
        route.Add(SRoutePoint{entry, t});
        t = t->m_Neighbours[t->m_ParentEdge];
        if (!t)
            return false;
    }
    route.Add(SRoutePoint{goal, tg});

    out.Clear();
    const u32 n = route.GetCount();
    for (u32 i = 0; i < n;)
    {
        const SRoutePoint& p = route[i];
        out.Add(PathMeshWaypoint{p.m_Point.x, p.m_Point.y, p.m_Point.z, p.m_Triangle->m_Id});
        if (i + 1 >= n)
            break;
        // For example, with four points, if route[0] sees route[2] but not route[3], then j stops
        // at 3 and i becomes 2, giving waypoints 0, 2 and 3.
        u32 j = i + 2;
        while (j < n && IsVisible(route[i], route[j]))
            ++j;
        // The new i is the furthest point seen in a row, or simply the next point.
        i = j - 1;
    }
    return true;
}
