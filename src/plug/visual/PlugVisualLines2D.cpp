/*
 * Builds 2D line pairs by appending vertices through AppendVertex, each with the fixed (1, 1)
 * second argument and the given colour. AddLineTo chains a new line from the last vertex.
 */
#include "plug/visual/PlugVisualLines2D.h"

MW_REGISTER_CLASS(CPlugVisualLines2D, CPlugVisual2D)

namespace
{
constexpr GmVec2 s_LineDir = {1.f, 1.f};
} // namespace

CPlugVisualLines2D::CPlugVisualLines2D() = default;

CPlugVisualLines2D::~CPlugVisualLines2D() = default;

u32 CPlugVisualLines2D::GetKind() const
{
    return EPlugVisualKind_Lines2D;
}

CPlugVisual* CPlugVisualLines2D::CreateCopy() const
{
    return nullptr;
}

u32 CPlugVisualLines2D::GetIndexCount(u16**)
{
    return 0;
}

void CPlugVisualLines2D::CopyIndices(u16*) {}

void CPlugVisualLines2D::AddLine(const GmVec2& p0, const GmVec2& p1, const f32 (&color)[4])
{
    AppendVertex(p0, s_LineDir, color);
    AppendVertex(p1, s_LineDir, color);
}

void CPlugVisualLines2D::AddLineTo(const GmVec2& p, const f32 (&color)[4])
{
    if (m_Vertices2D.GetCount() == 0)
        return;
    const CPlugVertex2D last = m_Vertices2D[m_Vertices2D.GetCount() - 1];
    m_Vertices2D.Add(last);
    AppendVertex(p, s_LineDir, color);
}
