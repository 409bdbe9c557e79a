// CPlugVisualQuads2D: least form, kept until the 2D visuals' own work
// completes it in place. Quads of four 2D vertices: quad q is vertices 4q to
// 4q + 3.
#pragma once

#include "plug/visual/PlugVisual2D.h"

class CPlugVisualQuads2D : public CPlugVisual2D
{
    MW_DECLARE_CLASS(CPlugVisualQuads2D, 0x0904B000)

public:
    CPlugVisualQuads2D();
    ~CPlugVisualQuads2D() override;

    u32 GetKind() const override;

    // Room for n quads (4n vertices).
    void SetQuadCount(u32 count);
    // Vertices first .. first + 3 around the centre: (cx + w/2, cy - h/2),
    // (cx - w/2, cy - h/2), (cx + w/2, cy + h/2), (cx - w/2, cy + h/2), each
    // with its corner direction and the one colour (r, g, b, a).
    void SetQuadCentered(f32 cx, f32 cy, f32 width, f32 height, const f32 (&color)[4], u32 firstVertex);
};
