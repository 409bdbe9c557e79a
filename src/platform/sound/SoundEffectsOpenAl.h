// The OpenAL Soft backend's effects: the EFX effect each effect kind becomes
// and the translation of the kinds' parameter blocks (the layout the effect
// resources hold, one block per kind) into EFX parameters. Used by
// SoundDeviceOpenAl.cpp only.
//
// Kinds: chorus, compressor (on/off), distortion, echo and flanger to their
// EFX namesakes; gargle to the ring modulator; the parametric band to the
// equaliser's mid band that holds its centre; the I3DL2 reverb to the EAX
// reverb (presets 0..29 take the EFX preset of the same environment, or
// values of our choosing for the six environments EFX has no preset of);
// the Waves reverb to the standard reverb, approximated from its time, its
// high-frequency ratio and its gains.
#pragma once

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <cstddef>
#include <cstdint>

// The EFX effect type of a kind (AL_EFFECT_NULL for none); the I3DL2 reverb
// falls back to the standard reverb when the EAX reverb is missing.
ALenum SoundFxEfxType(uint32_t kind, bool hasEaxReverb);

// Sets a kind's parameter block on effect (of type SoundFxEfxType) and
// answers the auxiliary slot's gain (the effect's wet level). False when the
// block's size is not the kind's.
bool SoundFxSetEfxParams(uint32_t kind, ALuint effect, ALenum type, const void* params, size_t bytes,
                         float& slotGain);
// The I3DL2 reverb's preset (0..29) on effect; false for another number.
bool SoundFxSetEfxPreset(ALuint effect, ALenum type, uint32_t preset);
// The size of a kind's parameter block (0 for an unknown kind).
size_t SoundFxParamsBytes(uint32_t kind);
