// Dx8ProjectorRecord: placement, texture matrix and the face tests.
#include "vision/Dx8ProjectorRecord.h"

#include "light/GxLightFrustrum.h"

Dx8ProjectorRecord::Dx8ProjectorRecord() = default;

// The bitmap reference goes with the member.
Dx8ProjectorRecord::~Dx8ProjectorRecord() = default;

void Dx8ProjectorRecord::SetBitmap(CPlugBitmap* bitmap)
{
    // CMwNodRef's assignment adds the new reference before it drops the old.
    m_ProjectorBitmap = bitmap;
}

void Dx8ProjectorRecord::SetLocation(const GmIso4& location)
{
    m_Location = location;
    m_InverseLocation.SetInverse(location);
    UpdateMatrix();
}

void Dx8ProjectorRecord::UpdateMatrix()
{
    GmMat4 projection = GmMat4Identity;
    if (m_Light != nullptr)
        projection.SetProjection(m_Light->m_Volume, true);
    GmMat4 inverse;
    inverse.SetIso4(m_InverseLocation);
    // The inverse placement first, then the projection.
    m_TextureMatrix.SetProduct(inverse, projection);
}

namespace
{
GmBox Swizzled(const GmBox& box, u32 a, u32 b, u32 c, bool mirrorZ)
{
    const f32 centre[3] = {box.m_Center.x, box.m_Center.y, box.m_Center.z};
    const f32 half[3] = {box.m_HalfSize.x, box.m_HalfSize.y, box.m_HalfSize.z};
    GmBox out;
    out.m_Center = {centre[a], centre[b], mirrorZ ? -centre[c] : centre[c]};
    out.m_HalfSize = {half[a], half[b], half[c]};
    return out;
}
} // namespace

bool Dx8ProjectorRecord::IntersectsBox(const GmBox& box, const GmIso4& placement) const
{
    if (m_Light == nullptr)
        return false;
    // Into light space: the placement first, then the inverse location.
    GmIso4 toLight;
    toLight.SetProduct(placement, m_InverseLocation);
    GmBox b;
    b.SetTransformed(box, toLight);

    const u32 faces = m_Light->m_FrustumFlags;
    // Every face's test has its far plane: a box beyond it is not lit.
    constexpr bool noFar = false;
    if ((faces & GxLightFrustrum::Face_PosZ) && m_Light->m_Volume.IntersectsBox(b, noFar))
        return true;
    if ((faces & GxLightFrustrum::Face_NegZ) &&
        m_Light->m_Volume.IntersectsBox(Swizzled(b, 0, 1, 2, true), noFar))
        return true;
    if ((faces & GxLightFrustrum::Face_PosX) &&
        m_Light->m_DerivedX.IntersectsBox(Swizzled(b, 2, 1, 0, false), noFar))
        return true;
    if ((faces & GxLightFrustrum::Face_NegX) &&
        m_Light->m_DerivedX.IntersectsBox(Swizzled(b, 2, 1, 0, true), noFar))
        return true;
    if ((faces & GxLightFrustrum::Face_PosY) &&
        m_Light->m_DerivedY.IntersectsBox(Swizzled(b, 0, 2, 1, false), noFar))
        return true;
    if ((faces & GxLightFrustrum::Face_NegY) &&
        m_Light->m_DerivedY.IntersectsBox(Swizzled(b, 0, 2, 1, true), noFar))
        return true;
    return false;
}
