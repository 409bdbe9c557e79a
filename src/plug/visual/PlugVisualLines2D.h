// CPlugVisualLines2D: line pairs of 2D vertices; vertices 2i and 2i + 1 are
// line i. Lines have no triangles: they answer no index and never hit a ray.
#pragma once

#include "plug/visual/PlugVisual2D.h"

class CPlugVisualLines2D : public CPlugVisual2D
{
    MW_DECLARE_CLASS(CPlugVisualLines2D, 0x09014000)

public:
    CPlugVisualLines2D();
    ~CPlugVisualLines2D() override;

    u32 GetKind() const override;
    CPlugVisual* CreateCopy() const override;
    // 0; the out argument is left alone.
    u32 GetIndexCount(u16** indices) override;
    void CopyIndices(u16* destination) override;

    // Appends {p0, (1, 1), colour} and {p1, (1, 1), colour}. Neither append
    // changes a flag or the texture-coordinate sets.
    void AddLine(const GmVec2& p0, const GmVec2& p1, const f32 (&color)[4]);
    // Nothing without a vertex; otherwise a copy of the last vertex, then
    // {p, (1, 1), colour}: the new line starts where the last one ended.
    void AddLineTo(const GmVec2& p, const f32 (&color)[4]);
};
