/*
 * Fills quad lists of 2D vertices, four per quad, in m_Vertices2D. SetQuadCount sizes the array.
 * Each setter first asks HasCorners whether its four vertices exist and does nothing if they
 * don't, then writes through the corner pattern that WriteCorners and SetQuadPositions share.
 * Index and texture-coordinate output depend only on GetQuadCount, which is the vertex count
 * divided by four, so leftover vertices past the last whole quad get no indices.
 */
#include "plug/visual/PlugVisualQuads2D.h"

#include <algorithm>

MW_REGISTER_CLASS(CPlugVisualQuads2D, CPlugVisual2D)

namespace
{
// Each entry carries the signs of its vertex's offset from the centre in SetQuadCentered: vertex 0
// lies at (cx + w/2, cy - h/2) and gets (s, -s).
constexpr f32 s = CPlugVisual2D::CornerDir;
// Corner directions of the four vertices of a quad.
constexpr GmVec2 s_CornerDirs[4] = {{s, -s}, {-s, -s}, {s, s}, {-s, s}};
} // namespace

CPlugVisualQuads2D::CPlugVisualQuads2D() = default;

CPlugVisualQuads2D::~CPlugVisualQuads2D() = default;

u32 CPlugVisualQuads2D::GetKind() const
{
    return EPlugVisualKind_Quads2D;
}

CPlugVisual* CPlugVisualQuads2D::CreateCopy() const
{
    return nullptr;
}

u32 CPlugVisualQuads2D::GetIndexCount(u16** indices)
{
    // No index array is handed out, so callers size a buffer from the returned count and fill it
    // with CopyIndices.
    if (indices)
        *indices = nullptr;
    return GetQuadCount() * 6;
}

void CPlugVisualQuads2D::CopyIndices(u16* destination)
{
    for (u32 q = 0, n = GetQuadCount(); q < n; ++q)
    {
        // Quad 2 gives f = 8 and the indices 8, 9, 10, 9, 11, 10, written at destination + 12. The
        // destination needs room for GetIndexCount entries.
        const u16 f = static_cast<u16>(4 * q);
        const u16 pattern[6] = {f,
                                static_cast<u16>(f + 1),
                                static_cast<u16>(f + 2),
                                static_cast<u16>(f + 1),
                                static_cast<u16>(f + 3),
                                static_cast<u16>(f + 2)};
        std::copy_n(pattern, 6, destination + 6 * q);
    }
}

void CPlugVisualQuads2D::GetTexCoordsCopy(GmVec2*& out, u32)
{
    const u32 n = m_Vertices2D.GetCount();
    // At least one entry is allocated, so an empty visual still returns an array, which the caller
    // frees with delete[]. Entries past the last whole quad stay zero.
    out = new GmVec2[n ? n : 1]();
    constexpr GmVec2 corners[4] = {{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}};
    for (u32 q = 0, quads = GetQuadCount(); q < quads; ++q)
        std::copy_n(corners, 4, out + 4 * q);
}

void CPlugVisualQuads2D::SetQuadCount(u32 count)
{
    SetVertexCount(4 * count);
}

bool CPlugVisualQuads2D::HasCorners(u32 first) const
{
    // Checking count - first only after first < count avoids the u32 overflow of first + 4. With 8
    // vertices, first = 4 passes, while first = 5 leaves 3 and fails.
    return first < m_Vertices2D.GetCount() && m_Vertices2D.GetCount() - first >= 4;
}

void CPlugVisualQuads2D::WriteCorners(u32 first, const GmVec2& a, const GmVec2& b, const Color& c1,
                                      const Color& c2, const Color& c3, const Color& c4)
{
    const GmVec2 positions[4] = {{a.x, b.y}, {b.x, b.y}, {a.x, a.y}, {b.x, a.y}};
    // c1 lands on A, c2 on (B.x, A.y), c3 on B and c4 on (A.x, B.y).
    const f32* colors[4] = {c4, c3, c1, c2};
    for (u32 i = 0; i < 4; ++i)
    {
        CPlugVertex2D& v = m_Vertices2D[first + i];
        v.m_Position = positions[i];
        v.m_CornerDir = s_CornerDirs[i];
        std::copy_n(colors[i], 4, v.m_Color);
    }
}

void CPlugVisualQuads2D::SetQuadCentered(f32 cx, f32 cy, f32 width, f32 height, const Color& color,
                                         u32 firstVertex)
{
    if (!HasCorners(firstVertex))
        return;
    const f32 hw = width / 2.f;
    const f32 hh = height / 2.f;
    // The (+, +) corner is passed as A and the (-, -) corner as B, so vertex 2 ends up at (cx +
    // hw, cy + hh).
    WriteCorners(firstVertex, {cx + hw, cy + hh}, {cx - hw, cy - hh}, color, color, color, color);
}

void CPlugVisualQuads2D::SetQuadPositions(u32 quad, const GmVec2& a, const GmVec2& b)
{
    if (!HasCorners(4 * quad))
        return;
    const GmVec2 positions[4] = {{a.x, b.y}, {b.x, b.y}, {a.x, a.y}, {b.x, a.y}};
    for (u32 i = 0; i < 4; ++i)
        m_Vertices2D[4 * quad + i].m_Position = positions[i];
}

void CPlugVisualQuads2D::SetQuadTexCoords(u32 quad, const GmVec2& uvA, const GmVec2& uvB)
{
    if (!HasCorners(4 * quad))
        return;
    const GmVec2 coords[4] = {{uvA.x, uvB.y}, {uvB.x, uvB.y}, {uvA.x, uvA.y}, {uvB.x, uvA.y}};
    // Null sets are skipped.
    for (GmVec2* set : m_TexCoordSets)
        if (set)
            std::copy_n(coords, 4, set + 4 * quad);
}

void CPlugVisualQuads2D::SetQuadColors(u32 quad, const Color& c1, const Color& c2, const Color& c3,
                                       const Color& c4)
{
    if (!HasCorners(4 * quad))
        return;
    const f32* colors[4] = {c4, c3, c1, c2};
    for (u32 i = 0; i < 4; ++i)
        std::copy_n(colors[i], 4, m_Vertices2D[4 * quad + i].m_Color);
}

void CPlugVisualQuads2D::SetQuad(u32 quad, const GmVec2& a, const GmVec2& uvA, const GmVec2& b,
                                 const GmVec2& uvB, const Color& c1, const Color& c2, const Color& c3,
                                 const Color& c4)
{
    // Each step checks bounds on its own, so an out-of-range quad leaves everything untouched.
    SetQuadRect(quad, a, b, c1, c2, c3, c4);
    SetQuadTexCoords(quad, uvA, uvB);
}

void CPlugVisualQuads2D::SetQuadRect(u32 quad, const GmVec2& a, const GmVec2& b, const Color& c1,
                                     const Color& c2, const Color& c3, const Color& c4)
{
    if (HasCorners(4 * quad))
        WriteCorners(4 * quad, a, b, c1, c2, c3, c4);
}
