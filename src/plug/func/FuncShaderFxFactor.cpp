/*
 * Drives one map effect value of a shader material from a phase. ComputeValue turns the phase into
 * a value by the chosen curve, FindMapAndKey picks the material map slot and effect key from
 * MapFx, Apply writes the value, and Unapply removes it. Both do nothing for a null shader, a node
 * that is not a material, or an unknown MapFx. The archive keeps the five members, and the older
 * chunk adds the period.
 */
#include "plug/func/FuncShaderFxFactor.h"

#include "foundation/base/ClassicArchive.h"
#include "plug/shader/PlugShaderMaterial.h"

#include <cmath>

MW_REGISTER_CLASS(CFuncShaderFxFactor, CFuncShader)

namespace
{
constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
constexpr const char* s_MapFxNames[] = {"SelfIllumLuminance", "LightMapIntensity"};
constexpr const char* s_TypeNames[] = {"Linear", "Smooth", "Refresh glow"};
constexpr f32 Pi = 3.1415927f;
} // namespace

struct CFuncShaderFxFactor::SMwMembers
{
    using C = CFuncShaderFxFactor;
    static inline CMwMemberInfoEnum MapFx =
        MwMemberEnum(MemberMapFx, "MapFx", MW_FIELD(C, m_MapFx), "MapFx", ReadWrite, MwToolFlags_Default,
                     "CFuncShaderFxFactor::EMapFx::", s_MapFxNames);
    static inline CMwMemberInfoEnum Type =
        MwMemberEnum(MemberType, "Type", MW_FIELD(C, m_Type), "Type", ReadWrite, MwToolFlags_Default,
                     "CFuncShaderFxFactor::EFctType::", s_TypeNames);
    static inline CMwMemberInfo Base =
        MwMemberValue(EMwType_Real, MemberBase, "Base", MW_FIELD(C, m_Base), "Base", ReadWrite);
    static inline CMwMemberInfo Amplitude = MwMemberValue(EMwType_Real, MemberAmplitude, "Amplitude",
                                                          MW_FIELD(C, m_Amplitude), "Amplitude", ReadWrite);
    static inline CMwMemberInfo Offset =
        MwMemberValue(EMwType_Real, MemberOffset, "Offset", MW_FIELD(C, m_Offset), "Offset", ReadWrite);
    static inline CMwMemberInfo* const Table[] = {&MapFx, &Type, &Base, &Amplitude, &Offset};
};
MW_REGISTER_MEMBERS(CFuncShaderFxFactor, CFuncShaderFxFactor::SMwMembers::Table)

CFuncShaderFxFactor::CFuncShaderFxFactor() = default;

CFuncShaderFxFactor::~CFuncShaderFxFactor() = default;

u32 CFuncShaderFxFactor::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkOld && chunkId != ChunkValues)
        return CFuncShader::ArchiveChunk(ar, chunkId);
    ar.ArchiveNat32(&m_MapFx);
    ar.ArchiveNat32(&m_Type);
    ar.ArchiveReal(&m_Base);
    ar.ArchiveReal(&m_Amplitude);
    ar.ArchiveReal(&m_Offset);
    // Only the older chunk carries the period; when writing, it holds the current period.
    if (chunkId == ChunkOld)
    {
        f32 period = GetPeriod();
        ar.ArchiveReal(&period);
        // As read, without the set rule (as the period chunks keep it).
        SetPeriodAsRead(period);
    }
    return 0;
}

f32 CFuncShaderFxFactor::ComputeValue(f32 phase) const
{
    const f32 y = phase + m_Offset;
    // f is y less its integer part toward zero, so it keeps y's sign: y = -0.25 gives f = -0.25,
    // and a y that is not finite gives 0.
    const f32 f = std::isfinite(y) ? y - std::trunc(y) : 0.0f;
    switch (m_Type)
    {
    case Type_Linear:
    {
        const f32 v = m_Base + m_Amplitude * f;
        if (v <= 0.0f)
            return 0.0f;
        // Clamped to 0 to 1: base 0.2, amplitude 2 and f 0.5 give 1.2, returned as 1.
        return v >= 1.0f ? 1.0f : v;
    }
    case Type_Smooth:
        // Uses phase + offset itself, not f: phase 0.25 with offset 0 gives sin of pi/2 = 1, so
        // the value is base + amplitude.
        return (std::sin(2.0f * Pi * (phase + m_Offset)) + 1.0f) * m_Amplitude * 0.5f + m_Base;
    case Type_RefreshGlow:
    {
        const f32 t = f * m_Amplitude;
        // t e^(-t/2) peaks at t = 2 with the value 2 e^-1, so the division scales the peak to
        // exactly base; with amplitude 4, f = 0.5 reaches it.
        return m_Base * t * std::exp(-t / 2.0f) / (2.0f * std::exp(-1.0f));
    }
    default:
        return 0.0f;
    }
}

bool CFuncShaderFxFactor::FindMapAndKey(u32& slot, u32& key) const
{
    switch (m_MapFx)
    {
    case MapFx_SelfIllumLuminance:
        slot = CPlugShaderMaterial::Map_SelfIllum;
        key = FxKeySelfIllum;
        return true;
    case MapFx_LightMapIntensity:
        slot = CPlugShaderMaterial::Map_LightMap;
        key = FxKeyLightMap;
        return true;
    default:
        return false;
    }
}

void CFuncShaderFxFactor::Apply(f32 phase, CMwNod* shader)
{
    u32 slot = 0;
    u32 key = 0;
    if (!shader || !shader->IsKindOf(CPlugShaderMaterial::ClassId) || !FindMapAndKey(slot, key))
        return;
    const f32 v = ComputeValue(phase);
    // The value goes to the first three components; the fourth is 0.
    const f32 values[4] = {v, v, v, 0.0f};
    static_cast<CPlugShaderMaterial*>(shader)->SetMapFxValue(slot, key, values);
}

void CFuncShaderFxFactor::Unapply(CMwNod* shader)
{
    u32 slot = 0;
    u32 key = 0;
    if (!shader || !shader->IsKindOf(CPlugShaderMaterial::ClassId) || !FindMapAndKey(slot, key))
        return;
    static_cast<CPlugShaderMaterial*>(shader)->RemoveMapFxValue(slot, key);
}
