/*
 * Fills a 36-vertex triangle list as a box: six vertices (two triangles) per face, with the faces
 * in the order -y, -x, -z, +z, +x, +y. FillBox allocates the vertices, gives each its face normal
 * and the colour, and then calls PlaceCorners. PlaceCorners sets every position from the corner
 * table by choosing the low or high bound on each axis. SetFromBBox and SetColor later change
 * positions or colours of those same 36 vertices without reallocating them.
 */
#include "plug/visual/PlugVisualBox.h"

#include <algorithm>

namespace
{
constexpr u32 FaceCount = 6;

// The corner sign triples of each face's two triangles, in vertex order
// (0: minus, 1: plus on x, y, z).
constexpr u8 s_Corners[CPlugVisualBox::BoxVertexCount][3] = {
    {0, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, // -y
    {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 0, 0}, {0, 1, 1}, {0, 1, 0}, // -x
    {0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, // -z
    {1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 1, 1}, {0, 0, 1}, {1, 0, 1}, // +z
    {1, 1, 1}, {1, 0, 1}, {1, 0, 0}, {1, 1, 1}, {1, 0, 0}, {1, 1, 0}, // +x
    {1, 1, 1}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}, // +y
};
const GmVec3 s_FaceNormals[FaceCount] = {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};

constexpr f32 Third = 0.33333334f;
constexpr f32 TwoThirds = 0.6666667f;
constexpr f32 Half = 0.5f;
// The whole layout maps each face to the full 0-1 square. The atlas layout gives each face one
// cell a third wide and a half high.
const GmVec2 s_WholeLayout[CPlugVisualBox::BoxVertexCount] = {
    {0, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0},
    {0, 0}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 1}, {0, 1}, {0, 0}, {1, 1}, {0, 0}, {1, 0},
    {1, 1}, {0, 1}, {0, 0}, {1, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0},
};
const GmVec2 s_AtlasLayout[CPlugVisualBox::BoxVertexCount] = {
    {TwoThirds, 0}, {1, Half},         {1, 0},
    {TwoThirds, 0}, {TwoThirds, Half}, {1, Half},
    {1, Half},      {TwoThirds, Half}, {TwoThirds, 1},
    {1, Half},      {TwoThirds, 1},    {1, 1},
    {0, 0},         {Third, Half},     {Third, 0},
    {0, 0},         {0, Half},         {Third, Half},
    {Third, 1},     {TwoThirds, 1},    {TwoThirds, Half},
    {Third, 1},     {TwoThirds, Half}, {Third, Half},
    {Third, 1},     {Third, Half},     {0, Half},
    {Third, 1},     {0, Half},         {0, 1},
    {TwoThirds, 0}, {Third, Half},     {TwoThirds, Half},
    {TwoThirds, 0}, {Third, 0},        {Third, Half},
};
} // namespace

CPlugVisual* CPlugVisualBox::CreateCopy() const
{
    return new CPlugVisualBox(*this);
}

void CPlugVisualBox::GetTexCoordsCopy(GmVec2*& out, u32 layout)
{
    // The array is value-initialised, so an unknown layout returns 36 zero coordinates. It is
    // allocated with new[] and not kept, so it belongs to the caller.
    out = new GmVec2[BoxVertexCount]();
    if (layout == 0)
        std::copy_n(s_WholeLayout, BoxVertexCount, out);
    else if (layout == 1 || layout == 2)
        std::copy_n(s_AtlasLayout, BoxVertexCount, out);
}

void CPlugVisualBox::SetHalfSize(const GmVec3& half, const f32 (&color)[4])
{
    FillBox(half.x, half.y, half.z, color);
}

void CPlugVisualBox::FillBox(f32 hx, f32 hy, f32 hz, const f32 (&color)[4])
{
    SetVertexArray(BoxVertexCount, new CPlugVertex[BoxVertexCount]);
    for (u32 i = 0; i < BoxVertexCount; ++i)
    {
        // The face is the vertex number divided by six. For example, vertex 14 is on face 2 and
        // gets the normal (0, 0, -1).
        m_Vertices[i].m_Normal = s_FaceNormals[i / 6];
        std::copy_n(color, 4, m_Vertices[i].m_Color);
    }
    // The box is centred on the origin with the given half sizes, matching the corners -h .. +h
    // placed next.
    m_BBox = {{0.0f, 0.0f, 0.0f}, {hx, hy, hz}};
    PlaceCorners({-hx, -hy, -hz}, {hx, hy, hz});
}

void CPlugVisualBox::SetFromBBox(const GmBox& box)
{
    // The call returns without changes unless an earlier FillBox has made the 36 vertices, because
    // PlaceCorners writes all 36.
    if (GetVertexCount() < BoxVertexCount)
        return;
    m_BBox = box;
    PlaceCorners(box.m_Center - box.m_HalfSize, box.m_Center + box.m_HalfSize);
}

void CPlugVisualBox::SetColor(const f32 (&color)[4])
{
    // The count is clamped to the vertices that exist, so a box not yet filled is recoloured only
    // as far as it goes.
    const u32 n = std::min(GetVertexCount(), BoxVertexCount);
    for (u32 i = 0; i < n; ++i)
        std::copy_n(color, 4, m_Vertices[i].m_Color);
    m_Flags |= Flag_GeometryChanged;
}

void CPlugVisualBox::PlaceCorners(const GmVec3& lo, const GmVec3& hi)
{
    for (u32 i = 0; i < BoxVertexCount; ++i)
    {
        const u8* s = s_Corners[i];
        // Each table entry picks hi where it is 1 and lo where it is 0. For example, {1, 0, 1}
        // gives (hi.x, lo.y, hi.z).
        m_Vertices[i].m_Position = {s[0] ? hi.x : lo.x, s[1] ? hi.y : lo.y, s[2] ? hi.z : lo.z};
    }
    m_Flags |= Flag_GeometryChanged;
}
