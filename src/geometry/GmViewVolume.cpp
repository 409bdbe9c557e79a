/*
 * Keeps a placed view volume's location, its inverse and its projected matrix consistent, and
 * culls boxes by carrying them from their placement into view space before the frustum test.
 */
#include "geometry/GmViewVolume.h"

#include "geometry/GmBox.h"

void GmViewVolume::SetLocation(const GmIso4& location)
{
    m_Location = location;
    // The inverse is rederived on every set, so IntersectsBox and UpdateMatrix never read a
    // world-to-view transform left over from an earlier location.
    m_InvLocation.SetInverse(m_Location);
}

void GmViewVolume::UpdateMatrix(bool zeroToOne, const GmVec3& scale, const GmVec3& offset)
{
    GmMat4 world;
    world.SetIso4(m_InvLocation);
    GmMat4 proj;
    proj.SetProjection(m_Frustum, zeroToOne);
    const GmMat4 s = {{scale.x, 0.0f, 0.0f, offset.x, 0.0f, scale.y, 0.0f, offset.y, 0.0f, 0.0f, scale.z,
                       offset.z, 0.0f, 0.0f, 0.0f, 1.0f}};
    m_Matrix.SetProduct(world, proj);
    m_Matrix.PreMultiply(s);
}

bool GmViewVolume::IntersectsBox(const GmBox& box, const GmIso4& placement) const
{
    GmIso4 toView;
    toView.SetProduct(placement, m_InvLocation);
    GmBox viewBox;
    viewBox.SetTransformed(box, toView);
    return m_Frustum.IntersectsBox(viewBox, true);
}
