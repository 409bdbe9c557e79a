/*
 * Sets up collision surfaces by type and answers polygon, sphere and triangle queries on them. The
 * Init functions set material 0 and the type tag, and SetDefault and GetLocalBox then read or fill
 * only the fields that tag selects. The polygon routines use the first m_Count vertices of
 * m_Polygon together with its stored normal, which the transform routines keep consistent with the
 * vertex order. IntersectSegment dispatches on the type, giving a sphere a centre in the common
 * frame and a mesh a segment moved into its own frame. A free point-in-triangle test solves for
 * barycentric coordinates by eliminating whichever axis has a usable pivot.
 */
#include "geometry/GmSurf.h"

#include <algorithm>
#include <cmath>

#include "foundation/base/ClassicArchive.h"
#include "geometry/GmMath.h"
#include "geometry/GmRecordBytes.h"

void GmSurf::InitSphere()
{
    m_Material = 0;
    m_Type = GmSurfType_Sphere;
}

void GmSurf::InitEllipsoid()
{
    m_Material = 0;
    m_Type = GmSurfType_Ellipsoid;
}

void GmSurf::InitBox()
{
    m_Material = 0;
    m_Type = GmSurfType_Box;
}

void GmSurf::InitPolygon(u32 count)
{
    m_Material = 0;
    m_Type = GmSurfType_Polygon;
    m_Polygon.m_Count = static_cast<u8>(count);
    m_Polygon.m_TwoSided = 0;
}

void GmSurf::InitMesh()
{
    m_Material = 0;
    m_Type = GmSurfType_Mesh;
    // FreeMesh empties the arrays and the tree, so no data from an earlier mesh survives the
    // re-init.
    FreeMesh();
}

void GmSurf::SetDefault()
{
    switch (m_Type)
    {
    case GmSurfType_Sphere:
        m_Radius = 1.0f;
        break;
    case GmSurfType_Ellipsoid:
        m_Radii.Set(1.0f, 1.0f, 1.0f);
        break;
    case GmSurfType_Box:
        m_Box = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}};
        break;
    default:
        break;
    }
}

void GmSurf::GetLocalBox(GmBox& out) const
{
    switch (m_Type)
    {
    case GmSurfType_Sphere:
        out = {{0.0f, 0.0f, 0.0f}, {m_Radius, m_Radius, m_Radius}};
        break;
    case GmSurfType_Ellipsoid:
    {
        // The largest radius bounds every axis, so radii (1, 3, 2) give a cube of half-size 3
        // rather than a tight box.
        const f32 r = std::max({m_Radii.x, m_Radii.y, m_Radii.z});
        out = {{0.0f, 0.0f, 0.0f}, {r, r, r}};
        break;
    }
    case GmSurfType_Box:
        out = m_Box;
        break;
    case GmSurfType_Mesh:
        // An empty tree has no root node, so out stays unchanged.
        if (m_Tree.GetCount() != 0)
            out = m_Tree[0].m_Box;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Polygons

void GmSurf::ComputePolygonNormal()
{
    const GmVec3* v = m_Polygon.m_Vertices;
    // Only the first three vertices set the normal; a fourth vertex off their plane does not
    // affect it.
    GmVec3 n = (v[1] - v[0]).Cross(v[2] - v[0]);
    // Collinear or coincident first vertices give a near-zero cross product, and the fixed axis
    // replaces it.
    if (n.Normalize() < GmEpsilon)
        n.Set(1.0f, 0.0f, 0.0f);
    m_Polygon.m_Normal = n;
}

void GmSurf::GetPolygonBox(GmBox& out) const
{
    const GmVec3* v = m_Polygon.m_Vertices;
    GmVec3 lo = v[0];
    GmVec3 hi = v[0];
    // Starting from vertex 0 means a count of 0 or 1 still yields a box around v[0].
    for (u32 i = 1; i < m_Polygon.m_Count; ++i)
    {
        lo.Set(std::min(lo.x, v[i].x), std::min(lo.y, v[i].y), std::min(lo.z, v[i].z));
        hi.Set(std::max(hi.x, v[i].x), std::max(hi.y, v[i].y), std::max(hi.z, v[i].z));
    }
    out.SetCorners(lo, hi);
}

void GmSurf::GetPolygonCentroid(GmVec3& out) const
{
    GmVec3 sum = {0.0f, 0.0f, 0.0f};
    for (u32 i = 0; i < m_Polygon.m_Count; ++i)
        sum += m_Polygon.m_Vertices[i];
    // Triangle (0,0,0), (3,0,0), (0,3,0) gives (1, 1, 0).
    out = sum * (1.0f / static_cast<f32>(m_Polygon.m_Count));
}

bool GmSurf::IsInsidePolygon(const GmVec3& p) const
{
    const GmVec3* v = m_Polygon.m_Vertices;
    const GmVec3 n = m_Polygon.m_Normal;
    const u32 count = m_Polygon.m_Count;
    for (u32 i = 0; i < count; ++i)
    {
        const GmVec3 w = p - v[i];
        // (i + 1) % count wraps the last edge back to vertex 0.
        const GmVec3 e = v[(i + 1) % count] - v[i];
        // For counter-clockwise vertices, e × n points out of edge i: with n = z and e = (1,0,0)
        // it is (0,-1,0). A positive w·n means p is in front of the plane, and either test rejects
        // it; points exactly on the plane or on an edge pass.
        if (w.Dot(n) > 0.0f || w.Dot(e.Cross(n)) > 0.0f)
            return false;
    }
    return true;
}

void GmSurf::CopyPolygon(const GmSurf& src)
{
    m_Material = src.m_Material;
    m_Type = src.m_Type;
    // The whole GmSurfPolygon is copied, all four vertex slots whatever the count.
    m_Polygon = src.m_Polygon;
}

void GmSurf::SetTransformedPolygon(const GmSurf& src, const GmIso4& iso)
{
    CopyPolygon(src);
    for (u32 i = 0; i < m_Polygon.m_Count; ++i)
        m_Polygon.m_Vertices[i].SetTransformed(m_Polygon.m_Vertices[i], iso);
    // The normal is a direction, so it takes only the rotation, not the translation.
    m_Polygon.m_Normal.Rotate(iso);
}

void GmSurf::TransformPolygon(const GmIso4& iso)
{
    // A mirror would make the carried vertices wind the other way. Reversing them first keeps the
    // recomputed normal on the same side as the front.
    if (iso.m_Rot.IsMirror())
    {
        const GmVec3 n = m_Polygon.m_Normal;
        FlipPolygon();
        m_Polygon.m_Normal = n;
    }
    for (u32 i = 0; i < m_Polygon.m_Count; ++i)
        m_Polygon.m_Vertices[i].SetTransformed(m_Polygon.m_Vertices[i], iso);
    ComputePolygonNormal();
}

void GmSurf::FlipPolygon()
{
    const u32 count = m_Polygon.m_Count;
    // Swapping i with count − i for i = 1..count/2 keeps vertex 0 and reverses the rest: count 4
    // swaps 1↔3 (2↔2 is a no-op), and count 3 swaps 1↔2.
    for (u32 i = 1; i <= count / 2; ++i)
        std::swap(m_Polygon.m_Vertices[i], m_Polygon.m_Vertices[count - i]);
    m_Polygon.m_Normal = -m_Polygon.m_Normal;
}

void GmSurf::ArchivePolygonRecord(CClassicArchive& archive)
{
    // Zero-filled so the padding bytes 3 and 53–55 go out as zeros.
    u8 bytes[PolygonRecordSize] = {};
    if (archive.IsWriting())
    {
        GmStoreU16(bytes, m_Material);
        bytes[2] = m_Type;
        // All four vertex slots are written even for a triangle, keeping the record at a fixed 72
        // bytes.
        for (u32 i = 0; i < 4; ++i)
            GmStoreVec3(bytes + 4 + 12 * i, m_Polygon.m_Vertices[i]);
        bytes[52] = m_Polygon.m_Count;
        GmStoreVec3(bytes + 56, m_Polygon.m_Normal);
        GmStoreU32(bytes + 68, m_Polygon.m_TwoSided);
        archive.WriteData(bytes, sizeof(bytes));
        return;
    }

    archive.ReadData(bytes, sizeof(bytes));
    const u8 type = bytes[2];
    const u8 count = bytes[52];
    // Only the type and count bytes are validated, and this happens before any field is assigned.
    if (type != GmSurfType_Polygon || (count != 3 && count != 4))
    {
        CFastString text;
        text.Format("Polygon record of type %u with %u vertices", type, count);
        throw CClassicBufferException(0, text);
    }
    m_Material = GmLoadU16(bytes);
    m_Type = type;
    for (u32 i = 0; i < 4; ++i)
        m_Polygon.m_Vertices[i] = GmLoadVec3(bytes + 4 + 12 * i);
    m_Polygon.m_Count = count;
    m_Polygon.m_Normal = GmLoadVec3(bytes + 56);
    m_Polygon.m_TwoSided = GmLoadU32(bytes + 68);
}

// ---------------------------------------------------------------------------
// Segment and point queries

bool GmSurf::IntersectSegmentSphere(const GmVec3& start, const GmVec3& delta, const GmVec3& centre,
                                    f32& t) const
{
    const GmVec3 w = start - centre;
    const f32 beta = w.Dot(delta);
    const f32 alpha = delta.Dot(delta);
    // Discriminant of alpha t² + 2 beta t + (w·w − r²) = 0, whose roots are where |start + t delta
    // − centre| equals the radius.
    const f32 disc = 4.0f * beta * beta - 4.0f * alpha * (w.Dot(w) - m_Radius * m_Radius);
    if (disc < 0.0f)
        return false;
    // Smaller root, (−2β − √disc) / 2α simplified. Start (−2,0,0), delta (4,0,0), centre 0, radius
    // 1: beta −8, alpha 16, disc 256 − 192 = 64, entry (8 − 4) / 16 = 0.25, at (−1,0,0).
    const f32 entry = (-beta - 0.5f * std::sqrt(disc)) / alpha;
    // A start inside the sphere gives a negative entry, so it is no hit. A zero delta gives 0/0,
    // and the negated test rejects that NaN.
    if (!(entry >= 0.0f && entry <= 1.0f))
        return false;
    t = entry;
    return true;
}

bool GmSurf::IntersectSegment(const GmVec3& start, const GmVec3& delta, f32& t, const GmSurf& surf,
                              const GmIso4& location)
{
    if (surf.m_Type == GmSurfType_Sphere)
        return surf.IntersectSegmentSphere(start, delta, location.m_Trans, t);
    if (surf.m_Type != GmSurfType_Mesh)
        return false;
    GmVec3 localStart;
    GmVec3 localDelta;
    // The start is made relative to the translation before rotating, whereas delta, a direction,
    // takes only the rotation.
    localStart.SetRotated(start - location.m_Trans, location);
    localDelta.SetRotated(delta, location);
    return surf.IntersectSegmentMesh(localStart, localDelta, t, nullptr);
}

namespace
{
// Whether |v| is at most 1e-5.
bool IsSmall(f32 v)
{
    return GmAbs(v) <= 0.00001f;
}

// Solves w = u e1 + v e2 eliminating axis k with e1's component on it (not
// small), through axis first, else axis second; false when neither serves.
bool SolveEliminating(const GmVec3& e1, const GmVec3& e2, const GmVec3& w, u32 k, u32 first, u32 second,
                      f32& u, f32& v)
{
    const f32 ek = e1.GetComponent(k);
    for (u32 axis : {first, second})
    {
        // Substituting u = (w_k − v e2_k) / e1_k into this axis's equation leaves v times this
        // coefficient.
        const f32 den = e2.GetComponent(axis) - e2.GetComponent(k) * e1.GetComponent(axis) / ek;
        if (IsSmall(den))
        {
            // If the first axis gives a small coefficient, the second is tried; if both are small,
            // v stays undetermined and the solve fails.
            if (axis == second)
                return false;
            continue;
        }
        v = (w.GetComponent(axis) - w.GetComponent(k) * e1.GetComponent(axis) / ek) / den;
        break;
    }
    // u comes back from the eliminated axis k's own equation.
    u = (w.GetComponent(k) - v * e2.GetComponent(k)) / ek;
    return true;
}
} // namespace

bool GmIsPointInTriangle(const GmVec3& p, const GmVec3& a, const GmVec3& b, const GmVec3& c)
{
    const GmVec3 e1 = b - a;
    const GmVec3 e2 = c - a;
    const GmVec3 w = p - a;
    f32 u = 0.0f;
    f32 v = 0.0f;
    // The first non-small pivot picks the path: x through e1, x through e2, y through e1, or else
    // y and z directly.
    if (!IsSmall(e1.x))
    {
        if (!SolveEliminating(e1, e2, w, 0, 1, 2, u, v))
            return false;
    }
    else if (!IsSmall(e2.x))
    {
        // e1.x is small, so the x equation gives v alone, and u comes from y or z.
        v = w.x / e2.x;
        if (!IsSmall(e1.y))
            u = (w.y - v * e2.y) / e1.y;
        else if (!IsSmall(e1.z))
            u = (w.z - v * e2.z) / e1.z;
        else
            return false;
    }
    else if (!IsSmall(e1.y))
    {
        if (!SolveEliminating(e1, e2, w, 1, 2, 0, u, v))
            return false;
    }
    else
    {
        // e1.x, e2.x and e1.y are all small here, so y yields v through e2 and z yields u through
        // e1.
        if (IsSmall(e2.y) || IsSmall(e1.z))
            return false;
        v = w.y / e2.y;
        u = (w.z - v * e2.z) / e1.z;
    }
    // Strict at u and v but inclusive at u + v = 1. Triangle (0,0,0), (2,0,0), (0,2,0) with p
    // (1,1,0): den 2, v 0.5, u 0.5, sum 1, so p is inside.
    if (v <= 0.0f)
        return false;
    return u > 0.0f && u + v <= 1.0f;
}
