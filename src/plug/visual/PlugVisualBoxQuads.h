// CPlugVisualBoxQuads: a quad list holding the six outward faces of an
// axis-aligned box.
#pragma once

#include "plug/visual/PlugVisualQuads.h"

class CPlugVisualBoxQuads : public CPlugVisualQuads
{
    MW_DECLARE_CLASS(CPlugVisualBoxQuads, 0x09018000)

public:
    CPlugVisualBoxQuads() = default;

    // 24 new vertices (white) filled as the box min .. max.
    void SetBox(const GmVec3& min, const GmVec3& max);
    void SetBoxHalfSize(const GmVec3& half);
    // Refills the 24 vertices of an earlier SetBox.
    void UpdateBoxHalfSize(const GmVec3& half);
    // Positions, normals and the bounding box of the box min .. max; the
    // colours are left as they are.
    void FillBox(const GmVec3& min, const GmVec3& max);
};
