/*
 * Clips an indexed triangle mesh against m_Plane and keeps the part in front of it. With
 * Flag_Project, it also flattens the part behind the plane onto the plane, by central projection
 * from m_Centre, clipped to the window bounded by the four side planes. Build classifies the
 * vertices by signed distance, emits front triangles unchanged, and splits straddling triangles
 * through SplitEdge, which shares one plane vertex per edge. Behind pieces go to ProjectTriangle,
 * which projects vertices through a cache and closes the gaps with window exits and corners. The
 * owner fills the public inputs before Build. Any numbering overflow aborts the build, and at the
 * end the front source vertices are compacted ahead of the produced ones.
 */
#include "geometry/GmPlanarProjector.h"

#include "geometry/GmMath.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// A dot-product magnitude at or below this treats a direction as parallel to a plane.
constexpr f32 kParallel = 0.00001f;

// Room for the polygon of one flattened triangle: images, exits and corners.
constexpr u32 kMaxPolygon = 12;
} // namespace

GmPlanarProjector::GmPlanarProjector()
    : m_Plane{}, m_Flags(0), m_Centre{}, m_SidePlanes{}, m_SourceVertexCount(0), m_SourceVertices(nullptr),
      m_SourceIndexCount(0), m_SourceIndices(nullptr), m_Corners{}, m_Overflow(false)
{
}

GmPlanarProjector::~GmPlanarProjector() = default;

// The split-edge and projected-vertex caches hold numbers that are valid for one build only, so
// they are emptied together with the outputs.
void GmPlanarProjector::ClearOutputs()
{
    m_Vertices.SetCount(0);
    m_Indices.SetCount(0);
    m_SplitEdges.SetCount(0);
    m_ProjectedVertices.SetCount(0);
}

const CPlugVertex& GmPlanarProjector::VertexOf(u32 number) const
{
    // With 10 source vertices, number 12 names m_Vertices[2].
    return number < m_SourceVertexCount ? m_SourceVertices[number] : m_Vertices[number - m_SourceVertexCount];
}

const GmVec3& GmPlanarProjector::PositionOf(u32 number) const
{
    return VertexOf(number).m_Position;
}

u16 GmPlanarProjector::AddVertex(const GmVec3& p)
{
    // Produced numbers follow the source count. Reaching 0xFFFF would collide with NoImage, so the
    // overflow mark is set instead of adding a vertex.
    const u32 number = m_SourceVertexCount + m_Vertices.GetCount();
    if (number >= NoImage)
    {
        m_Overflow = true;
        return NoImage;
    }
    CPlugVertex vertex{};
    vertex.m_Position = p;
    m_Vertices.Add(vertex);
    return static_cast<u16>(number);
}

void GmPlanarProjector::OutputTriangle(u32 a, u32 b, u32 c)
{
    m_Indices.Add(static_cast<u16>(a));
    m_Indices.Add(static_cast<u16>(b));
    m_Indices.Add(static_cast<u16>(c));
}

// ---------------------------------------------------------------------------
u32 GmPlanarProjector::Build()
{
    const u32 n = m_SourceVertexCount;
    // Source numbers share the 16-bit space with produced numbers and with NoImage.
    if (n >= NoImage)
    {
        ClearOutputs();
        return Build_Empty;
    }
    std::vector<f32> distances(n);
    u32 behind = 0;
    for (u32 i = 0; i < n; ++i)
    {
        distances[i] = m_Plane.GetDistance(m_SourceVertices[i].m_Position);
        if (distances[i] < 0.0f)
            ++behind;
    }
    // This returns before ClearOutputs, so the outputs of an earlier build stay as they were.
    if (behind == 0)
        return Build_Untouched;
    const bool project = (m_Flags & Flag_Project) != 0;
    if (behind == n && !project)
        return Build_Empty;

    // Corner j is where the line common to side planes j and j+1 meets the receiver plane. A
    // corner whose line is parallel to the plane keeps its earlier value.
    if (project)
    {
        for (u32 j = 0; j < 4; ++j)
        {
            GmVec3 point{}, direction{};
            if (!m_SidePlanes[j].IntersectPlane(m_SidePlanes[(j + 1) % 4], point, direction))
                continue;
            const f32 along = m_Plane.m_Normal.Dot(direction);
            if (std::fabs(along) > kParallel)
                m_Corners[j] = point + direction * (-m_Plane.GetDistance(point) / along);
        }
    }

    ClearOutputs();
    m_Overflow = false;
    const f32* d = distances.data();
    // One or two trailing indices that do not form a full triangle are ignored.
    for (u32 t = 0; t + 3 <= m_SourceIndexCount; t += 3)
    {
        const u32 v[3] = {m_SourceIndices[t], m_SourceIndices[t + 1], m_SourceIndices[t + 2]};
        if (v[0] >= n || v[1] >= n || v[2] >= n)
            continue; // an index naming no vertex: the triangle is dropped
        // A vertex lying exactly on the plane counts as being in front.
        const bool back[3] = {d[v[0]] < 0.0f, d[v[1]] < 0.0f, d[v[2]] < 0.0f};
        const u32 count = back[0] + back[1] + back[2];
        if (count == 0)
            OutputTriangle(v[0], v[1], v[2]);
        else if (count == 3)
        {
            if (project)
                ProjectTriangle(v[0], v[1], v[2]);
        }
        else
        {
            // The lone vertex L (alone on its side) and its successors M, N.
            const bool loneBehind = count == 1;
            // Example: back = {false, true, false} gives count 1, k = 1, L = v[1], M = v[2], N =
            // v[0]. Taking M and N as L's successors keeps the source winding in every output
            // triangle.
            u32 k = 0;
            while (back[k] != loneBehind)
                ++k;
            const u32 l = v[k], m = v[(k + 1) % 3], nn = v[(k + 2) % 3];
            const u16 e1 = SplitEdge(l, m, d);
            const u16 e2 = SplitEdge(l, nn, d);
            if (!m_Overflow)
            {
                if (loneBehind)
                {
                    // The front quad M, N, e2, e1 becomes two triangles, and the behind corner L,
                    // e1, e2 is flattened.
                    OutputTriangle(m, nn, e1);
                    OutputTriangle(nn, e2, e1);
                    if (project)
                        ProjectTriangle(e1, e2, l);
                }
                else
                {
                    // The front corner L, e1, e2 is kept, and the behind quad e1, M, N, e2 is
                    // flattened as two triangles.
                    OutputTriangle(e1, e2, l);
                    if (project)
                    {
                        ProjectTriangle(e1, m, e2);
                        ProjectTriangle(m, nn, e2);
                    }
                }
            }
        }
        // An overflow in any split or projection discards everything built so far.
        if (m_Overflow)
        {
            ClearOutputs();
            return Build_Empty;
        }
    }
    if (m_Indices.GetCount() == 0)
    {
        ClearOutputs();
        return Build_Empty;
    }

    // Compaction: the source vertices in front, in source order, then every
    // produced vertex; indices renumbered into that list.
    const u32 produced = m_Vertices.GetCount();
    // Only front source vertices and produced vertices are referenced by m_Indices, so behind
    // source vertices map to NoImage.
    std::vector<u16> renumber(n + produced);
    u32 kept = 0;
    for (u32 i = 0; i < n; ++i)
        renumber[i] = d[i] >= 0.0f ? static_cast<u16>(kept++) : NoImage;
    for (u32 p = 0; p < produced; ++p)
        renumber[n + p] = static_cast<u16>(kept + p);
    m_Vertices.SetCount(kept + produced);
    // Produced vertices move up by kept, last first, so the overlapping move never overwrites an
    // unread entry. For example, with kept = 3 and produced = 2, [4] takes old [1] and [3] takes
    // old [0], and then the front sources fill slots 0..2.
    for (u32 p = produced; p-- > 0;)
        m_Vertices[kept + p] = m_Vertices[p];
    for (u32 i = 0, k = 0; i < n; ++i)
        if (d[i] >= 0.0f)
            m_Vertices[k++] = m_SourceVertices[i];
    for (u16& index : m_Indices)
        index = renumber[index];
    return behind == n ? Build_AllBehind : Build_Cut;
}

u16 GmPlanarProjector::SplitEdge(u32 l, u32 x, const f32* d)
{
    // The key ignores direction, so both triangles sharing an edge find the same split vertex. For
    // example, l = 7 and x = 3 give (3 << 16) | 7.
    const u32 key = (std::min(l, x) << 16) | std::max(l, x);
    for (const SSplitEdge& edge : m_SplitEdges)
        if (edge.m_Key == key)
            return edge.m_Vertex;
    const CPlugVertex& from = m_SourceVertices[l];
    const CPlugVertex& to = m_SourceVertices[x];
    // s is the fraction from l to x where the interpolated distance reaches zero. For example,
    // d[l] = -1 and d[x] = 3 give s = 0.25, and -1 + 0.25 · 4 = 0.
    const f32 s = std::fabs(d[l] / (d[x] - d[l]));
    const u16 number = AddVertex(from.m_Position + (to.m_Position - from.m_Position) * s);
    if (number == NoImage)
        return NoImage;
    CPlugVertex& vertex = m_Vertices[number - m_SourceVertexCount];
    if (m_Flags & Flag_Normals)
    {
        vertex.m_Normal = from.m_Normal + (to.m_Normal - from.m_Normal) * s;
        // A near-zero interpolated normal is left as it is rather than normalised.
        if ((m_Flags & Flag_Renormalize) && vertex.m_Normal.GetSquaredLength() > GmEpsilon)
            vertex.m_Normal.Normalize();
    }
    if (m_Flags & Flag_Colors)
        for (u32 c = 0; c < 4; ++c)
            vertex.m_Color[c] = from.m_Color[c] + (to.m_Color[c] - from.m_Color[c]) * s;
    m_SplitEdges.Add({key, number});
    return number;
}

u16 GmPlanarProjector::ProjectVertex(u32 source)
{
    if (source >= m_SourceVertexCount)
        return NoImage;
    // The cache makes a vertex shared by several flattened triangles project only once.
    for (const SProjectedVertex& entry : m_ProjectedVertices)
        if (entry.m_Source == source)
            return entry.m_Vertex;
    const CPlugVertex& vertex = m_SourceVertices[source];
    GmVec3 dir = vertex.m_Position - m_Centre;
    if (dir.GetSquaredLength() <= GmEpsilon)
        return NoImage;
    dir.Normalize();
    const f32 c = dir.Dot(m_Plane.m_Normal);
    if (std::fabs(c) <= kParallel)
        return NoImage;
    // t is the distance along the unit ray from the centre to the plane. With the centre 2 above
    // the plane and the ray straight down (c = -1), t = 2. If t ≤ 0, the plane is not ahead of the
    // ray.
    const f32 t = -m_Plane.GetDistance(m_Centre) / c;
    if (t <= 0.0f)
        return NoImage;
    const u16 number = AddPlaneVertex(m_Centre + dir * t, source);
    if (number == NoImage)
        return NoImage;
    m_ProjectedVertices.Add({static_cast<u16>(source), 0, number});
    return number;
}

// ---------------------------------------------------------------------------
GmVec3 GmPlanarProjector::EdgeDirection(const GmVec3& q, u32 missing) const
{
    // A vertex at the centre yields a zero direction, for which FindExit finds no side. A
    // direction parallel to the plane is itself the edge's running direction.
    GmVec3 dir = PositionOf(missing) - m_Centre;
    if (dir.GetSquaredLength() <= GmEpsilon)
        return {0.0f, 0.0f, 0.0f};
    dir.Normalize();
    const f32 c = dir.Dot(m_Plane.m_Normal);
    if (std::fabs(c) <= kParallel)
        return dir;
    // X: where the line through the centre and the vertex meets the plane
    // (behind the centre); the flattened edge runs from X through q and on.
    const GmVec3 x = m_Centre + dir * (-m_Plane.GetDistance(m_Centre) / c);
    return q - x;
}

bool GmPlanarProjector::FindExit(const GmVec3& q, const GmVec3& dir, bool signedOnly, GmVec3& exit,
                                 u32& side) const
{
    f32 best = std::numeric_limits<f32>::infinity();
    bool found = false;
    for (u32 j = 0; j < 4; ++j)
    {
        const f32 along = m_SidePlanes[j].m_Normal.Dot(dir);
        if (std::fabs(along) <= kParallel || (signedOnly && along >= 0.0f))
            continue;
        // s is the ray parameter at which side plane j is reached; the smallest positive s wins.
        // Exit and side are written only when a side is found.
        const f32 s = -m_SidePlanes[j].GetDistance(q) / along;
        if (s > 0.0f && s < best)
        {
            best = s;
            side = j;
            found = true;
        }
    }
    if (found)
        exit = q + dir * best;
    return found;
}

u16 GmPlanarProjector::AddPlaneVertex(const GmVec3& p, u32 colourFrom)
{
    // The vertex is copied before AddVertex appends, because colourFrom may name an entry of
    // m_Vertices itself.
    const CPlugVertex from = VertexOf(colourFrom);
    const u16 number = AddVertex(p);
    if (number == NoImage)
        return NoImage;
    CPlugVertex& vertex = m_Vertices[number - m_SourceVertexCount];
    if (m_Flags & Flag_Normals)
        vertex.m_Normal = -m_Plane.m_Normal;
    if (m_Flags & Flag_Colors)
        for (u32 k = 0; k < 4; ++k)
            vertex.m_Color[k] = from.m_Color[k];
    return number;
}

void GmPlanarProjector::ProjectTriangle(u32 a, u32 b, u32 c)
{
    // These counts let rollBack drop the vertices and cache entries of a triangle that is rejected
    // later.
    const u32 savedVertices = m_Vertices.GetCount();
    const u32 savedProjected = m_ProjectedVertices.GetCount();
    const u32 n = m_SourceVertexCount;
    const u32 number[3] = {a, b, c};
    u32 image[3];
    u32 count = 0;
    for (u32 k = 0; k < 3; ++k)
    {
        // A produced number is already a split vertex on the plane and is its own image.
        image[k] = number[k] < n ? ProjectVertex(number[k]) : number[k];
        if (image[k] != NoImage)
            ++count;
    }
    // On overflow, Build clears everything, so nothing is rolled back here.
    if (m_Overflow || count == 0)
        return;
    if (count == 3)
    {
        OutputTriangle(image[0], image[1], image[2]);
        return;
    }

    auto rollBack = [&]()
    {
        m_Vertices.SetCount(savedVertices);
        m_ProjectedVertices.SetCount(savedProjected);
    };
    // Only a triangle facing the centre is flattened past the horizon.
    const GmVec3 pa = PositionOf(a);
    const GmVec3 normal = (PositionOf(b) - pa).Cross(PositionOf(c) - pa);
    // The normal follows the winding. A triangle whose winding faces away from the centre, or is
    // edge-on to it, is dropped.
    if ((m_Centre - pa).Dot(normal) <= 0.0f)
    {
        rollBack();
        return;
    }

    // The two exits and the window corners walked between their sides.
    GmVec3 exitA{}, exitB{};
    u32 sideA = 0, sideB = 0;
    u32 corners[3];
    u32 cornerCount = 0;
    u32 slot;       // the vertex whose place the exits and corners take
    u32 colourFrom; // the image whose colour the window vertices take
    if (count == 2)
    {
        // slot is the vertex without an image, and prev and next are the images before and after
        // it in winding order. If no side is met towards the missing vertex, each edge instead
        // continues straight away from the other image.
        slot = image[0] == NoImage ? 0 : (image[1] == NoImage ? 1 : 2);
        const u32 prev = image[(slot + 2) % 3];
        const u32 next = image[(slot + 1) % 3];
        const GmVec3 qp = PositionOf(prev);
        const GmVec3 qn = PositionOf(next);
        GmVec3 dirA = EdgeDirection(qp, number[slot]);
        GmVec3 dirB = EdgeDirection(qn, number[slot]);
        bool foundA = FindExit(qp, dirA, true, exitA, sideA);
        if (!foundA)
        {
            dirA = qp - qn;
            foundA = FindExit(qp, dirA, true, exitA, sideA);
        }
        bool foundB = FindExit(qn, dirB, true, exitB, sideB);
        if (!foundB)
        {
            dirB = qn - qp;
            foundB = FindExit(qn, dirB, true, exitB, sideB);
        }
        if (!foundA || !foundB)
        {
            rollBack();
            return;
        }
        colourFrom = prev;
        // step is how many sides sideB lies forward of sideA. For example, sideA = 1 and sideB = 2
        // give step 1 and corner 1, between sides 1 and 2; sideB = 0 gives step 3 and corner 0.
        // With step 0 no corner is needed.
        const u32 step = (sideB + 4 - sideA) % 4;
        if (step == 1)
            corners[cornerCount++] = sideA;
        else if (step == 3)
            corners[cornerCount++] = (sideA + 3) % 4;
        else if (step == 2)
        {
            // Opposite sides: walk past the side whose corner midpoint lies
            // further in the direction of the two exit directions.
            const GmVec3 sum = dirA + dirB;
            const GmVec3 from = (exitA + exitB) * 0.5f;
            // The midpoint of corners s-1 and s is the middle of side s's edge of the window.
            auto reach = [&](u32 s)
            { return ((m_Corners[(s + 3) % 4] + m_Corners[s]) * 0.5f - from).Dot(sum); };
            if (reach((sideA + 1) % 4) >= reach((sideA + 3) % 4))
            {
                corners[cornerCount++] = sideA;
                corners[cornerCount++] = (sideA + 1) % 4;
            }
            else
            {
                corners[cornerCount++] = (sideA + 3) % 4;
                corners[cornerCount++] = (sideA + 2) % 4;
            }
        }
    }
    else
    {
        const u32 k = image[0] != NoImage ? 0 : (image[1] != NoImage ? 1 : 2);
        const GmVec3 q = PositionOf(image[k]);
        const GmVec3 dirA = EdgeDirection(q, number[(k + 1) % 3]);
        const GmVec3 dirB = EdgeDirection(q, number[(k + 2) % 3]);
        // If only one edge meets a side against its normal, the other edge retries against any
        // side.
        bool foundA = FindExit(q, dirA, true, exitA, sideA);
        bool foundB = FindExit(q, dirB, true, exitB, sideB);
        if (foundA && !foundB)
            foundB = FindExit(q, dirB, false, exitB, sideB);
        else if (!foundA && foundB)
            foundA = FindExit(q, dirA, false, exitA, sideA);
        if (!foundA || !foundB)
        {
            rollBack();
            return;
        }
        // The polygon runs image, exit A, corners, exit B: both missing
        // vertices share one slot after the image.
        slot = (k + 1) % 3;
        colourFrom = image[k];
        // For example, sideA = 3 and sideB = 1 give corners 3 and 0. Equal sides give none.
        for (u32 s = sideA; s != sideB; s = (s + 1) % 4)
            corners[cornerCount++] = s;
    }

    // The polygon keeps the winding order, with the slot replaced by exit A, the corners and exit
    // B. For count 2 and slot 1, this is prev, exitA, corners, exitB, next.
    u32 polygon[kMaxPolygon];
    u32 size = 0;
    for (u32 k = 0; k < 3; ++k)
    {
        if (k == slot)
        {
            polygon[size++] = AddPlaneVertex(exitA, colourFrom);
            for (u32 j = 0; j < cornerCount; ++j)
                polygon[size++] = AddPlaneVertex(m_Corners[corners[j]], colourFrom);
            polygon[size++] = AddPlaneVertex(exitB, colourFrom);
        }
        else if (image[k] != NoImage)
        {
            polygon[size++] = image[k];
        }
    }
    if (m_Overflow)
        return;
    // A fan from polygon[0]: size 5 gives (0,1,2), (0,2,3) and (0,3,4).
    for (u32 i = 1; i + 1 < size; ++i)
        OutputTriangle(polygon[0], polygon[i], polygon[i + 1]);
}
