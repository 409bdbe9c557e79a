/*
 * Registers the ball light and describes its four reals as ranged members; only Radius is also
 * routed through VirtualSet. It turns wanted light levels into falloff coefficients. The three
 * setters store the radius and derive Attenuation1 and Attenuation2 from closed formulas, clamping
 * negatives to 0. AreLevelsValid evaluates the same formulas unclamped, so levels can be tested
 * first.
 */
#include "light/GxLightBall.h"

#include "foundation/base/ClassicArchive.h"
#include "light/GxLightAccess.h"

MW_REGISTER_CLASS(GxLightBall, GxLightPoint)

struct GxLightBall::SMwMembers
{
    using C = GxLightBall;
    static constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfoRealRange Radius =
        MwMemberRealRange(Member_Radius, "Radius", MW_FIELD(C, m_Radius), "Radius",
                          Plain | MwAccess_VirtualSet, MwToolFlags_Default, 0.01f, 20.0f);
    static inline CMwMemberInfoRealRange EmittingRadius =
        MwMemberRealRange(Member_EmittingRadius, "EmittingRadius", MW_FIELD(C, m_EmittingRadius),
                          "EmittingRadius", Plain, MwToolFlags_Default, 0.0f, 5.0f);
    static inline CMwMemberInfoRealRange Attenuation1 =
        MwMemberRealRange(Member_Attenuation1, "Attenuation1", MW_FIELD(C, m_Attenuation1), "Attenuation1",
                          Plain, MwToolFlags_Default, 0.0f, 10.0f);
    static inline CMwMemberInfoRealRange Attenuation2 =
        MwMemberRealRange(Member_Attenuation2, "Attenuation2", MW_FIELD(C, m_Attenuation2), "Attenuation2",
                          Plain, MwToolFlags_Default, 0.0f, 10.0f);
    static inline CMwMemberInfo* const Table[] = {&Radius, &EmittingRadius, &Attenuation1, &Attenuation2};
};
MW_REGISTER_MEMBERS(GxLightBall, GxLightBall::SMwMembers::Table)

namespace
{
f32 PositiveOrZero(f32 v)
{
    return v > 0.0f ? v : 0.0f;
}
} // namespace

GxLightBall::GxLightBall()
    : m_Radius(0.0f), m_Attenuation1(0.0f), m_Attenuation2(0.0f), m_EmittingRadius(0.0f)
{
    // Radius 10 and level 0.33 at distance 5 give Attenuation2 = 2·(2/0.33 − 2)/100 ≈ 0.081 and
    // Attenuation1 0.
    SetQuadraticAttenuation(10.0f, 0.33f);
}

void GxLightBall::SetDefault()
{
    GxLight::SetDefault();
    m_Radius = 2.0f;
    m_Attenuation1 = 10.0f;
    m_Attenuation2 = 0.0f;
}

void GxLightBall::SetQuadraticAttenuation(f32 radius, f32 level)
{
    m_Radius = radius;
    m_Attenuation1 = 0.0f;
    // The expression equals 2·(2/level − 2)/radius², so 1 + Attenuation2·(radius/2)² = 1/level. A
    // level of 1 or more gives 0.
    m_Attenuation2 = PositiveOrZero(2.0f * ((4.0f / level - 3.0f) - 2.0f / level + 1.0f) / (radius * radius));
}

void GxLightBall::SetLinearAttenuation(f32 radius, f32 level)
{
    m_Radius = radius;
    m_Attenuation2 = 0.0f;
    // b is the level a linear falloff reaches at radius/2, and with it the formula reduces to
    // (1/level − 1)/radius. For example, level 0.5 and radius 4 give b = 2/3 and Attenuation1
    // 0.25, so 1 + 0.25·4 = 2 = 1/0.5.
    const f32 b = 2.0f / (1.0f / level + 1.0f);
    m_Attenuation1 = PositiveOrZero((4.0f / b - 1.0f / level - 3.0f) / radius);
}

void GxLightBall::SetAttenuationFromLevels(f32 radius, f32 b, f32 c)
{
    m_Radius = radius;
    // Solves 1 + a1·R/2 + a2·R²/4 = 1/b and 1 + a1·R + a2·R² = 1/c for the two coefficients.
    m_Attenuation1 = PositiveOrZero((4.0f / b - 1.0f / c - 3.0f) / radius);
    m_Attenuation2 = PositiveOrZero(2.0f * (1.0f / c - 2.0f / b + 1.0f) / (radius * radius));
}

bool GxLightBall::AreLevelsValid(f32 radius, f32 b, f32 c)
{
    const f32 a1 = (4.0f / b - 1.0f / c - 3.0f) / radius;
    const f32 a2 = 2.0f * (1.0f / c - 2.0f / b + 1.0f) / (radius * radius);
    // The small negative margin accepts levels whose exact coefficient is 0 but rounds just below
    // it.
    return a1 > -0.00001f && a2 > -0.00001f;
}

u32 GxLightBall::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Radius)
        return GxLightPoint::VirtualSet(path, value);
    return MwTakeValue(path, value, m_Radius) ? MwParam_Ok : MwParam_NullOrRange;
}

u32 GxLightBall::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case 0x04002000:
        ar.ArchiveReal(&m_Radius);
        ar.ArchiveReal(&m_Attenuation1);
        ar.ArchiveReal(&m_Attenuation2);
        return 0;
    case 0x04002001:
        // The newer chunk reuses the older one's three reals in the same order and then adds
        // EmittingRadius; this serves both reading and writing.
        ArchiveChunk(ar, 0x04002000);
        ar.ArchiveReal(&m_EmittingRadius);
        return 0;
    default:
        return GxLightPoint::ArchiveChunk(ar, chunkId);
    }
}
