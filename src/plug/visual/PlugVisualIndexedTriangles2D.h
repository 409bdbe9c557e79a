// CPlugVisualIndexedTriangles2D: 2D vertices drawn as triangles by u16
// indices. Only the vertices are archived; the indices live in memory only.
#pragma once

#include "foundation/base/ExactArray.h"
#include "plug/visual/PlugVisual2D.h"

class CPlugVisualIndexedTriangles2D : public CPlugVisual2D
{
    MW_DECLARE_CLASS(CPlugVisualIndexedTriangles2D, 0x0900E000)

public:
    CPlugVisualIndexedTriangles2D();
    ~CPlugVisualIndexedTriangles2D() override;

    u32 GetKind() const override;
    CPlugVisual* CreateCopy() const override;
    // 3 per triangle; the out argument gets the index array.
    u32 GetIndexCount(u16** indices) override;
    void CopyIndices(u16* destination) override;

    // Takes both arrays (allocated with new[]) as its own: the vertices as
    // SetVertexArray does, then the indices (3 per triangle).
    void SetGeometry(u32 vertexCount, CPlugVertex2D* vertices, u32 triangleCount, u16* indices);

    u32 GetTriangleCount() const { return m_TriangleCount; }

private:
    u32 m_TriangleCount;
    std::unique_ptr<u16[]> m_Indices;
};
