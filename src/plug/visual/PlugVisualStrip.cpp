/*
 * Draws a band between two rows of equal length whose start offsets are set by SetRows. Every
 * query first checks RowsFit. When the rows fit, vertices, texture entries, blocks and indices all
 * present row A's n vertices followed by row B's, so index i pairs with n + i. SetCylinder fills
 * both rows as the two end rings of a tube.
 */
#include "plug/visual/PlugVisualStrip.h"

#include "plug/visual/PlugVisualMath.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(CPlugVisualStrip, CPlugVisual3D)

u32 CPlugVisualStrip::GetKind() const
{
    return EPlugVisualKind_Strip;
}

CPlugVisual* CPlugVisualStrip::CreateCopy() const
{
    return nullptr;
}

void CPlugVisualStrip::SetRows(u32 rowLength, u32 firstRowStart, u32 secondRowStart)
{
    m_RowLength = rowLength;
    m_FirstRowStart = firstRowStart;
    m_SecondRowStart = secondRowStart;
}

bool CPlugVisualStrip::RowsFit() const
{
    const u64 count = m_Vertices.GetCount();
    // Widening to u64 keeps start + length from wrapping.
    return u64{m_FirstRowStart} + m_RowLength <= count && u64{m_SecondRowStart} + m_RowLength <= count;
}

s32 CPlugVisualStrip::Vertex3DBlocksBegin()
{
    return m_RowLength && RowsFit() ? 0 : -1;
}

void CPlugVisualStrip::Vertex3DBlocksNext(s32& cursor, u32& count, CPlugVertex*& data)
{
    count = m_RowLength;
    // Cursor 0 yields row A and 1 yields row B, then it becomes -1. Begin has already refused rows
    // that don't fit.
    data = m_Vertices.GetData() + (cursor == 0 ? m_FirstRowStart : m_SecondRowStart);
    cursor = cursor == 0 ? 1 : -1;
}

u32 CPlugVisualStrip::GetVertexCount() const
{
    // This is the band's size, not the array's: rows of 3 at offsets 1 and 6 in 10 vertices give
    // 6.
    return RowsFit() ? 2 * m_RowLength : 0;
}

u32 CPlugVisualStrip::GetTexCoordEntryCount() const
{
    return GetVertexCount();
}

u32 CPlugVisualStrip::CopyVertices(CPlugVertex* destination) const
{
    if (!RowsFit())
        return 0;
    const CPlugVertex* vertices = m_Vertices.GetData();
    std::copy_n(vertices + m_FirstRowStart, m_RowLength, destination);
    std::copy_n(vertices + m_SecondRowStart, m_RowLength, destination + m_RowLength);
    return 2 * m_RowLength;
}

u32 CPlugVisualStrip::GetIndexCount(u16** indices)
{
    if (indices)
        *indices = nullptr;
    // A band needs two vertices a row.
    return m_RowLength >= 2 && RowsFit() ? 6 * m_RowLength - 6 : 0;
}

void CPlugVisualStrip::CopyIndices(u16* destination)
{
    const u32 n = m_RowLength;
    if (n < 2 || !RowsFit())
        return;
    for (u32 i = 0; i + 1 < n; ++i)
    {
        // For n = 3 and i = 0 this gives 0, 3, 1 and 1, 3, 4, so 6n - 6 indices in all.
        const u32 triangles[6] = {i, n + i, i + 1, i + 1, n + i, n + i + 1};
        for (u32 k : triangles)
            *destination++ = static_cast<u16>(k);
    }
}

void CPlugVisualStrip::Inverse() {}

void CPlugVisualStrip::TransformRigid(const GmIso4&) {}

void CPlugVisualStrip::Transform(const GmIso4&) {}

void CPlugVisualStrip::UpdateBBox()
{
    if (!m_RowLength || !RowsFit())
        return;
    // Starting from a real vertex avoids sentinel bounds, and only the two rows count towards the
    // box.
    GmVec3 lo = m_Vertices[m_FirstRowStart].m_Position;
    GmVec3 hi = lo;
    for (const u32 first : {m_FirstRowStart, m_SecondRowStart})
        for (u32 k = 0; k < m_RowLength; ++k)
        {
            const GmVec3& p = m_Vertices[first + k].m_Position;
            lo.Set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi.Set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
    m_BBox.SetCorners(lo, hi);
}

void CPlugVisualStrip::SetCylinder(u32 segments, f32 radius, const GmVec3& a, const GmVec3& b,
                                   const f32 (&colorA)[4], const f32 (&colorB)[4])
{
    // The angle step divides by the segment count.
    if (!segments)
        return;
    // The extra column repeats angle 0 at 2 Pi, so 4 segments give 5 columns, 10 vertices and 24
    // indices.
    const u32 n = segments + 1;
    SetVertexCount(2 * n);
    SetRows(n, 0, n);
    const GmVec3 d = b - a;
    // If d is parallel to y, this cross product vanishes and x is used instead.
    GmVec3 u = d.Cross({0, 1, 0});
    if (u.GetLength() < 0.00001f)
        u = d.Cross({1, 0, 0});
    u.Normalize();
    GmVec3 w = u.Cross(d);
    if (w.GetSquaredLength() > PlugSquaredEpsilon)
        w.Normalize();
    else
        w.Set(0, 1, 0);
    for (u32 k = 0; k < n; ++k)
    {
        const f32 theta = static_cast<f32>(k) * 6.2831855f / static_cast<f32>(n - 1);
        const GmVec3 normal = w * std::cos(theta) + u * std::sin(theta);
        // Vertices n to 2n - 1 circle a in colorA, and vertices 0 to n - 1 circle b in colorB.
        // Because u and w are perpendicular unit vectors, every normal is unit length and points
        // outward.
        CPlugVertex& rowB = m_Vertices[m_SecondRowStart + k];
        rowB.m_Position = a + normal * radius;
        rowB.m_Normal = normal;
        std::copy_n(colorA, 4, rowB.m_Color);
        CPlugVertex& rowA = m_Vertices[k];
        rowA.m_Position = b + normal * radius;
        rowA.m_Normal = normal;
        std::copy_n(colorB, 4, rowA.m_Color);
    }
    // Both ends widened by the radius on every axis enclose the tube.
    const GmVec3 lo{std::min(a.x, b.x) - radius, std::min(a.y, b.y) - radius, std::min(a.z, b.z) - radius};
    const GmVec3 hi{std::max(a.x, b.x) + radius, std::max(a.y, b.y) + radius, std::max(a.z, b.z) + radius};
    m_BBox.SetCorners(lo, hi);
}
