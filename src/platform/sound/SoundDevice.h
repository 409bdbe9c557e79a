// The sound layer's device and its objects: the calls the audio port, its
// sounds and their effect chains make, shaped by the DirectSound 8 model and
// answered by a backend (the headless backend of SoundDeviceHeadless.h now).
//
// Units and frame: volumes in hundredths of a decibel (0 full level, -10000
// silence), pan -10000 (left) .. 10000 (right), frequencies in Hz, positions
// in a left-handed frame with x right, y up and z front.
//
// What each caller uses:
// - the port (its Init, Shutdown, volumes, listener and per-frame Update):
//   Open, SetCooperativeLevel, GetCaps, CreateSoundBuffer of the primary
//   buffer (SoundBuffer_Primary | SoundBuffer_Ctrl3d | SoundBuffer_CtrlVolume),
//   the primary buffer's GetListener, Play (SoundPlay_Looping), SetVolume and
//   GetVolume; the listener's SetPosition, SetVelocity, SetOrientation, their
//   getters and CommitDeferredSettings; SetMusicVolume / GetMusicVolume (the
//   master volume of the port's music); SetVolume and SetPan of the sounds'
//   buffers in the update.
// - the sounds (buffer creation, play, pause, stop, refresh, streaming):
//   GetCaps and Compact (placement), CreateSoundBuffer with a description
//   (SoundBuffer_Hard3dSet 0x300B2 or SoundBuffer_PlainSet 0x100A2, then
//   LocSoftware / LocHardware, CtrlPan, CtrlFx added and Static /
//   CtrlFrequency removed), Lock of one or two regions, Unlock, Play, Stop,
//   SetCurrentPosition, GetCurrentPosition, GetStatus, Restore, SetVolume,
//   SetFrequency, Get3dBuffer and the 3D buffer's setters and
//   SetAllParameters.
// - the effect chain: the buffer's SetFx (up to SoundMaxFx descriptions, one
//   result each; count 0 removes every effect), GetObjectInPath (kind, index)
//   for an effect object, and on it SetAllParameters (the kind's parameter
//   block, handed over unchanged), SetPreset and SetQuality (I3DL2 reverb).
//
// Results: SoundOk, or a failure below 0 (SoundResult). Objects come back
// through CSoundRef handles that own one reference, as in the render layer.
#pragma once

#include "platform/WindowHandle.h"
#include "platform/render/RenderRef.h"

#include <cstddef>
#include <cstdint>

// Counted objects: made with a count of 1, owned by the CSoundRef that
// receives them, deleted when their last holder lets go.
using CSoundCounted = CRenderCounted;
template <typename T>
using CSoundRef = CRenderRef<T>;

// ---- Results ----
using SoundResult = int32_t;

constexpr SoundResult SoundMakeError(uint32_t code)
{
    return static_cast<SoundResult>(code);
}

enum : SoundResult
{
    SoundOk = 0,
    SoundErr_Generic = SoundMakeError(0x80004005),
    SoundErr_InvalidParam = SoundMakeError(0x80070057),
    SoundErr_OutOfMemory = SoundMakeError(0x8007000E),
    SoundErr_NoInterface = SoundMakeError(0x80004002),
    SoundErr_Unsupported = SoundMakeError(0x80004001),
    SoundErr_InvalidCall = SoundMakeError(0x8878000A),    // not now, or not on this object
    SoundErr_BadFormat = SoundMakeError(0x88780064),      // a format the buffer cannot play
    SoundErr_ControlUnavail = SoundMakeError(0x8878001E), // the buffer was made without that control
    SoundErr_BufferLost = SoundMakeError(0x88780096),
    SoundErr_NoDriver = SoundMakeError(0x88780078),       // no device to open
    SoundErr_ObjectNotFound = SoundMakeError(0x88781161), // no such effect at that place
    SoundErr_Uninitialized = SoundMakeError(0x887800AA),  // the device is not open
};

constexpr bool SoundSucceeded(SoundResult result)
{
    return result >= 0;
}
constexpr bool SoundFailed(SoundResult result)
{
    return result < 0;
}

// ---- Ranges ----
constexpr int32_t SoundVolumeMin = -10000;
constexpr int32_t SoundVolumeMax = 0;
constexpr int32_t SoundPanLeft = -10000;
constexpr int32_t SoundPanRight = 10000;
constexpr uint32_t SoundFrequencyOriginal = 0; // SetFrequency: back to the format's rate
constexpr uint32_t SoundFrequencyMin = 100;
constexpr uint32_t SoundFrequencyMax = 200000;
constexpr uint32_t SoundBufferBytesMin = 4;
constexpr uint32_t SoundBufferBytesMax = 0x0FFFFFFF;
constexpr uint32_t SoundMaxFx = 9;

// ---- Buffer description ----
enum : uint32_t
{
    SoundBuffer_Primary = 0x1,
    SoundBuffer_Static = 0x2,
    SoundBuffer_LocHardware = 0x4,
    SoundBuffer_LocSoftware = 0x8,
    SoundBuffer_Ctrl3d = 0x10,
    SoundBuffer_CtrlFrequency = 0x20,
    SoundBuffer_CtrlPan = 0x40,
    SoundBuffer_CtrlVolume = 0x80,
    SoundBuffer_CtrlFx = 0x200,
    SoundBuffer_GetCurrentPosition2 = 0x10000,
    SoundBuffer_Mute3dAtMaxDistance = 0x20000,

    // The two starting sets of a sound's buffer: hardware 3D, and every other type.
    SoundBuffer_Hard3dSet = SoundBuffer_Ctrl3d | SoundBuffer_CtrlFrequency | SoundBuffer_CtrlVolume |
                            SoundBuffer_Static | SoundBuffer_GetCurrentPosition2 |
                            SoundBuffer_Mute3dAtMaxDistance, // 0x300B2
    SoundBuffer_PlainSet = SoundBuffer_CtrlFrequency | SoundBuffer_CtrlVolume | SoundBuffer_Static |
                           SoundBuffer_GetCurrentPosition2,                                     // 0x100A2
    SoundBuffer_PrimarySet = SoundBuffer_Primary | SoundBuffer_Ctrl3d | SoundBuffer_CtrlVolume, // 0x91
};

// How a 3D buffer is placed for the ear.
enum ESound3dAlgorithm : uint32_t
{
    Sound3dAlgorithm_Default = 0,
    Sound3dAlgorithm_NoVirtualization = 1,
    Sound3dAlgorithm_HrtfFull = 2,
    Sound3dAlgorithm_HrtfLight = 3,
};

// PCM only: format tag 1, 1 or 2 channels, 8 (unsigned) or 16 (signed) bits,
// block alignment = channels x bits / 8, 100 .. 200000 samples per second.
struct SSoundFormat
{
    uint16_t m_FormatTag = 1;
    uint16_t m_Channels = 0;
    uint32_t m_SamplesPerSec = 0;
    uint32_t m_AvgBytesPerSec = 0;
    uint16_t m_BlockAlign = 0;
    uint16_t m_BitsPerSample = 0;
};
constexpr uint16_t SoundFormat_Pcm = 1;

// A primary buffer has no size and no format; a secondary buffer has both.
struct SSoundBufferDescription
{
    uint32_t m_Flags = 0;
    uint32_t m_BufferBytes = 0;
    SSoundFormat m_Format{};
    ESound3dAlgorithm m_Algorithm3d = Sound3dAlgorithm_Default;
};

// ---- Device capabilities ----
struct SSoundCaps
{
    uint32_t m_MinSecondarySampleRate = SoundFrequencyMin;
    uint32_t m_MaxSecondarySampleRate = SoundFrequencyMax;
    uint32_t m_PrimaryBuffers = 1;
    uint32_t m_MaxHwMixingStaticBuffers = 0;
    uint32_t m_FreeHwMixingStaticBuffers = 0;
    uint32_t m_MaxHw3dStaticBuffers = 0;
    uint32_t m_FreeHw3dStaticBuffers = 0;
    uint32_t m_TotalHwMemBytes = 0;
    uint32_t m_FreeHwMemBytes = 0;
    uint32_t m_MaxContigFreeHwMemBytes = 0;
};

// ---- Playing and status ----
enum : uint32_t
{
    SoundPlay_Looping = 0x1,

    SoundStatus_Playing = 0x1,
    SoundStatus_BufferLost = 0x2,
    SoundStatus_Looping = 0x4,

    // Lock: from the write cursor instead of the offset; the whole buffer.
    SoundLock_FromWriteCursor = 0x1,
    SoundLock_EntireBuffer = 0x2,

    SoundCooperative_Normal = 1,
    SoundCooperative_Priority = 2,
    SoundCooperative_Exclusive = 3,
};

// ---- 3D ----
// When a 3D setting takes effect: at once, or at the listener's next CommitDeferredSettings.
enum ESoundApply : uint32_t
{
    SoundApply_Immediate = 0,
    SoundApply_Deferred = 1,
};

// A 3D buffer's mode: positions in the world, positions relative to the
// listener, or no 3D processing at all (played as a plain buffer).
enum ESound3dMode : uint32_t
{
    Sound3dMode_Normal = 0,
    Sound3dMode_HeadRelative = 1,
    Sound3dMode_Disable = 2,
};

struct SSoundVector
{
    float m_X = 0.f;
    float m_Y = 0.f;
    float m_Z = 0.f;
    bool operator==(const SSoundVector&) const = default;
};

// Every 3D value of a buffer, in the order a sound resource holds them.
struct SSound3dParams
{
    SSoundVector m_Position{};
    SSoundVector m_Velocity{};
    uint32_t m_InsideConeAngle = 360;  // degrees
    uint32_t m_OutsideConeAngle = 360; // degrees
    SSoundVector m_ConeOrientation{0.f, 0.f, 1.f};
    int32_t m_ConeOutsideVolume = 0;
    float m_MinDistance = 1.f;
    float m_MaxDistance = 1e9f;
    uint32_t m_Mode = Sound3dMode_Normal;
    bool operator==(const SSound3dParams&) const = default;
};

// The 3D side of a buffer made with SoundBuffer_Ctrl3d.
class CSound3dBuffer : public CSoundCounted
{
public:
    virtual SoundResult SetPosition(float x, float y, float z, ESoundApply apply) = 0;
    virtual SoundResult SetVelocity(float x, float y, float z, ESoundApply apply) = 0;
    virtual SoundResult SetMode(uint32_t mode, ESoundApply apply) = 0;
    // Distances above 0; the maximum not below the minimum once both are set.
    virtual SoundResult SetMinDistance(float distance, ESoundApply apply) = 0;
    virtual SoundResult SetMaxDistance(float distance, ESoundApply apply) = 0;
    virtual SoundResult SetConeOrientation(float x, float y, float z, ESoundApply apply) = 0;
    // Degrees 0..360, inside not above outside.
    virtual SoundResult SetConeAngles(uint32_t inside, uint32_t outside, ESoundApply apply) = 0;
    virtual SoundResult SetConeOutsideVolume(int32_t volume, ESoundApply apply) = 0;
    virtual SoundResult SetAllParameters(const SSound3dParams& params, ESoundApply apply) = 0;
    // The values in effect (deferred ones once committed).
    virtual SoundResult GetAllParameters(SSound3dParams& params) = 0;
};

// The listener of the primary buffer. Orientation: the front and the top
// vectors, neither zero nor parallel to the other.
class CSoundListener : public CSoundCounted
{
public:
    virtual SoundResult SetPosition(float x, float y, float z, ESoundApply apply) = 0;
    virtual SoundResult SetVelocity(float x, float y, float z, ESoundApply apply) = 0;
    virtual SoundResult SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                       float topZ, ESoundApply apply) = 0;
    virtual SoundResult GetPosition(SSoundVector& position) = 0;
    virtual SoundResult GetVelocity(SSoundVector& velocity) = 0;
    virtual SoundResult GetOrientation(SSoundVector& front, SSoundVector& top) = 0;
    // Applies every deferred setting of the listener and of the 3D buffers.
    virtual SoundResult CommitDeferredSettings() = 0;
};

// ---- Effects ----
// Effect kinds, as an effect resource numbers them.
enum ESoundFxKind : uint32_t
{
    SoundFx_Chorus = 0,
    SoundFx_Compressor = 1,
    SoundFx_Distortion = 2,
    SoundFx_Echo = 3,
    SoundFx_Flanger = 4,
    SoundFx_Gargle = 5,
    SoundFx_ParamEq = 6,
    SoundFx_I3dl2Reverb = 7,
    SoundFx_WavesReverb = 8,
    SoundFx_KindCount = 9,
};

struct SSoundFxDescription
{
    uint32_t m_Flags = 0;
    uint32_t m_Kind = SoundFx_Chorus;
};

// What SetFx answers for each description.
enum : uint32_t
{
    SoundFxResult_LocHardware = 0,
    SoundFxResult_LocSoftware = 1,
    SoundFxResult_Unallocated = 2,
    SoundFxResult_Failed = 3,
    SoundFxResult_Unknown = 4,
};

// The I3DL2 reverb's presets: 0..29 the environments, 30 none (the
// parameter block is used instead).
constexpr uint32_t SoundReverbPresetCount = 30;
// Its quality: 0..3.
constexpr int32_t SoundReverbQualityMax = 3;

// One effect of a buffer's chain (valid until the chain is set again).
class CSoundFx : public CSoundCounted
{
public:
    virtual uint32_t GetKind() const = 0;
    // The kind's parameter block, as the effect resource keeps it; bytes at most SoundFxParamsMax.
    virtual SoundResult SetAllParameters(const void* params, size_t bytes) = 0;
    // I3DL2 reverb only (SoundErr_Unsupported on the others).
    virtual SoundResult SetPreset(uint32_t preset) = 0;
    virtual SoundResult SetQuality(int32_t quality) = 0;
};
constexpr size_t SoundFxParamsMax = 256;

// ---- Buffers ----
// A primary or secondary buffer. The primary buffer takes Play (looping),
// Stop, SetVolume, GetVolume, GetStatus and GetListener; the other calls
// answer SoundErr_InvalidCall on it.
class CSoundBuffer : public CSoundCounted
{
public:
    virtual const SSoundBufferDescription& GetDescription() const = 0;

    // One region from offset to the end of the buffer or of the bytes asked,
    // and the rest from the buffer's start as a second region (none when the
    // bytes fit). SoundLock_EntireBuffer ignores offset and bytes.
    virtual SoundResult Lock(uint32_t offset, uint32_t bytes, void*& first, uint32_t& firstBytes,
                             void*& second, uint32_t& secondBytes, uint32_t flags) = 0;
    // Gives back the regions of the last Lock.
    virtual SoundResult Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) = 0;

    // flags: SoundPlay_Looping or 0. A buffer that plays to its end without
    // looping stops with its cursor at 0.
    virtual SoundResult Play(uint32_t flags) = 0;
    // Keeps the cursor where it is.
    virtual SoundResult Stop() = 0;
    virtual SoundResult SetCurrentPosition(uint32_t offset) = 0;
    // The play cursor and the write cursor, in bytes (either may be null).
    virtual SoundResult GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
    // SoundStatus_* bits; 0 when stopped.
    virtual SoundResult GetStatus(uint32_t& status) = 0;
    // Makes a lost buffer playable again; its bytes are silence until refilled.
    virtual SoundResult Restore() = 0;

    // Needs SoundBuffer_CtrlVolume (-10000..0).
    virtual SoundResult SetVolume(int32_t volume) = 0;
    virtual SoundResult GetVolume(int32_t& volume) = 0;
    // Needs SoundBuffer_CtrlPan (-10000..10000).
    virtual SoundResult SetPan(int32_t pan) = 0;
    virtual SoundResult GetPan(int32_t& pan) = 0;
    // Needs SoundBuffer_CtrlFrequency (100..200000 Hz, or SoundFrequencyOriginal).
    virtual SoundResult SetFrequency(uint32_t frequency) = 0;
    virtual SoundResult GetFrequency(uint32_t& frequency) = 0;

    // Needs SoundBuffer_Ctrl3d.
    virtual SoundResult Get3dBuffer(CSoundRef<CSound3dBuffer>& buffer) = 0;
    // The primary buffer only.
    virtual SoundResult GetListener(CSoundRef<CSoundListener>& listener) = 0;

    // Needs SoundBuffer_CtrlFx; count 0..SoundMaxFx; results (count entries,
    // may be null) get one SoundFxResult_* each. Count 0 removes every effect.
    // An unknown kind fails the whole call (the chain stays as it was); so
    // does a count above SoundMaxFx: a caller applies the first nine. The
    // effect objects of the previous chain stop answering (SoundErr_InvalidCall).
    virtual SoundResult SetFx(uint32_t count, const SSoundFxDescription* descriptions, uint32_t* results) = 0;
    // The effect of that kind at that place of the chain.
    virtual SoundResult GetObjectInPath(uint32_t kind, uint32_t index, CSoundRef<CSoundFx>& fx) = 0;
};

// ---- The device ----
class ISoundDevice : public CSoundCounted
{
public:
    // Opens the default output device; every other call but GetCaps needs it open.
    virtual SoundResult Open() = 0;
    // The window the device plays for (taken, not needed) and SoundCooperative_*.
    virtual SoundResult SetCooperativeLevel(PlatformWindowHandle window, uint32_t level) = 0;
    virtual SoundResult GetCaps(SSoundCaps& caps) = 0;
    // Gathers the free hardware memory into one block (nothing without hardware memory).
    virtual SoundResult Compact() = 0;
    virtual SoundResult CreateSoundBuffer(const SSoundBufferDescription& description,
                                          CSoundRef<CSoundBuffer>& buffer) = 0;
    // The master volume of the music (-10000..1000).
    virtual SoundResult SetMusicVolume(int32_t volume) = 0;
    virtual SoundResult GetMusicVolume(int32_t& volume) = 0;
    // Moves a device without a clock of its own (the headless one) on by the
    // frame time; a device that plays in real time ignores it.
    virtual void Advance(double seconds) { (void)seconds; }
};
