/*
 * Fills a quad list with the six faces of an axis-aligned box, four vertices per face and 24 in
 * all. SetBox allocates white vertices and hands them to the visual before FillBox writes the
 * positions and normals. UpdateBoxHalfSize and FillBox rewrite the existing 24 vertices without
 * reallocating them, so the colours survive.
 */
#include "plug/visual/PlugVisualBoxQuads.h"

#include <algorithm>

MW_REGISTER_CLASS(CPlugVisualBoxQuads, CPlugVisualQuads)

namespace
{
// Per face: the outward normal axis and sign, then for c0 .. c3 whether x,
// y and z take the maximum.
struct SBoxFace
{
    u8 m_Axis;
    s8 m_Sign;
    u8 m_Corners[4][3];
};
constexpr SBoxFace s_BoxFaces[6] = {
    {0, -1, {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}}},
    {0, 1, {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}}},
    {1, -1, {{1, 0, 0}, {1, 0, 1}, {0, 0, 0}, {0, 0, 1}}},
    {1, 1, {{1, 1, 0}, {0, 1, 0}, {1, 1, 1}, {0, 1, 1}}},
    {2, -1, {{1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
    {2, 1, {{1, 0, 1}, {1, 1, 1}, {0, 0, 1}, {0, 1, 1}}},
};
} // namespace

void CPlugVisualBoxQuads::SetBox(const GmVec3& min, const GmVec3& max)
{
    CPlugVertex* vertices = new CPlugVertex[24];
    for (u32 i = 0; i < 24; ++i)
        std::fill_n(vertices[i].m_Color, 4, 1.0f);
    SetVertexArray(24, vertices);
    FillBox(min, max);
}

void CPlugVisualBoxQuads::SetBoxHalfSize(const GmVec3& half)
{
    SetBox(-half, half);
}

void CPlugVisualBoxQuads::UpdateBoxHalfSize(const GmVec3& half)
{
    FillBox(-half, half);
}

void CPlugVisualBoxQuads::FillBox(const GmVec3& min, const GmVec3& max)
{
    m_BBox.SetCorners(min, max);
    // The bounding box is updated even when there are too few vertices. The vertices are written
    // only after an earlier SetBox has made all 24.
    if (m_Vertices.GetCount() < 24)
        return;
    const GmVec3 bounds[2] = {min, max};
    for (u32 q = 0; q < 6; ++q)
    {
        const SBoxFace& face = s_BoxFaces[q];
        GmVec3 normal{0, 0, 0};
        // The normal has one non-zero component, the face's sign on its axis. For example, face 3
        // gets (0, +1, 0).
        normal.SetComponent(face.m_Axis, static_cast<f32>(face.m_Sign));
        for (u32 c = 0; c < 4; ++c)
        {
            CPlugVertex& v = m_Vertices[q * 4 + c];
            const u8* pick = face.m_Corners[c];
            // Each pick entry indexes the bounds pair per axis. For example, face 1, corner 0
            // picks {1, 0, 0}, giving (max.x, min.y, min.z).
            v.m_Position.Set(bounds[pick[0]].x, bounds[pick[1]].y, bounds[pick[2]].z);
            v.m_Normal = normal;
        }
    }
}
