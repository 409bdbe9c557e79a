/*
 * Builds a latitude-longitude sphere around the origin with its poles on the y axis, maps textures
 * onto it and rescales it. It also grows geodesic spheres by recursive splitting.
 * FillUVSphereTexCoords recovers the segment count from the vertex count alone. Subdivide,
 * AddMidpointVertex, AddUniqueVertex and AddTriangle share m_BuildVertexCount and
 * m_BuildIndexCount as write cursors into arrays that must already be large enough.
 */
#include "plug/visual/PlugVisualSphere.h"

#include <cmath>

MW_REGISTER_CLASS(CPlugVisualSphere, CPlugVisualIndexedTriangles)

namespace
{
constexpr f32 Pi = 3.1415927f;
constexpr f32 UniqueTolerance = 0.00001f;
} // namespace

CPlugVisual* CPlugVisualSphere::CreateCopy() const
{
    return new CPlugVisualSphere(*this);
}

void CPlugVisualSphere::GetTexCoordsCopy(GmVec2*& out, u32)
{
    const u32 n = GetVertexCount();
    out = new GmVec2[n ? n : 1]();
    FillUVSphereTexCoords(out);
}

void CPlugVisualSphere::BuildDefault()
{
    BuildUVSphere(8, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f});
}

void CPlugVisualSphere::BuildUVSphere(u32 segments, f32 radius, const f32 (&color)[4])
{
    // With a = 8: e = 15, giving 118 vertices (14 north copies, 6 rings of 15, 14 south copies)
    // and 2 * 14 * 6 = 168 triangles. Indices are 16-bit, so more than 181 segments do not fit.
    const u32 a = std::max(segments, 3u);
    const u32 e = 2 * a - 1;
    const u32 vertexCount = a * (2 * a - 1) - 2;
    const u32 triangleCount = 2 * (e - 1) * (a - 2);
    SetVertexCount(vertexCount);
    m_Indices.SetCount(3 * triangleCount);

    CPlugVertex* v = m_Vertices.GetData();
    u32 next = 0;
    const auto put = [&](const GmVec3& normal)
    {
        CPlugVertex& vertex = v[next++];
        vertex.m_Normal = normal;
        vertex.m_Position = normal * radius;
        for (u32 c = 0; c < 4; ++c)
            vertex.m_Color[c] = color[c];
    };
    for (u32 h = 0; h + 1 < e; ++h)
        put({0.0f, 1.0f, 0.0f});
    // Rings sit at theta = k * step; the poles are theta 0 and Pi. Phi runs from 0 to 2 Pi, so
    // each ring's last vertex repeats its first and the seam gets its own u.
    const f32 step = Pi / static_cast<f32>(a - 1);
    for (u32 k = 1; k + 2 <= a; ++k)
    {
        const f32 theta = static_cast<f32>(k) * step;
        for (u32 m = 0; m < e; ++m)
        {
            const f32 phi = static_cast<f32>(m) * step;
            put({std::sin(phi) * std::sin(theta), std::cos(theta), std::sin(theta) * std::cos(phi)});
        }
    }
    for (u32 h = 0; h + 1 < e; ++h)
        put({0.0f, -1.0f, 0.0f});

    u16* out = m_Indices.GetData();
    // Ring k starts at k * e - 1 because e - 1 north copies come before ring 1.
    const auto ring = [e](u32 k, u32 m) { return static_cast<u16>(k * e - 1 + m); };
    const auto tri = [&out](u32 p, u32 q, u32 r)
    {
        *out++ = static_cast<u16>(p);
        *out++ = static_cast<u16>(q);
        *out++ = static_cast<u16>(r);
    };
    for (u32 h = 0; h + 1 < e; ++h)
        tri(h, ring(1, h), ring(1, h + 1));
    for (u32 k = 1; k + 3 <= a; ++k)
        for (u32 m = 0; m + 1 < e; ++m)
        {
            tri(ring(k, m), ring(k + 1, m), ring(k, m + 1));
            tri(ring(k, m + 1), ring(k + 1, m), ring(k + 1, m + 1));
        }
    const u32 last = a - 2;
    // This is the first south copy. The south cap lists its ring in reverse to keep the same
    // winding as the rest of the sphere.
    const u32 south = (e - 1) + (a - 2) * e;
    for (u32 m = 0; m + 1 < e; ++m)
        tri(south + m, ring(last, m + 1), ring(last, m));

    m_BBox = {{0.0f, 0.0f, 0.0f}, {radius, radius, radius}};
    for (u32 s = 0; s < m_TexCoordSets.GetCount(); ++s)
        if (m_TexCoordSets[s])
            FillUVSphereTexCoords(m_TexCoordSets[s]);
    m_Flags |= Flags_Changed;
}

void CPlugVisualSphere::FillUVSphereTexCoords(GmVec2* set) const
{
    const u32 n = GetVertexCount();
    u32 c = 2;
    // Inverts a(2a - 1) - 2 using c = a - 1. For example, 118 vertices give c = 7 and du = 1/14,
    // so ring u spans 0 to 1 and the pole copies sit mid-span.
    while ((2 * c + 1) * (c + 1) - 2 < n)
        ++c;
    const f32 du = 0.5f / static_cast<f32>(c);
    const CPlugVertex* v = m_Vertices.GetData();
    u32 next = 0;
    for (u32 i = 0; i < 2 * c && next < n; ++i)
        set[next++] = {du / 2 + static_cast<f32>(i) * du, 1.0f};
    for (u32 k = 0; k + 1 < c; ++k)
        for (u32 m = 0; m < 2 * c + 1 && next < n; ++m, ++next)
            set[next] = {static_cast<f32>(m) * du, (v[next].m_Normal.y + 1.0f) / 2};
    for (u32 i = 0; i < 2 * c && next < n; ++i)
        set[next++] = {du / 2 + static_cast<f32>(i) * du, 0.0f};
}

void CPlugVisualSphere::SetRadius(f32 radius)
{
    if (GetVertexCount() == 0)
        return;
    // After BuildUVSphere, vertex 0 is a north-pole copy at distance radius. A sphere built with
    // radius 1 therefore doubles under SetRadius(2).
    const f32 scale = radius / m_Vertices[0].m_Position.GetLength();
    for (CPlugVertex& v : m_Vertices)
        v.m_Position *= scale;
    m_BBox = {{0.0f, 0.0f, 0.0f}, {radius, radius, radius}};
    m_Flags |= Flag_GeometryChanged;
}

void CPlugVisualSphere::Subdivide(u32 level, u16 a, u16 b, u16 c)
{
    // Each pass recurses on the three corner triangles and keeps the middle (d, g, e) as the
    // current triangle. Level n yields 4^n triangles, all wound like (a, b, c).
    for (u32 i = 0; i < level; ++i)
    {
        const u16 d = AddMidpointVertex(a, b);
        const u16 e = AddMidpointVertex(a, c);
        const u16 g = AddMidpointVertex(b, c);
        Subdivide(level - i - 1, a, d, e);
        Subdivide(level - i - 1, b, g, d);
        Subdivide(level - i - 1, c, e, g);
        a = d;
        b = g;
        c = e;
    }
    AddTriangle(a, b, c);
}

u16 CPlugVisualSphere::AddMidpointVertex(u16 i, u16 j)
{
    GmVec3 p = m_Vertices[i].m_Position + m_Vertices[j].m_Position;
    // A near-zero sum, which comes from opposite points, is left unnormalised.
    if (p.GetSquaredLength() > 1e-10f)
        p.Normalize();
    return AddUniqueVertex({p, p, {1.0f, 1.0f, 1.0f, 1.0f}});
}

u16 CPlugVisualSphere::AddUniqueVertex(const CPlugVertex& vertex)
{
    // A per-axis tolerance search lets neighbouring triangles share the index of their common edge
    // midpoint.
    for (u32 i = 0; i < m_BuildVertexCount; ++i)
    {
        const GmVec3& p = m_Vertices[i].m_Position;
        if (std::fabs(p.x - vertex.m_Position.x) < UniqueTolerance &&
            std::fabs(p.y - vertex.m_Position.y) < UniqueTolerance &&
            std::fabs(p.z - vertex.m_Position.z) < UniqueTolerance)
            return static_cast<u16>(i);
    }
    m_Vertices[m_BuildVertexCount] = vertex;
    return static_cast<u16>(m_BuildVertexCount++);
}

void CPlugVisualSphere::AddTriangle(u16 a, u16 b, u16 c)
{
    m_Indices[m_BuildIndexCount] = a;
    m_Indices[m_BuildIndexCount + 1] = b;
    m_Indices[m_BuildIndexCount + 2] = c;
    m_BuildIndexCount += 3;
}
