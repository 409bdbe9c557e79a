#include "modeling/CrystalQuad.h"

#include "geometry/GmIntersect.h"
#include "modeling/CrystalVertex.h"

void CCrystalQuad::UpdateNormal()
{
    const GmVec3& a = m_Corners[0]->m_Position;
    const GmVec3& b = m_Corners[1]->m_Position;
    const GmVec3& c = m_Corners[2]->m_Position;
    const GmVec3& d = m_Corners[3]->m_Position;
    m_Normal = (b - a).Cross(c - a) + (c - d).Cross(b - d);
    m_Normal.Normalize();
}

bool CCrystalQuad::IsValid() const
{
    for (const CCrystalVertex* corner : m_Corners)
        if (!corner)
            return false;
    const GmVec3& a = m_Corners[0]->m_Position;
    const GmVec3& b = m_Corners[1]->m_Position;
    const GmVec3& c = m_Corners[2]->m_Position;
    const GmVec3& d = m_Corners[3]->m_Position;
    // Once both normals are long enough and within the angle their sum cannot
    // vanish, so the planar test is the whole check.
    return GmIsQuadPlanar(b - a, c - a, c - d, b - d);
}
