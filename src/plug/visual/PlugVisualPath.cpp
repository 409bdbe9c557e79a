/*
 * Fills the grid's vertices with square rings and hands them to SetGridVertices as a grid
 * SectionPoints wide, one row per ring. SetArrow and SetCurvedPath size the array, work out each
 * ring's centre and frame with GetSectionFrame, write the ring with WritePathSection or
 * WriteCurvedSection, then switch on vertex colours. SetPathColor recolours the existing vertices
 * only.
 */
#include "plug/visual/PlugVisualPath.h"

#include "plug/visual/PlugVisualMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

MW_REGISTER_CLASS(CPlugVisualPath, CPlugVisualGrid)

namespace
{
GmVec3 Normalized(GmVec3 v)
{
    PlugNormalizeIfLong(v);
    return v;
}
} // namespace

CPlugVisualPath::CPlugVisualPath() = default;
CPlugVisualPath::~CPlugVisualPath() = default;

void CPlugVisualPath::GetSectionFrame(const GmVec3& d, GmVec3& u, GmVec3& v)
{
    // (d.z, 0, -d.x) is horizontal and perpendicular to d, since d · u = d.x d.z - d.z d.x = 0.
    // Example: d = (0, 0, 1) gives u = (1, 0, 0) and v = d × u = (0, 1, 0).
    u = GmVec3{d.z, 0, -d.x};
    if (u.GetSquaredLength() < PlugSquaredEpsilon)
    {
        v = d.Cross(GmVec3{1, 0, 0});
        u = v.Cross(d);
    }
    else
        v = d.Cross(u);
    PlugNormalizeIfLong(v);
    PlugNormalizeIfLong(u);
}

void CPlugVisualPath::WritePathSection(u32 first, const GmVec3& centre, const GmVec3& u, const GmVec3& v,
                                       f32 w, const f32 color[4])
{
    // Four points at distance w along +v, -u, -v and +u; k % 4 makes the fifth point repeat the
    // first, which closes the ring.
    const GmVec3 offsets[4] = {v * w, u * -w, v * -w, u * w};
    for (u32 k = 0; k < SectionPoints; ++k)
    {
        CPlugVertex& vertex = m_Vertices[first + k];
        const GmVec3& offset = offsets[k % 4];
        vertex.m_Position = centre + offset;
        // Each normal points outward from the centre along its own offset.
        vertex.m_Normal = Normalized(offset);
        std::copy_n(color, 4, vertex.m_Color);
    }
}

void CPlugVisualPath::WriteCurvedSection(u32 first, const GmVec3& centre, const GmVec3& u, const GmVec3& v,
                                         f32 w, const f32 color[4])
{
    // These are the corners of a square turned 45 degrees against u and v, each w√2 from the
    // centre when u and v are unit and perpendicular. All five vertices share one normal along u +
    // v.
    const GmVec3 offsets[4] = {(u + v) * w, (v - u) * w, (u + v) * -w, (u - v) * w};
    const GmVec3 normal = Normalized(u + v);
    for (u32 k = 0; k < SectionPoints; ++k)
    {
        CPlugVertex& vertex = m_Vertices[first + k];
        vertex.m_Position = centre + offsets[k % 4];
        vertex.m_Normal = normal;
        std::copy_n(color, 4, vertex.m_Color);
    }
}

void CPlugVisualPath::SetArrow(const GmVec3& from, const GmVec3& to, bool head, f32 w, const f32 color[4])
{
    // The rings are the start, three for the head when there is one, and the end.
    const u32 sections = head ? 5 : 2;
    SetVertexCount(sections * SectionPoints);
    const GmVec3 d = to - from;
    GmVec3 u, v;
    GetSectionFrame(d, u, v);
    u32 at = 0;
    const auto write = [&](const GmVec3& centre, f32 width)
    {
        WritePathSection(at, centre, u, v, width, color);
        at += SectionPoints;
    };
    write(from, w);
    if (head)
    {
        // Example: from (0, 0, 0) to (0, 0, 100) with w = 1 gives rings at z = 0, 40, 60 (width
        // 8), 60 (width 1) and 100; the two rings at 60 close the wide end of the cone.
        const GmVec3 m = (from + to) * 0.5f;
        const GmVec3 e = Normalized(d);
        write(m - e * (10 * w), w);
        write(m + e * (10 * w), 8 * w);
        write(m + e * (10 * w), w);
    }
    write(to, w);
    // SetVertexCount sized m_Vertices before any write. The grid gets SectionPoints columns and
    // one row per ring.
    SetGridVertices(SectionPoints, sections, m_Vertices.GetData());
    SetUseColorVertex(true);
}

void CPlugVisualPath::SetCurvedPath(const GmVec3* points, u32 n, u32 sections, f32 w, const f32 color[4])
{
    // Too few points or rings leave the visual unchanged.
    if (n < 2 || sections < 2)
        return;
    // Control points with the mirrored ends: p(k) is P[k] for k in -1 .. n.
    std::vector<GmVec3> control(n + 2);
    // This is the mirror of points[1] about points[0], so p(0) - p(-1) equals P[1] - P[0]; the
    // last end is mirrored the same way.
    control[0] = points[0] * 2 - points[1];
    std::copy_n(points, n, control.begin() + 1);
    control[n + 1] = points[n - 1] * 2 - points[n - 2];
    const auto p = [&](s64 k) -> const GmVec3& { return control[static_cast<size_t>(k + 1)]; };

    SetVertexCount(SectionPoints * sections);
    // t walks from 0 to n - 1 over the samples. Example: n = 3 and sections = 5 give step 0.5 and
    // t = 0, 0.5, 1, 1.5, 2.
    const f32 step = static_cast<f32>(n - 1) / static_cast<f32>(sections - 1);
    f32 t = 0;
    for (u32 j = 0; j < sections; ++j)
    {
        GmVec3 centre, direction;
        if (j == 0)
        {
            // The first ring sits on P[0] and runs along P[1] - P[0].
            centre = p(0);
            direction = p(0) - p(-1);
        }
        else
        {
            s64 k = static_cast<s64>(std::floor(t));
            // Clamping to the last span makes t = n - 1 evaluate that span at f = 1, which lands
            // on P[n - 1]; p(k + 2) then reads the mirrored end.
            if (k >= static_cast<s64>(n) - 1)
                k = static_cast<s64>(n) - 2;
            k = std::max<s64>(k, 0);
            const f32 f = t - static_cast<f32>(k);
            // Catmull-Rom tangents: half the difference of the neighbouring control points.
            const GmVec3 m0 = (p(k + 1) - p(k - 1)) * 0.5f;
            const GmVec3 m1 = (p(k + 2) - p(k)) * 0.5f;
            const f32 f2 = f * f, f3 = f2 * f;
            // A cubic Hermite blend of the span's two ends and their tangents; direction is its
            // derivative in f.
            centre = p(k) * (2 * f3 - 3 * f2 + 1) + p(k + 1) * (3 * f2 - 2 * f3) + m0 * (f3 - 2 * f2 + f) +
                     m1 * (f3 - f2);
            direction = p(k) * (6 * f2 - 6 * f) + p(k + 1) * (6 * f - 6 * f2) + m0 * (3 * f2 - 4 * f + 1) +
                        m1 * (3 * f2 - 2 * f);
        }
        PlugNormalizeIfLong(direction);
        GmVec3 u, v;
        GetSectionFrame(direction, u, v);
        // Ring j fills grid row j, SectionPoints vertices per row.
        WriteCurvedSection(SectionPoints * j, centre, u, v, w, color);
        t += step;
    }
    SetGridVertices(SectionPoints, sections, m_Vertices.GetData());
    SetUseColorVertex(true);
}

void CPlugVisualPath::SetPathColor(const f32 color[4])
{
    // Only colours change; positions and the grid stay as they are.
    for (CPlugVertex& vertex : m_Vertices)
        std::copy_n(color, 4, vertex.m_Color);
}
