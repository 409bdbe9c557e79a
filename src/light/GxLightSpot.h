// GxLightSpot: a ball light limited to a cone: full inner and outer cone
// angles in degrees, a falloff exponent between them, and the cosines of the
// half angles kept in step.
#pragma once

#include "light/GxLightBall.h"

class GxLightSpot : public GxLightBall
{
    MW_DECLARE_CLASS(GxLightSpot, 0x0400B000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(GxLightBall, {0x0400B000, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_AngleInner = ClassId,
        Member_AngleOuter,
        Member_FalloffExponent,
    };

    // The ball's defaults with LightMapOnly set; angles 30 and 45, falloff 1.
    GxLightSpot();
    u32 GetLightType() const override { return Kind_Spot; }
    // AngleInner kept at or below AngleOuter and AngleOuter at or above
    // AngleInner; FalloffExponent at least 0.00001.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The cosines recomputed from the angles read.
    void OnLoaded() override;

    // Stored as given, cosines recomputed.
    void SetAngles(f32 inner, f32 outer, f32 falloff);

    f32 m_AngleInner;
    f32 m_AngleOuter;
    f32 m_FalloffExp;
    f32 m_CosHalfInner;
    f32 m_CosHalfOuter;

private:
    void UpdateCosines();
};
