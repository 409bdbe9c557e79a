/*
 * Fills the twelve floats row by row, either as [I | 0] or as the iso's rotation rows each
 * followed by one translation component.
 */
#include "geometry/GmMat34.h"

#include "geometry/GmIso4.h"

void GmMat34::SetIdentity()
{
    *this = GmMat34{{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}};
}

void GmMat34::SetIso4(const GmIso4& iso)
{
    const f32* r = iso.m_Rot.m;
    const GmVec3 t = iso.m_Trans;
    *this = GmMat34{{r[0], r[1], r[2], t.x, r[3], r[4], r[5], t.y, r[6], r[7], r[8], t.z}};
}
