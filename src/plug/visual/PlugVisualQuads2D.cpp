#include "plug/visual/PlugVisualQuads2D.h"

MW_REGISTER_CLASS(CPlugVisualQuads2D, CPlugVisual2D)

namespace
{
constexpr f32 s_Corner = 0.70710677f;
} // namespace

CPlugVisualQuads2D::CPlugVisualQuads2D() = default;

CPlugVisualQuads2D::~CPlugVisualQuads2D() = default;

u32 CPlugVisualQuads2D::GetKind() const
{
    return EPlugVisualKind_Quads2D;
}

void CPlugVisualQuads2D::SetQuadCount(u32 count)
{
    SetVertexCount(4 * count);
}

void CPlugVisualQuads2D::SetQuadCentered(f32 cx, f32 cy, f32 width, f32 height, const f32 (&color)[4],
                                         u32 firstVertex)
{
    if (firstVertex + 4 > m_Vertices2D.GetCount() || firstVertex + 4 < firstVertex)
        return;
    const f32 hw = width / 2.f;
    const f32 hh = height / 2.f;
    const GmVec2 positions[4] = {
        {cx + hw, cy - hh}, {cx - hw, cy - hh}, {cx + hw, cy + hh}, {cx - hw, cy + hh}};
    const GmVec2 corners[4] = {
        {s_Corner, -s_Corner}, {-s_Corner, -s_Corner}, {s_Corner, s_Corner}, {-s_Corner, s_Corner}};
    for (u32 i = 0; i < 4; ++i)
    {
        CPlugVertex2D& v = m_Vertices2D[firstVertex + i];
        v.m_Position = positions[i];
        v.m_CornerDir = corners[i];
        for (u32 c = 0; c < 4; ++c)
            v.m_Color[c] = color[c];
    }
}
