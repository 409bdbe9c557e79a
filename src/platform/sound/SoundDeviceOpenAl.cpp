/*
 * Implements the sound device interface over OpenAL, using the loopback, HRTF, EFX, direct-channel
 * and output-limiter extensions where the library offers them. CSoundDeviceAl owns the ALC device
 * and context. Each secondary CSoundBufferAl keeps its bytes in memory and plays them through one
 * AL source: from one whole AL buffer, or, once written in parts, from two half buffers that
 * Service queues in turn. The 3D buffer, listener and effect objects change state on their buffer
 * or device and push it to the library; deferred changes wait in pending copies until
 * CommitDeferredSettings. Callers Open the device before creating buffers and call Advance often,
 * so that ended and streamed buffers are serviced.
 */
#include "platform/sound/SoundDeviceOpenAl.h"

#include "platform/sound/SoundEffectsOpenAl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

namespace
{
constexpr double Pi = 3.14159265358979323846;
// Above 1: the gain raised on a plain buffer to keep its louder side at its volume.
constexpr float SourceMaxGain = 4.f;

// Hundredths of a decibel to a linear gain: 0 gives 1, -1000 gives 10^-0.5 ≈ 0.316, -2000 gives
// 0.1 and -10000 gives 1e-5.
float AlGain(double hundredthsOfDecibel)
{
    return float(std::pow(10.0, hundredthsOfDecibel / 2000.0));
}

bool AlIsFinite(float x, float y, float z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// Computed in double so that large float components do not lose precision when squared.
double AlLength(const SSoundVector& a)
{
    return std::sqrt(double(a.m_X) * a.m_X + double(a.m_Y) * a.m_Y + double(a.m_Z) * a.m_Z);
}

SSoundVector AlCross(const SSoundVector& a, const SSoundVector& b)
{
    return {a.m_Y * b.m_Z - a.m_Z * b.m_Y, a.m_Z * b.m_X - a.m_X * b.m_Z, a.m_X * b.m_Y - a.m_Y * b.m_X};
}

// The format must be PCM with 8 or 16 bits, one or two channels, a block alignment of exactly one
// frame (2 for 16-bit mono, 4 for 16-bit stereo) and a rate in the device's allowed range.
bool AlIsValidFormat(const SSoundFormat& format)
{
    return format.m_FormatTag == SoundFormat_Pcm && (format.m_Channels == 1 || format.m_Channels == 2) &&
           (format.m_BitsPerSample == 8 || format.m_BitsPerSample == 16) &&
           format.m_BlockAlign == format.m_Channels * format.m_BitsPerSample / 8 &&
           format.m_SamplesPerSec >= SoundFrequencyMin && format.m_SamplesPerSec <= SoundFrequencyMax;
}

// Applies the same checks as the single setters of CSound3dBufferAl to a whole parameter set, so
// SetAllParameters accepts exactly what the separate calls would.
bool AlIsValid3d(const SSound3dParams& p)
{
    return AlIsFinite(p.m_Position.m_X, p.m_Position.m_Y, p.m_Position.m_Z) &&
           AlIsFinite(p.m_Velocity.m_X, p.m_Velocity.m_Y, p.m_Velocity.m_Z) &&
           AlIsFinite(p.m_ConeOrientation.m_X, p.m_ConeOrientation.m_Y, p.m_ConeOrientation.m_Z) &&
           p.m_InsideConeAngle <= 360 && p.m_OutsideConeAngle <= 360 &&
           p.m_ConeOutsideVolume >= SoundVolumeMin && p.m_ConeOutsideVolume <= SoundVolumeMax &&
           std::isfinite(p.m_MinDistance) && p.m_MinDistance > 0.f && std::isfinite(p.m_MaxDistance) &&
           p.m_MaxDistance > 0.f && p.m_Mode <= Sound3dMode_Disable;
}

// Only called on formats that AlIsValidFormat passed, so any bit depth other than 8 here is 16.
ALenum AlFormat(const SSoundFormat& format)
{
    if (format.m_Channels == 1)
        return format.m_BitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return format.m_BitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// The library's panning of a mono source relative to the listener, by whole
// degrees to the right: the near (right) and far (left) channel gains.
struct SPanLaw
{
    // The table holds one entry per whole degree from 0 (straight ahead) to 90 (fully right), 91
    // entries in each array.
    static constexpr int Degrees = 90;
    float m_Near[Degrees + 1];
    float m_Far[Degrees + 1];
    bool m_IsMeasured = false;

    // A law of our own when the library's cannot be read: the far side fades
    // out linearly up to 60 degrees.
    SPanLaw()
    {
        // This default stands in whenever measuring fails. Near stays 1 and far drops to 0 at 60
        // degrees, so at 30 degrees the far gain is 0.5.
        for (int d = 0; d <= Degrees; ++d)
        {
            m_Near[d] = 1.f;
            m_Far[d] = std::max(0.f, 1.f - float(d) / 60.f);
        }
    }

    // The angle (radians) whose far / near ratio is ratio (0..1), and the near gain there.
    void Find(float ratio, double& angle, float& nearGain) const
    {
        // Searches adjacent degrees for the pair whose far/near ratios bracket ratio. The ratio
        // falls as the angle grows, so the first bracket found is used and the angle is
        // interpolated between them. With the default law, a ratio of 0.1 (pan 2000) lies between
        // 54 and 55 degrees at t = 0, which gives 54 degrees and a near gain of 1.
        for (int d = 0; d < Degrees; ++d)
        {
            // A zero near gain is read as a ratio of 0, so the division never takes a zero
            // divisor.
            const float r0 = m_Near[d] > 0.f ? m_Far[d] / m_Near[d] : 0.f;
            const float r1 = m_Near[d + 1] > 0.f ? m_Far[d + 1] / m_Near[d + 1] : 0.f;
            if (ratio <= r0 && ratio >= r1)
            {
                // Equal ratios, as on the flat end of the default law where every far gain is 0,
                // give t = 0 and the lower degree.
                const float t = r0 > r1 ? (r0 - ratio) / (r0 - r1) : 0.f;
                angle = (d + t) * Pi / 180.0;
                nearGain = m_Near[d] + t * (m_Near[d + 1] - m_Near[d]);
                return;
            }
        }
        // No bracket was found. A ratio of 1 or more means no pan and gives the centre; anything
        // lower falls to the last degree.
        angle = ratio >= 1.f ? 0.0 : Degrees * Pi / 180.0;
        nearGain = ratio >= 1.f ? m_Near[0] : m_Near[Degrees];
    }
};

// Reads the library's panning law from a loopback device (stereo, no HRTF).
SPanLaw MeasurePanLaw()
{
    // Starts from the default law, so every early return gives a usable table.
    SPanLaw law;
    if (!SoundOpenAlHasLoopback())
        return law;
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!device)
        return law;
    // Stereo float output at 48000 Hz with HRTF off, so that the two output channels are plain
    // left and right.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 48000,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 0};
    // The current context is saved so that it can be restored below, whether measuring succeeds or
    // not.
    ALCcontext* previous = alcGetCurrentContext();
    ALCcontext* context = alcCreateContext(device, attributes);
    if (context && alcMakeContextCurrent(context))
    {
        // A constant level of half full scale. Doubling the rendered float sample therefore gives
        // the channel gain directly.
        const int16_t samples[64] = {
            16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384,
            16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384,
            16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384,
            16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384,
            16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384};
        ALuint buffer = 0;
        ALuint source = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, samples, sizeof(samples), 48000);
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, ALint(buffer));
        // The source sits relative to the listener, loops so that it never runs dry while
        // rendering, and has rolloff 0, so only its direction changes the output.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcei(source, AL_LOOPING, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.f);
        bool good = alGetError() == AL_NO_ERROR;
        float out[2 * 16];
        // For each degree the source is placed on the unit circle in the horizontal plane: x = sin
        // a to the right, z = -cos a in front, since OpenAL's front is -z. Stop and Play restart
        // it at the new place before 16 frames are rendered.
        for (int d = 0; good && d <= SPanLaw::Degrees; ++d)
        {
            const double a = d * Pi / 180.0;
            alSourceStop(source);
            alSource3f(source, AL_POSITION, float(std::sin(a)), 0.f, float(-std::cos(a)));
            alSourcePlay(source);
            alcRenderSamplesSOFT(device, out, 16);
            // The last of the 16 rendered frames is read. Right, at odd indices, is the near side
            // for a source on the right; left is the far side.
            law.m_Near[d] = out[2 * 15 + 1] * 2.f;
            law.m_Far[d] = std::max(0.f, out[2 * 15] * 2.f);
            // The loop ends as soon as a near gain of 0.01 or less appears. In that case the whole
            // table falls back to the default law below.
            good = law.m_Near[d] > 0.01f;
        }
        alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
        law.m_IsMeasured = good;
        if (!good)
            law = SPanLaw();
    }
    // The previous context is restored in every case, including when the loopback context could
    // not be created.
    alcMakeContextCurrent(previous);
    if (context)
        alcDestroyContext(context);
    alcCloseDevice(device);
    return law;
}

const SPanLaw& PanLaw()
{
    // Function-local static: measured once, on first use, and initialized once even under
    // concurrent calls. Open calls this so that the measurement happens before any buffer needs
    // the table.
    static const SPanLaw law = MeasurePanLaw();
    return law;
}
} // namespace

// Loopback is a device-less (ALC) extension, so it is queried with a null device.
bool SoundOpenAlHasLoopback()
{
    return alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_TRUE;
}

// ---------------------------------------------------------------------------
// Objects

class CSoundDeviceAl;
class CSoundBufferAl;

// One effect in a buffer's chain: the library effect object and the auxiliary slot it is loaded
// into. Zero names mean not created.
struct SFxSlotAl
{
    uint32_t m_Kind = 0;
    ALenum m_Type = AL_EFFECT_NULL;
    ALuint m_Effect = 0;
    ALuint m_Slot = 0;
};

// Owns the ALC device and context. It also holds the listener state and the primary volume shared
// by all buffers, and the list of live secondary buffers that Advance, Commit and ApplyListener
// walk.
class CSoundDeviceAl : public CSoundDeviceOpenAl
{
public:
    explicit CSoundDeviceAl(const SSoundOpenAlOptions& options) : m_Options(options) {}
    ~CSoundDeviceAl() override;

    SoundResult Open() override;
    SoundResult SetCooperativeLevel(PlatformWindowHandle window, uint32_t level) override;
    SoundResult GetCaps(SSoundCaps& caps) override;
    SoundResult Compact() override;
    SoundResult CreateSoundBuffer(const SSoundBufferDescription& description,
                                  CSoundRef<CSoundBuffer>& buffer) override;
    SoundResult SetMusicVolume(int32_t volume) override;
    SoundResult GetMusicVolume(int32_t& volume) override;
    void Advance(double seconds) override;

    bool Render(float* out, uint32_t frames) override;
    bool HasHrtfData() const override { return m_HrtfCount > 0; }
    bool IsHrtfEnabled() const override;
    bool HasEfx() const override { return m_HasEfx; }
    uint32_t GetEffectSends() const override { return m_Sends; }

    // Makes this device's context the current one.
    void Use() const
    {
        // Every AL call acts on the current context, so each buffer and device entry point calls
        // this first.
        if (m_Context && alcGetCurrentContext() != m_Context)
            alcMakeContextCurrent(m_Context);
    }
    // The library's answer to a kind (AL_EFFECT_NULL when it has none).
    ALenum FxType(uint32_t kind) const { return kind < SoundFx_KindCount ? m_FxTypes[kind] : AL_EFFECT_NULL; }
    // Called from each buffer's destructor so that the device's loops never reach a released
    // buffer.
    void Unregister(CSoundBufferAl* buffer);
    // The listener's state as the interface gives it (left-handed).
    struct SListenerState
    {
        SSoundVector m_Position{};
        SSoundVector m_Velocity{};
        SSoundVector m_Front{0.f, 0.f, 1.f};
        SSoundVector m_Top{0.f, 1.f, 0.f};
    };
    void ApplyListener();
    void Commit();
    // Asks for HRTF on or off when it differs from the last request.
    void RequestHrtf(bool on);
    // The primary buffer's volume is the listener's AL gain, which scales every source at once.
    void SetPrimaryVolume(int32_t volume);

    SSoundOpenAlOptions m_Options;
    // Both are null until Open succeeds, and the destructor releases whichever is set.
    ALCdevice* m_Device = nullptr;
    ALCcontext* m_Context = nullptr;
    bool m_IsOpen = false;
    bool m_HasEfx = false;
    bool m_HasDirectChannels = false;
    // The auxiliary sends per source that the context granted, capped at SoundMaxFx. Effect i of a
    // chain uses send i, so a chain can be no longer than this.
    uint32_t m_Sends = 0;
    // The number of HRTF data sets the device reports. Zero leaves HRTF requests recorded but
    // never applied.
    ALCint m_HrtfCount = 0;
    // 0 or 1 after an explicit request, whether from loopback options or a 3D buffer's algorithm.
    // -1 leaves HRTF out of the context attributes altogether.
    int m_HrtfRequest = -1; // -1: the library's choice
    // Filled by Open with each kind's EFX type, or AL_EFFECT_NULL for kinds the library refused
    // when probed.
    ALenum m_FxTypes[SoundFx_KindCount] = {};
    int32_t m_MusicVolume = 0;
    int32_t m_PrimaryVolume = 0;
    CSoundBufferAl* m_Primary = nullptr;
    std::vector<CSoundBufferAl*> m_Buffers; // secondary buffers alive
    SListenerState m_Listener;
    SListenerState m_ListenerPending;
    bool m_ListenerHasPending = false;

private:
    std::vector<ALCint> Attributes(int hrtf) const;
};

// A sound buffer backed by one AL source. The primary buffer has no AL objects and forwards only
// its volume to the device.
class CSoundBufferAl : public CSoundBuffer
{
public:
    CSoundBufferAl(CSoundDeviceAl* device, const SSoundBufferDescription& description)
        : m_Device(device), m_Description(description),
          m_IsPrimary((description.m_Flags & SoundBuffer_Primary) != 0)
    {
    }
    ~CSoundBufferAl() override;

    // Makes the AL objects; false when the library refuses.
    bool Init();

    const SSoundBufferDescription& GetDescription() const override { return m_Description; }
    SoundResult Lock(uint32_t offset, uint32_t bytes, void*& first, uint32_t& firstBytes, void*& second,
                     uint32_t& secondBytes, uint32_t flags) override;
    SoundResult Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) override;
    SoundResult Play(uint32_t flags) override;
    SoundResult Stop() override;
    SoundResult SetCurrentPosition(uint32_t offset) override;
    SoundResult GetCurrentPosition(uint32_t* play, uint32_t* write) override;
    SoundResult GetStatus(uint32_t& status) override;
    SoundResult Restore() override { return SoundOk; } // OpenAL never loses a buffer
    SoundResult SetVolume(int32_t volume) override;
    SoundResult GetVolume(int32_t& volume) override;
    SoundResult SetPan(int32_t pan) override;
    SoundResult GetPan(int32_t& pan) override;
    SoundResult SetFrequency(uint32_t frequency) override;
    SoundResult GetFrequency(uint32_t& frequency) override;
    SoundResult Get3dBuffer(CSoundRef<CSound3dBuffer>& buffer) override;
    SoundResult GetListener(CSoundRef<CSoundListener>& listener) override;
    SoundResult SetFx(uint32_t count, const SSoundFxDescription* descriptions, uint32_t* results) override;
    SoundResult GetObjectInPath(uint32_t kind, uint32_t index, CSoundRef<CSoundFx>& fx) override;

    bool Has(uint32_t flag) const { return (m_Description.m_Flags & flag) != 0; }
    bool Is3d() const { return Has(SoundBuffer_Ctrl3d) && m_3d.m_Mode != Sound3dMode_Disable; }
    // Bytes per frame. FrameCount rounds down, so trailing bytes short of a whole frame are never
    // played.
    uint32_t Align() const { return m_Description.m_Format.m_BlockAlign; }
    uint32_t FrameCount() const { return uint32_t(m_Bytes.size() / Align()); }
    // The play rate used by GetFrequency and by the write cursor's lead. An unset frequency (0)
    // means the format's own rate.
    uint32_t Rate() const { return m_Frequency ? m_Frequency : m_Description.m_Format.m_SamplesPerSec; }
    // The halves: [0, split) and [split, frames).
    uint32_t Split() const { return FrameCount() / 2; }
    uint32_t HalfStart(int half) const { return half == 0 ? 0 : Split(); }
    uint32_t HalfFrames(int half) const { return half == 0 ? Split() : FrameCount() - Split(); }

    // Checks the source: a buffer that ended stops with its cursor at 0;
    // halves played are unqueued and, looping, queued again when due.
    void Service();
    // The play cursor in frames now.
    uint32_t CursorNow();
    // Plays from frame on (the looping flag kept), from fresh AL buffers.
    void StartAt(uint32_t frame);
    // Stops the source and drops its queue; the cursor stays in m_CursorFrame.
    void Halt();
    void Upload(ALuint buffer, uint32_t startFrame, uint32_t frames);
    void Queue(int half);
    // The source's gain, position and 3D values from the buffer's state.
    void ApplyGain();
    void ApplyPlacement();
    SoundResult Result() const { return alGetError() == AL_NO_ERROR ? SoundOk : SoundErr_Generic; }
    void RemoveFx();

    CSoundRef<CSoundDeviceAl> m_Device;
    SSoundBufferDescription m_Description;
    bool m_IsPrimary;
    // The buffer's contents. Lock hands out pointers into this vector, and Upload copies from it
    // into AL buffers.
    std::vector<uint8_t> m_Bytes;
    ALuint m_Source = 0;
    // The AL buffer that holds all the frames for unstreamed play. m_Halves holds the two halves
    // for streamed play.
    ALuint m_Whole = 0;
    ALuint m_Halves[2] = {};
    bool m_IsStreamed = false; // written in parts: plays from its two halves
    // Set when bytes change, so each AL buffer is uploaded again only just before it is next
    // queued or attached.
    bool m_WholeDirty = true;
    bool m_HalfDirty[2] = {true, true};
    // Mirrors the source's queue. CursorNow maps the source's offset through it, and Service pops
    // from the front as halves finish.
    std::deque<int> m_Queue; // halves on the source's queue, in play order
    bool m_IsPlaying = false;
    bool m_IsLooping = false;
    // The cursor kept while stopped. While playing, it is only the frame the last StartAt began
    // from.
    uint32_t m_CursorFrame = 0; // while not playing
    int32_t m_Volume = 0;
    int32_t m_Pan = 0;
    uint32_t m_Frequency = 0;
    SSound3dParams m_3d{};
    // Deferred 3D changes collect here until Commit copies them into m_3d. m_3dHasPending says
    // whether the copy is current.
    SSound3dParams m_3dPending{};
    bool m_3dHasPending = false;
    bool m_IsLocked = false;
    bool m_LockIsWhole = false;
    void* m_LockFirst = nullptr;
    void* m_LockSecond = nullptr;
    std::vector<SFxSlotAl> m_Fx;
    // Bumped on each accepted SetFx, so that effect objects from an earlier chain can tell that
    // their index no longer holds their effect.
    uint32_t m_FxGeneration = 0;
};

// The 3D controls of one buffer. Values are checked, then applied at once or held until the
// listener commits.
class CSound3dBufferAl : public CSound3dBuffer
{
public:
    explicit CSound3dBufferAl(CSoundBufferAl* buffer) : m_Buffer(buffer) {}

    SoundResult SetPosition(float x, float y, float z, ESoundApply apply) override
    {
        return Set(apply, AlIsFinite(x, y, z), [&](SSound3dParams& p) { p.m_Position = {x, y, z}; });
    }
    SoundResult SetVelocity(float x, float y, float z, ESoundApply apply) override
    {
        return Set(apply, AlIsFinite(x, y, z), [&](SSound3dParams& p) { p.m_Velocity = {x, y, z}; });
    }
    SoundResult SetMode(uint32_t mode, ESoundApply apply) override
    {
        return Set(apply, mode <= Sound3dMode_Disable, [&](SSound3dParams& p) { p.m_Mode = mode; });
    }
    SoundResult SetMinDistance(float distance, ESoundApply apply) override
    {
        return Set(apply, std::isfinite(distance) && distance > 0.f,
                   [&](SSound3dParams& p) { p.m_MinDistance = distance; });
    }
    SoundResult SetMaxDistance(float distance, ESoundApply apply) override
    {
        return Set(apply, std::isfinite(distance) && distance > 0.f,
                   [&](SSound3dParams& p) { p.m_MaxDistance = distance; });
    }
    SoundResult SetConeOrientation(float x, float y, float z, ESoundApply apply) override
    {
        return Set(apply, AlIsFinite(x, y, z), [&](SSound3dParams& p) { p.m_ConeOrientation = {x, y, z}; });
    }
    SoundResult SetConeAngles(uint32_t inside, uint32_t outside, ESoundApply apply) override
    {
        return Set(apply, inside <= 360 && outside <= 360,
                   [&](SSound3dParams& p)
                   {
                       p.m_InsideConeAngle = inside;
                       p.m_OutsideConeAngle = outside;
                   });
    }
    SoundResult SetConeOutsideVolume(int32_t volume, ESoundApply apply) override
    {
        return Set(apply, volume >= SoundVolumeMin && volume <= SoundVolumeMax,
                   [&](SSound3dParams& p) { p.m_ConeOutsideVolume = volume; });
    }
    SoundResult SetAllParameters(const SSound3dParams& params, ESoundApply apply) override
    {
        return Set(apply, AlIsValid3d(params), [&](SSound3dParams& p) { p = params; });
    }
    SoundResult GetAllParameters(SSound3dParams& params) override
    {
        // Answers the applied values; changes still deferred are not shown.
        params = m_Buffer->m_3d;
        return SoundOk;
    }

private:
    template <typename F>
    SoundResult Set(ESoundApply apply, bool valid, F&& change)
    {
        // The check comes first, so an invalid value or an unknown apply mode changes neither the
        // pending nor the applied state.
        CSoundBufferAl& buffer = *m_Buffer;
        if (!valid || apply > SoundApply_Deferred)
            return SoundErr_InvalidParam;
        // The pending copy starts from the applied state, so a deferred change to one field keeps
        // every other field as it stands.
        if (!buffer.m_3dHasPending)
            buffer.m_3dPending = buffer.m_3d;
        // An immediate change also goes into the pending copy. Without this, a later Commit of
        // earlier deferred changes would put the old value back.
        change(buffer.m_3dPending);
        if (apply == SoundApply_Deferred)
        {
            buffer.m_3dHasPending = true;
            return SoundOk;
        }
        change(buffer.m_3d);
        // The pending flag clears only when nothing else is still deferred. Otherwise the earlier
        // deferred changes wait for Commit.
        if (buffer.m_3dPending == buffer.m_3d)
            buffer.m_3dHasPending = false;
        buffer.m_Device->Use();
        buffer.ApplyPlacement();
        return SoundOk;
    }

    CSoundRef<CSoundBufferAl> m_Buffer;
};

// The listener controls, kept on the device. Like the 3D buffer, it applies changes at once or
// holds them until CommitDeferredSettings.
class CSoundListenerAl : public CSoundListener
{
public:
    explicit CSoundListenerAl(CSoundDeviceAl* device) : m_Device(device) {}

    SoundResult SetPosition(float x, float y, float z, ESoundApply apply) override
    {
        return Set(apply, AlIsFinite(x, y, z),
                   [&](CSoundDeviceAl::SListenerState& s) {
                       s.m_Position = {x, y, z};
                   });
    }
    SoundResult SetVelocity(float x, float y, float z, ESoundApply apply) override
    {
        return Set(apply, AlIsFinite(x, y, z),
                   [&](CSoundDeviceAl::SListenerState& s) {
                       s.m_Velocity = {x, y, z};
                   });
    }
    SoundResult SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                               ESoundApply apply) override
    {
        const SSoundVector front{frontX, frontY, frontZ};
        const SSoundVector top{topX, topY, topZ};
        // Front and top must be finite and non-zero, and must not be parallel. The cross product's
        // length, taken relative to the two lengths, has to exceed 1e-6; for example, front
        // (0,0,1) with top (0,0,2) is refused.
        const bool valid = AlIsFinite(frontX, frontY, frontZ) && AlIsFinite(topX, topY, topZ) &&
                           AlLength(front) > 1e-6 && AlLength(top) > 1e-6 &&
                           AlLength(AlCross(top, front)) > 1e-6 * AlLength(top) * AlLength(front);
        return Set(apply, valid,
                   [&](CSoundDeviceAl::SListenerState& s)
                   {
                       s.m_Front = front;
                       s.m_Top = top;
                   });
    }
    SoundResult GetPosition(SSoundVector& position) override
    {
        // The getters answer the applied state, not deferred values.
        position = m_Device->m_Listener.m_Position;
        return SoundOk;
    }
    SoundResult GetVelocity(SSoundVector& velocity) override
    {
        velocity = m_Device->m_Listener.m_Velocity;
        return SoundOk;
    }
    SoundResult GetOrientation(SSoundVector& front, SSoundVector& top) override
    {
        front = m_Device->m_Listener.m_Front;
        top = m_Device->m_Listener.m_Top;
        return SoundOk;
    }
    SoundResult CommitDeferredSettings() override
    {
        m_Device->Commit();
        return SoundOk;
    }

private:
    template <typename F>
    SoundResult Set(ESoundApply apply, bool valid, F&& change)
    {
        CSoundDeviceAl& device = *m_Device;
        if (!valid || apply > SoundApply_Deferred)
            return SoundErr_InvalidParam;
        // The same pending scheme as CSound3dBufferAl::Set: an immediate change goes into both
        // copies. Here the pending flag is left set until Commit.
        if (!device.m_ListenerHasPending)
            device.m_ListenerPending = device.m_Listener;
        change(device.m_ListenerPending);
        if (apply == SoundApply_Deferred)
        {
            device.m_ListenerHasPending = true;
            return SoundOk;
        }
        change(device.m_Listener);
        device.ApplyListener();
        return SoundOk;
    }

    CSoundRef<CSoundDeviceAl> m_Device;
};

class CSoundFxAl : public CSoundFx
{
public:
    // Captures the slot's kind and the buffer's chain generation at creation. Every call checks
    // that generation before using m_Index.
    CSoundFxAl(CSoundBufferAl* buffer, uint32_t index)
        : m_Buffer(buffer), m_Index(index), m_Kind(buffer->m_Fx[index].m_Kind),
          m_Generation(buffer->m_FxGeneration)
    {
    }

    uint32_t GetKind() const override { return m_Kind; }
    SoundResult SetAllParameters(const void* params, size_t bytes) override
    {
        // A later SetFx replaced the chain. m_Index may now point at another effect or beyond the
        // vector, so the call is refused.
        if (m_Generation != m_Buffer->m_FxGeneration)
            return SoundErr_InvalidCall;
        if (!params || bytes == 0 || bytes > SoundFxParamsMax)
            return SoundErr_InvalidParam;
        const SFxSlotAl& slot = m_Buffer->m_Fx[m_Index];
        m_Buffer->m_Device->Use();
        // Clears any earlier AL error, so the Result() in Reload reports only these calls.
        alGetError();
        float slotGain = 1.f;
        // SoundFxSetEfxParams turns the interface's parameter bytes into EFX settings on the
        // effect and may set a gain for the slot. It refuses parameters it cannot take.
        if (!SoundFxSetEfxParams(m_Kind, slot.m_Effect, slot.m_Type, params, bytes, slotGain))
            return SoundErr_InvalidParam;
        return Reload(slotGain);
    }
    SoundResult SetPreset(uint32_t preset) override
    {
        SoundResult result = CheckReverb();
        if (result != SoundOk)
            return result;
        if (preset >= SoundReverbPresetCount)
            return SoundErr_InvalidParam;
        const SFxSlotAl& slot = m_Buffer->m_Fx[m_Index];
        m_Buffer->m_Device->Use();
        alGetError();
        // The preset is written into the effect object, and Reload then loads it into the slot at
        // full slot gain.
        SoundFxSetEfxPreset(slot.m_Effect, slot.m_Type, preset);
        return Reload(1.f);
    }
    // The reverb's quality has no EFX counterpart: accepted and kept by the caller.
    SoundResult SetQuality(int32_t quality) override
    {
        // Quality is only checked: the reverb's generation and kind, then a value from 0 to
        // SoundReverbQualityMax.
        SoundResult result = CheckReverb();
        if (result == SoundOk && (quality < 0 || quality > SoundReverbQualityMax))
            result = SoundErr_InvalidParam;
        return result;
    }

private:
    SoundResult CheckReverb() const
    {
        if (m_Generation != m_Buffer->m_FxGeneration)
            return SoundErr_InvalidCall;
        // Only reverb effects take presets and quality; other kinds answer Unsupported.
        return m_Kind == SoundFx_I3dl2Reverb ? SoundOk : SoundErr_Unsupported;
    }
    // A slot holds a copy of its effect: it is loaded again after each change.
    SoundResult Reload(float slotGain)
    {
        const SFxSlotAl& slot = m_Buffer->m_Fx[m_Index];
        // Changing the effect object alone does not change what the slot plays, so the effect is
        // attached to the slot again and the slot gain set.
        alAuxiliaryEffectSloti(slot.m_Slot, AL_EFFECTSLOT_EFFECT, ALint(slot.m_Effect));
        alAuxiliaryEffectSlotf(slot.m_Slot, AL_EFFECTSLOT_GAIN, slotGain);
        return m_Buffer->Result();
    }

    CSoundRef<CSoundBufferAl> m_Buffer;
    uint32_t m_Index;
    uint32_t m_Kind;
    uint32_t m_Generation;
};

// ---------------------------------------------------------------------------
// Buffers

bool CSoundBufferAl::Init()
{
    // The primary buffer plays nothing itself, so it needs no source or AL buffers.
    if (m_IsPrimary)
        return true;
    m_Device->Use();
    alGetError();
    alGenSources(1, &m_Source);
    if (alGetError() != AL_NO_ERROR)
    {
        // Zeroing the name keeps the destructor from deleting a source that was never made.
        m_Source = 0;
        return false;
    }
    alGenBuffers(1, &m_Whole);
    alGenBuffers(2, m_Halves);
    if (alGetError() != AL_NO_ERROR)
        return false;
    // Raising the maximum gain above 1 lets ApplyGain lift a panned mono source so that its louder
    // side stays at the buffer's volume.
    alSourcef(m_Source, AL_MAX_GAIN, SourceMaxGain);
    // With direct channels, a stereo source's left and right go straight to the outputs rather
    // than being placed as a point.
    if (m_Description.m_Format.m_Channels == 2 && m_Device->m_HasDirectChannels)
        alSourcei(m_Source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    // Sets the source's position, cone, distances and gain from the initial state: no pan, and
    // default 3D values for 3D buffers.
    ApplyPlacement();
    return alGetError() == AL_NO_ERROR;
}

CSoundBufferAl::~CSoundBufferAl()
{
    // Unregistered first, so no device loop reaches the buffer while its AL objects are being
    // deleted.
    m_Device->Unregister(this);
    if (m_IsPrimary)
        return;
    m_Device->Use();
    if (m_Source)
    {
        alSourceStop(m_Source);
        // The source must let go of its buffers before they can be deleted, and its effect sends
        // are cleared before the slots go.
        alSourcei(m_Source, AL_BUFFER, 0);
        RemoveFx();
        alDeleteSources(1, &m_Source);
    }
    if (m_Whole)
        alDeleteBuffers(1, &m_Whole);
    for (ALuint& half : m_Halves)
        if (half)
            alDeleteBuffers(1, &half);
    // Clears any error raised here, so it is not reported by a later call's Result().
    alGetError();
}

void CSoundBufferAl::Upload(ALuint buffer, uint32_t startFrame, uint32_t frames)
{
    const SSoundFormat& format = m_Description.m_Format;
    // Uploaded at the format's own rate. SetFrequency changes the source's pitch rather than the
    // data's rate.
    alBufferData(buffer, AlFormat(format), m_Bytes.data() + size_t(startFrame) * Align(),
                 ALsizei(size_t(frames) * Align()), ALsizei(format.m_SamplesPerSec));
}

void CSoundBufferAl::Queue(int half)
{
    // A half is uploaded only when its bytes changed since its last upload. A half already queued
    // is never uploaded here, since StartAt's Halt empties the queue first.
    if (m_HalfDirty[half])
    {
        Upload(m_Halves[half], HalfStart(half), HalfFrames(half));
        m_HalfDirty[half] = false;
    }
    alSourceQueueBuffers(m_Source, 1, &m_Halves[half]);
    m_Queue.push_back(half);
}

void CSoundBufferAl::Halt()
{
    alSourceStop(m_Source);
    alSourcei(m_Source, AL_BUFFER, 0);
    m_Queue.clear();
}

void CSoundBufferAl::StartAt(uint32_t frame)
{
    // Halt detaches every buffer, so the whole buffer or a half can be uploaded again below.
    Halt();
    const uint32_t frames = FrameCount();
    // A frame past the end, for example after the buffer shrank to fewer frames than the saved
    // cursor, starts from 0.
    if (frame >= frames)
        frame = 0;
    // Streamed play queues the half holding the start frame. It queues the other half as well when
    // looping, or when starting in half 0 so play runs on to the end. For 1000 frames starting at
    // 700, non-looping, only half 1 is queued, at offset 200.
    if (m_IsStreamed && frames >= 2)
    {
        const int half = frame < Split() ? 0 : 1;
        Queue(half);
        if (m_IsLooping || half == 0)
            Queue(1 - half);
        // The queue itself never loops. Service loops it by queuing each finished half again.
        alSourcei(m_Source, AL_LOOPING, AL_FALSE);
        alSourcei(m_Source, AL_SAMPLE_OFFSET, ALint(frame - HalfStart(half)));
    }
    else
    {
        if (m_WholeDirty)
        {
            Upload(m_Whole, 0, frames);
            m_WholeDirty = false;
        }
        alSourcei(m_Source, AL_BUFFER, ALint(m_Whole));
        alSourcei(m_Source, AL_LOOPING, m_IsLooping ? AL_TRUE : AL_FALSE);
        alSourcei(m_Source, AL_SAMPLE_OFFSET, ALint(frame));
    }
    alSourcePlay(m_Source);
    m_IsPlaying = true;
    m_CursorFrame = frame;
}

// The source's offset counts from the start of its queue. On a whole buffer it wraps to the frame
// count; on a queue it is mapped through the queued halves in order.
uint32_t CSoundBufferAl::CursorNow()
{
    if (!m_IsPlaying)
        return m_CursorFrame;
    ALint offset = 0;
    alGetSourcei(m_Source, AL_SAMPLE_OFFSET, &offset);
    uint32_t at = uint32_t(std::max(offset, 0));
    if (!m_IsStreamed || m_Queue.empty())
        return FrameCount() ? at % FrameCount() : 0;
    // With 1000 frames, a queue of half 1 then half 0 and an offset of 600: half 1 takes 500
    // frames, leaving 100 in half 0, which is frame 100.
    for (int half : m_Queue)
    {
        if (at < HalfFrames(half))
            return HalfStart(half) + at;
        at -= HalfFrames(half);
    }
    // An offset past every queued half is read as the end of the last one, wrapped so that the
    // buffer's end gives 0.
    const int last = m_Queue.back();
    return (HalfStart(last) + HalfFrames(last)) % FrameCount();
}

// Brings the recorded state in line with the source. It is called at the start of most buffer
// calls and by the device's Advance, so ends and queue refills are seen at most one call late.
void CSoundBufferAl::Service()
{
    if (!m_IsPlaying || m_IsPrimary)
        return;
    ALint state = AL_STOPPED;
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    // The source stopped on its own. A looping streamed buffer only ran out of queued halves, so
    // play goes on after the last half; anything else reached its end.
    if (state != AL_PLAYING)
    {
        if (m_IsStreamed && m_IsLooping && !m_Queue.empty())
        {
            // Ran dry (nobody came to queue the next half in time): go on from where it stopped.
            const int last = m_Queue.back();
            StartAt((HalfStart(last) + HalfFrames(last)) % FrameCount());
            return;
        }
        // Play ended: the cursor goes back to 0, matching the headless device's rule for buffers
        // that are not looping.
        Halt();
        m_IsPlaying = false;
        m_CursorFrame = 0;
        return;
    }
    if (!m_IsStreamed)
        return;
    ALint processed = 0;
    alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
    // Finished halves leave the queue in play order, so the front of m_Queue is always the one the
    // library unqueues.
    while (processed-- > 0 && !m_Queue.empty())
    {
        ALuint done = 0;
        alSourceUnqueueBuffers(m_Source, 1, &done);
        m_Queue.pop_front();
    }
    if (m_IsLooping && m_Queue.size() == 1)
    {
        // The other half goes back on once written, or when the playing half is past its middle.
        const int playing = m_Queue.front();
        const int other = 1 - playing;
        ALint offset = 0;
        alGetSourcei(m_Source, AL_SAMPLE_OFFSET, &offset);
        // With a half of 500 frames, the other half is queued again once the offset reaches 250,
        // or at once if it was just written. This leaves time to refill before the playing half
        // runs out.
        if (m_HalfDirty[other] || uint32_t(std::max(offset, 0)) * 2 >= HalfFrames(playing))
            Queue(other);
    }
}

SoundResult CSoundBufferAl::Lock(uint32_t offset, uint32_t bytes, void*& first, uint32_t& firstBytes,
                                 void*& second, uint32_t& secondBytes, uint32_t flags)
{
    const uint32_t size = uint32_t(m_Bytes.size());
    // Only one lock at a time. Unlock checks its pointers against this lock's.
    if (m_IsPrimary || m_IsLocked)
        return SoundErr_InvalidCall;
    if (flags & SoundLock_EntireBuffer)
    {
        offset = 0;
        bytes = size;
    }
    else if (flags & SoundLock_FromWriteCursor)
    {
        uint32_t write = 0;
        GetCurrentPosition(nullptr, &write);
        offset = write;
    }
    if (offset >= size || bytes == 0 || bytes > size)
        return SoundErr_InvalidParam;
    // A region running past the end wraps to the start. With 1000 bytes, offset 800 and 400 bytes,
    // the first part is 200 bytes at 800 and the second 200 bytes at 0.
    firstBytes = std::min(bytes, size - offset);
    first = m_Bytes.data() + offset;
    secondBytes = bytes - firstBytes;
    second = secondBytes ? m_Bytes.data() : nullptr;
    m_IsLocked = true;
    // Only a lock of the whole buffer from 0 keeps the buffer unstreamed. Unlock uses this to pick
    // how the new bytes reach the source.
    m_LockIsWhole = offset == 0 && bytes == size;
    m_LockFirst = first;
    m_LockSecond = second;
    return SoundOk;
}

SoundResult CSoundBufferAl::Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes)
{
    if (!m_IsLocked)
        return SoundErr_InvalidCall;
    // The second pointer is compared only when one is passed, so a caller that wrote only the
    // first part may pass null.
    if (first != m_LockFirst || (second && second != m_LockSecond))
        return SoundErr_InvalidParam;
    m_IsLocked = false;
    m_Device->Use();
    // The queue as it stands before these bytes count.
    Service();
    const uint32_t size = uint32_t(m_Bytes.size());
    const uint32_t start = uint32_t(static_cast<uint8_t*>(m_LockFirst) - m_Bytes.data());
    const uint32_t written = std::min(firstBytes, size - start) + (second ? std::min(secondBytes, size) : 0);
    if (written == 0)
        return SoundOk;
    const bool wasStreamed = m_IsStreamed;
    // A partial write makes the buffer streamed from then on; no later call clears the flag. The
    // streamed halves let new data be queued while the source keeps playing.
    if (!m_LockIsWhole && FrameCount() >= 2)
        m_IsStreamed = true;
    // The halves the bytes touch (a region may wrap past the end). A region
    // that ends inside a frame (a half of an odd number of bytes) leaves that
    // frame to the write of its other part: it is taken when its half is.
    bool touched[2] = {false, false};
    const uint32_t align = Align();
    auto mark = [&](uint32_t from, uint32_t count)
    {
        if (count == 0)
            return;
        // With 4-byte frames and a split of 250, writing 1200 bytes from byte 800 covers frames
        // 200 to 499 and touches both halves. A write that ends inside a frame leaves that frame
        // to the half of the next whole frame.
        const uint32_t firstFrame = from / align;
        const uint32_t endFrame = (from + count) / align; // the first frame not written whole
        const uint32_t lastFrame = endFrame > firstFrame ? endFrame - 1 : firstFrame;
        touched[firstFrame < Split() ? 0 : 1] = true;
        touched[lastFrame < Split() ? 0 : 1] = true;
    };
    mark(start, std::min(firstBytes, size - start));
    if (second)
        mark(0, std::min(secondBytes, size));
    // The whole AL buffer holds every frame, so any write makes it stale.
    m_WholeDirty = true;
    for (int half = 0; half < 2; ++half)
        m_HalfDirty[half] = m_HalfDirty[half] || touched[half];
    if (!m_IsPlaying)
        return Result();
    // A whole buffer that is playing, or one that has just become streamed, restarts from its
    // cursor. The source then plays the new bytes from fresh AL buffers.
    if (!m_IsStreamed || !wasStreamed)
    {
        // Bytes under a playing whole buffer: play them from the cursor on.
        StartAt(CursorNow());
        return Result();
    }
    bool rebuild = false;
    for (int half = 0; half < 2; ++half)
    {
        if (!touched[half])
            continue;
        const bool queued = std::find(m_Queue.begin(), m_Queue.end(), half) != m_Queue.end();
        // A touched half that is not queued is uploaded and queued now when looping. A non-looping
        // buffer does not queue it, since that half has already played or will not come.
        if (!queued && m_IsLooping)
            Queue(half);
        else if (queued)
            rebuild = true; // on the queue already: its AL buffer cannot change
    }
    if (rebuild)
        StartAt(CursorNow());
    return Result();
}

SoundResult CSoundBufferAl::Play(uint32_t flags)
{
    // Looping is the only play flag accepted.
    if (flags & ~uint32_t(SoundPlay_Looping))
        return SoundErr_InvalidParam;
    // The primary buffer only accepts looping play, and nothing happens when it does.
    if (m_IsPrimary)
        return (flags & SoundPlay_Looping) ? SoundOk : SoundErr_InvalidParam;
    m_Device->Use();
    alGetError();
    Service();
    const bool looping = (flags & SoundPlay_Looping) != 0;
    // Playing again in the same mode leaves the cursor alone. A change of looping restarts from
    // where play stands so the source's looping follows it.
    if (m_IsPlaying && looping == m_IsLooping)
        return SoundOk;
    const uint32_t cursor = CursorNow();
    m_IsLooping = looping;
    StartAt(cursor);
    return Result();
}

SoundResult CSoundBufferAl::Stop()
{
    if (m_IsPrimary)
        return SoundOk;
    m_Device->Use();
    Service();
    if (m_IsPlaying)
    {
        // The cursor is saved before Halt drops the queue, so the next Play resumes from the same
        // frame.
        m_CursorFrame = CursorNow();
        Halt();
        m_IsPlaying = false;
    }
    return Result();
}

SoundResult CSoundBufferAl::SetCurrentPosition(uint32_t offset)
{
    if (m_IsPrimary)
        return SoundErr_InvalidCall;
    // The byte offset is rounded down to a frame. With 4-byte frames, offset 10 is frame 2.
    if (offset / Align() >= FrameCount())
        return SoundErr_InvalidParam;
    m_Device->Use();
    Service();
    if (m_IsPlaying)
        StartAt(offset / Align());
    else
        m_CursorFrame = offset / Align();
    return Result();
}

SoundResult CSoundBufferAl::GetCurrentPosition(uint32_t* play, uint32_t* write)
{
    if (m_IsPrimary)
        return SoundErr_InvalidCall;
    m_Device->Use();
    Service();
    const uint32_t cursor = CursorNow() * Align();
    if (play)
        *play = cursor;
    if (write)
    {
        // The write cursor leads the play cursor by a hundredth of a second plus one frame while
        // playing. At 22050 Hz with 2-byte frames that is 221 frames, 442 bytes, wrapped at the
        // buffer's end.
        const uint64_t lead = m_IsPlaying ? uint64_t(Rate() / 100 + 1) * Align() : 0;
        *write = m_Bytes.empty() ? 0 : uint32_t((cursor + lead) % m_Bytes.size());
    }
    return SoundOk;
}

SoundResult CSoundBufferAl::GetStatus(uint32_t& status)
{
    status = 0;
    if (m_IsPrimary)
    {
        // The primary buffer always reports itself as playing and looping.
        status = SoundStatus_Playing | SoundStatus_Looping;
        return SoundOk;
    }
    m_Device->Use();
    Service();
    if (m_IsPlaying)
        status = SoundStatus_Playing | (m_IsLooping ? uint32_t(SoundStatus_Looping) : 0u);
    return SoundOk;
}

SoundResult CSoundBufferAl::SetVolume(int32_t volume)
{
    if (!Has(SoundBuffer_CtrlVolume))
        return SoundErr_ControlUnavail;
    if (volume < SoundVolumeMin || volume > SoundVolumeMax)
        return SoundErr_InvalidParam;
    m_Device->Use();
    if (m_IsPrimary)
    {
        // The primary's volume is kept on the device and set as the listener gain, so it scales
        // every buffer.
        m_Device->SetPrimaryVolume(volume);
        return SoundOk;
    }
    m_Volume = volume;
    ApplyGain();
    return Result();
}

SoundResult CSoundBufferAl::GetVolume(int32_t& volume)
{
    if (!Has(SoundBuffer_CtrlVolume))
        return SoundErr_ControlUnavail;
    volume = m_IsPrimary ? m_Device->m_PrimaryVolume : m_Volume;
    return SoundOk;
}

SoundResult CSoundBufferAl::SetPan(int32_t pan)
{
    if (!Has(SoundBuffer_CtrlPan))
        return SoundErr_ControlUnavail;
    if (pan < SoundPanLeft || pan > SoundPanRight)
        return SoundErr_InvalidParam;
    // The pan is stored even on a 3D buffer; ApplyPlacement uses it only when the buffer is not
    // playing in 3D.
    m_Pan = pan;
    m_Device->Use();
    ApplyPlacement();
    return Result();
}

SoundResult CSoundBufferAl::GetPan(int32_t& pan)
{
    if (!Has(SoundBuffer_CtrlPan))
        return SoundErr_ControlUnavail;
    pan = m_Pan;
    return SoundOk;
}

SoundResult CSoundBufferAl::SetFrequency(uint32_t frequency)
{
    if (m_IsPrimary || !Has(SoundBuffer_CtrlFrequency))
        return SoundErr_ControlUnavail;
    // SoundFrequencyOriginal is let through and stored as it stands, to be read by Rate().
    if (frequency != SoundFrequencyOriginal &&
        (frequency < SoundFrequencyMin || frequency > SoundFrequencyMax))
        return SoundErr_InvalidParam;
    m_Frequency = frequency;
    m_Device->Use();
    // The pitch is Rate() over the format's rate: 44100 on a 22050 Hz buffer plays at pitch 2.
    alSourcef(m_Source, AL_PITCH, float(Rate()) / float(m_Description.m_Format.m_SamplesPerSec));
    return Result();
}

SoundResult CSoundBufferAl::GetFrequency(uint32_t& frequency)
{
    if (m_IsPrimary || !Has(SoundBuffer_CtrlFrequency))
        return SoundErr_ControlUnavail;
    frequency = Rate();
    return SoundOk;
}

SoundResult CSoundBufferAl::Get3dBuffer(CSoundRef<CSound3dBuffer>& buffer)
{
    if (m_IsPrimary || !Has(SoundBuffer_Ctrl3d))
        return SoundErr_NoInterface;
    // Each call makes a new 3D object over this buffer, so every such object edits the same m_3d.
    buffer = CSoundRef<CSound3dBuffer>::Adopt(new CSound3dBufferAl(this));
    return SoundOk;
}

SoundResult CSoundBufferAl::GetListener(CSoundRef<CSoundListener>& listener)
{
    // Only the primary buffer, made with 3D control, hands out the listener.
    if (!m_IsPrimary || !Has(SoundBuffer_Ctrl3d))
        return SoundErr_NoInterface;
    listener = CSoundRef<CSoundListener>::Adopt(new CSoundListenerAl(m_Device.Get()));
    return SoundOk;
}

void CSoundBufferAl::ApplyGain()
{
    // In 3D, distance and cone attenuation are left to the library, using the clamped
    // inverse-distance model and the values ApplyPlacement sets. Only the mute beyond the maximum
    // distance is added here.
    float gain = AlGain(m_Volume);
    if (Is3d())
    {
        // Silent beyond the maximum distance, when asked.
        const SSoundVector& at = m_3d.m_Position;
        SSoundVector offset = at;
        if (m_3d.m_Mode == Sound3dMode_Normal)
        {
            const SSoundVector& listener = m_Device->m_Listener.m_Position;
            offset = {at.m_X - listener.m_X, at.m_Y - listener.m_Y, at.m_Z - listener.m_Z};
        }
        // The maximum distance is never below the minimum one, matching the AL_MAX_DISTANCE that
        // ApplyPlacement sets.
        const double maxDistance = std::max(m_3d.m_MaxDistance, m_3d.m_MinDistance);
        if (Has(SoundBuffer_Mute3dAtMaxDistance) && AlLength(offset) > maxDistance)
            gain = 0.f;
    }
    else if (m_Description.m_Format.m_Channels == 1)
    {
        // The louder side at the buffer's volume, the other one lowered by |pan| hundredths of a decibel.
        double angle = 0.0;
        float nearGain = 1.f;
        // The library's law lowers the near side too once the source is off-centre, so the gain is
        // divided by that near gain. Pan 2000 finds the angle where far/near is 0.1. With the
        // default law the near gain is 1 and the gain stays as it is.
        PanLaw().Find(AlGain(-std::abs(m_Pan)), angle, nearGain);
        // The divisor is at least 0.05, and the result is capped at SourceMaxGain, so a steep law
        // can raise the gain at most fourfold.
        gain /= std::max(nearGain, 0.05f);
    }
    // The cap matches the AL_MAX_GAIN that Init set on the source.
    alSourcef(m_Source, AL_GAIN, std::min(gain, SourceMaxGain));
}

void CSoundBufferAl::ApplyPlacement()
{
    if (m_IsPrimary)
        return;
    if (Is3d())
    {
        const SSound3dParams& p = m_3d;
        alSourcei(m_Source, AL_SOURCE_RELATIVE, p.m_Mode == Sound3dMode_HeadRelative ? AL_TRUE : AL_FALSE);
        // The interface is left-handed and OpenAL right-handed, so every z is negated. The same
        // holds for the listener in ApplyListener.
        alSource3f(m_Source, AL_POSITION, p.m_Position.m_X, p.m_Position.m_Y, -p.m_Position.m_Z);
        alSource3f(m_Source, AL_VELOCITY, p.m_Velocity.m_X, p.m_Velocity.m_Y, -p.m_Velocity.m_Z);
        // A zero direction makes the source omnidirectional, which is what angles of 360 on both
        // sides mean.
        const bool cone = p.m_InsideConeAngle < 360 || p.m_OutsideConeAngle < 360;
        if (cone)
            alSource3f(m_Source, AL_DIRECTION, p.m_ConeOrientation.m_X, p.m_ConeOrientation.m_Y,
                       -p.m_ConeOrientation.m_Z);
        else
            alSource3f(m_Source, AL_DIRECTION, 0.f, 0.f, 0.f);
        alSourcef(m_Source, AL_CONE_INNER_ANGLE, float(p.m_InsideConeAngle));
        // The outer angle is held at least as wide as the inner one.
        alSourcef(m_Source, AL_CONE_OUTER_ANGLE, float(std::max(p.m_OutsideConeAngle, p.m_InsideConeAngle)));
        alSourcef(m_Source, AL_CONE_OUTER_GAIN, AlGain(p.m_ConeOutsideVolume));
        // The minimum distance is the reference distance. With rolloff 1 under the clamped inverse
        // model, the gain is min / d between min and max.
        alSourcef(m_Source, AL_REFERENCE_DISTANCE, p.m_MinDistance);
        alSourcef(m_Source, AL_MAX_DISTANCE, std::max(p.m_MaxDistance, p.m_MinDistance));
        alSourcef(m_Source, AL_ROLLOFF_FACTOR, 1.f);
    }
    else
    {
        // Relative to the listener, at the angle of the pan (straight ahead without one).
        alSourcei(m_Source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(m_Source, AL_ROLLOFF_FACTOR, 0.f);
        alSource3f(m_Source, AL_VELOCITY, 0.f, 0.f, 0.f);
        alSource3f(m_Source, AL_DIRECTION, 0.f, 0.f, 0.f);
        double angle = 0.0;
        float nearGain = 1.f;
        // Stereo buffers stay straight ahead. Their channels are passed through directly where the
        // extension exists.
        if (m_Description.m_Format.m_Channels == 1)
            PanLaw().Find(AlGain(-std::abs(m_Pan)), angle, nearGain);
        // Negative pans go left. Pan 0 gives angle 0, which is straight ahead, so its sign makes
        // no difference.
        const double side = m_Pan < 0 ? -1.0 : 1.0;
        alSource3f(m_Source, AL_POSITION, float(side * std::sin(angle)), 0.f, float(-std::cos(angle)));
    }
    // Every placement change updates the gain as well, since both the pan correction and the 3D
    // mute depend on placement.
    ApplyGain();
}

void CSoundBufferAl::RemoveFx()
{
    // Sends are disconnected before their slots are deleted, so the source never refers to a
    // deleted slot.
    for (uint32_t i = 0; i < m_Fx.size(); ++i)
        alSource3i(m_Source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, ALint(i), AL_FILTER_NULL);
    for (SFxSlotAl& slot : m_Fx)
    {
        if (slot.m_Slot)
            alDeleteAuxiliaryEffectSlots(1, &slot.m_Slot);
        if (slot.m_Effect)
            alDeleteEffects(1, &slot.m_Effect);
    }
    m_Fx.clear();
}

SoundResult CSoundBufferAl::SetFx(uint32_t count, const SSoundFxDescription* descriptions, uint32_t* results)
{
    if (m_IsPrimary || !Has(SoundBuffer_CtrlFx))
        return SoundErr_ControlUnavail;
    if (count > SoundMaxFx || (count > 0 && !descriptions))
        return SoundErr_InvalidParam;
    // The whole chain is checked first: each kind must be known, available in the library and
    // within the granted sends. A refused chain leaves the old one in place.
    bool known = true;
    bool available = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        known = known && descriptions[i].m_Kind < SoundFx_KindCount;
        available =
            available && m_Device->FxType(descriptions[i].m_Kind) != AL_EFFECT_NULL && i < m_Device->m_Sends;
    }
    if (!known || !available)
    {
        // Nothing is set; the results say which effect could not be.
        for (uint32_t i = 0; results && i < count; ++i)
        {
            const uint32_t kind = descriptions[i].m_Kind;
            // Per effect: an unknown kind is Unknown; a kind the library lacks, or one past the
            // sends, is Failed; an effect that could have been set is Unallocated, because the
            // chain as a whole was refused.
            results[i] = kind >= SoundFx_KindCount ? SoundFxResult_Unknown
                         : m_Device->FxType(kind) == AL_EFFECT_NULL || i >= m_Device->m_Sends
                             ? SoundFxResult_Failed
                             : SoundFxResult_Unallocated;
        }
        // An unknown kind anywhere answers ObjectNotFound; otherwise the answer is Unsupported.
        return known ? SoundErr_Unsupported : SoundErr_ObjectNotFound;
    }
    m_Device->Use();
    alGetError();
    RemoveFx();
    // The old chain is gone, so effect objects handed out from it must stop working. The
    // generation bump makes them answer InvalidCall.
    ++m_FxGeneration;
    for (uint32_t i = 0; i < count; ++i)
    {
        SFxSlotAl slot;
        slot.m_Kind = descriptions[i].m_Kind;
        slot.m_Type = m_Device->FxType(slot.m_Kind);
        // Each effect gets its own effect object and slot, fed by send i of the source with no
        // filter. A count of 0 just removes the chain.
        alGenEffects(1, &slot.m_Effect);
        alEffecti(slot.m_Effect, AL_EFFECT_TYPE, slot.m_Type);
        alGenAuxiliaryEffectSlots(1, &slot.m_Slot);
        alAuxiliaryEffectSloti(slot.m_Slot, AL_EFFECTSLOT_EFFECT, ALint(slot.m_Effect));
        alSource3i(m_Source, AL_AUXILIARY_SEND_FILTER, ALint(slot.m_Slot), ALint(i), AL_FILTER_NULL);
        m_Fx.push_back(slot);
        if (results)
            results[i] = SoundFxResult_LocSoftware;
    }
    // Any library error while building clears the whole chain, so it is never left half-made.
    if (alGetError() != AL_NO_ERROR)
    {
        RemoveFx();
        for (uint32_t i = 0; results && i < count; ++i)
            results[i] = SoundFxResult_Failed;
        return SoundErr_Generic;
    }
    return SoundOk;
}

SoundResult CSoundBufferAl::GetObjectInPath(uint32_t kind, uint32_t index, CSoundRef<CSoundFx>& fx)
{
    // The index and the kind must both match, so a caller cannot reach an effect of another kind
    // at that place.
    if (index >= m_Fx.size() || m_Fx[index].m_Kind != kind)
        return SoundErr_ObjectNotFound;
    fx = CSoundRef<CSoundFx>::Adopt(new CSoundFxAl(this, index));
    return SoundOk;
}

// ---------------------------------------------------------------------------
// Device

CSoundDeviceAl::~CSoundDeviceAl()
{
    if (m_Context)
    {
        // The context is released as current before it is destroyed.
        if (alcGetCurrentContext() == m_Context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_Context);
    }
    if (m_Device)
        alcCloseDevice(m_Device);
}

std::vector<ALCint> CSoundDeviceAl::Attributes(int hrtf) const
{
    std::vector<ALCint> attributes;
    // The list is pairs of (attribute, value), closed by a 0.
    const auto add = [&attributes](ALCint attribute, ALCint value)
    {
        attributes.push_back(attribute);
        attributes.push_back(value);
    };
    if (m_Options.m_Loopback)
    {
        add(ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT);
        add(ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT);
        add(ALC_FREQUENCY, ALCint(m_Options.m_LoopbackRate));
    }
    if (hrtf >= 0)
        add(ALC_HRTF_SOFT, hrtf ? ALC_TRUE : ALC_FALSE);
    // Asks for as many sends as a chain may hold. Open then reads back how many the context
    // granted.
    if (alcIsExtensionPresent(m_Device, "ALC_EXT_EFX"))
        add(ALC_MAX_AUXILIARY_SENDS, ALCint(SoundMaxFx));
    // A fleet's engines, spray and the start gun at once sum past full scale:
    // the library's output limiter keeps the mix below it, on every output.
    if (m_Options.m_OutputLimiter && alcIsExtensionPresent(m_Device, "ALC_SOFT_output_limiter"))
        add(ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE);
    attributes.push_back(0);
    return attributes;
}

SoundResult CSoundDeviceAl::Open()
{
    // Opening again is a no-op while open.
    if (m_IsOpen)
        return SoundOk;
    if (m_Options.m_Loopback)
    {
        if (!SoundOpenAlHasLoopback())
            return SoundErr_NoDriver;
        m_Device = alcLoopbackOpenDeviceSOFT(nullptr);
        // A loopback device that cannot render stereo floats at the chosen rate is closed and
        // treated as no driver.
        if (m_Device && !alcIsRenderFormatSupportedSOFT(m_Device, ALCsizei(m_Options.m_LoopbackRate),
                                                        ALC_STEREO_SOFT, ALC_FLOAT_SOFT))
        {
            alcCloseDevice(m_Device);
            m_Device = nullptr;
        }
        // In loopback mode the options decide HRTF from the start; otherwise it stays the
        // library's choice until a 3D buffer asks for one.
        m_HrtfRequest = m_Options.m_LoopbackHrtf ? 1 : 0;
    }
    else
        m_Device = alcOpenDevice(m_Options.m_DeviceName);
    if (!m_Device)
        return SoundErr_NoDriver;
    const std::vector<ALCint> attributes = Attributes(m_HrtfRequest);
    m_Context = alcCreateContext(m_Device, attributes.data());
    // If the context cannot be made current, everything made so far is released, so a later Open
    // starts from nothing.
    if (!m_Context || !alcMakeContextCurrent(m_Context))
    {
        if (m_Context)
            alcDestroyContext(m_Context);
        m_Context = nullptr;
        alcCloseDevice(m_Device);
        m_Device = nullptr;
        return SoundErr_NoDriver;
    }
    // The clamped inverse model gives the min / d law between the reference and maximum distances
    // that ApplyPlacement sets up.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    m_HasDirectChannels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    if (alcIsExtensionPresent(m_Device, "ALC_SOFT_HRTF"))
        alcGetIntegerv(m_Device, ALC_NUM_HRTF_SPECIFIERS_SOFT, 1, &m_HrtfCount);
    m_HasEfx = alcIsExtensionPresent(m_Device, "ALC_EXT_EFX") == ALC_TRUE;
    if (m_HasEfx)
    {
        ALCint sends = 0;
        alcGetIntegerv(m_Device, ALC_MAX_AUXILIARY_SENDS, 1, &sends);
        m_Sends = uint32_t(std::clamp<ALCint>(sends, 0, SoundMaxFx));
        // The kinds whose effect type the library takes.
        ALuint probe = 0;
        alGetError();
        alGenEffects(1, &probe);
        // Whether the library takes the EAX reverb type decides which type SoundFxEfxType picks
        // for the reverb kinds. Each kind is then tried on a probe effect and kept only when
        // accepted.
        const bool hasEaxReverb = [&]
        {
            alEffecti(probe, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
            return alGetError() == AL_NO_ERROR;
        }();
        for (uint32_t kind = 0; kind < SoundFx_KindCount; ++kind)
        {
            const ALenum type = SoundFxEfxType(kind, hasEaxReverb);
            alEffecti(probe, AL_EFFECT_TYPE, type);
            m_FxTypes[kind] = alGetError() == AL_NO_ERROR ? type : AL_EFFECT_NULL;
        }
        alDeleteEffects(1, &probe);
        alGetError();
    }
    // The measurement makes and restores a context of its own, so Use follows it to make sure this
    // device's context is current.
    PanLaw(); // read once, before any buffer needs it
    Use();
    // Sends the initial listener state, at the origin and facing +z with +y up, to the library.
    ApplyListener();
    m_IsOpen = true;
    return SoundOk;
}

SoundResult CSoundDeviceAl::SetCooperativeLevel(PlatformWindowHandle window, uint32_t level)
{
    (void)window;
    if (!m_IsOpen)
        return SoundErr_Uninitialized;
    if (level < SoundCooperative_Normal || level > SoundCooperative_Exclusive)
        return SoundErr_InvalidParam;
    return SoundOk;
}

SoundResult CSoundDeviceAl::GetCaps(SSoundCaps& caps)
{
    // All capabilities are zero, so no hardware memory or buffers are offered, which is why
    // hardware placement is refused below.
    caps = SSoundCaps{};
    return SoundOk;
}

SoundResult CSoundDeviceAl::Compact()
{
    return m_IsOpen ? SoundOk : SoundErr_Uninitialized;
}

SoundResult CSoundDeviceAl::CreateSoundBuffer(const SSoundBufferDescription& description,
                                              CSoundRef<CSoundBuffer>& buffer)
{
    const uint32_t flags = description.m_Flags;
    const SSoundFormat& format = description.m_Format;
    if (!m_IsOpen)
        return SoundErr_Uninitialized;
    if (flags & SoundBuffer_Primary)
    {
        // A primary buffer takes no size and none of the secondary-only controls. It is made once
        // and later requests share it.
        if (description.m_BufferBytes != 0 ||
            (flags & (SoundBuffer_Static | SoundBuffer_CtrlFrequency | SoundBuffer_CtrlPan |
                      SoundBuffer_CtrlFx | SoundBuffer_LocHardware | SoundBuffer_LocSoftware)))
            return SoundErr_InvalidParam;
        if (m_Primary)
        {
            buffer = CSoundRef<CSoundBuffer>(m_Primary);
            return SoundOk;
        }
        CSoundBufferAl* made = new (std::nothrow) CSoundBufferAl(this, description);
        if (!made)
            return SoundErr_OutOfMemory;
        m_Primary = made;
        buffer = CSoundRef<CSoundBuffer>::Adopt(made);
        return SoundOk;
    }
    const bool is3d = (flags & SoundBuffer_Ctrl3d) != 0;
    if (description.m_BufferBytes < SoundBufferBytesMin || description.m_BufferBytes > SoundBufferBytesMax)
        return SoundErr_InvalidParam;
    if ((flags & SoundBuffer_LocHardware) && (flags & SoundBuffer_LocSoftware))
        return SoundErr_InvalidParam;
    // A 3D buffer cannot also take pan, and only 3D buffers may choose a 3D algorithm.
    if (is3d && (flags & SoundBuffer_CtrlPan))
        return SoundErr_InvalidParam;
    if ((!is3d && description.m_Algorithm3d != Sound3dAlgorithm_Default) ||
        description.m_Algorithm3d > Sound3dAlgorithm_HrtfLight)
        return SoundErr_InvalidParam;
    if (!AlIsValidFormat(format) || (is3d && format.m_Channels != 1))
        return SoundErr_BadFormat;
    if (flags & SoundBuffer_LocHardware)
        return SoundErr_OutOfMemory; // no hardware buffers (GetCaps)
    // HRTF is one switch for the whole device. Each new 3D buffer that names an algorithm sets it,
    // so the most recent request applies to every buffer.
    if (is3d && description.m_Algorithm3d == Sound3dAlgorithm_NoVirtualization)
        RequestHrtf(false);
    else if (is3d && description.m_Algorithm3d != Sound3dAlgorithm_Default)
        RequestHrtf(true);
    CSoundBufferAl* made = nullptr;
    try
    {
        made = new CSoundBufferAl(this, description);
        // The bytes start as silence: 128 for unsigned 8-bit samples, 0 for signed 16-bit ones.
        made->m_Bytes.assign(description.m_BufferBytes, uint8_t(format.m_BitsPerSample == 8 ? 128 : 0));
    }
    catch (const std::bad_alloc&)
    {
        delete made;
        return SoundErr_OutOfMemory;
    }
    // The buffer joins the list before Init. Its destructor's Unregister therefore finds it even
    // when Init fails and the buffer is released on return.
    m_Buffers.push_back(made);
    CSoundRef<CSoundBufferAl> held = CSoundRef<CSoundBufferAl>::Adopt(made);
    if (!made->Init())
        return SoundErr_OutOfMemory;
    buffer = CSoundRef<CSoundBuffer>(made);
    return SoundOk;
}

SoundResult CSoundDeviceAl::SetMusicVolume(int32_t volume)
{
    if (!m_IsOpen)
        return SoundErr_Uninitialized;
    // The music volume is stored and answered by GetMusicVolume; its upper bound here is 1000.
    if (volume < SoundVolumeMin || volume > 1000)
        return SoundErr_InvalidParam;
    m_MusicVolume = volume;
    return SoundOk;
}

SoundResult CSoundDeviceAl::GetMusicVolume(int32_t& volume)
{
    if (!m_IsOpen)
        return SoundErr_Uninitialized;
    volume = m_MusicVolume;
    return SoundOk;
}

void CSoundDeviceAl::Advance(double seconds)
{
    (void)seconds; // the library plays in real time; this only services the queues
    if (!m_IsOpen)
        return;
    Use();
    for (CSoundBufferAl* buffer : m_Buffers)
        buffer->Service();
}

bool CSoundDeviceAl::Render(float* out, uint32_t frames)
{
    // Only a loopback device produces samples on request. Output goes to out as interleaved stereo
    // floats, frames of them.
    if (!m_IsOpen || !m_Options.m_Loopback || !out)
        return false;
    Use();
    alcRenderSamplesSOFT(m_Device, out, ALCsizei(frames));
    return true;
}

bool CSoundDeviceAl::IsHrtfEnabled() const
{
    if (!m_IsOpen || !alcIsExtensionPresent(m_Device, "ALC_SOFT_HRTF"))
        return false;
    ALCint enabled = ALC_FALSE;
    // Reports what the device is actually doing, which may differ from the last request.
    alcGetIntegerv(m_Device, ALC_HRTF_SOFT, 1, &enabled);
    return enabled == ALC_TRUE;
}

void CSoundDeviceAl::RequestHrtf(bool on)
{
    const int want = on ? 1 : 0;
    // Repeated requests for the same state do nothing, so creating many 3D buffers with one
    // algorithm resets the device at most once.
    if (m_HrtfRequest == want)
        return;
    // The request is recorded even without HRTF data, so it is not repeated.
    m_HrtfRequest = want;
    if (m_HrtfCount <= 0 || !alcIsExtensionPresent(m_Device, "ALC_SOFT_HRTF"))
        return; // no HRTF data: nothing to switch
    const std::vector<ALCint> attributes = Attributes(want);
    // Resetting the device applies the new HRTF setting along with the other attributes, which are
    // built again so that loopback format, sends and limiter stay as they were.
    alcResetDeviceSOFT(m_Device, attributes.data());
}

void CSoundDeviceAl::SetPrimaryVolume(int32_t volume)
{
    m_PrimaryVolume = volume;
    alListenerf(AL_GAIN, AlGain(volume));
}

void CSoundDeviceAl::ApplyListener()
{
    const SListenerState& s = m_Listener;
    // z is negated for both the position and the front and top vectors, as with sources.
    alListener3f(AL_POSITION, s.m_Position.m_X, s.m_Position.m_Y, -s.m_Position.m_Z);
    alListener3f(AL_VELOCITY, s.m_Velocity.m_X, s.m_Velocity.m_Y, -s.m_Velocity.m_Z);
    const float orientation[6] = {s.m_Front.m_X, s.m_Front.m_Y, -s.m_Front.m_Z,
                                  s.m_Top.m_X,   s.m_Top.m_Y,   -s.m_Top.m_Z};
    alListenerfv(AL_ORIENTATION, orientation);
    // The mute past the maximum distance follows the listener.
    for (CSoundBufferAl* buffer : m_Buffers)
        if (buffer->Is3d() && buffer->Has(SoundBuffer_Mute3dAtMaxDistance))
            buffer->ApplyGain();
}

void CSoundDeviceAl::Commit()
{
    Use();
    // Deferred 3D changes are applied first, then the listener's, so every buffer's placement is
    // current when ApplyListener recomputes gains.
    for (CSoundBufferAl* buffer : m_Buffers)
        if (buffer->m_3dHasPending)
        {
            buffer->m_3d = buffer->m_3dPending;
            buffer->m_3dHasPending = false;
            buffer->ApplyPlacement();
        }
    if (m_ListenerHasPending)
    {
        m_Listener = m_ListenerPending;
        m_ListenerHasPending = false;
    }
    // Called even with nothing pending, so a commit always pushes the listener state to the
    // library.
    ApplyListener();
}

void CSoundDeviceAl::Unregister(CSoundBufferAl* buffer)
{
    if (m_Primary == buffer)
        m_Primary = nullptr;
    // Removes every occurrence of the buffer; the primary buffer is never on this list.
    std::erase(m_Buffers, buffer);
}

CSoundRef<CSoundDeviceOpenAl> SoundCreateOpenAlDevice(const SSoundOpenAlOptions& options)
{
    // The device comes back unopened. Open must succeed before buffers are created or other calls
    // act.
    return CSoundRef<CSoundDeviceOpenAl>::Adopt(new CSoundDeviceAl(options));
}
