/*
 * Treats every four consecutive vertices as one quad whose corners sit like a 2 by 2 grid: 0 and 1
 * on one edge, 2 and 3 on the opposite edge. Each quad is split into triangles 0, 1, 2 and 1, 3,
 * 2. Index counts, index copies, texture lookups and normals all step through the vertices four at
 * a time and ignore an incomplete last quad. SetQuadXY and SetFrustumQuads write corners in that
 * layout, and ComputeQuadNormals derives one flat normal per quad from corners 0, 1 and 2.
 */
#include "plug/visual/PlugVisualQuads.h"

#include "geometry/GmFrustum.h"
#include "plug/visual/PlugTexTriangle.h"

#include <algorithm>

MW_REGISTER_CLASS(CPlugVisualQuads, CPlugVisual3D)

namespace
{
// Corners of the six faces of a view volume: plane (0 near, 1 far), x side,
// y side, per corner c0 .. c3.
struct SFrustumCorner
{
    u8 m_Far;
    u8 m_X;
    u8 m_Y;
};
// Within each face the corners follow the quad layout, so corner 3 is diagonal to corner 0 and the
// two triangles cover the face.
constexpr SFrustumCorner s_FrustumFaces[6][4] = {
    {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}}, // near
    {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}}, // far
    {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, // side x0
    {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {1, 1, 1}}, // side x1
    {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, // side y0
    {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}, // side y1
};
} // namespace

u32 CPlugVisualQuads::GetKind() const
{
    return EPlugVisualKind_Quads;
}

CPlugVisual* CPlugVisualQuads::CreateCopy() const
{
    // A box-quads visual copies as plain quads.
    return new CPlugVisualQuads(*this);
}

u32 CPlugVisualQuads::GetIndexCount(u16** indices)
{
    if (indices)
        *indices = nullptr;
    // Only complete quads make triangles.
    return m_Vertices.GetCount() / 4 * 6;
}

void CPlugVisualQuads::CopyIndices(u16* destination)
{
    for (u32 o = 0; o + 3 < m_Vertices.GetCount(); o += 4)
    {
        // Example: the quad at o = 4 gives 4, 5, 6, 5, 7, 6.
        const u16 pattern[6] = {0, 1, 2, 1, 3, 2};
        for (u16 k : pattern)
            *destination++ = static_cast<u16>(o + k);
    }
}

bool CPlugVisualQuads::GetVertexAtTexCoord(const GmVec2& point, CPlugVertex& vertex, u32 set, u32&)
{
    // A missing or null set finds nothing.
    if (set >= m_TexCoordSets.GetCount() || !m_TexCoordSets[set])
        return false;
    const GmVec2* uv = m_TexCoordSets[set];
    for (u32 o = 0; o + 3 < m_Vertices.GetCount(); o += 4)
        for (u32 first = o; first <= o + 1; ++first)
        {
            f32 u = 0, v = 0;
            // Each quad is tried as triangles first to first + 2, for first = o and first = o + 1,
            // which use the same corners as its two index triangles. The first triangle for which
            // PlugTexTriangleWeights answers true passes its weights to InterpolateVertex. The
            // last argument is not used.
            if (PlugTexTriangleWeights(point, uv[first], uv[first + 1], uv[first + 2], u, v))
            {
                InterpolateVertex(vertex, u, v, first, first + 1, first + 2);
                return true;
            }
        }
    return false;
}

void CPlugVisualQuads::GetTexCoordsCopy(GmVec2*& out, u32)
{
    const u32 n = m_Vertices.GetCount();
    // The caller gets a new[] array, of one element even with no vertex, so it is never
    // zero-sized. The set argument is ignored.
    out = new GmVec2[n ? n : 1];
    // Every quad gets the same unit corners, matching the quad layout.
    const GmVec2 corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (u32 i = 0; i < n; ++i)
        out[i] = corners[i % 4];
}

void CPlugVisualQuads::GetVertexNeighbours(u16 vertex, CFastBuffer<u16>& list)
{
    // The two corners joined to each corner by a quad edge.
    constexpr u16 s_Neighbours[4][2] = {{1, 2}, {0, 3}, {0, 3}, {1, 2}};
    list.SetCount(0);
    // Example: vertex 6 has base 4 and slot 2, so its neighbours are 4 and 7.
    const u16 base = static_cast<u16>(vertex - vertex % 4);
    const u16* pair = s_Neighbours[vertex % 4];
    list.Add(static_cast<u16>(base + pair[0]));
    if (pair[1] != pair[0])
        list.Add(static_cast<u16>(base + pair[1]));
}

void CPlugVisualQuads::SetQuadXY(f32 cx, f32 cy, f32 z, f32 width, f32 height, const f32 (&color)[4],
                                 u32 first)
{
    const f32 hw = width / 2, hh = height / 2;
    // Corners are written in quad layout: 0 at (+x, -y), 1 at (-x, -y), 2 at (+x, +y) and 3 at
    // (-x, +y). Vertices first to first + 3 must already exist.
    const GmVec3 positions[4] = {
        {cx + hw, cy - hh, z}, {cx - hw, cy - hh, z}, {cx + hw, cy + hh, z}, {cx - hw, cy + hh, z}};
    for (u32 k = 0; k < 4; ++k)
    {
        CPlugVertex& v = m_Vertices[first + k];
        v.m_Position = positions[k];
        v.m_Normal.Set(0, 0, -1);
        std::copy_n(color, 4, v.m_Color);
    }
}

void CPlugVisualQuads::ComputeQuadNormals()
{
    for (u32 o = 0; o + 3 < m_Vertices.GetCount(); o += 4)
    {
        const GmVec3& p0 = m_Vertices[o].m_Position;
        GmVec3 n = (m_Vertices[o + 1].m_Position - p0).Cross(m_Vertices[o + 2].m_Position - p0);
        const f32 length = n.GetLength();
        // The negated test also skips a NaN length; a skipped quad keeps its normals.
        if (!(length > 0.00001f))
            continue;
        n = n * (1.0f / length);
        for (u32 k = 0; k < 4; ++k)
            m_Vertices[o + k].m_Normal = n;
    }
}

void CPlugVisualQuads::SetFrustumQuads(const GmFrustum& frustum, const f32 (&nearColor)[4],
                                       const f32 (&farColor)[4])
{
    // Six faces of four corners each.
    SetVertexCount(24);
    // Per plane: z, then x0, x1, y0, y1.
    f32 planes[2][5];
    if (frustum.IsOrtho())
    {
        // An orthographic volume uses the same box rectangle on both planes, at the box's low and
        // high z.
        const GmBox box = frustum.GetBox();
        const GmVec3 lo = box.GetMin(), hi = box.GetMax();
        for (u32 p = 0; p < 2; ++p)
        {
            planes[p][0] = p ? hi.z : lo.z;
            planes[p][1] = lo.x;
            planes[p][2] = hi.x;
            planes[p][3] = lo.y;
            planes[p][4] = hi.y;
        }
    }
    else
        for (u32 p = 0; p < 2; ++p)
        {
            const f32 z = p ? frustum.m_Far : frustum.m_Near;
            planes[p][0] = z;
            // The side bounds grow with depth. Example: near 1 and far 100 with m_MinSlopeX -0.5
            // put x0 at -0.5 and at -50.
            planes[p][1] = z * frustum.m_MinSlopeX;
            planes[p][2] = z * frustum.m_MaxSlopeX;
            planes[p][3] = z * frustum.m_MinSlopeY;
            planes[p][4] = z * frustum.m_MaxSlopeY;
        }
    for (u32 q = 0; q < 6; ++q)
        for (u32 c = 0; c < 4; ++c)
        {
            const SFrustumCorner& corner = s_FrustumFaces[q][c];
            const f32* plane = planes[corner.m_Far];
            CPlugVertex& v = m_Vertices[q * 4 + c];
            // m_X picks x0 or x1 at plane[1] or plane[2], and m_Y picks y0 or y1 at plane[3] or
            // plane[4]; each corner is coloured by its plane.
            v.m_Position.Set(plane[1 + corner.m_X], plane[3 + corner.m_Y], plane[0]);
            std::copy_n(corner.m_Far ? farColor : nearColor, 4, v.m_Color);
        }
    // Normals and the bounding box come last, from the positions just written.
    ComputeQuadNormals();
    UpdateBBox();
}
