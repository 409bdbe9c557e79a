// CPlugVisualTriangles: a plain triangle list, vertices 3k, 3k + 1, 3k + 2
// forming triangle k, with the texture-space searches (a triangle touching a
// rectangle, the triangle and vertex at a texture point).
#pragma once

#include "plug/visual/PlugVisual3D.h"

class CPlugVisualTriangles : public CPlugVisual3D
{
    MW_DECLARE_CLASS(CPlugVisualTriangles, 0x09028000)

public:
    CPlugVisualTriangles() = default;
    CPlugVisualTriangles(const CPlugVisualTriangles& src) = default;

    u32 GetKind() const override;
    CPlugVisual* CreateCopy() const override;
    u32 GetIndexCount(u16** indices) override;
    void CopyIndices(u16* destination) override;
    // triangle: three u16 corners of the touching triangle.
    bool FindTexTriangleInRect(const GmRect& rect, u32 set, u32& start, void* triangle) override;
    // hit: an SPlugRayHit (corners and the weights of corners 1 and 2).
    bool FindTexTriangleAt(const GmVec2& point, u32 set, u32& start, void* hit) override;
    bool GetVertexAtTexCoord(const GmVec2& point, CPlugVertex& vertex, u32 set, u32& start) override;
    void Inverse() override;

protected:
    // The triangle i, i + 1, i + 2 searched from `start`; u and v are the
    // weights of corners 1 and 2.
    bool FindTexTriangle(const GmVec2& point, u32 set, u32& start, f32& u, f32& v) const;
};
