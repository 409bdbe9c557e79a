// CSceneToyDisplayHistogram: a grid of horizontal gauges in the 2D view.
// Each bar is two quads of one cell, eight vertices of the bars visual: a
// quad in the common colour (vertices 8i to 8i + 3) and one in the bar's own
// colour (8i + 4 to 8i + 7). Their shared edge moves with the bar's value:
// the own colour covers the share v of the cell from its right edge.
//
// Bars fill rows of k from the top; in a row they run from right to left.
// The toy is made by class id and set up in code; no member, no chunk.
#pragma once

#include "foundation/nod/MwNod.h"
#include "geometry/GmVec2.h"
#include "scene/SceneToy.h"

#include <span>

class CPlugShader;
class CPlugVisualQuads2D;

class CSceneToyDisplayHistogram : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyDisplayHistogram, 0x0A050000)

public:
    using Colour = f32[4]; // r, g, b, a

    CSceneToyDisplayHistogram();
    ~CSceneToyDisplayHistogram() override;

    // The bars visual of `values.size()` bars (one colour each), k a row,
    // each quad taking the share `fill` of its cell, then the values. False,
    // the toy left as it was, with no bar a row or fewer colours than bars.
    bool Setup(std::span<const f32> values, std::span<const Colour> barColours, const Colour& commonColour,
               u32 barsPerRow, f32 fill);
    // Moves each bar's shared edge to right - v x quad width; values are not
    // clamped. Values past the bars are ignored.
    void SetValues(std::span<const f32> values);
    // The corners (left, bottom) and (right, top) of the bar's quads, from
    // its vertices 1 and 6; false past the bars.
    bool GetBarRect(u32 bar, GmVec2& leftBottom, GmVec2& rightTop) const;
    // The shader of the root tree (null without a tree).
    CPlugShader* GetShader() const;

    u32 GetBarCount() const;
    CPlugVisualQuads2D* GetBarsVisual() const { return m_Bars.Get(); }

private:
    CMwNodRef<CPlugVisualQuads2D> m_Bars;
};
