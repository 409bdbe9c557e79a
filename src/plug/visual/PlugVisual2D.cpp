#include "plug/visual/PlugVisual2D.h"

MW_REGISTER_ABSTRACT(CPlugVisual2D, CPlugVisual)

CPlugVisual2D::CPlugVisual2D()
{
    SetFlag(Flag_UseNormal, false);
}

CPlugVisual2D::~CPlugVisual2D() = default;

s32 CPlugVisual2D::Vertex2DBlocksBegin()
{
    return 0;
}

void CPlugVisual2D::Vertex2DBlocksNext(s32& cursor, u32& count, CPlugVertex2D*& data)
{
    if (cursor != 0)
    {
        cursor = -1;
        count = 0;
        data = nullptr;
        return;
    }
    count = m_Vertices2D.GetCount();
    data = m_Vertices2D.GetData();
    cursor = -1;
}

u32 CPlugVisual2D::GetVertexCount() const
{
    return m_Vertices2D.GetCount();
}

u32 CPlugVisual2D::GetTexCoordEntryCount() const
{
    return m_Vertices2D.GetCount();
}

bool CPlugVisual2D::HasGeometry() const
{
    return m_Vertices2D.GetCount() != 0;
}

void CPlugVisual2D::SetVertexCount(u32 count)
{
    CPlugVisual::SetVertexCount(count);
    m_Vertices2D.SetCount(count);
}
