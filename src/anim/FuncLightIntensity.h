// CFuncLightIntensity: moves a light's intensity between two values along a
// sine over the period, or flickers it: at random moments (a random share of
// FlickerDuration apart, counted in phase) it takes a random intensity
// between the two values. The light's colour stays.
//
// The flicker needs the caller's state slot, where it keeps the phase of its
// last change and the wait until the next (a CFuncLightIntensityState, made
// on first use; a record of another kind there is replaced). Called without
// a slot, a flickering intensity leaves the light as it is.
#pragma once

#include "anim/FuncLight.h"

// The flicker state a caller's slot keeps for one light.
class CFuncLightIntensityState : public CFuncApplyRecord
{
public:
    // The kind of record, as its function's class id.
    static constexpr u32 ClassId = 0x0500C000;
    f32 m_LastPhase = 0.0f; // phase of the last change
    f32 m_Wait = 0.0f;      // phase difference until the next change
};

class CFuncLightIntensity : public CFuncLight
{
    MW_DECLARE_CLASS(CFuncLightIntensity, 0x0500C000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFuncLight, {0x0500C000, MwChunk_Read}, {0x0500C001, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberIntensity0 = ClassId;
    static constexpr u32 MemberIntensity1 = ClassId + 1;
    static constexpr u32 MemberFlickerDuration = ClassId + 2;
    // Older form: both intensities.
    static constexpr u32 ChunkOld = ClassId;
    // Both intensities and the flicker duration.
    static constexpr u32 ChunkIntensities = ClassId + 1;

    CFuncLightIntensity();
    ~CFuncLightIntensity() override;

    void Apply(f32 phase, GxLight& light, FuncApplyState& state) override;
    // The same with no slot: a flicker changes nothing.
    void ApplyWithoutState(f32 phase, GxLight& light);
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    f32 GetIntensity0() const { return m_Intensity0; }
    f32 GetIntensity1() const { return m_Intensity1; }
    f32 GetFlickerDuration() const { return m_FlickerDuration; }
    void SetIntensity0(f32 value) { m_Intensity0 = value; }
    void SetIntensity1(f32 value) { m_Intensity1 = value; }
    void SetFlickerDuration(f32 value) { m_FlickerDuration = value; }

private:
    void ApplyTo(f32 phase, GxLight& light, FuncApplyState* state);

    f32 m_Intensity0 = 0.0f;
    f32 m_Intensity1 = 1.0f;
    f32 m_FlickerDuration = 0.02f;
};
