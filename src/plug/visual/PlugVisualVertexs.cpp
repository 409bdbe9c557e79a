/*
 * Implements the point visual: points have no index list, inversion only flips normals, and any
 * generic shader given to it is made unlit.
 */
#include "plug/visual/PlugVisualVertexs.h"

#include "plug/visual/PlugVisualUnlit.h"

MW_REGISTER_CLASS(CPlugVisualVertexs, CPlugVisual3D)

u32 CPlugVisualVertexs::GetKind() const
{
    return EPlugVisualKind_Vertexs;
}

void CPlugVisualVertexs::AdaptShader(CPlugShader* shader)
{
    PlugAdaptShaderUnlit(shader);
}

CPlugVisual* CPlugVisualVertexs::CreateCopy() const
{
    return new CPlugVisualVertexs(*this);
}

u32 CPlugVisualVertexs::GetIndexCount(u16**)
{
    return 0;
}

void CPlugVisualVertexs::CopyIndices(u16*) {}

void CPlugVisualVertexs::Inverse()
{
    for (CPlugVertex& v : m_Vertices)
        v.m_Normal = -v.m_Normal;
    m_Flags |= Flag_GeometryChanged;
}

void CPlugVisualVertexs::SetPointGrid(u32 cx, u32 cz, f32 sx, f32 sz)
{
    // The spacing divides by the points a side less one.
    if (cx < 2 || cz < 2)
        return;
    // Points are stored row by row along x; for cx 3 and sx 2, x runs -1, 0, 1. Each point faces
    // +y and is white.
    CPlugVertex* vertices = new CPlugVertex[cx * cz];
    for (u32 i = 0; i < cz; ++i)
        for (u32 k = 0; k < cx; ++k)
            vertices[i * cx + k] = {{static_cast<f32>(k) * sx / static_cast<f32>(cx - 1) - sx / 2, 0,
                                     static_cast<f32>(i) * sz / static_cast<f32>(cz - 1) - sz / 2},
                                    {0, 1, 0},
                                    {1, 1, 1, 1}};
    SetVertexArray(cx * cz, vertices);
    // The box is flat, as every point lies at y = 0.
    m_BBox.m_Center.Set(0, 0, 0);
    m_BBox.m_HalfSize.Set(sx / 2, 0, sz / 2);
}
