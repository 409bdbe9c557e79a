/*
 * Builds a ray's origin and normalised direction from two points.
 */
#include "geometry/GmRay.h"

void GmRay::SetFromPoints(const GmVec3& from, const GmVec3& to)
{
    GmVec3 dir = to - from;
    dir.Normalize();
    m_Origin = from;
    m_Direction = dir;
}
