/*
 * Implements the triangle-list visual: with no index buffer, indices are simply 0 up to the vertex
 * count less one, and every texture-space search walks whole triangles of one texture-coordinate
 * set. The searches start at the caller's start and wrap round, writing the triangle found back
 * into start, so a caller passing the last answer back begins next to it. FindTexTriangle is
 * shared by the point lookups, which then either fill a hit record or interpolate a vertex from
 * its weights.
 */
#include "plug/visual/PlugVisualTriangles.h"

#include "geometry/GmRect.h"
#include "plug/visual/PlugTexTriangle.h"

#include <numeric>
#include <utility>

MW_REGISTER_CLASS(CPlugVisualTriangles, CPlugVisual3D)

u32 CPlugVisualTriangles::GetKind() const
{
    return EPlugVisualKind_Triangles;
}

CPlugVisual* CPlugVisualTriangles::CreateCopy() const
{
    return new CPlugVisualTriangles(*this);
}

u32 CPlugVisualTriangles::GetIndexCount(u16** indices)
{
    if (indices)
        *indices = nullptr;
    // No index buffer: the count is that of the vertices, and CopyIndices writes 0, 1, 2 and so on
    // to match.
    return m_Vertices.GetCount();
}

void CPlugVisualTriangles::CopyIndices(u16* destination)
{
    std::iota(destination, destination + m_Vertices.GetCount(), u16{0});
}

bool CPlugVisualTriangles::FindTexTriangleInRect(const GmRect& rect, u32 set, u32& start, void* triangle)
{
    const u32 count = m_Vertices.GetCount();
    if (count < 3 || set >= m_TexCoordSets.GetCount() || !m_TexCoordSets[set])
        return false;
    const GmVec2* uv = m_TexCoordSets[set];
    const u32 triangles = count / 3;
    u32 t = start / 3;
    if (t >= triangles)
        t = 0;
    bool contact = false;
    // Each triangle is visited once from start / 3: with 4 triangles and start 7, the order is 2,
    // 3, 0, 1. A triangle that only touches the rectangle is remembered and the walk goes on; one
    // reported inside ends it, else the last touching one stays in start.
    for (u32 step = 0; step < triangles; ++step, t = (t + 1) % triangles)
    {
        const u32 i = t * 3;
        u32 inside = 0;
        if (!rect.IntersectsTriangle(uv[i], uv[i + 1], uv[i + 2], inside))
            continue;
        contact = true;
        start = i;
        if (triangle)
        {
            u16* corners = static_cast<u16*>(triangle);
            for (u32 k = 0; k < 3; ++k)
                corners[k] = static_cast<u16>(i + k);
        }
        if (inside)
            return true;
    }
    return contact;
}

bool CPlugVisualTriangles::FindTexTriangle(const GmVec2& point, u32 set, u32& start, f32& u, f32& v) const
{
    const u32 count = m_Vertices.GetCount();
    if (set >= m_TexCoordSets.GetCount() || !m_TexCoordSets[set])
        return false;
    const GmVec2* uv = m_TexCoordSets[set];
    u32 i = start;
    for (u32 step = 0; step < count / 3; ++step, i += 3)
    {
        // The search restarts at 0 when a triangle would run past the end: with 9 vertices and
        // start 6, the triangles at 6, 0 and 3 are tried.
        if (i + 2 >= count)
            i = 0;
        if (PlugTexTriangleWeights(point, uv[i], uv[i + 1], uv[i + 2], u, v))
        {
            start = i;
            return true;
        }
    }
    return false;
}

bool CPlugVisualTriangles::FindTexTriangleAt(const GmVec2& point, u32 set, u32& start, void* hit)
{
    f32 u = 0, v = 0;
    if (!FindTexTriangle(point, set, start, u, v))
        return false;
    if (hit)
    {
        SPlugRayHit& record = *static_cast<SPlugRayHit*>(hit);
        for (u32 k = 0; k < 3; ++k)
            record.m_Corner[k] = static_cast<u16>(start + k);
        record.m_U = u;
        record.m_V = v;
    }
    return true;
}

bool CPlugVisualTriangles::GetVertexAtTexCoord(const GmVec2& point, CPlugVertex& vertex, u32 set, u32& start)
{
    f32 u = 0, v = 0;
    if (!FindTexTriangle(point, set, start, u, v))
        return false;
    InterpolateVertex(vertex, u, v, start, start + 1, start + 2);
    return true;
}

void CPlugVisualTriangles::Inverse()
{
    const u32 count = m_Vertices.GetCount();
    for (u32 i = 0; i + 2 < count; i += 3)
    {
        // Swapping the first two corners of each triangle reverses its winding; the texture
        // coordinates of every set are swapped alike so they stay with their vertices.
        std::swap(m_Vertices[i], m_Vertices[i + 1]);
        for (u32 k = 0; k < 3; ++k)
            m_Vertices[i + k].m_Normal = -m_Vertices[i + k].m_Normal;
        for (GmVec2* set : m_TexCoordSets)
            if (set)
                std::swap(set[i], set[i + 1]);
    }
    m_Flags |= Flag_GeometryChanged;
}
