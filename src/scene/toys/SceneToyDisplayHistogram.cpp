/*
 * Lays out and updates a grid of two-quad gauges. Setup builds the bars visual with per-vertex
 * colours and places both quads of each bar on the same centred rectangle. It then calls
 * SetValues, which slides the quads' shared edge by each value. GetBarRect and GetBarCount read
 * the same vertices back, eight per bar.
 */
#include "scene/toys/SceneToyDisplayHistogram.h"

#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"

MW_REGISTER_CLASS(CSceneToyDisplayHistogram, CSceneToy)

namespace
{
// The visual's vertices, writable, and their count.
CPlugVertex2D* VerticesOf(CPlugVisualQuads2D& visual, u32& count)
{
    // Only the first vertex block the cursor yields is used, and SetValues bounds the bars by its
    // count.
    s32 cursor = visual.Vertex2DBlocksBegin();
    CPlugVertex2D* data = nullptr;
    count = 0;
    visual.Vertex2DBlocksNext(cursor, count, data);
    return data;
}
} // namespace

CSceneToyDisplayHistogram::CSceneToyDisplayHistogram() = default;

CSceneToyDisplayHistogram::~CSceneToyDisplayHistogram() = default;

bool CSceneToyDisplayHistogram::Setup(std::span<const f32> values, std::span<const Colour> barColours,
                                      const Colour& commonColour, u32 barsPerRow, f32 fill)
{
    // The bars a row divide the layout: without one there is no grid.
    const u32 n = static_cast<u32>(values.size());
    // Each bar reads barColours[i], so fewer colours than values is refused before anything is
    // built.
    if (barsPerRow == 0 || barColours.size() < n)
        return false;

    const CMwNodRef<CPlugVisualQuads2D> bars(new CPlugVisualQuads2D);
    bars->SetQuadCount(2 * n);
    bars->SetUseColorVertex(true);
    if (bars->HasFlag(CPlugVisual::Flag_IsGeometryStatic))
        bars->SetIsGeometryStatic(false);
    m_Bars = bars.Get();

    const u32 rows = (n + barsPerRow - 1) / barsPerRow;
    // Example: 5 bars at 2 a row give 3 rows, a rowHeight of 2/3 and a cellWidth of 1; bar 3 sits
    // at x = 1 - 0.5 - 1 = -0.5 and y = 1 - 1/3 - 2/3 = 0.
    const f32 rowHeight = rows ? 2.f / static_cast<f32>(rows) : 2.f;
    const f32 cellWidth = 2.f / static_cast<f32>(barsPerRow);
    const f32 quadWidth = cellWidth * fill;
    const f32 quadHeight = rowHeight * fill;
    for (u32 i = 0; i < n; ++i)
    {
        const f32 x = 1.f - cellWidth / 2.f - static_cast<f32>(i % barsPerRow) * cellWidth;
        const f32 y = 1.f - rowHeight / 2.f - static_cast<f32>(i / barsPerRow) * rowHeight;
        bars->SetQuadCentered(x, y, quadWidth, quadHeight, commonColour, 8 * i);
        // Both quads start on the same rectangle, and SetValues then moves their shared edge.
        bars->SetQuadCentered(x, y, quadWidth, quadHeight, barColours[i], 8 * i + 4);
    }
    SetValues(values);
    AddVisual(bars.Get());
    if (CPlugTree* root = GetTree())
        root->UpdateBBox(true);
    return true;
}

void CSceneToyDisplayHistogram::SetValues(std::span<const f32> values)
{
    if (!m_Bars)
        return;
    u32 count = 0;
    CPlugVertex2D* v = VerticesOf(*m_Bars, count);
    const u32 n = std::min(count / 8, static_cast<u32>(values.size()));
    for (u32 i = 0; i < n; ++i)
    {
        CPlugVertex2D* bar = v + 8 * i;
        // Vertices 3 and 6 are never written here, so every call measures from the same two x
        // positions; example: right 1, bar[3] at 0 and a value of 0.25 put the edge at 0.75.
        const f32 right = bar[6].m_Position.x;
        const f32 edge = right + values[i] * (bar[3].m_Position.x - right);
        bar[0].m_Position.x = edge;
        bar[2].m_Position.x = edge;
        bar[5].m_Position.x = edge;
        bar[7].m_Position.x = edge;
    }
    m_Bars->AddFlags(CPlugVisual::Flag_GeometryChanged);
}

bool CSceneToyDisplayHistogram::GetBarRect(u32 bar, GmVec2& leftBottom, GmVec2& rightTop) const
{
    // Without a bars visual the count is 0, so m_Bars is only read when it exists.
    if (bar >= GetBarCount())
        return false;
    leftBottom = m_Bars->GetVertex2D(8 * bar + 1).m_Position;
    rightTop = m_Bars->GetVertex2D(8 * bar + 6).m_Position;
    return true;
}

CPlugShader* CSceneToyDisplayHistogram::GetShader() const
{
    const CPlugTree* root = GetTree();
    return root ? root->GetShader() : nullptr;
}

u32 CSceneToyDisplayHistogram::GetBarCount() const
{
    return m_Bars ? m_Bars->GetVertexCount() / 8 : 0;
}
