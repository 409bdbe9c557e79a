// CPlugVisualVertexs: one point per vertex, drawn unlit.
#pragma once

#include "plug/visual/PlugVisual3D.h"

class CPlugVisualVertexs : public CPlugVisual3D
{
    MW_DECLARE_CLASS(CPlugVisualVertexs, 0x09017000)

public:
    CPlugVisualVertexs() = default;
    CPlugVisualVertexs(const CPlugVisualVertexs& src) = default;

    u32 GetKind() const override;
    void AdaptShader(CPlugShader* shader) override;
    CPlugVisual* CreateCopy() const override;
    u32 GetIndexCount(u16** indices) override;
    void CopyIndices(u16* destination) override;
    void Inverse() override;

    // cx by cz points in the plane y = 0 spanning sx by sz about the origin;
    // nothing below 2 points a side.
    void SetPointGrid(u32 cx, u32 cz, f32 sx, f32 sz);
};
