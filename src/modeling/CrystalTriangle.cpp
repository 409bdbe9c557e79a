/*
 * Gives the triangle corner base its default texture corners and a face normal computed from its
 * three corner positions.
 */
#include "modeling/CrystalTriangle.h"

#include "modeling/CrystalVertex.h"

s32 CCrystalTriangle::AddTexCoordChannel()
{
    static constexpr GmVec2 Corners[CornerCount] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    return AppendChannel(Corners, CornerCount);
}

void CCrystalTriangle::UpdateNormal()
{
    const GmVec3& a = m_Corners[0]->m_Position;
    m_Normal = (m_Corners[1]->m_Position - a).Cross(m_Corners[2]->m_Position - a);
    m_Normal.Normalize();
}
