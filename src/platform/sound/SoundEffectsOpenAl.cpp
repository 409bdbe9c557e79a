/*
 * Translates an effect kind's raw parameter block into EFX parameters on an effect the caller has
 * already made with the type SoundFxEfxType gives. SoundFxSetEfxParams checks the block's size
 * against SoundFxParamsBytes, copies the block into the kind's struct, clamps each value into the
 * EFX range and sets it. It also answers the wet level that the caller puts on the auxiliary slot.
 * Both reverbs and the presets end in SetEaxReverb, which sets only the fields the effect's type
 * has.
 */
#include "platform/sound/SoundEffectsOpenAl.h"

#include "platform/sound/SoundDevice.h"

#include <AL/efx-presets.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The parameter blocks, as the effect resources hold them (4-byte fields in order).
struct SChorusBlock // also the flanger's
{
    // Becomes the slot's gain and nothing else: 50 gives 0.5 on the wet path, and the source's
    // direct sound is not touched here.
    float m_WetDryMix;   // percent
    float m_Depth;       // percent
    float m_Feedback;    // percent, -99..99
    float m_Frequency;   // Hz
    uint32_t m_Waveform; // 0 triangle, 1 sine
    float m_Delay;       // ms
    // Turned into degrees by (min(phase, 4) - 2) * 90, so 0 gives -180, 2 gives 0, and any value
    // above 4 reads as 4 (180).
    uint32_t m_Phase;    // 0..4: -180, -90, 0, 90, 180 degrees
};
struct SCompressorBlock
{
    float m_Gain; // dB
    float m_Attack;
    float m_Release;
    float m_Threshold; // dB
    float m_Ratio;
    float m_Predelay;
};
struct SDistortionBlock
{
    float m_Gain; // dB
    float m_Edge; // percent
    float m_PostEqCenterFrequency;
    float m_PostEqBandwidth;
    float m_PreLowpassCutoff;
};
struct SEchoBlock
{
    float m_WetDryMix;
    float m_Feedback;   // percent
    float m_LeftDelay;  // ms
    float m_RightDelay; // ms
    uint32_t m_PanDelay;
};
struct SGargleBlock
{
    // Signed, so a negative rate clamps to 0 Hz when it becomes the ring modulator's frequency.
    int32_t m_RateHz;
    uint32_t m_WaveShape; // 0 triangle, 1 square
};
struct SParamEqBlock
{
    float m_Center;    // Hz
    float m_Bandwidth; // semitones
    float m_Gain;      // dB
};
struct SI3dl2Block
{
    // Read through FromMillibels: -1000 gives 10^(-1000/2000), about 0.316, before it is clamped
    // to the EFX gain range.
    int32_t m_Room; // hundredths of a decibel
    int32_t m_RoomHf;
    float m_RoomRolloffFactor;
    float m_DecayTime;
    float m_DecayHfRatio;
    int32_t m_Reflections;
    float m_ReflectionsDelay;
    int32_t m_Reverb;
    float m_ReverbDelay;
    float m_Diffusion; // percent
    float m_Density;   // percent
    float m_HfReference;
};
struct SWavesReverbBlock
{
    float m_InGain;          // dB
    float m_ReverbMix;       // dB
    float m_ReverbTime;      // ms
    // Doubled into EFX's decay HF ratio: 0.5 becomes 1.0 and 0.999 becomes about 2.0, which is the
    // top of that range.
    float m_HighFreqRtRatio; // 0.001..0.999
};

// Indexed by kind number, so its order must follow the kinds' numbering. The flanger shares the
// chorus layout, and the sizes rely on every field being 4 bytes with no padding.
const size_t s_BlockBytes[SoundFx_KindCount] = {
    sizeof(SChorusBlock),  sizeof(SCompressorBlock), sizeof(SDistortionBlock),
    sizeof(SEchoBlock),    sizeof(SChorusBlock),     sizeof(SGargleBlock),
    sizeof(SParamEqBlock), sizeof(SI3dl2Block),      sizeof(SWavesReverbBlock),
};

// Within low..high; a value that is not a number gives low.
float Clamp(float value, float low, float high)
{
    // Any comparison with NaN is false, so NaN falls into this branch and gives low instead of
    // reaching EFX.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

float FromMillibels(double hundredths)
{
    // Hundredths of a decibel to a linear factor: -600 gives 10^(-0.3), about 0.501, and 0 gives
    // 1.
    return float(std::pow(10.0, hundredths / 2000.0));
}

float FromDecibels(float decibels)
{
    // Limited to -100..20 dB before the power, so the factor stays within 1e-5..10. For example, 6
    // dB gives about 1.995.
    return float(std::pow(10.0, double(Clamp(decibels, -100.f, 20.f)) / 20.0));
}

template <typename T>
T Read(const void* params)
{
    T block;
    // Copies the bytes instead of casting the pointer, so params may have any alignment and the
    // code stays within C++ aliasing rules.
    std::memcpy(&block, params, sizeof(T));
    return block;
}

void SetEaxReverb(ALuint effect, ALenum type, const EFXEAXREVERBPROPERTIES& p)
{
    // type must be the type the effect was made with, because setting EAX reverb parameters on a
    // standard reverb effect, or the reverse, is not valid in EFX.
    if (type == AL_EFFECT_EAXREVERB)
    {
        alEffectf(effect, AL_EAXREVERB_DENSITY, p.flDensity);
        alEffectf(effect, AL_EAXREVERB_DIFFUSION, p.flDiffusion);
        alEffectf(effect, AL_EAXREVERB_GAIN, p.flGain);
        alEffectf(effect, AL_EAXREVERB_GAINHF, p.flGainHF);
        alEffectf(effect, AL_EAXREVERB_GAINLF, p.flGainLF);
        alEffectf(effect, AL_EAXREVERB_DECAY_TIME, p.flDecayTime);
        alEffectf(effect, AL_EAXREVERB_DECAY_HFRATIO, p.flDecayHFRatio);
        alEffectf(effect, AL_EAXREVERB_DECAY_LFRATIO, p.flDecayLFRatio);
        alEffectf(effect, AL_EAXREVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
        alEffectf(effect, AL_EAXREVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
        alEffectfv(effect, AL_EAXREVERB_REFLECTIONS_PAN, p.flReflectionsPan);
        alEffectf(effect, AL_EAXREVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
        alEffectf(effect, AL_EAXREVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
        alEffectfv(effect, AL_EAXREVERB_LATE_REVERB_PAN, p.flLateReverbPan);
        alEffectf(effect, AL_EAXREVERB_ECHO_TIME, p.flEchoTime);
        alEffectf(effect, AL_EAXREVERB_ECHO_DEPTH, p.flEchoDepth);
        alEffectf(effect, AL_EAXREVERB_MODULATION_TIME, p.flModulationTime);
        alEffectf(effect, AL_EAXREVERB_MODULATION_DEPTH, p.flModulationDepth);
        alEffectf(effect, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
        alEffectf(effect, AL_EAXREVERB_HFREFERENCE, p.flHFReference);
        alEffectf(effect, AL_EAXREVERB_LFREFERENCE, p.flLFReference);
        alEffectf(effect, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
        alEffecti(effect, AL_EAXREVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
    }
    else
    {
        // A standard reverb has no LF gain, pans, echo, modulation or LF reference, so those
        // fields of p are dropped here.
        alEffectf(effect, AL_REVERB_DENSITY, p.flDensity);
        alEffectf(effect, AL_REVERB_DIFFUSION, p.flDiffusion);
        alEffectf(effect, AL_REVERB_GAIN, p.flGain);
        alEffectf(effect, AL_REVERB_GAINHF, p.flGainHF);
        alEffectf(effect, AL_REVERB_DECAY_TIME, p.flDecayTime);
        alEffectf(effect, AL_REVERB_DECAY_HFRATIO, p.flDecayHFRatio);
        alEffectf(effect, AL_REVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
        alEffectf(effect, AL_REVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
        alEffectf(effect, AL_REVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
        alEffectf(effect, AL_REVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
        alEffectf(effect, AL_REVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
        alEffectf(effect, AL_REVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
        alEffecti(effect, AL_REVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
    }
}

// An I3DL2 block as EAX reverb properties (the fields EFX has beyond I3DL2 keep the generic values).
EFXEAXREVERBPROPERTIES FromI3dl2(const SI3dl2Block& b)
{
    // Fields that I3DL2 has no value for (LF gain, pans, echo, modulation) keep the generic
    // preset's values.
    EFXEAXREVERBPROPERTIES p = EFX_REVERB_PRESET_GENERIC;
    p.flDensity = Clamp(b.m_Density / 100.f, 0.f, 1.f);
    p.flDiffusion = Clamp(b.m_Diffusion / 100.f, 0.f, 1.f);
    p.flGain = Clamp(FromMillibels(b.m_Room), 0.f, 1.f);
    p.flGainHF = Clamp(FromMillibels(b.m_RoomHf), 0.f, 1.f);
    p.flDecayTime = Clamp(b.m_DecayTime, 0.1f, 20.f);
    p.flDecayHFRatio = Clamp(b.m_DecayHfRatio, 0.1f, 2.f);
    // The upper bounds follow EFX's ranges: reflections gain up to 3.16, late reverb gain up to
    // 10, while room gains stop at 1.
    p.flReflectionsGain = Clamp(FromMillibels(b.m_Reflections), 0.f, 3.16f);
    p.flReflectionsDelay = Clamp(b.m_ReflectionsDelay, 0.f, 0.3f);
    p.flLateReverbGain = Clamp(FromMillibels(b.m_Reverb), 0.f, 10.f);
    p.flLateReverbDelay = Clamp(b.m_ReverbDelay, 0.f, 0.1f);
    p.flHFReference = Clamp(b.m_HfReference, 1000.f, 20000.f);
    p.flRoomRolloffFactor = Clamp(b.m_RoomRolloffFactor, 0.f, 10.f);
    return p;
}
} // namespace

size_t SoundFxParamsBytes(uint32_t kind)
{
    // An unknown kind gives 0, so SoundFxSetEfxParams rejects any non-empty block for it.
    return kind < SoundFx_KindCount ? s_BlockBytes[kind] : 0;
}

ALenum SoundFxEfxType(uint32_t kind, bool hasEaxReverb)
{
    switch (kind)
    {
    case SoundFx_Chorus:
        return AL_EFFECT_CHORUS;
    case SoundFx_Compressor:
        return AL_EFFECT_COMPRESSOR;
    case SoundFx_Distortion:
        return AL_EFFECT_DISTORTION;
    case SoundFx_Echo:
        return AL_EFFECT_ECHO;
    case SoundFx_Flanger:
        return AL_EFFECT_FLANGER;
    case SoundFx_Gargle:
        return AL_EFFECT_RING_MODULATOR;
    case SoundFx_ParamEq:
        return AL_EFFECT_EQUALIZER;
    case SoundFx_I3dl2Reverb:
        // The EAX reverb takes every I3DL2 field. Without it, SetEaxReverb drops the fields that
        // the standard reverb lacks.
        return hasEaxReverb ? AL_EFFECT_EAXREVERB : AL_EFFECT_REVERB;
    case SoundFx_WavesReverb:
        return AL_EFFECT_REVERB;
    default:
        return AL_EFFECT_NULL;
    }
}

bool SoundFxSetEfxParams(uint32_t kind, ALuint effect, ALenum type, const void* params, size_t bytes,
                         float& slotGain)
{
    // Rejected before slotGain is written, so the caller's value stays as it was on this failure.
    if (!params || bytes != SoundFxParamsBytes(kind))
        return false;
    // Distortion, gargle, the parametric band and the I3DL2 reverb never set slotGain, so their
    // slots play at full level.
    slotGain = 1.f;
    switch (kind)
    {
    case SoundFx_Chorus:
    {
        const SChorusBlock b = Read<SChorusBlock>(params);
        slotGain = Clamp(b.m_WetDryMix / 100.f, 0.f, 1.f);
        alEffecti(effect, AL_CHORUS_WAVEFORM,
                  b.m_Waveform == 0 ? AL_CHORUS_WAVEFORM_TRIANGLE : AL_CHORUS_WAVEFORM_SINUSOID);
        // Phase 1 gives (1 - 2) * 90 = -90 degrees; phase 9 is capped to 4 and gives 180.
        alEffecti(effect, AL_CHORUS_PHASE, (int(std::min<uint32_t>(b.m_Phase, 4)) - 2) * 90);
        alEffectf(effect, AL_CHORUS_RATE, Clamp(b.m_Frequency, 0.f, 10.f));
        alEffectf(effect, AL_CHORUS_DEPTH, Clamp(b.m_Depth / 100.f, 0.f, 1.f));
        alEffectf(effect, AL_CHORUS_FEEDBACK, Clamp(b.m_Feedback / 100.f, -1.f, 1.f));
        // The chorus allows up to 16 ms of delay, while the flanger below stops at 4 ms: a 10 ms
        // block delay passes here but becomes 0.004 on a flanger.
        alEffectf(effect, AL_CHORUS_DELAY, Clamp(b.m_Delay / 1000.f, 0.f, 0.016f));
        break;
    }
    case SoundFx_Flanger:
    {
        const SChorusBlock b = Read<SChorusBlock>(params);
        slotGain = Clamp(b.m_WetDryMix / 100.f, 0.f, 1.f);
        alEffecti(effect, AL_FLANGER_WAVEFORM,
                  b.m_Waveform == 0 ? AL_FLANGER_WAVEFORM_TRIANGLE : AL_FLANGER_WAVEFORM_SINUSOID);
        alEffecti(effect, AL_FLANGER_PHASE, (int(std::min<uint32_t>(b.m_Phase, 4)) - 2) * 90);
        alEffectf(effect, AL_FLANGER_RATE, Clamp(b.m_Frequency, 0.f, 10.f));
        alEffectf(effect, AL_FLANGER_DEPTH, Clamp(b.m_Depth / 100.f, 0.f, 1.f));
        alEffectf(effect, AL_FLANGER_FEEDBACK, Clamp(b.m_Feedback / 100.f, -1.f, 1.f));
        alEffectf(effect, AL_FLANGER_DELAY, Clamp(b.m_Delay / 1000.f, 0.f, 0.004f));
        break;
    }
    case SoundFx_Compressor:
    {
        // EFX's compressor is on or off: on when the block compresses at all.
        const SCompressorBlock b = Read<SCompressorBlock>(params);
        // Capped at 1, so a positive makeup gain plays at full level instead of boosting; -6 dB
        // gives about 0.501.
        slotGain = Clamp(FromDecibels(b.m_Gain), 0.f, 1.f);
        // Ratio 4 with threshold -20 turns it on; ratio 1, or a threshold of 0 or above, turns it
        // off.
        alEffecti(effect, AL_COMPRESSOR_ONOFF, b.m_Ratio > 1.f && b.m_Threshold < 0.f ? 1 : 0);
        break;
    }
    case SoundFx_Distortion:
    {
        const SDistortionBlock b = Read<SDistortionBlock>(params);
        alEffectf(effect, AL_DISTORTION_EDGE, Clamp(b.m_Edge / 100.f, 0.f, 1.f));
        // The linear gain is kept at 0.01 or above, so -60 dB (0.001) is raised to 0.01.
        alEffectf(effect, AL_DISTORTION_GAIN, Clamp(FromDecibels(b.m_Gain), 0.01f, 1.f));
        alEffectf(effect, AL_DISTORTION_LOWPASS_CUTOFF, Clamp(b.m_PreLowpassCutoff, 80.f, 24000.f));
        alEffectf(effect, AL_DISTORTION_EQCENTER, Clamp(b.m_PostEqCenterFrequency, 80.f, 24000.f));
        alEffectf(effect, AL_DISTORTION_EQBANDWIDTH, Clamp(b.m_PostEqBandwidth, 80.f, 24000.f));
        break;
    }
    case SoundFx_Echo:
    {
        // The first tap at the left delay, the second at the right one, on opposite sides.
        const SEchoBlock b = Read<SEchoBlock>(params);
        slotGain = Clamp(b.m_WetDryMix / 100.f, 0.f, 1.f);
        const float left = Clamp(b.m_LeftDelay / 1000.f, 0.f, 0.207f);
        const float right = Clamp(b.m_RightDelay / 1000.f, 0.f, 0.611f);
        alEffectf(effect, AL_ECHO_DELAY, left);
        // EFX sets the second tap as an offset from the first. For example, left 50 ms and right
        // 150 ms give a delay of 0.05 and an LR delay of 0.1. A right delay shorter than the left
        // one gives 0.
        alEffectf(effect, AL_ECHO_LRDELAY, Clamp(right - left, 0.f, 0.404f));
        alEffectf(effect, AL_ECHO_DAMPING, 0.f);
        alEffectf(effect, AL_ECHO_FEEDBACK, Clamp(b.m_Feedback / 100.f, 0.f, 0.99f));
        // A pan delay of 0 gives -1 and anything else gives +1, the two extremes of the echo's
        // spread.
        alEffectf(effect, AL_ECHO_SPREAD, b.m_PanDelay ? 1.f : -1.f);
        break;
    }
    case SoundFx_Gargle:
    {
        const SGargleBlock b = Read<SGargleBlock>(params);
        alEffectf(effect, AL_RING_MODULATOR_FREQUENCY, Clamp(float(b.m_RateHz), 0.f, 8000.f));
        alEffectf(effect, AL_RING_MODULATOR_HIGHPASS_CUTOFF, 0.f);
        // Shape 1 gives waveform 2; every other shape gives 0.
        alEffecti(effect, AL_RING_MODULATOR_WAVEFORM, b.m_WaveShape == 1 ? 2 : 0); // square or sine
        break;
    }
    case SoundFx_ParamEq:
    {
        // One band: the mid band whose range holds the centre; the others flat.
        const SParamEqBlock b = Read<SParamEqBlock>(params);
        // Limited to 0.126..7.943, about -18..+18 dB as a linear factor.
        const float gain = Clamp(FromDecibels(b.m_Gain), 0.126f, 7.943f);
        // Semitones to octaves: a 12-semitone band gives a width of 1, and 0.06 semitones is
        // raised to 0.01.
        const float width = Clamp(b.m_Bandwidth / 12.f, 0.01f, 1.f);
        alEffectf(effect, AL_EQUALIZER_LOW_GAIN, 1.f);
        alEffectf(effect, AL_EQUALIZER_HIGH_GAIN, 1.f);
        // A centre of 5000 Hz goes to the upper mid band (clamped to 1000..8000), and 500 Hz goes
        // to the lower one (200..3000).
        const bool low = b.m_Center <= 3000.f;
        alEffectf(effect, AL_EQUALIZER_MID1_GAIN, low ? gain : 1.f);
        alEffectf(effect, AL_EQUALIZER_MID2_GAIN, low ? 1.f : gain);
        if (low)
        {
            alEffectf(effect, AL_EQUALIZER_MID1_CENTER, Clamp(b.m_Center, 200.f, 3000.f));
            alEffectf(effect, AL_EQUALIZER_MID1_WIDTH, width);
        }
        else
        {
            alEffectf(effect, AL_EQUALIZER_MID2_CENTER, Clamp(b.m_Center, 1000.f, 8000.f));
            alEffectf(effect, AL_EQUALIZER_MID2_WIDTH, width);
        }
        break;
    }
    case SoundFx_I3dl2Reverb:
        // Uses the type the caller passed, so the EAX or the standard reverb gets the fields it
        // has.
        SetEaxReverb(effect, type, FromI3dl2(Read<SI3dl2Block>(params)));
        break;
    case SoundFx_WavesReverb:
    {
        // A plain reverb of the block's time and high-frequency ratio, at its two gains.
        const SWavesReverbBlock b = Read<SWavesReverbBlock>(params);
        // Only the decay time and HF ratio come from the block. For example, 1500 ms gives 1.5 s,
        // and the rest stays generic.
        EFXEAXREVERBPROPERTIES p = EFX_REVERB_PRESET_GENERIC;
        p.flDecayTime = Clamp(b.m_ReverbTime / 1000.f, 0.1f, 20.f);
        p.flDecayHFRatio = Clamp(b.m_HighFreqRtRatio * 2.f, 0.1f, 2.f);
        SetEaxReverb(effect, AL_EFFECT_REVERB, p);
        // The two gains multiply: 0 dB in and -6 dB mix give about 0.501, and a product above 1
        // plays at 1.
        slotGain = Clamp(FromDecibels(b.m_InGain) * FromDecibels(b.m_ReverbMix), 0.f, 1.f);
        break;
    }
    default:
        return false;
    }
    return true;
}

bool SoundFxSetEfxPreset(ALuint effect, ALenum type, uint32_t preset)
{
    // The six I3DL2 environments without an EFX preset of their own, as I3DL2 blocks of our choosing.
    static const SI3dl2Block s_Own[] = {
        {-1000, -600, 0.f, 1.10f, 0.83f, -400, 0.005f, 500, 0.010f, 100.f, 100.f, 5000.f},    // small room
        {-1000, -600, 0.f, 1.30f, 0.83f, -1000, 0.010f, -200, 0.020f, 100.f, 100.f, 5000.f},  // medium room
        {-1000, -600, 0.f, 1.50f, 0.83f, -1600, 0.020f, -1000, 0.040f, 100.f, 100.f, 5000.f}, // large room
        {-1000, -600, 0.f, 1.80f, 0.70f, -1300, 0.015f, -800, 0.030f, 100.f, 100.f, 5000.f},  // medium hall
        {-1000, -600, 0.f, 1.80f, 0.70f, -2000, 0.030f, -1400, 0.060f, 100.f, 100.f, 5000.f}, // large hall
        {-1000, -200, 0.f, 1.30f, 0.90f, 0, 0.002f, 0, 0.010f, 100.f, 75.f, 5000.f},          // plate
    };
    // Entries 0 and 1 are both the generic preset, which makes 24 entries here; presets 0..23
    // index it directly.
    static const EFXEAXREVERBPROPERTIES s_Efx[] = {
        EFX_REVERB_PRESET_GENERIC, // 0, the default environment
        EFX_REVERB_PRESET_GENERIC,    EFX_REVERB_PRESET_PADDEDCELL,    EFX_REVERB_PRESET_ROOM,
        EFX_REVERB_PRESET_BATHROOM,   EFX_REVERB_PRESET_LIVINGROOM,    EFX_REVERB_PRESET_STONEROOM,
        EFX_REVERB_PRESET_AUDITORIUM, EFX_REVERB_PRESET_CONCERTHALL,   EFX_REVERB_PRESET_CAVE,
        EFX_REVERB_PRESET_ARENA,      EFX_REVERB_PRESET_HANGAR,        EFX_REVERB_PRESET_CARPETEDHALLWAY,
        EFX_REVERB_PRESET_HALLWAY,    EFX_REVERB_PRESET_STONECORRIDOR, EFX_REVERB_PRESET_ALLEY,
        EFX_REVERB_PRESET_FOREST,     EFX_REVERB_PRESET_CITY,          EFX_REVERB_PRESET_MOUNTAINS,
        EFX_REVERB_PRESET_QUARRY,     EFX_REVERB_PRESET_PLAIN,         EFX_REVERB_PRESET_PARKINGLOT,
        EFX_REVERB_PRESET_SEWERPIPE,  EFX_REVERB_PRESET_UNDERWATER,
    };
    constexpr uint32_t efxCount = sizeof(s_Efx) / sizeof(s_Efx[0]);
    // 24 EFX entries plus 6 entries of s_Own give the 30 presets. Adding an entry to either table
    // without raising the count stops the build.
    static_assert(efxCount + sizeof(s_Own) / sizeof(s_Own[0]) == SoundReverbPresetCount);
    if (preset >= SoundReverbPresetCount)
        return false;
    // Preset 25 is past the 24 EFX entries, so it takes s_Own[1], the medium room, converted by
    // FromI3dl2.
    SetEaxReverb(effect, type, preset < efxCount ? s_Efx[preset] : FromI3dl2(s_Own[preset - efxCount]));
    return true;
}
