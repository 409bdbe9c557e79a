/*
 * Holds 2D vertices through the base class and a triangle index array it owns, three u16 entries
 * per triangle. SetGeometry is the only way to install indices, and the triangle count it keeps
 * drives GetIndexCount and CopyIndices.
 */
#include "plug/visual/PlugVisualIndexedTriangles2D.h"

#include <algorithm>

MW_REGISTER_CLASS(CPlugVisualIndexedTriangles2D, CPlugVisual2D)

CPlugVisualIndexedTriangles2D::CPlugVisualIndexedTriangles2D() : m_TriangleCount(0) {}

CPlugVisualIndexedTriangles2D::~CPlugVisualIndexedTriangles2D() = default;

u32 CPlugVisualIndexedTriangles2D::GetKind() const
{
    return EPlugVisualKind_IndexedTriangles2D;
}

CPlugVisual* CPlugVisualIndexedTriangles2D::CreateCopy() const
{
    return nullptr;
}

u32 CPlugVisualIndexedTriangles2D::GetIndexCount(u16** indices)
{
    if (indices)
        *indices = m_Indices.get();
    // The out argument gets the owned array itself, which stays valid until the next SetGeometry.
    return 3 * m_TriangleCount;
}

void CPlugVisualIndexedTriangles2D::CopyIndices(u16* destination)
{
    if (m_Indices)
        std::copy_n(m_Indices.get(), 3 * m_TriangleCount, destination);
}

void CPlugVisualIndexedTriangles2D::SetGeometry(u32 vertexCount, CPlugVertex2D* vertices, u32 triangleCount,
                                                u16* indices)
{
    SetVertexArray(vertexCount, vertices);
    // reset frees the previous index array.
    m_Indices.reset(indices);
    // With no index array the count is forced to zero, so GetIndexCount answers 0 and CopyIndices
    // copies nothing.
    m_TriangleCount = indices ? triangleCount : 0;
}
