/*
 * Sets a light's intensity between Intensity0 and Intensity1 while keeping its colour, following
 * either a sine of the phase or random flickers. Flickering needs a per-light record in the
 * caller's state slot, holding the phase of the last flicker and a random wait before the next.
 * The stateless entry point therefore leaves the light unchanged in flick mode. Both entry points
 * go through ApplyTo, and the intensities and the flicker duration are editable fields and archive
 * chunks.
 */
#include "anim/FuncLightIntensity.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/MwRandom.h"
#include "light/GxLight.h"

#include <cmath>

MW_REGISTER_CLASS(CFuncLightIntensity, CFuncLight)

namespace
{
constexpr u32 LightIntensityReadWrite = MwAccess_Read | MwAccess_Write;
constexpr f32 LightIntensityPi = 3.1415927f;

// The slot's flicker state, made (or put in place of a record of another
// kind) when missing.
CFuncLightIntensityState& FlickerStateOf(FuncApplyState& slot)
{
    // dynamic_cast also fails on a record of another class left in the slot, and that record is
    // then replaced.
    auto* state = dynamic_cast<CFuncLightIntensityState*>(slot.get());
    if (!state)
    {
        // The slot owns the new record; assigning the unique_ptr frees any previous one.
        slot = std::make_unique<CFuncLightIntensityState>();
        state = static_cast<CFuncLightIntensityState*>(slot.get());
    }
    return *state;
}
} // namespace

struct CFuncLightIntensity::SMwMembers
{
    using C = CFuncLightIntensity;
    static inline CMwMemberInfo Intensity0 =
        MwMemberValue(EMwType_Real, MemberIntensity0, "Intensity0", MW_FIELD(C, m_Intensity0), "Intensity0",
                      LightIntensityReadWrite);
    static inline CMwMemberInfo Intensity1 =
        MwMemberValue(EMwType_Real, MemberIntensity1, "Intensity1", MW_FIELD(C, m_Intensity1), "Intensity1",
                      LightIntensityReadWrite);
    static inline CMwMemberInfo FlickerDuration =
        MwMemberValue(EMwType_Real, MemberFlickerDuration, "FlickerDuration", MW_FIELD(C, m_FlickerDuration),
                      "FlickerDuration", LightIntensityReadWrite);
    static inline CMwMemberInfo* const Table[] = {&Intensity0, &Intensity1, &FlickerDuration};
};
MW_REGISTER_MEMBERS(CFuncLightIntensity, CFuncLightIntensity::SMwMembers::Table)

CFuncLightIntensity::CFuncLightIntensity() = default;

CFuncLightIntensity::~CFuncLightIntensity() = default;

void CFuncLightIntensity::Apply(f32 phase, GxLight& light, FuncApplyState& state)
{
    ApplyTo(phase, light, &state);
}

void CFuncLightIntensity::ApplyWithoutState(f32 phase, GxLight& light)
{
    ApplyTo(phase, light, nullptr);
}

void CFuncLightIntensity::ApplyTo(f32 phase, GxLight& light, FuncApplyState* slot)
{
    // A null slot means no flicker state.
    CFuncLightIntensityState* state = slot ? &FlickerStateOf(*slot) : nullptr;
    f32 d = 0.0f;
    switch (m_FctType)
    {
    case EFctType_Sinus:
        d = (std::sin(2.0f * LightIntensityPi * phase) + 1.0f) * 0.5f;
        break;
    case EFctType_Flick:
    {
        // Without state, the intensity is left as it was.
        if (!state)
            return;
        const f32 e = phase - state->m_LastPhase;
        // A negative step means the phase wrapped round.
        const f32 elapsed = e < 0.0f ? std::fabs(e + 1.0f) : std::fabs(e);
        // Until the wait has passed, the light keeps its intensity; a last phase of 0.9 and a
        // phase of 0.1 give e = -0.8 and an elapsed 0.2.
        if (elapsed <= state->m_Wait)
            return;
        CMwRandom& random = GetMwRandom();
        // Both draws are scaled by 1/32767: the first sets the next wait as a share of
        // FlickerDuration, the second sets the intensity mix.
        const f32 r1 = static_cast<f32>(random.Next()) / 32767.0f;
        const f32 r2 = static_cast<f32>(random.Next()) / 32767.0f;
        state->m_Wait = r1 * m_FlickerDuration;
        // The phase is recorded only when a flicker fires, so the wait is counted from that
        // flicker.
        state->m_LastPhase = phase;
        d = r2;
        break;
    }
    default:
        // An unknown type leaves d at 0, which gives Intensity0.
        break;
    }
    // The light's own colour is passed back, so only the intensity changes.
    light.SetColor(light.m_Color, (1.0f - d) * m_Intensity0 + d * m_Intensity1);
}

u32 CFuncLightIntensity::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // The older chunk has no flicker duration, so reading it keeps the current value.
    case ChunkOld:
        ar.ArchiveReal(&m_Intensity0);
        ar.ArchiveReal(&m_Intensity1);
        return 0;
    case ChunkIntensities:
        ar.ArchiveReal(&m_Intensity0);
        ar.ArchiveReal(&m_Intensity1);
        ar.ArchiveReal(&m_FlickerDuration);
        return 0;
    default:
        return CFuncLight::ArchiveChunk(ar, chunkId);
    }
}
