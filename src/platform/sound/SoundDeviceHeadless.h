// The headless sound backend: a device that plays nothing aloud. It keeps
// every buffer's bytes in memory, moves the play cursors on a virtual clock
// that its caller steps (Step / Advance: the game with its frame time, tests
// by hand), mixes what plays into an in-memory float stereo stream at
// SoundMixRate, records every call with its values, and fails chosen calls
// on request, so that tests can check the port's volumes, pans and
// attenuation as numbers (GetGains) and as mixed samples (GetMix).
//
// Cursors: a playing buffer moves frequency frames a second (its
// SetFrequency value, else its format's rate), in whole source frames
// counted exactly against the mix clock. A looping buffer wraps at its end;
// one that is not looping stops at its end with its cursor back at 0.
//
// Gains (left, right) of a playing buffer, multiplied together:
// - volume: 10^(mB / 2000) for the buffer's volume and the primary buffer's;
// - pan: the side opposite the pan is attenuated by |pan| hundredths of a
//   decibel (pan 2000 leaves the right at 1 and the left at 0.1);
// - 3D (a buffer made with SoundBuffer_Ctrl3d whose mode is not
//   Sound3dMode_Disable): with p the buffer's position relative to the
//   listener (HeadRelative: its position as it is; Normal: its position minus
//   the listener's, seen along the listener's axes right = top x front, top,
//   front) and d = |p|:
//   - distance: 1 for d at most the minimum distance; min / d up to the
//     maximum distance; beyond it 0 when the buffer was made with
//     SoundBuffer_Mute3dAtMaxDistance, else min / max;
//   - cone: with a the angle between the cone orientation and the direction
//     from the buffer to the listener: 0 mB within half the inside angle, the
//     cone outside volume beyond half the outside angle, linear in mB between
//     (no cone when both angles are 360, or d is 0);
//   - left/right: with c the right component of p / d (0 when d is below
//     1e-5), the opposite side's gain is 1 - |c|: a buffer on the listener's
//     right (c = 1) is heard on the right channel only, one straight ahead
//     or behind on both alike.
//   A stereo buffer cannot be 3D (its creation fails); a mono buffer plays
//   its sample on both channels before the gains.
//
// Formats: 8-bit unsigned and 16-bit signed PCM, mono or stereo; samples are
// taken at the nearest frame below (no interpolation).
//
// The record (SSoundDeviceRecord, SSoundBufferRecord, the call log) keeps
// what the port asked: opens, the cooperative level, every buffer's creation
// with its flags and size, per buffer each play, stop, volume, pan,
// frequency, 3D position and effect chain with its parameters, the listener's
// positions and orientations, commits and music volumes. Histories keep their
// first SoundRecordHistoryLimit values (counts go on); the call log its first
// SoundCallLogLimit calls; the mix its first SoundMixKeptFrames frames after
// the last ClearMix, so that a long headless game run stays bounded.
#pragma once

#include "platform/sound/SoundDevice.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

constexpr uint32_t SoundMixRate = 48000;
constexpr size_t SoundMixKeptFrames = 10 * SoundMixRate;
constexpr size_t SoundRecordHistoryLimit = 4096;
constexpr size_t SoundCallLogLimit = 100000;
// Records of released buffers beyond this many are dropped, oldest first.
constexpr size_t SoundReleasedRecordLimit = 1024;

// The calls of the layer, by name: the call log's entries and FailCall's choices.
enum class ESoundCall : uint32_t
{
    // Device
    Open,
    SetCooperativeLevel,
    GetCaps,
    Compact,
    CreatePrimaryBuffer, // CreateSoundBuffer with SoundBuffer_Primary
    CreateBuffer,        // CreateSoundBuffer of a secondary buffer
    SetMusicVolume,
    GetMusicVolume,
    // Buffers
    Lock,
    Unlock,
    Play,
    Stop,
    SetCurrentPosition,
    GetCurrentPosition,
    GetStatus,
    Restore,
    SetVolume,
    GetVolume,
    SetPan,
    GetPan,
    SetFrequency,
    GetFrequency,
    Get3dBuffer,
    GetListener,
    SetFx,
    GetObjectInPath,
    // Effects
    FxSetAllParameters,
    FxSetPreset,
    FxSetQuality,
    // 3D buffers
    Buffer3dSetPosition,
    Buffer3dSetVelocity,
    Buffer3dSetMode,
    Buffer3dSetMinDistance,
    Buffer3dSetMaxDistance,
    Buffer3dSetConeOrientation,
    Buffer3dSetConeAngles,
    Buffer3dSetConeOutsideVolume,
    Buffer3dSetAllParameters,
    Buffer3dGetAllParameters,
    // Listener
    ListenerSetPosition,
    ListenerSetVelocity,
    ListenerSetOrientation,
    ListenerGetPosition,
    ListenerGetVelocity,
    ListenerGetOrientation,
    ListenerCommitDeferredSettings,

    Count
};

// "Open", "CreateBuffer", "Buffer3dSetPosition", ... (the enumerator's name).
const char* SoundCallName(ESoundCall call);

// One call: its buffer's id (0 for the device and the listener), its
// arguments as numbers, its result.
struct SSoundCall
{
    ESoundCall m_Call;
    uint32_t m_Buffer;
    std::vector<double> m_Args;
    SoundResult m_Result;
};

struct SSoundOrientation
{
    SSoundVector m_Front{};
    SSoundVector m_Top{};
    bool operator==(const SSoundOrientation&) const = default;
};

// What an effect of a chain was given, in order.
struct SSoundFxParamsRecord
{
    uint32_t m_Index = 0; // place in the chain
    uint32_t m_Kind = 0;
    ESoundCall m_Call = ESoundCall::FxSetAllParameters; // or FxSetPreset, FxSetQuality
    std::vector<uint8_t> m_Params;                      // FxSetAllParameters
    int32_t m_Value = 0;                                // FxSetPreset, FxSetQuality
};

// One buffer's record, kept after the buffer is released.
struct SSoundBufferRecord
{
    uint32_t m_Id = 0; // 1, 2, ... in creation order
    bool m_IsAlive = true;
    SSoundBufferDescription m_Description{};
    uint32_t m_Plays = 0;
    uint32_t m_LoopingPlays = 0;
    uint32_t m_Stops = 0;       // Stop calls that succeeded
    uint32_t m_EndsReached = 0; // stops at the end of a buffer that was not looping
    uint32_t m_Locks = 0;
    uint32_t m_Restores = 0;
    std::vector<int32_t> m_Volumes;
    std::vector<int32_t> m_Pans;
    std::vector<uint32_t> m_Frequencies;
    std::vector<SSoundVector> m_Positions; // 3D positions as set (deferred ones too)
    std::vector<SSound3dParams> m_AllParameters;
    std::vector<std::vector<uint32_t>> m_FxChains; // kinds of each accepted SetFx, empty for a removal
    std::vector<SSoundFxParamsRecord> m_FxParams;
};

// The device's own record.
struct SSoundDeviceRecord
{
    uint32_t m_Opens = 0;
    uint32_t m_CooperativeLevel = 0;
    PlatformWindowHandle m_Window = nullptr;
    uint32_t m_Compacts = 0;
    uint32_t m_PrimaryBuffers = 0;                 // primary buffer creations that succeeded
    uint32_t m_PrimaryId = 0;                      // the primary buffer's record (its plays and volumes)
    std::vector<SSoundVector> m_ListenerPositions; // as set, deferred ones too
    std::vector<SSoundVector> m_ListenerVelocities;
    std::vector<SSoundOrientation> m_ListenerOrientations;
    uint32_t m_Commits = 0;
    std::vector<int32_t> m_MusicVolumes;
};

class CSoundBufferHeadless;

class CSoundDeviceHeadless : public ISoundDevice
{
public:
    CSoundDeviceHeadless();
    ~CSoundDeviceHeadless() override;

    SoundResult Open() override;
    SoundResult SetCooperativeLevel(PlatformWindowHandle window, uint32_t level) override;
    SoundResult GetCaps(SSoundCaps& caps) override;
    SoundResult Compact() override;
    SoundResult CreateSoundBuffer(const SSoundBufferDescription& description,
                                  CSoundRef<CSoundBuffer>& buffer) override;
    SoundResult SetMusicVolume(int32_t volume) override;
    SoundResult GetMusicVolume(int32_t& volume) override;

    // ---- The virtual clock ----
    // Moves every playing buffer on and mixes the time into the stream.
    void Advance(double seconds) override;
    void Step(uint32_t milliseconds) { Advance(milliseconds * 0.001); }
    // Output frames mixed since the device was made.
    uint64_t GetMixedFrames() const { return m_MixedFrames; }

    // ---- The mix ----
    // Interleaved left, right floats at SoundMixRate (1.0 a full-scale sample).
    const std::vector<float>& GetMix() const { return m_Mix; }
    size_t GetMixFrameCount() const { return m_Mix.size() / 2; }
    void ClearMix() { m_Mix.clear(); }
    // Off: cursors move and nothing is mixed (a caller that wants no samples).
    void SetMixes(bool mixes) { m_Mixes = mixes; }

    // The (left, right) gains the mix gives buffer now (0, 0 when it does not play).
    bool GetGains(const CSoundBuffer* buffer, float& left, float& right) const;

    // ---- The record ----
    const SSoundDeviceRecord& GetRecord() const { return m_Record; }
    const std::vector<SSoundBufferRecord>& GetBufferRecords() const { return m_BufferRecords; }
    // A buffer's record by the buffer (alive) or by its id; null when unknown.
    const SSoundBufferRecord* FindRecord(const CSoundBuffer* buffer) const;
    const SSoundBufferRecord* FindRecord(uint32_t id) const;
    // The id of a buffer this device made (0 otherwise).
    uint32_t GetBufferId(const CSoundBuffer* buffer) const;
    // Secondary buffers now alive.
    size_t GetLiveBufferCount() const;
    const std::vector<SSoundCall>& GetCalls() const { return m_Calls; }
    size_t CountCalls(ESoundCall call) const;
    size_t CountCalls(ESoundCall call, uint32_t buffer) const;
    // The last call of that kind; null when none.
    const SSoundCall* LastCall(ESoundCall call) const;
    // Forgets the calls, the histories of the records and the mix (the
    // records of live buffers stay, with empty histories).
    void ClearRecords();

    // ---- Faults and machine ----
    // The next times calls of that kind fail with result (before any check;
    // the call is logged with it). times 0 stops failing it.
    void FailCall(ESoundCall call, SoundResult result = SoundErr_Generic, uint32_t times = UINT32_MAX);
    void ClearFailures();
    // Every secondary buffer is lost: it stops, Play and Lock answer
    // SoundErr_BufferLost and its status says so until Restore.
    void LoseBuffers();
    // The capabilities GetCaps answers (none of hardware memory or buffers
    // unless set); hardware placement is accepted only while they offer free
    // static buffers.
    void SetCaps(const SSoundCaps& caps) { m_Caps = caps; }
    bool IsOpen() const { return m_IsOpen; }

private:
    friend class CSoundBufferHeadless;
    friend class CSoundListenerHeadless;
    friend class CSound3dBufferHeadless;
    friend class CSoundFxHeadless;

    struct SListenerState
    {
        SSoundVector m_Position{};
        SSoundVector m_Velocity{};
        SSoundVector m_Front{0.f, 0.f, 1.f};
        SSoundVector m_Top{0.f, 1.f, 0.f};
    };

    // The injected failure of a call when one is due (counted down), else SoundOk.
    SoundResult Injected(ESoundCall call);
    // Logs a call with its result; returns the result.
    SoundResult Log(ESoundCall call, uint32_t buffer, std::initializer_list<double> args, SoundResult result);
    SSoundBufferRecord* Record(uint32_t id);
    // Appends a value to a history unless it is full.
    template <typename T>
    static void Keep(std::vector<T>& history, const T& value)
    {
        if (history.size() < SoundRecordHistoryLimit)
            history.push_back(value);
    }
    void Commit();
    void Unregister(CSoundBufferHeadless* buffer);
    // A buffer's gains now (volume, pan, 3D, primary volume).
    void ComputeGains(const CSoundBufferHeadless& buffer, float& left, float& right) const;
    void MixFrames(uint32_t frames);

    bool m_IsOpen = false;
    bool m_Mixes = true;
    SSoundCaps m_Caps{};
    int32_t m_MusicVolume = 0;
    CSoundBufferHeadless* m_Primary = nullptr; // while alive
    SListenerState m_Listener;
    SListenerState m_ListenerPending;
    bool m_ListenerHasPending = false;
    std::vector<CSoundBufferHeadless*> m_Buffers; // secondary buffers alive, in creation order
    uint32_t m_NextId = 1;

    double m_ClockSeconds = 0.0;
    uint64_t m_MixedFrames = 0;
    std::vector<float> m_Mix;

    SSoundDeviceRecord m_Record;
    std::vector<SSoundBufferRecord> m_BufferRecords;
    std::vector<SSoundCall> m_Calls;

    struct SFailure
    {
        uint32_t m_Times = 0;
        SoundResult m_Result = SoundErr_Generic;
    };
    std::array<SFailure, static_cast<size_t>(ESoundCall::Count)> m_Failures{};
};
