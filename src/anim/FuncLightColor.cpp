/*
 * Blends a light's colour between Color0 and Color1 by a wave value from 0 to 1. GetWave derives
 * that value from the phase, the wave type and the flicker settings. Apply mixes red, green and
 * blue with it and sets the light's colour with intensity 1. The older chunk, which is only read,
 * carries the wave settings and period with the colours; the newer one holds the colours alone,
 * with the wave settings coming from the base's chunk.
 */
#include "anim/FuncLightColor.h"

#include "foundation/base/ClassicArchive.h"
#include "light/GxLight.h"

#include <cmath>

MW_REGISTER_CLASS(CFuncLightColor, CFuncLight)

namespace
{
constexpr u32 LightColorReadWrite = MwAccess_Read | MwAccess_Write;
constexpr f32 LightColorPi = 3.1415927f;
} // namespace

struct CFuncLightColor::SMwMembers
{
    using C = CFuncLightColor;
    // A whole colour sets red, green and blue (alpha stays); a component
    // through the path sets that one.
    static inline CMwMemberInfo Color0 =
        MwMemberValue(EMwType_Color, MemberColor0, "Color0", MW_FIELD_HEAD(C, m_Color0, f32[3]), "Color0",
                      LightColorReadWrite);
    static inline CMwMemberInfo Color1 =
        MwMemberValue(EMwType_Color, MemberColor1, "Color1", MW_FIELD_HEAD(C, m_Color1, f32[3]), "Color1",
                      LightColorReadWrite);
    static inline CMwMemberInfo* const Table[] = {&Color0, &Color1};
};
MW_REGISTER_MEMBERS(CFuncLightColor, CFuncLightColor::SMwMembers::Table)

CFuncLightColor::CFuncLightColor() = default;

CFuncLightColor::~CFuncLightColor() = default;

void CFuncLightColor::SetColor0(f32 r, f32 g, f32 b, f32 a)
{
    m_Color0[0] = r;
    m_Color0[1] = g;
    m_Color0[2] = b;
    m_Color0[3] = a;
}

void CFuncLightColor::SetColor1(f32 r, f32 g, f32 b, f32 a)
{
    m_Color1[0] = r;
    m_Color1[1] = g;
    m_Color1[2] = b;
    m_Color1[3] = a;
}

f32 CFuncLightColor::GetWave(f32 phase) const
{
    switch (m_FctType)
    {
    case EFctType_Sinus:
        // The sine is shifted into 0 to 1: phase 0 gives 0.5, phase 0.25 gives 1, and phase 0.75
        // gives 0.
        return (std::sin(2.0f * LightColorPi * phase) + 1.0f) * 0.5f;
    case EFctType_Flick:
    {
        const f32 period = GetPeriod();
        // A period of 0 (or one a file made negative or not a number) has no
        // window; the window's length divides the phase only inside it.
        if (!(period > 0.00001f) || !(phase < m_FlickPeriod / period))
            return 0.0f;
        // With a window of 0.1, a period of 1 and 2 flicks, the window ends at phase 0.1. Phase
        // 0.03 gives 0.3 times 4, which is 1.2.
        const f32 flicks = (phase / m_FlickPeriod) * static_cast<f32>(2u * m_FlickCount);
        // Truncated toward zero; past the integer range it counts as even.
        if (!(std::fabs(flicks) < 9.0e18f))
            return 0.0f;
        // The count truncates to 1, which is odd, so 1.2 yields Color1. Odd counts give 1 and even
        // counts give 0, so the window alternates colours twice per flick.
        return static_cast<f32>(static_cast<s64>(flicks) % 2 != 0 ? 1 : 0);
    }
    default:
        return 0.0f;
    }
}

void CFuncLightColor::Apply(f32 phase, GxLight& light, FuncApplyState&)
{
    const f32 c = GetWave(phase);
    // A c of 0 gives Color0 and a c of 1 gives Color1; alpha is not mixed.
    const GmVec3 colour = {m_Color0[0] * (1.0f - c) + m_Color1[0] * c,
                           m_Color0[1] * (1.0f - c) + m_Color1[1] * c,
                           m_Color0[2] * (1.0f - c) + m_Color1[2] * c};
    light.SetColor(colour, 1.0f);
}

u32 CFuncLightColor::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ChunkOld:
    {
        ar.ArchiveNat32(&m_FctType);
        // The period is reached only through GetPeriod and SetPeriod, so it passes through a
        // local; on write, SetPeriod stores the same value back.
        f32 period = GetPeriod();
        ar.ArchiveReal(&period);
        SetPeriod(period);
        // Four floats per colour, alpha included.
        ar.ArchiveReal(m_Color0, 4);
        ar.ArchiveReal(m_Color1, 4);
        ar.ArchiveReal(&m_FlickPeriod);
        ar.ArchiveNat32(&m_FlickCount);
        return 0;
    }
    case ChunkColors:
        ar.ArchiveReal(m_Color0, 4);
        ar.ArchiveReal(m_Color1, 4);
        return 0;
    default:
        return CFuncLight::ArchiveChunk(ar, chunkId);
    }
}
