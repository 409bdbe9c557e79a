// Dx8ShadowGroupRecord: what the receivers' passes read of a shadow record.
#include "vision/ShadowRecord.h"

#include "hms/HmsCorpusLight.h"
#include "light/GxLight.h"

#include <algorithm>

Dx8ShadowGroupRecord::Dx8ShadowGroupRecord() = default;

// The counted addresses release their bitmaps with the members.
Dx8ShadowGroupRecord::~Dx8ShadowGroupRecord() = default;

CPlugBitmap* Dx8ShadowGroupRecord::GetShadowBitmap() const
{
    // A missing level-0 address gives null without asking any bitmap.
    return m_ColorTextures[0] ? m_ColorTextures[0]->GetBitmap() : nullptr;
}

CPlugBitmap* Dx8ShadowGroupRecord::GetDepthBitmap(u32 level) const
{
    // The range check comes first, so level 3 or above never indexes the arrays and returns null,
    // just as a missing address does.
    if (level >= LevelCount || !m_DepthTextures[level])
        return nullptr;
    return m_DepthTextures[level]->GetBitmap();
}

bool Dx8ShadowGroupRecord::HasDepthLevels() const
{
    // All three levels need a depth bitmap. A record with only level 0 therefore has a depth
    // texture but no depth levels.
    for (u32 level = 0; level < LevelCount; ++level)
        if (GetDepthBitmap(level) == nullptr)
            return false;
    return true;
}

bool Dx8ShadowGroupRecord::IsParallel() const
{
    return m_Light != nullptr && m_Light->GetLightType() == GxLight::Kind_Directional;
}

f32 Dx8ShadowGroupRecord::GetLargestExtent() const
{
    const GmVec3& h = m_CasterBox.m_HalfSize;
    // The floor of 1e-6 keeps the extent positive for an empty caster box, so the ramp length of
    // five extents is never zero.
    return std::max({h.x, h.y, h.z, 1e-6f});
}

f32 Dx8ShadowGroupRecord::GetRampStart() const
{
    f32 near = 0.f;
    f32 far = 0.f;
    // Only the near depth is used; far is read and then dropped.
    m_ReceiverVolume.GetDepths(near, far);
    // Example: with near 10 and offset 4, a directional light starts at 6 and a point light starts
    // at 10.
    return IsParallel() ? near - m_Offset : near;
}

GmMat4 Dx8ShadowGroupRecord::GetLevelProjection(u32 level) const
{
    GmMat4 out = GmMat4Identity;
    if (level < LevelCount && m_ColorTextures[level])
        if (const GmMat4* uv = m_ColorTextures[level]->GetTexCoordTransfoMat4())
            out.SetTranspose(*uv);
    return out;
}

bool Dx8ShadowGroupRecord::VolumeMeetsBox(const GmBox& zoneBox) const
{
    GmBox inLight;
    // The receiver volume lives in light space, so the zone box is carried there through the
    // inverse of the light's view before the test.
    inLight.SetTransformed(zoneBox, m_LightInverse);
    return m_ReceiverVolume.IntersectsBox(inLight, false);
}

bool Dx8ShadowGroupRecord::BoxBeyondRamp(const GmBox& zoneBox) const
{
    GmBox inLight;
    inLight.SetTransformed(zoneBox, m_LightInverse);
    // Example: with a start of 6 and a largest extent of 2, the end is 16. A box whose nearest
    // light-space depth (centre z less half z) exceeds 16 lies beyond the ramp.
    const f32 rampEnd = GetRampStart() + 5.f * GetLargestExtent();
    return inLight.m_Center.z - inLight.m_HalfSize.z > rampEnd;
}

GmBox Dx8ShadowGroupRecord::RampReachBox() const
{
    GmBox inLight;
    inLight.SetTransformed(m_CasterBox, m_LightInverse);
    const f32 start = GetRampStart();
    const f32 end = start + 5.f * GetLargestExtent();
    // Example: with a start of 6 and an end of 16, the slab gets centre 11 and half-depth 5, while
    // x and y keep the caster box's.
    inLight.m_Center.z = 0.5f * (start + end);
    inLight.m_HalfSize.z = std::max(0.5f * (end - start), 0.f);
    GmBox zone;
    zone.SetTransformed(inLight, m_LightLocation);
    return zone;
}

GmBox Dx8ShadowVolumeBox(GmBox box)
{
    constexpr f32 MinHalfSize = 0.001f;
    // Example: half-sizes (2, 0, 3) become (2, 0.001, 3).
    box.m_HalfSize = {std::max(box.m_HalfSize.x, MinHalfSize), std::max(box.m_HalfSize.y, MinHalfSize),
                      std::max(box.m_HalfSize.z, MinHalfSize)};
    return box;
}
