// GxLightBall: a point light with a radius and the falloff
// 1 / (1 + Attenuation1·d + Attenuation2·d²) at distance d.
#pragma once

#include "light/GxLightPoint.h"

class GxLightBall : public GxLightPoint
{
    MW_DECLARE_CLASS(GxLightBall, 0x04002000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(GxLightPoint, {0x04002000, MwChunk_Read}, {0x04002001, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Radius = ClassId,
        Member_EmittingRadius,
        Member_Attenuation1,
        Member_Attenuation2,
    };

    GxLightBall();
    u32 GetLightType() const override { return Kind_Ball; }
    // Radius: stored; the coefficients are not recomputed.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // GxLight's, then Radius 2, Attenuation1 10, Attenuation2 0.
    void SetDefault() override;

    // The level x reached at distance R/2 by a quadratic falloff.
    void SetQuadraticAttenuation(f32 radius, f32 level);
    // The level x reached at distance R by a linear falloff.
    void SetLinearAttenuation(f32 radius, f32 level);
    // The level b at distance R/2 and c at distance R; a coefficient that is
    // not positive becomes 0.
    void SetAttenuationFromLevels(f32 radius, f32 b, f32 c);
    // True when neither coefficient of SetAttenuationFromLevels would fall
    // below -0.00001 before it is clamped.
    static bool AreLevelsValid(f32 radius, f32 b, f32 c);

    f32 m_Radius;
    f32 m_Attenuation1;
    f32 m_Attenuation2;
    f32 m_EmittingRadius;
};
