// The OpenAL Soft sound backend: the device the game plays through when it
// has a display (SoundStartup.h). Nothing here needs OpenAL's headers.
//
// Buffers: every secondary buffer keeps its own copy of its bytes. A buffer
// written whole (each Lock covering the whole buffer) plays as one AL buffer
// (looping by the play flag); a buffer written in parts (the streamed sounds
// write one half while the other plays) plays from its two halves queued on
// its source as two AL buffers of whole frames (the split falls on the frame
// below the byte half when a half does not hold whole frames). The play
// cursor comes from the halves played and the source's sample offset; a half
// that has played is unqueued, and queued again once it is written, or once
// the half playing is past its middle (a looping buffer nobody writes). The
// device services its queues on every call that reads a buffer's cursor or
// status, on every write and on Advance.
//
// Levels: gain 10^(mB / 2000) (the primary buffer's volume on the listener);
// pitch = frequency / the format's rate. A plain (or 3D-disabled) mono buffer
// is a source relative to the listener, placed at the angle whose left/right
// ratio is the pan's (the library's own panning law, read once from a
// loopback device) with its gain raised so that the louder side keeps the
// buffer's volume; a stereo buffer plays its channels to the two sides as
// they are (its pan is not applied). A 3D buffer is a 3D source: inverse
// distance clamped (reference = minimum distance, maximum distance, rolloff
// 1), cones, relative to the listener in head-relative mode, and silent
// beyond its maximum distance when made with SoundBuffer_Mute3dAtMaxDistance
// (set by this layer, as OpenAL has no such rule). The left-handed frame of
// the interface becomes OpenAL's right-handed one by negating z (positions,
// velocities, cone and listener vectors).
//
// HRTF: a 3D buffer made with Sound3dAlgorithm_NoVirtualization turns the
// device's HRTF off, with Sound3dAlgorithm_HrtfLight or HrtfFull on (the
// device is reset when that changes); without HRTF data the request changes
// nothing. Effects: each effect of a chain is an EFX effect on an auxiliary
// slot fed by one send of the buffer's source (SoundEffectsOpenAl.cpp): they
// run side by side on the dry sound, not in series. A kind the library lacks,
// or a chain longer than the sends, makes SetFx fail with SoundErr_Unsupported
// and results saying which effect could not be set.
#pragma once

#include "platform/sound/SoundDevice.h"

#include <cstdint>

struct SSoundOpenAlOptions
{
    // A loopback device: renders into memory on Render (tests); no sound device is opened.
    bool m_Loopback = false;
    uint32_t m_LoopbackRate = 48000;
    // Loopback: the rendered output asks for HRTF from the start.
    bool m_LoopbackHrtf = false;
    // An output device by OpenAL's name for it; null: the default device.
    const char* m_DeviceName = nullptr;
    // The library's output limiter (where it has one): a mix that sums past
    // full scale is pressed down below it rather than clipped. It looks a
    // little ahead and lets go slowly, so tests that time samples or read
    // exact levels turn it off.
    bool m_OutputLimiter = true;
};

class CSoundDeviceOpenAl : public ISoundDevice
{
public:
    // Loopback only: mixes frames into out as interleaved left, right floats
    // (1.0 full scale) at the loopback rate. False when not open or not a loopback device.
    virtual bool Render(float* out, uint32_t frames) = 0;
    // Once open: whether the library has HRTF data for this output, and whether HRTF is on.
    virtual bool HasHrtfData() const = 0;
    virtual bool IsHrtfEnabled() const = 0;
    // Once open: the EFX extension and the sends a source has (effects a chain can hold).
    virtual bool HasEfx() const = 0;
    virtual uint32_t GetEffectSends() const = 0;
};

// A new OpenAL Soft device, not open yet.
CSoundRef<CSoundDeviceOpenAl> SoundCreateOpenAlDevice(const SSoundOpenAlOptions& options = {});
// Whether the library can make loopback devices (ALC_SOFT_loopback).
bool SoundOpenAlHasLoopback();
