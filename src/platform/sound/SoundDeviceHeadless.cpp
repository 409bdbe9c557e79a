/*
 * Implements the headless sound device, which plays nothing but keeps every buffer, 3D, listener
 * and effect setting in memory, and mixes the playing secondary buffers into float stereo frames
 * only when Advance moves its clock on. Every public call takes the same path: Injected may
 * replace the result with a failure set up by FailCall, the call's own checks run in order with
 * the first failure deciding the result, state changes only on SoundOk, and Log appends the call,
 * its arguments and its result before returning that result. Buffers hold a counted reference to
 * the device and find their per-buffer record by id, and those records stay sorted by id. The 3D
 * views, listeners and effect objects only point at state held by their buffer or by the device,
 * so any number of them see the same values. Deferred 3D settings wait in pending copies until the
 * listener's CommitDeferredSettings.
 */
#include "platform/sound/SoundDeviceHeadless.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Names returned by SoundCallName, one per ESoundCall in the enum's order; the static_assert below
// compares only the count, so a new call must go here at the same place it takes in the enum.
const char* const s_CallNames[] = {
    "Open",
    "SetCooperativeLevel",
    "GetCaps",
    "Compact",
    "CreatePrimaryBuffer",
    "CreateBuffer",
    "SetMusicVolume",
    "GetMusicVolume",
    "Lock",
    "Unlock",
    "Play",
    "Stop",
    "SetCurrentPosition",
    "GetCurrentPosition",
    "GetStatus",
    "Restore",
    "SetVolume",
    "GetVolume",
    "SetPan",
    "GetPan",
    "SetFrequency",
    "GetFrequency",
    "Get3dBuffer",
    "GetListener",
    "SetFx",
    "GetObjectInPath",
    "FxSetAllParameters",
    "FxSetPreset",
    "FxSetQuality",
    "Buffer3dSetPosition",
    "Buffer3dSetVelocity",
    "Buffer3dSetMode",
    "Buffer3dSetMinDistance",
    "Buffer3dSetMaxDistance",
    "Buffer3dSetConeOrientation",
    "Buffer3dSetConeAngles",
    "Buffer3dSetConeOutsideVolume",
    "Buffer3dSetAllParameters",
    "Buffer3dGetAllParameters",
    "ListenerSetPosition",
    "ListenerSetVelocity",
    "ListenerSetOrientation",
    "ListenerGetPosition",
    "ListenerGetVelocity",
    "ListenerGetOrientation",
    "ListenerCommitDeferredSettings",
};
static_assert(sizeof(s_CallNames) / sizeof(s_CallNames[0]) == static_cast<size_t>(ESoundCall::Count));

// Turns hundredths of a decibel into a linear amplitude factor, 10 to the power v / 2000: 0 gives
// 1, -600 about 0.501, -2000 gives 0.1 and -10000 gives 0.00001.
float Gain(double hundredthsOfDecibel)
{
    return static_cast<float>(std::pow(10.0, hundredthsOfDecibel / 2000.0));
}

bool IsFinite(float x, float y, float z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

SSoundVector Sub(const SSoundVector& a, const SSoundVector& b)
{
    return {a.m_X - b.m_X, a.m_Y - b.m_Y, a.m_Z - b.m_Z};
}

// Computed in double so the lengths, projections and cone angles of ComputeGains keep their
// precision when the floats are large.
double Dot(const SSoundVector& a, const SSoundVector& b)
{
    return double(a.m_X) * b.m_X + double(a.m_Y) * b.m_Y + double(a.m_Z) * b.m_Z;
}

// In the left-handed frame, Cross(top, front) points to the listener's right: top (0, 1, 0) and
// front (0, 0, 1) give (1, 0, 0), which ComputeGains relies on for its side axis.
SSoundVector Cross(const SSoundVector& a, const SSoundVector& b)
{
    return {a.m_Y * b.m_Z - a.m_Z * b.m_Y, a.m_Z * b.m_X - a.m_X * b.m_Z, a.m_X * b.m_Y - a.m_Y * b.m_X};
}

double Length(const SSoundVector& a)
{
    return std::sqrt(Dot(a, a));
}

SSoundVector Scale(const SSoundVector& a, double s)
{
    return {float(a.m_X * s), float(a.m_Y * s), float(a.m_Z * s)};
}

bool IsValidFormat(const SSoundFormat& format)
{
    return format.m_FormatTag == SoundFormat_Pcm && (format.m_Channels == 1 || format.m_Channels == 2) &&
           (format.m_BitsPerSample == 8 || format.m_BitsPerSample == 16) &&
           format.m_BlockAlign == format.m_Channels * format.m_BitsPerSample / 8 &&
           format.m_SamplesPerSec >= SoundFrequencyMin && format.m_SamplesPerSec <= SoundFrequencyMax;
}

// Everything SetAllParameters accepts in one block: finite vectors, cone angles up to 360, an
// outside volume in -10000..0, finite distances above 0 and a mode up to Sound3dMode_Disable; the
// maximum distance is not compared with the minimum here, and ComputeGains takes the larger of the
// two as the maximum.
bool IsValid3d(const SSound3dParams& p)
{
    return IsFinite(p.m_Position.m_X, p.m_Position.m_Y, p.m_Position.m_Z) &&
           IsFinite(p.m_Velocity.m_X, p.m_Velocity.m_Y, p.m_Velocity.m_Z) &&
           IsFinite(p.m_ConeOrientation.m_X, p.m_ConeOrientation.m_Y, p.m_ConeOrientation.m_Z) &&
           p.m_InsideConeAngle <= 360 && p.m_OutsideConeAngle <= 360 &&
           p.m_ConeOutsideVolume >= SoundVolumeMin && p.m_ConeOutsideVolume <= SoundVolumeMax &&
           std::isfinite(p.m_MinDistance) && p.m_MinDistance > 0.f && std::isfinite(p.m_MaxDistance) &&
           p.m_MaxDistance > 0.f && p.m_Mode <= Sound3dMode_Disable;
}
} // namespace

// Any value at or past Count gives "Unknown" instead of reading beyond the table.
const char* SoundCallName(ESoundCall call)
{
    const size_t index = static_cast<size_t>(call);
    return index < static_cast<size_t>(ESoundCall::Count) ? s_CallNames[index] : "Unknown";
}

// ---------------------------------------------------------------------------
// Objects

struct SSoundFxSlot
{
    // The effect's kind as SetFx received it; the effect object copies it at creation and
    // GetObjectInPath matches against it.
    uint32_t m_Kind = 0;
    // The last block SetAllParameters stored, byte for byte; empty from SetFx until one is set.
    std::vector<uint8_t> m_Params;
    // SoundReverbPresetCount (30) is the no-preset value, the I3DL2 reverb then using its
    // parameter block; SetPreset accepts only 0..29, so it cannot set this value back.
    uint32_t m_Preset = SoundReverbPresetCount;
    // Reverb quality 0..SoundReverbQualityMax, stored by SetQuality.
    int32_t m_Quality = 0;
};

// A buffer whose bytes are its sound data and whose cursor moves only inside the device's
// MixFrames. The device lists each secondary buffer in m_Buffers from creation until the
// destructor unregisters it. The primary buffer has no bytes and is not mixed; its volume scales
// every other buffer in ComputeGains.
class CSoundBufferHeadless : public CSoundBuffer
{
public:
    // The primary flag is cached once, since most calls branch on it.
    CSoundBufferHeadless(CSoundDeviceHeadless* device, uint32_t id,
                         const SSoundBufferDescription& description)
        : m_Device(device), m_Id(id), m_Description(description),
          m_IsPrimary((description.m_Flags & SoundBuffer_Primary) != 0)
    {
    }
    // Takes the buffer out of the device's lists and marks its record released, so MixFrames,
    // Commit and LoseBuffers stop touching it before it is destroyed.
    ~CSoundBufferHeadless() override { m_Device->Unregister(this); }

    const SSoundBufferDescription& GetDescription() const override { return m_Description; }
    SoundResult Lock(uint32_t offset, uint32_t bytes, void*& first, uint32_t& firstBytes, void*& second,
                     uint32_t& secondBytes, uint32_t flags) override;
    SoundResult Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) override;
    SoundResult Play(uint32_t flags) override;
    SoundResult Stop() override;
    SoundResult SetCurrentPosition(uint32_t offset) override;
    SoundResult GetCurrentPosition(uint32_t* play, uint32_t* write) override;
    SoundResult GetStatus(uint32_t& status) override;
    SoundResult Restore() override;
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

    // The play cursor, and the write cursor 10 ms ahead of it while playing.
    void GetCurrentPositionUnlogged(uint32_t* play, uint32_t* write) const
    {
        // Positions in bytes are frame times block alignment, so both cursors land on frame
        // boundaries.
        const uint32_t align = m_Description.m_Format.m_BlockAlign;
        const uint32_t cursor = m_CursorFrame * align;
        if (play)
            *play = cursor;
        if (write)
        {
            // The lead is ten milliseconds plus one frame at the current rate: 16-bit stereo at
            // 44100 Hz (alignment 4) gives 442 frames, 1768 bytes, so a cursor at frame 100 reads
            // play 400 and write 2168 modulo the size; a stopped buffer reads write equal to play.
            const uint64_t lead = m_IsPlaying ? uint64_t(Rate() / 100 + 1) * align : 0;
            *write = m_Bytes.empty() ? 0 : uint32_t((cursor + lead) % m_Bytes.size());
        }
    }
    bool Has(uint32_t flag) const { return (m_Description.m_Flags & flag) != 0; }
    // Whole frames only, rounded down: a size that is not a multiple of the block alignment leaves
    // a tail that is never played or sought.
    uint32_t FrameCount() const { return uint32_t(m_Bytes.size() / m_Description.m_Format.m_BlockAlign); }
    // Frequency 0 (SoundFrequencyOriginal) falls back to the format's own rate.
    uint32_t Rate() const { return m_Frequency ? m_Frequency : m_Description.m_Format.m_SamplesPerSec; }
    // The sample of channel (0 left, 1 right) at frame, -1..1.
    float Sample(uint32_t frame, uint32_t channel) const;
    // Looked up by id on each use instead of held as a pointer, since erasing from m_BufferRecords
    // moves the records.
    SSoundBufferRecord* Record() { return m_Device->Record(m_Id); }
    // Logged under this buffer's id, so CountCalls(call, id) can tell the buffers apart.
    SoundResult Log(ESoundCall call, std::initializer_list<double> args, SoundResult result)
    {
        return m_Device->Log(call, m_Id, args, result);
    }

    // A counted reference, so the device outlives each buffer it made and the destructor's
    // Unregister has a device to call.
    CSoundRef<CSoundDeviceHeadless> m_Device;
    uint32_t m_Id;
    SSoundBufferDescription m_Description;
    bool m_IsPrimary;
    std::vector<uint8_t> m_Bytes;
    // Set by Play; cleared by Stop, by reaching the end of a non-looping pass or finding no whole
    // frame in MixFrames, and by LoseBuffers.
    bool m_IsPlaying = false;
    bool m_IsLooping = false;
    // Set by LoseBuffers; Lock and Play answer SoundErr_BufferLost until Restore clears it.
    bool m_IsLost = false;
    // Counted in frames, not bytes; SetCurrentPosition and MixFrames keep it below FrameCount.
    uint32_t m_CursorFrame = 0;
    // Carries the fraction left over between mix frames, so a buffer whose rate differs from
    // SoundMixRate still advances by exactly its rate on average.
    uint64_t m_Phase = 0; // the part of a frame played, in 1 / SoundMixRate
    // Defaults are full level, centred and the format's rate.
    int32_t m_Volume = 0;
    int32_t m_Pan = 0;
    uint32_t m_Frequency = 0;
    // The values in effect, read by ComputeGains and GetAllParameters.
    SSound3dParams m_3d{};
    // The values as they will be after the next commit; meaningful only while m_3dHasPending is
    // set.
    SSound3dParams m_3dPending{};
    bool m_3dHasPending = false;
    // The region pointers of the open Lock; Unlock must hand the first one back, and no second
    // Lock is taken until then.
    bool m_IsLocked = false;
    void* m_LockFirst = nullptr;
    void* m_LockSecond = nullptr;
    // The chain of the last successful SetFx, indexed by place.
    std::vector<SSoundFxSlot> m_Fx;
    // Raised by every successful SetFx so effect objects made for an earlier chain can detect that
    // they are stale.
    uint32_t m_FxGeneration = 0;
};

// A view on one buffer's 3D values. Each setter computes its own validity and hands a change to
// Set, which stores it in the pending and live copies as the apply mode asks, keeps position
// history in the buffer's record, and logs. Several views can exist for one buffer and all share
// its m_3d and m_3dPending.
class CSound3dBufferHeadless : public CSound3dBuffer
{
public:
    explicit CSound3dBufferHeadless(CSoundBufferHeadless* buffer) : m_Buffer(buffer) {}

    SoundResult SetPosition(float x, float y, float z, ESoundApply apply) override
    {
        // The log keeps x, y, z and the apply mode as doubles, the mode last.
        return Set(ESoundCall::Buffer3dSetPosition, {x, y, z, double(apply)}, apply, IsFinite(x, y, z),
                   [&](SSound3dParams& p) {
                       p.m_Position = {x, y, z};
                   });
    }
    SoundResult SetVelocity(float x, float y, float z, ESoundApply apply) override
    {
        return Set(ESoundCall::Buffer3dSetVelocity, {x, y, z, double(apply)}, apply, IsFinite(x, y, z),
                   [&](SSound3dParams& p) {
                       p.m_Velocity = {x, y, z};
                   });
    }
    SoundResult SetMode(uint32_t mode, ESoundApply apply) override
    {
        // Modes above Sound3dMode_Disable (2) are refused with SoundErr_InvalidParam.
        return Set(ESoundCall::Buffer3dSetMode, {double(mode), double(apply)}, apply,
                   mode <= Sound3dMode_Disable, [&](SSound3dParams& p) { p.m_Mode = mode; });
    }
    SoundResult SetMinDistance(float distance, ESoundApply apply) override
    {
        // Checked on its own; a minimum above the current maximum is accepted, and ComputeGains
        // then uses the minimum as the maximum.
        return Set(ESoundCall::Buffer3dSetMinDistance, {distance, double(apply)}, apply,
                   std::isfinite(distance) && distance > 0.f,
                   [&](SSound3dParams& p) { p.m_MinDistance = distance; });
    }
    SoundResult SetMaxDistance(float distance, ESoundApply apply) override
    {
        return Set(ESoundCall::Buffer3dSetMaxDistance, {distance, double(apply)}, apply,
                   std::isfinite(distance) && distance > 0.f,
                   [&](SSound3dParams& p) { p.m_MaxDistance = distance; });
    }
    SoundResult SetConeOrientation(float x, float y, float z, ESoundApply apply) override
    {
        return Set(ESoundCall::Buffer3dSetConeOrientation, {x, y, z, double(apply)}, apply, IsFinite(x, y, z),
                   [&](SSound3dParams& p) {
                       p.m_ConeOrientation = {x, y, z};
                   });
    }
    SoundResult SetConeAngles(uint32_t inside, uint32_t outside, ESoundApply apply) override
    {
        return Set(ESoundCall::Buffer3dSetConeAngles, {double(inside), double(outside), double(apply)}, apply,
                   inside <= 360 && outside <= 360,
                   [&](SSound3dParams& p)
                   {
                       p.m_InsideConeAngle = inside;
                       p.m_OutsideConeAngle = outside;
                   });
    }
    SoundResult SetConeOutsideVolume(int32_t volume, ESoundApply apply) override
    {
        return Set(ESoundCall::Buffer3dSetConeOutsideVolume, {double(volume), double(apply)}, apply,
                   volume >= SoundVolumeMin && volume <= SoundVolumeMax,
                   [&](SSound3dParams& p) { p.m_ConeOutsideVolume = volume; });
    }
    SoundResult SetAllParameters(const SSound3dParams& params, ESoundApply apply) override
    {
        const SSoundVector& at = params.m_Position;
        // Only the position of the block goes into the log; the whole block goes into the record
        // through Set.
        return Set(ESoundCall::Buffer3dSetAllParameters, {at.m_X, at.m_Y, at.m_Z, double(apply)}, apply,
                   IsValid3d(params), [&](SSound3dParams& p) { p = params; });
    }
    SoundResult GetAllParameters(SSound3dParams& params) override
    {
        // Returns the live values, so deferred changes show only after CommitDeferredSettings.
        SoundResult result = m_Buffer->m_Device->Injected(ESoundCall::Buffer3dGetAllParameters);
        if (result == SoundOk)
            params = m_Buffer->m_3d;
        return m_Buffer->Log(ESoundCall::Buffer3dGetAllParameters, {}, result);
    }

private:
    // An injected failure takes precedence; then an invalid value or an apply above
    // SoundApply_Deferred gives SoundErr_InvalidParam; on any failure neither copy changes.
    template <typename F>
    SoundResult Set(ESoundCall call, std::initializer_list<double> args, ESoundApply apply, bool valid,
                    F&& change)
    {
        CSoundBufferHeadless& buffer = *m_Buffer;
        SoundResult result = buffer.m_Device->Injected(call);
        if (result == SoundOk && (!valid || apply > SoundApply_Deferred))
            result = SoundErr_InvalidParam;
        if (result == SoundOk)
        {
            // The pending copy starts from the live values, so a deferred change to one field
            // leaves the others as they are in effect.
            if (!buffer.m_3dHasPending)
                buffer.m_3dPending = buffer.m_3d;
            change(buffer.m_3dPending);
            // An immediate change goes into both copies; when the copies then match nothing is
            // left to commit. Example: a deferred SetPosition keeps the flag set through a later
            // immediate SetVelocity, but an immediate SetPosition to the same point afterwards
            // clears it.
            if (apply == SoundApply_Immediate)
            {
                change(buffer.m_3d);
                if (buffer.m_3dPending == buffer.m_3d)
                    buffer.m_3dHasPending = false;
            }
            else
                buffer.m_3dHasPending = true;
            // Only position-changing calls add to the record's history, with the pending value
            // (what will be in effect after a commit); the other setters leave only their log
            // entry.
            if (SSoundBufferRecord* record = buffer.Record())
            {
                if (call == ESoundCall::Buffer3dSetPosition || call == ESoundCall::Buffer3dSetAllParameters)
                    CSoundDeviceHeadless::Keep(record->m_Positions, buffer.m_3dPending.m_Position);
                if (call == ESoundCall::Buffer3dSetAllParameters)
                    CSoundDeviceHeadless::Keep(record->m_AllParameters, buffer.m_3dPending);
            }
        }
        return buffer.Log(call, args, result);
    }

    CSoundRef<CSoundBufferHeadless> m_Buffer;
};

// The listener's position, velocity and orientation live in the device, not in this object, so
// every listener GetListener hands out reads and writes the same state; Commit is what moves
// pending values into m_Listener.
class CSoundListenerHeadless : public CSoundListener
{
public:
    explicit CSoundListenerHeadless(CSoundDeviceHeadless* device) : m_Device(device) {}

    SoundResult SetPosition(float x, float y, float z, ESoundApply apply) override
    {
        SoundResult result = Check(ESoundCall::ListenerSetPosition, apply, IsFinite(x, y, z));
        if (result == SoundOk)
        {
            Apply(apply, [&](CSoundDeviceHeadless::SListenerState& s) { s.m_Position = {x, y, z}; });
            // The record keeps the value asked even when it is deferred and not yet in effect.
            CSoundDeviceHeadless::Keep(m_Device->m_Record.m_ListenerPositions, SSoundVector{x, y, z});
        }
        return m_Device->Log(ESoundCall::ListenerSetPosition, 0, {x, y, z, double(apply)}, result);
    }
    SoundResult SetVelocity(float x, float y, float z, ESoundApply apply) override
    {
        SoundResult result = Check(ESoundCall::ListenerSetVelocity, apply, IsFinite(x, y, z));
        if (result == SoundOk)
        {
            Apply(apply, [&](CSoundDeviceHeadless::SListenerState& s) { s.m_Velocity = {x, y, z}; });
            CSoundDeviceHeadless::Keep(m_Device->m_Record.m_ListenerVelocities, SSoundVector{x, y, z});
        }
        return m_Device->Log(ESoundCall::ListenerSetVelocity, 0, {x, y, z, double(apply)}, result);
    }
    SoundResult SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                               ESoundApply apply) override
    {
        const SSoundVector front{frontX, frontY, frontZ};
        const SSoundVector top{topX, topY, topZ};
        // Front and top must be finite and longer than 1e-6, and the sine of their angle (the
        // cross product's length over the product of their lengths) must exceed 1e-6, which
        // refuses parallel and opposite vectors; ComputeGains divides by these lengths.
        const bool valid = IsFinite(frontX, frontY, frontZ) && IsFinite(topX, topY, topZ) &&
                           Length(front) > 1e-6 && Length(top) > 1e-6 &&
                           Length(Cross(top, front)) > 1e-6 * Length(top) * Length(front);
        SoundResult result = Check(ESoundCall::ListenerSetOrientation, apply, valid);
        if (result == SoundOk)
        {
            Apply(apply,
                  [&](CSoundDeviceHeadless::SListenerState& s)
                  {
                      s.m_Front = front;
                      s.m_Top = top;
                  });
            CSoundDeviceHeadless::Keep(m_Device->m_Record.m_ListenerOrientations,
                                       SSoundOrientation{front, top});
        }
        return m_Device->Log(ESoundCall::ListenerSetOrientation, 0,
                             {frontX, frontY, frontZ, topX, topY, topZ, double(apply)}, result);
    }
    SoundResult GetPosition(SSoundVector& position) override
    {
        SoundResult result = m_Device->Injected(ESoundCall::ListenerGetPosition);
        if (result == SoundOk)
            position = m_Device->m_Listener.m_Position;
        return m_Device->Log(ESoundCall::ListenerGetPosition, 0, {}, result);
    }
    SoundResult GetVelocity(SSoundVector& velocity) override
    {
        SoundResult result = m_Device->Injected(ESoundCall::ListenerGetVelocity);
        if (result == SoundOk)
            velocity = m_Device->m_Listener.m_Velocity;
        return m_Device->Log(ESoundCall::ListenerGetVelocity, 0, {}, result);
    }
    SoundResult GetOrientation(SSoundVector& front, SSoundVector& top) override
    {
        SoundResult result = m_Device->Injected(ESoundCall::ListenerGetOrientation);
        if (result == SoundOk)
        {
            front = m_Device->m_Listener.m_Front;
            top = m_Device->m_Listener.m_Top;
        }
        return m_Device->Log(ESoundCall::ListenerGetOrientation, 0, {}, result);
    }
    SoundResult CommitDeferredSettings() override
    {
        // Commit moves the listener's pending values and every secondary buffer's pending 3D
        // values into effect in one step.
        SoundResult result = m_Device->Injected(ESoundCall::ListenerCommitDeferredSettings);
        if (result == SoundOk)
        {
            m_Device->Commit();
            ++m_Device->m_Record.m_Commits;
        }
        return m_Device->Log(ESoundCall::ListenerCommitDeferredSettings, 0, {}, result);
    }

private:
    // An injected failure comes first, then an invalid value or an unknown apply mode gives
    // SoundErr_InvalidParam.
    SoundResult Check(ESoundCall call, ESoundApply apply, bool valid)
    {
        SoundResult result = m_Device->Injected(call);
        if (result == SoundOk && (!valid || apply > SoundApply_Deferred))
            result = SoundErr_InvalidParam;
        return result;
    }
    // Unlike the 3D buffer's Set, an immediate change leaves the pending flag as it was, so a
    // commit still applies any earlier deferred values along with it.
    template <typename F>
    void Apply(ESoundApply apply, F&& change)
    {
        CSoundDeviceHeadless& device = *m_Device;
        if (!device.m_ListenerHasPending)
            device.m_ListenerPending = device.m_Listener;
        change(device.m_ListenerPending);
        if (apply == SoundApply_Immediate)
            change(device.m_Listener);
        else
            device.m_ListenerHasPending = true;
    }

    CSoundRef<CSoundDeviceHeadless> m_Device;
};

// A handle on one slot of a buffer's chain, found by place; it answers only while the chain is the
// one it was made from.
class CSoundFxHeadless : public CSoundFx
{
public:
    // Kind and generation are copied at creation, so GetKind still answers after the chain is set
    // again.
    CSoundFxHeadless(CSoundBufferHeadless* buffer, uint32_t index)
        : m_Buffer(buffer), m_Index(index), m_Kind(buffer->m_Fx[index].m_Kind),
          m_Generation(buffer->m_FxGeneration)
    {
    }

    uint32_t GetKind() const override { return m_Kind; }
    SoundResult SetAllParameters(const void* params, size_t bytes) override
    {
        SoundResult result = Check(ESoundCall::FxSetAllParameters);
        // A block of 1..SoundFxParamsMax (256) bytes is stored as given, with no look at the
        // kind's layout or size.
        if (result == SoundOk && (!params || bytes == 0 || bytes > SoundFxParamsMax))
            result = SoundErr_InvalidParam;
        if (result == SoundOk)
        {
            const uint8_t* from = static_cast<const uint8_t*>(params);
            m_Buffer->m_Fx[m_Index].m_Params.assign(from, from + bytes);
            Keep(ESoundCall::FxSetAllParameters, 0, m_Buffer->m_Fx[m_Index].m_Params);
        }
        return m_Buffer->Log(ESoundCall::FxSetAllParameters, {double(m_Index), double(m_Kind), double(bytes)},
                             result);
    }
    SoundResult SetPreset(uint32_t preset) override
    {
        SoundResult result = CheckReverb(ESoundCall::FxSetPreset);
        // Presets 0..29 only; the check that the effect is an I3DL2 reverb comes first.
        if (result == SoundOk && preset >= SoundReverbPresetCount)
            result = SoundErr_InvalidParam;
        if (result == SoundOk)
        {
            m_Buffer->m_Fx[m_Index].m_Preset = preset;
            Keep(ESoundCall::FxSetPreset, int32_t(preset), {});
        }
        return m_Buffer->Log(ESoundCall::FxSetPreset, {double(m_Index), double(preset)}, result);
    }
    SoundResult SetQuality(int32_t quality) override
    {
        SoundResult result = CheckReverb(ESoundCall::FxSetQuality);
        if (result == SoundOk && (quality < 0 || quality > SoundReverbQualityMax))
            result = SoundErr_InvalidParam;
        if (result == SoundOk)
        {
            m_Buffer->m_Fx[m_Index].m_Quality = quality;
            Keep(ESoundCall::FxSetQuality, quality, {});
        }
        return m_Buffer->Log(ESoundCall::FxSetQuality, {double(m_Index), double(quality)}, result);
    }

private:
    // Injected failures first; an effect whose chain was set again since is no longer usable.
    SoundResult Check(ESoundCall call)
    {
        // The generation is compared before m_Index is used, since a newer chain may be shorter
        // than this index.
        SoundResult result = m_Buffer->m_Device->Injected(call);
        if (result == SoundOk && m_Generation != m_Buffer->m_FxGeneration)
            result = SoundErr_InvalidCall;
        return result;
    }
    // A stale handle answers SoundErr_InvalidCall even when it is not a reverb, because the
    // staleness check runs first.
    SoundResult CheckReverb(ESoundCall call)
    {
        SoundResult result = Check(call);
        if (result == SoundOk && m_Kind != SoundFx_I3dl2Reverb)
            result = SoundErr_Unsupported;
        return result;
    }
    // One record entry per successful change, with place, kind and call, plus either the stored
    // block or the preset or quality value.
    void Keep(ESoundCall call, int32_t value, const std::vector<uint8_t>& params)
    {
        if (SSoundBufferRecord* record = m_Buffer->Record())
            CSoundDeviceHeadless::Keep(record->m_FxParams,
                                       SSoundFxParamsRecord{m_Index, m_Kind, call, params, value});
    }

    CSoundRef<CSoundBufferHeadless> m_Buffer;
    uint32_t m_Index;
    uint32_t m_Kind;
    uint32_t m_Generation;
};

// ---------------------------------------------------------------------------
// Buffers

float CSoundBufferHeadless::Sample(uint32_t frame, uint32_t channel) const
{
    // A mono buffer feeds the same sample to both channels.
    const SSoundFormat& format = m_Description.m_Format;
    if (format.m_Channels == 1)
        channel = 0;
    // Byte offset of the sample: in 16-bit stereo, frame 3 channel 1 starts at 3 x 4 + 2 = 14.
    const size_t at = size_t(frame) * format.m_BlockAlign + channel * (format.m_BitsPerSample / 8);
    // 8-bit samples are unsigned around 128: byte 0 gives -1, 128 gives 0 and 255 about 0.992.
    if (format.m_BitsPerSample == 8)
        return (float(m_Bytes[at]) - 128.f) / 128.f;
    // 16-bit samples are signed little-endian: the bytes 0x00 then 0x80 make -32768, which gives
    // -1.
    const int16_t value = int16_t(uint16_t(m_Bytes[at]) | uint16_t(m_Bytes[at + 1]) << 8);
    return float(value) / 32768.f;
}

SoundResult CSoundBufferHeadless::Lock(uint32_t offset, uint32_t bytes, void*& first, uint32_t& firstBytes,
                                       void*& second, uint32_t& secondBytes, uint32_t flags)
{
    SoundResult result = m_Device->Injected(ESoundCall::Lock);
    const uint32_t size = uint32_t(m_Bytes.size());
    if (result == SoundOk)
    {
        // The primary buffer has no bytes to lock, and a second Lock before Unlock is refused.
        if (m_IsPrimary || m_IsLocked)
            result = SoundErr_InvalidCall;
        else if (m_IsLost)
            result = SoundErr_BufferLost;
    }
    if (result == SoundOk)
    {
        // SoundLock_EntireBuffer wins over SoundLock_FromWriteCursor; the latter replaces the
        // offset with the write cursor and keeps the byte count.
        if (flags & SoundLock_EntireBuffer)
        {
            offset = 0;
            bytes = size;
        }
        else if (flags & SoundLock_FromWriteCursor)
            GetCurrentPositionUnlogged(nullptr, &offset);
        // The span may wrap but not exceed the buffer: the offset inside it and 1..size bytes.
        if (offset >= size || bytes == 0 || bytes > size)
            result = SoundErr_InvalidParam;
    }
    if (result == SoundOk)
    {
        // Example with 1000 bytes: offset 800 and 400 bytes give 200 bytes at 800 and 200 from the
        // start; offset 800 and 100 bytes give one region, the second null with 0 bytes.
        firstBytes = std::min(bytes, size - offset);
        first = m_Bytes.data() + offset;
        secondBytes = bytes - firstBytes;
        second = secondBytes ? m_Bytes.data() : nullptr;
        m_IsLocked = true;
        m_LockFirst = first;
        m_LockSecond = second;
        if (SSoundBufferRecord* record = Record())
            ++record->m_Locks;
    }
    // The log holds the offset and count after EntireBuffer or FromWriteCursor replaced them.
    return Log(ESoundCall::Lock, {double(offset), double(bytes), double(flags)}, result);
}

SoundResult CSoundBufferHeadless::Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes)
{
    SoundResult result = m_Device->Injected(ESoundCall::Unlock);
    if (result == SoundOk && !m_IsLocked)
        result = SoundErr_InvalidCall;
    // The first pointer must be the one Lock gave; the second is compared only when not null.
    if (result == SoundOk && (first != m_LockFirst || (second && second != m_LockSecond)))
        result = SoundErr_InvalidParam;
    if (result == SoundOk)
        m_IsLocked = false;
    return Log(ESoundCall::Unlock, {double(firstBytes), double(secondBytes)}, result);
}

SoundResult CSoundBufferHeadless::Play(uint32_t flags)
{
    SoundResult result = m_Device->Injected(ESoundCall::Play);
    if (result == SoundOk)
    {
        // SoundPlay_Looping is the only flag allowed.
        if (flags & ~uint32_t(SoundPlay_Looping))
            result = SoundErr_InvalidParam;
        else if (m_IsPrimary && !(flags & SoundPlay_Looping))
            result = SoundErr_InvalidParam; // the primary buffer plays looping only
        else if (m_IsLost)
            result = SoundErr_BufferLost;
    }
    if (result == SoundOk)
    {
        // Play leaves the cursor alone: a stopped buffer resumes where it stopped, one that ended
        // starts at 0, and a buffer already playing only takes the new looping mode.
        m_IsPlaying = true;
        m_IsLooping = (flags & SoundPlay_Looping) != 0;
        if (SSoundBufferRecord* record = Record())
        {
            ++record->m_Plays;
            if (m_IsLooping)
                ++record->m_LoopingPlays;
        }
    }
    return Log(ESoundCall::Play, {double(flags)}, result);
}

SoundResult CSoundBufferHeadless::Stop()
{
    SoundResult result = m_Device->Injected(ESoundCall::Stop);
    if (result == SoundOk)
    {
        // Cursor and phase stay, so the next Play resumes at the same point.
        m_IsPlaying = false;
        if (SSoundBufferRecord* record = Record())
            ++record->m_Stops;
    }
    return Log(ESoundCall::Stop, {}, result);
}

SoundResult CSoundBufferHeadless::SetCurrentPosition(uint32_t offset)
{
    SoundResult result = m_Device->Injected(ESoundCall::SetCurrentPosition);
    if (result == SoundOk && m_IsPrimary)
        result = SoundErr_InvalidCall;
    // Within the buffer's whole frames (a size that is not a whole number of frames leaves a tail).
    if (result == SoundOk && offset / m_Description.m_Format.m_BlockAlign >= FrameCount())
        result = SoundErr_InvalidParam;
    if (result == SoundOk)
    {
        // The offset is rounded down to a frame: with alignment 4, offset 10 gives frame 2 (byte
        // 8); the phase is dropped so the next mix frame reads exactly that frame.
        m_CursorFrame = offset / m_Description.m_Format.m_BlockAlign;
        m_Phase = 0;
    }
    return Log(ESoundCall::SetCurrentPosition, {double(offset)}, result);
}

SoundResult CSoundBufferHeadless::GetCurrentPosition(uint32_t* play, uint32_t* write)
{
    SoundResult result = m_Device->Injected(ESoundCall::GetCurrentPosition);
    if (result == SoundOk && m_IsPrimary)
        result = SoundErr_InvalidCall;
    if (result == SoundOk)
        GetCurrentPositionUnlogged(play, write);
    // The log holds the play cursor, or -1 when no play pointer was given.
    return Log(ESoundCall::GetCurrentPosition, {play ? double(*play) : -1.0}, result);
}

SoundResult CSoundBufferHeadless::GetStatus(uint32_t& status)
{
    SoundResult result = m_Device->Injected(ESoundCall::GetStatus);
    if (result == SoundOk)
    {
        // Built from the flags alone; a lost buffer reads BufferLost without Playing, since
        // LoseBuffers also stops it.
        status = 0;
        if (m_IsPlaying)
            status |= SoundStatus_Playing | (m_IsLooping ? uint32_t(SoundStatus_Looping) : 0u);
        if (m_IsLost)
            status |= SoundStatus_BufferLost;
    }
    return Log(ESoundCall::GetStatus, {}, result);
}

SoundResult CSoundBufferHeadless::Restore()
{
    SoundResult result = m_Device->Injected(ESoundCall::Restore);
    // Restoring a buffer that is not lost succeeds and changes nothing; a lost one gets silence,
    // 128 for 8-bit and 0 for 16-bit, and must be refilled.
    if (result == SoundOk && m_IsLost)
    {
        m_IsLost = false;
        std::fill(m_Bytes.begin(), m_Bytes.end(),
                  uint8_t(m_Description.m_Format.m_BitsPerSample == 8 ? 128 : 0));
        if (SSoundBufferRecord* record = Record())
            ++record->m_Restores;
    }
    return Log(ESoundCall::Restore, {}, result);
}

SoundResult CSoundBufferHeadless::SetVolume(int32_t volume)
{
    SoundResult result = m_Device->Injected(ESoundCall::SetVolume);
    // The control check comes before the range check, so a buffer without CtrlVolume answers
    // SoundErr_ControlUnavail even for a bad value.
    if (result == SoundOk && !Has(SoundBuffer_CtrlVolume))
        result = SoundErr_ControlUnavail;
    if (result == SoundOk && (volume < SoundVolumeMin || volume > SoundVolumeMax))
        result = SoundErr_InvalidParam;
    if (result == SoundOk)
    {
        // ComputeGains reads the volume once per mix chunk, so the change is heard from the next
        // Advance.
        m_Volume = volume;
        if (SSoundBufferRecord* record = Record())
            CSoundDeviceHeadless::Keep(record->m_Volumes, volume);
    }
    return Log(ESoundCall::SetVolume, {double(volume)}, result);
}

SoundResult CSoundBufferHeadless::GetVolume(int32_t& volume)
{
    SoundResult result = m_Device->Injected(ESoundCall::GetVolume);
    if (result == SoundOk && !Has(SoundBuffer_CtrlVolume))
        result = SoundErr_ControlUnavail;
    if (result == SoundOk)
        volume = m_Volume;
    return Log(ESoundCall::GetVolume, {}, result);
}

SoundResult CSoundBufferHeadless::SetPan(int32_t pan)
{
    SoundResult result = m_Device->Injected(ESoundCall::SetPan);
    if (result == SoundOk && !Has(SoundBuffer_CtrlPan))
        result = SoundErr_ControlUnavail;
    if (result == SoundOk && (pan < SoundPanLeft || pan > SoundPanRight))
        result = SoundErr_InvalidParam;
    if (result == SoundOk)
    {
        m_Pan = pan;
        if (SSoundBufferRecord* record = Record())
            CSoundDeviceHeadless::Keep(record->m_Pans, pan);
    }
    return Log(ESoundCall::SetPan, {double(pan)}, result);
}

SoundResult CSoundBufferHeadless::GetPan(int32_t& pan)
{
    SoundResult result = m_Device->Injected(ESoundCall::GetPan);
    if (result == SoundOk && !Has(SoundBuffer_CtrlPan))
        result = SoundErr_ControlUnavail;
    if (result == SoundOk)
        pan = m_Pan;
    return Log(ESoundCall::GetPan, {}, result);
}

SoundResult CSoundBufferHeadless::SetFrequency(uint32_t frequency)
{
    SoundResult result = m_Device->Injected(ESoundCall::SetFrequency);
    // The primary buffer is refused whatever its flags; CreateSoundBuffer also refuses
    // CtrlFrequency on it.
    if (result == SoundOk && (m_IsPrimary || !Has(SoundBuffer_CtrlFrequency)))
        result = SoundErr_ControlUnavail;
    if (result == SoundOk && frequency != SoundFrequencyOriginal &&
        (frequency < SoundFrequencyMin || frequency > SoundFrequencyMax))
        result = SoundErr_InvalidParam;
    if (result == SoundOk)
    {
        m_Frequency = frequency;
        if (SSoundBufferRecord* record = Record())
            CSoundDeviceHeadless::Keep(record->m_Frequencies, frequency);
    }
    return Log(ESoundCall::SetFrequency, {double(frequency)}, result);
}

SoundResult CSoundBufferHeadless::GetFrequency(uint32_t& frequency)
{
    SoundResult result = m_Device->Injected(ESoundCall::GetFrequency);
    if (result == SoundOk && (m_IsPrimary || !Has(SoundBuffer_CtrlFrequency)))
        result = SoundErr_ControlUnavail;
    // Reports the rate in use, which is the format's rate while the frequency is 0.
    if (result == SoundOk)
        frequency = Rate();
    return Log(ESoundCall::GetFrequency, {}, result);
}

SoundResult CSoundBufferHeadless::Get3dBuffer(CSoundRef<CSound3dBuffer>& buffer)
{
    SoundResult result = m_Device->Injected(ESoundCall::Get3dBuffer);
    // SoundErr_NoInterface, not ControlUnavail, both for the primary buffer and for a buffer made
    // without Ctrl3d.
    if (result == SoundOk && (m_IsPrimary || !Has(SoundBuffer_Ctrl3d)))
        result = SoundErr_NoInterface;
    if (result == SoundOk)
        buffer = CSoundRef<CSound3dBuffer>::Adopt(new CSound3dBufferHeadless(this));
    return Log(ESoundCall::Get3dBuffer, {}, result);
}

SoundResult CSoundBufferHeadless::GetListener(CSoundRef<CSoundListener>& listener)
{
    SoundResult result = m_Device->Injected(ESoundCall::GetListener);
    // Only a primary buffer made with Ctrl3d has a listener.
    if (result == SoundOk && (!m_IsPrimary || !Has(SoundBuffer_Ctrl3d)))
        result = SoundErr_NoInterface;
    if (result == SoundOk)
        listener = CSoundRef<CSoundListener>::Adopt(new CSoundListenerHeadless(m_Device.Get()));
    return Log(ESoundCall::GetListener, {}, result);
}

SoundResult CSoundBufferHeadless::SetFx(uint32_t count, const SSoundFxDescription* descriptions,
                                        uint32_t* results)
{
    SoundResult result = m_Device->Injected(ESoundCall::SetFx);
    if (result == SoundOk && (m_IsPrimary || !Has(SoundBuffer_CtrlFx)))
        result = SoundErr_ControlUnavail;
    // A count above SoundMaxFx (9), or a count with null descriptions, fails before any result is
    // written.
    if (result == SoundOk && (count > SoundMaxFx || (count > 0 && !descriptions)))
        result = SoundErr_InvalidParam;
    if (result == SoundOk)
    {
        // A bad chain still fills results: kinds Echo and 12 give Unallocated and Unknown with
        // SoundErr_ObjectNotFound, and the chain stays as it was; a valid chain gives LocSoftware
        // for each.
        bool known = true;
        for (uint32_t i = 0; i < count; ++i)
            known = known && descriptions[i].m_Kind < SoundFx_KindCount;
        if (!known)
            result = SoundErr_ObjectNotFound;
        for (uint32_t i = 0; results && i < count; ++i)
            results[i] = descriptions[i].m_Kind >= SoundFx_KindCount ? SoundFxResult_Unknown
                         : known                                     ? SoundFxResult_LocSoftware
                                                                     : SoundFxResult_Unallocated;
    }
    if (result == SoundOk)
    {
        std::vector<uint32_t> kinds;
        // The old chain goes whole, so its parameters, presets and qualities are lost even when
        // the new chain has the same kinds.
        m_Fx.clear();
        for (uint32_t i = 0; i < count; ++i)
        {
            // Each slot starts with no parameters, no preset and quality 0.
            m_Fx.push_back(SSoundFxSlot{descriptions[i].m_Kind, {}, SoundReverbPresetCount, 0});
            kinds.push_back(descriptions[i].m_Kind);
        }
        // Raising the generation makes every effect object of the previous chain answer
        // SoundErr_InvalidCall.
        ++m_FxGeneration;
        if (SSoundBufferRecord* record = Record())
            CSoundDeviceHeadless::Keep(record->m_FxChains, kinds);
    }
    return Log(ESoundCall::SetFx, {double(count)}, result);
}

SoundResult CSoundBufferHeadless::GetObjectInPath(uint32_t kind, uint32_t index, CSoundRef<CSoundFx>& fx)
{
    SoundResult result = m_Device->Injected(ESoundCall::GetObjectInPath);
    // The kind must match the slot's kind, so asking for a chorus at a place holding an echo fails
    // with SoundErr_ObjectNotFound.
    if (result == SoundOk && (index >= m_Fx.size() || m_Fx[index].m_Kind != kind))
        result = SoundErr_ObjectNotFound;
    if (result == SoundOk)
        fx = CSoundRef<CSoundFx>::Adopt(new CSoundFxHeadless(this, index));
    return Log(ESoundCall::GetObjectInPath, {double(kind), double(index)}, result);
}

// ---------------------------------------------------------------------------
// Device

CSoundDeviceHeadless::CSoundDeviceHeadless() = default;

CSoundDeviceHeadless::~CSoundDeviceHeadless() = default;

// FailCall(Lock, SoundErr_BufferLost, 2) makes the next two Locks return BufferLost without their
// own checks and lets the third proceed; m_Times UINT32_MAX fails every time, 0 means no failure.
SoundResult CSoundDeviceHeadless::Injected(ESoundCall call)
{
    SFailure& failure = m_Failures[static_cast<size_t>(call)];
    if (failure.m_Times == 0)
        return SoundOk;
    if (failure.m_Times != UINT32_MAX)
        --failure.m_Times;
    return failure.m_Result;
}

SoundResult CSoundDeviceHeadless::Log(ESoundCall call, uint32_t buffer, std::initializer_list<double> args,
                                      SoundResult result)
{
    // Past SoundCallLogLimit entries nothing more is logged, so CountCalls and LastCall see only
    // the first calls since the last ClearRecords; the result is returned either way.
    if (m_Calls.size() < SoundCallLogLimit)
        m_Calls.push_back(SSoundCall{call, buffer, std::vector<double>(args), result});
    return result;
}

SoundResult CSoundDeviceHeadless::Open()
{
    SoundResult result = Injected(ESoundCall::Open);
    // Opening again succeeds as well and counts each time in m_Opens.
    if (result == SoundOk)
    {
        m_IsOpen = true;
        ++m_Record.m_Opens;
    }
    return Log(ESoundCall::Open, 0, {}, result);
}

SoundResult CSoundDeviceHeadless::SetCooperativeLevel(PlatformWindowHandle window, uint32_t level)
{
    SoundResult result = Injected(ESoundCall::SetCooperativeLevel);
    if (result == SoundOk && !m_IsOpen)
        result = SoundErr_Uninitialized;
    if (result == SoundOk && (level < SoundCooperative_Normal || level > SoundCooperative_Exclusive))
        result = SoundErr_InvalidParam;
    if (result == SoundOk)
    {
        // The window is only kept in the record for a caller to inspect.
        m_Record.m_CooperativeLevel = level;
        m_Record.m_Window = window;
    }
    return Log(ESoundCall::SetCooperativeLevel, 0, {double(level)}, result);
}

SoundResult CSoundDeviceHeadless::GetCaps(SSoundCaps& caps)
{
    // GetCaps does not need the device open.
    SoundResult result = Injected(ESoundCall::GetCaps);
    if (result == SoundOk)
        caps = m_Caps;
    return Log(ESoundCall::GetCaps, 0, {}, result);
}

SoundResult CSoundDeviceHeadless::Compact()
{
    SoundResult result = Injected(ESoundCall::Compact);
    if (result == SoundOk && !m_IsOpen)
        result = SoundErr_Uninitialized;
    if (result == SoundOk)
        ++m_Record.m_Compacts;
    return Log(ESoundCall::Compact, 0, {}, result);
}

SoundResult CSoundDeviceHeadless::CreateSoundBuffer(const SSoundBufferDescription& description,
                                                    CSoundRef<CSoundBuffer>& buffer)
{
    const uint32_t flags = description.m_Flags;
    const bool primary = (flags & SoundBuffer_Primary) != 0;
    // Primary and secondary creation are logged and injectable as separate calls.
    const ESoundCall call = primary ? ESoundCall::CreatePrimaryBuffer : ESoundCall::CreateBuffer;
    const SSoundFormat& format = description.m_Format;
    SoundResult result = Injected(call);
    if (result == SoundOk && !m_IsOpen)
        result = SoundErr_Uninitialized;
    if (result == SoundOk && primary)
    {
        // A primary buffer takes no size and none of the static, frequency, pan, effect or
        // location flags.
        if (description.m_BufferBytes != 0 ||
            (flags & (SoundBuffer_Static | SoundBuffer_CtrlFrequency | SoundBuffer_CtrlPan |
                      SoundBuffer_CtrlFx | SoundBuffer_LocHardware | SoundBuffer_LocSoftware)))
            result = SoundErr_InvalidParam;
    }
    else if (result == SoundOk)
    {
        const bool is3d = (flags & SoundBuffer_Ctrl3d) != 0;
        // The checks run in this order and the first failure decides the result, so a bad size
        // hides a bad format.
        if (description.m_BufferBytes < SoundBufferBytesMin ||
            description.m_BufferBytes > SoundBufferBytesMax)
            result = SoundErr_InvalidParam;
        else if ((flags & SoundBuffer_LocHardware) && (flags & SoundBuffer_LocSoftware))
            result = SoundErr_InvalidParam;
        else if (is3d && (flags & SoundBuffer_CtrlPan))
            result = SoundErr_InvalidParam;
        else if (!is3d && description.m_Algorithm3d != Sound3dAlgorithm_Default)
            result = SoundErr_InvalidParam;
        else if (description.m_Algorithm3d > Sound3dAlgorithm_HrtfLight)
            result = SoundErr_InvalidParam;
        else if (!IsValidFormat(format) || (is3d && format.m_Channels != 1))
            result = SoundErr_BadFormat;
        else if ((flags & SoundBuffer_LocHardware) &&
                 (is3d ? m_Caps.m_FreeHw3dStaticBuffers : m_Caps.m_FreeHwMixingStaticBuffers) == 0)
            result = SoundErr_OutOfMemory;
    }
    // A second primary request hands back the existing primary buffer and counts it again, so the
    // device keeps one primary buffer while that buffer lives.
    if (result == SoundOk && primary && m_Primary)
    {
        buffer = CSoundRef<CSoundBuffer>(m_Primary);
        ++m_Record.m_PrimaryBuffers;
    }
    else if (result == SoundOk)
    {
        CSoundBufferHeadless* made = nullptr;
        try
        {
            made = new CSoundBufferHeadless(this, m_NextId, description);
            // New bytes are silence: 128 for 8-bit, 0 for 16-bit.
            made->m_Bytes.assign(description.m_BufferBytes, uint8_t(format.m_BitsPerSample == 8 ? 128 : 0));
        }
        catch (const std::bad_alloc&)
        {
            delete made;
            made = nullptr;
            result = SoundErr_OutOfMemory;
        }
        if (made)
        {
            // Ids only grow and records are appended, which keeps m_BufferRecords sorted by id for
            // the binary search in Record.
            ++m_NextId;
            SSoundBufferRecord record;
            record.m_Id = made->m_Id;
            record.m_Description = description;
            m_BufferRecords.push_back(std::move(record));
            // The primary buffer stays out of m_Buffers, so it is not mixed, lost, counted as live
            // or committed.
            if (primary)
            {
                m_Primary = made;
                ++m_Record.m_PrimaryBuffers;
                m_Record.m_PrimaryId = made->m_Id;
            }
            else
                m_Buffers.push_back(made);
            buffer = CSoundRef<CSoundBuffer>::Adopt(made);
        }
    }
    // The log holds the id of the buffer handed back, the existing one for a reused primary.
    return Log(call, result == SoundOk ? GetBufferId(buffer.Get()) : 0,
               {double(flags), double(description.m_BufferBytes), double(format.m_Channels),
                double(format.m_SamplesPerSec), double(format.m_BitsPerSample),
                double(description.m_Algorithm3d)},
               result);
}

SoundResult CSoundDeviceHeadless::SetMusicVolume(int32_t volume)
{
    SoundResult result = Injected(ESoundCall::SetMusicVolume);
    if (result == SoundOk && !m_IsOpen)
        result = SoundErr_Uninitialized;
    // Allowed up to 1000, above the 0 maximum of the buffers' volumes.
    if (result == SoundOk && (volume < SoundVolumeMin || volume > 1000))
        result = SoundErr_InvalidParam;
    if (result == SoundOk)
    {
        m_MusicVolume = volume;
        Keep(m_Record.m_MusicVolumes, volume);
    }
    return Log(ESoundCall::SetMusicVolume, 0, {double(volume)}, result);
}

SoundResult CSoundDeviceHeadless::GetMusicVolume(int32_t& volume)
{
    SoundResult result = Injected(ESoundCall::GetMusicVolume);
    if (result == SoundOk && !m_IsOpen)
        result = SoundErr_Uninitialized;
    if (result == SoundOk)
        volume = m_MusicVolume;
    return Log(ESoundCall::GetMusicVolume, 0, {}, result);
}

SSoundBufferRecord* CSoundDeviceHeadless::Record(uint32_t id)
{
    // A binary search on id, which depends on m_BufferRecords staying sorted by id.
    auto at =
        std::lower_bound(m_BufferRecords.begin(), m_BufferRecords.end(), id,
                         [](const SSoundBufferRecord& record, uint32_t key) { return record.m_Id < key; });
    return at != m_BufferRecords.end() && at->m_Id == id ? &*at : nullptr;
}

const SSoundBufferRecord* CSoundDeviceHeadless::FindRecord(uint32_t id) const
{
    // Record only searches, so calling it on a const device changes nothing.
    return const_cast<CSoundDeviceHeadless*>(this)->Record(id);
}

const SSoundBufferRecord* CSoundDeviceHeadless::FindRecord(const CSoundBuffer* buffer) const
{
    const uint32_t id = GetBufferId(buffer);
    return id ? FindRecord(id) : nullptr;
}

uint32_t CSoundDeviceHeadless::GetBufferId(const CSoundBuffer* buffer) const
{
    // Gives 0 for null, for a buffer of another backend and for one of another headless device; 0
    // is treated as no buffer by FindRecord and CreateSoundBuffer's log.
    const CSoundBufferHeadless* own = dynamic_cast<const CSoundBufferHeadless*>(buffer);
    return own && own->m_Device.Get() == this ? own->m_Id : 0;
}

size_t CSoundDeviceHeadless::GetLiveBufferCount() const
{
    // Counts live secondary buffers only; the primary buffer is not included.
    return m_Buffers.size();
}

size_t CSoundDeviceHeadless::CountCalls(ESoundCall call) const
{
    return size_t(std::count_if(m_Calls.begin(), m_Calls.end(),
                                [call](const SSoundCall& entry) { return entry.m_Call == call; }));
}

size_t CSoundDeviceHeadless::CountCalls(ESoundCall call, uint32_t buffer) const
{
    return size_t(std::count_if(m_Calls.begin(), m_Calls.end(),
                                [call, buffer](const SSoundCall& entry)
                                { return entry.m_Call == call && entry.m_Buffer == buffer; }));
}

const SSoundCall* CSoundDeviceHeadless::LastCall(ESoundCall call) const
{
    for (auto at = m_Calls.rbegin(); at != m_Calls.rend(); ++at)
        if (at->m_Call == call)
            return &*at;
    return nullptr;
}

void CSoundDeviceHeadless::ClearRecords()
{
    m_Calls.clear();
    m_Mix.clear();
    m_Record.m_ListenerPositions.clear();
    m_Record.m_ListenerVelocities.clear();
    m_Record.m_ListenerOrientations.clear();
    m_Record.m_MusicVolumes.clear();
    // Records of released buffers go; live ones are reset to their id and description. Failures,
    // buffer and listener state and the mixing clock are left as they are.
    std::erase_if(m_BufferRecords, [](const SSoundBufferRecord& record) { return !record.m_IsAlive; });
    for (SSoundBufferRecord& record : m_BufferRecords)
    {
        SSoundBufferRecord kept;
        kept.m_Id = record.m_Id;
        kept.m_Description = record.m_Description;
        record = std::move(kept);
    }
}

void CSoundDeviceHeadless::FailCall(ESoundCall call, SoundResult result, uint32_t times)
{
    m_Failures[static_cast<size_t>(call)] = SFailure{times, result};
}

void CSoundDeviceHeadless::ClearFailures()
{
    m_Failures.fill(SFailure{});
}

void CSoundDeviceHeadless::LoseBuffers()
{
    // Only secondary buffers are lost; their bytes stay as they are until Restore silences them.
    for (CSoundBufferHeadless* buffer : m_Buffers)
    {
        buffer->m_IsLost = true;
        buffer->m_IsPlaying = false;
    }
}

void CSoundDeviceHeadless::Unregister(CSoundBufferHeadless* buffer)
{
    if (m_Primary == buffer)
        m_Primary = nullptr;
    std::erase(m_Buffers, buffer);
    if (SSoundBufferRecord* record = Record(buffer->m_Id))
        record->m_IsAlive = false;
    size_t released =
        size_t(std::count_if(m_BufferRecords.begin(), m_BufferRecords.end(),
                             [](const SSoundBufferRecord& record) { return !record.m_IsAlive; }));
    // At most SoundReleasedRecordLimit released records are kept, dropping the lowest id first;
    // live records are never dropped here.
    if (released > SoundReleasedRecordLimit)
    {
        auto oldest = std::find_if(m_BufferRecords.begin(), m_BufferRecords.end(),
                                   [](const SSoundBufferRecord& record) { return !record.m_IsAlive; });
        m_BufferRecords.erase(oldest);
    }
}

void CSoundDeviceHeadless::Commit()
{
    // The listener's pending copy is applied only when a deferred change set the flag; an
    // immediate change alone leaves nothing to apply.
    if (m_ListenerHasPending)
    {
        m_Listener = m_ListenerPending;
        m_ListenerHasPending = false;
    }
    for (CSoundBufferHeadless* buffer : m_Buffers)
        if (buffer->m_3dHasPending)
        {
            buffer->m_3d = buffer->m_3dPending;
            buffer->m_3dHasPending = false;
        }
}

// ---------------------------------------------------------------------------
// Gains and mixing

void CSoundDeviceHeadless::ComputeGains(const CSoundBufferHeadless& buffer, float& left, float& right) const
{
    // Example: a buffer at -600 under a primary at 0 gives 0.501 on both sides; a pan of 2000 then
    // scales the left by Gain(-2000), 0.1, and the right stays.
    float gain = Gain(buffer.m_Volume) * Gain(m_Primary ? m_Primary->m_Volume : 0);
    left = gain;
    right = gain;
    if (buffer.m_Pan > 0)
        left *= Gain(-buffer.m_Pan);
    else if (buffer.m_Pan < 0)
        right *= Gain(buffer.m_Pan);
    // 2D buffers and Disable mode stop here with volume and pan only; a 3D buffer cannot have
    // CtrlPan, so its pan stays 0.
    if (!buffer.Has(SoundBuffer_Ctrl3d) || buffer.m_3d.m_Mode == Sound3dMode_Disable)
        return;

    const SSound3dParams& p = buffer.m_3d;
    // The buffer in the listener's frame (right, top, front) and the way from it to the listener.
    SSoundVector local;
    SSoundVector toListener;
    if (p.m_Mode == Sound3dMode_HeadRelative)
    {
        // Head-relative positions are already in the listener's frame, so they are used as they
        // are.
        local = p.m_Position;
        toListener = Scale(p.m_Position, -1.0);
    }
    else
    {
        // The offset from the listener is projected on a right, top and front basis rebuilt
        // orthonormal from the orientation, so a top not quite perpendicular to the front still
        // gives a square frame.
        const SSoundVector offset = Sub(p.m_Position, m_Listener.m_Position);
        const SSoundVector front = Scale(m_Listener.m_Front, 1.0 / Length(m_Listener.m_Front));
        SSoundVector side = Cross(m_Listener.m_Top, front);
        side = Scale(side, 1.0 / Length(side));
        const SSoundVector top = Cross(front, side);
        local = {float(Dot(offset, side)), float(Dot(offset, top)), float(Dot(offset, front))};
        toListener = Scale(offset, -1.0);
    }
    const double distance = Length(local);

    const double minDistance = p.m_MinDistance;
    // Example with min 1 and max 100: distance 10 gives 0.1, distance 200 gives 0.01, or 0 with
    // Mute3dAtMaxDistance, and any distance up to 1 gives 1.
    const double maxDistance = std::max(p.m_MaxDistance, p.m_MinDistance);
    double attenuation = 1.0;
    if (distance > maxDistance)
        attenuation = buffer.Has(SoundBuffer_Mute3dAtMaxDistance) ? 0.0 : minDistance / maxDistance;
    else if (distance > minDistance)
        attenuation = minDistance / distance;

    const double coneLength = Length(p.m_ConeOrientation);
    // The cone applies only when narrowed, with the source off the listener and a nonzero
    // orientation; the angle is between the cone's direction and the way to the listener.
    if ((p.m_InsideConeAngle < 360 || p.m_OutsideConeAngle < 360) && distance > 0.0 && coneLength > 0.0)
    {
        const double cosine =
            std::clamp(Dot(p.m_ConeOrientation, toListener) / (coneLength * Length(toListener)), -1.0, 1.0);
        const double angle = std::acos(cosine) * 180.0 / 3.14159265358979323846;
        // Example: inside 90, outside 180, outside volume -2000 and the listener 60 degrees off
        // give half-angles 45 and 90 and a cone of -2000 x 15 / 45, about -667, a factor of about
        // 0.464.
        const double inside = p.m_InsideConeAngle * 0.5;
        const double outside = std::max(double(p.m_OutsideConeAngle), double(p.m_InsideConeAngle)) * 0.5;
        double cone = 0.0;
        if (angle >= outside)
            cone = p.m_ConeOutsideVolume;
        else if (angle > inside)
            cone = p.m_ConeOutsideVolume * (angle - inside) / (outside - inside);
        attenuation *= Gain(cone);
    }
    left *= float(attenuation);
    right *= float(attenuation);

    // c is the share of the distance towards the listener's right: a source straight right (c = 1)
    // silences the left, one 45 degrees right (c about 0.707) leaves the left about 0.293, and a
    // source at the listener stays centred.
    const double c = distance < 1e-5 ? 0.0 : local.m_X / distance;
    if (c > 0.0)
        left *= float(1.0 - c);
    else if (c < 0.0)
        right *= float(1.0 + c);
}

bool CSoundDeviceHeadless::GetGains(const CSoundBuffer* buffer, float& left, float& right) const
{
    left = 0.f;
    right = 0.f;
    const uint32_t id = GetBufferId(buffer);
    // Zeros and false for null, a buffer of another device or one that is not playing.
    if (!id || !static_cast<const CSoundBufferHeadless*>(buffer)->m_IsPlaying)
        return false;
    ComputeGains(*static_cast<const CSoundBufferHeadless*>(buffer), left, right);
    return true;
}

void CSoundDeviceHeadless::Advance(double seconds)
{
    // Zero, negative and NaN times are ignored, so the clock only moves forward.
    if (!(seconds > 0.0))
        return;
    m_ClockSeconds += seconds;
    // The 1e-6 keeps a sum of frame times that should land on a whole frame count, such as
    // 4409.9999, from being floored one frame short.
    const uint64_t target = uint64_t(std::floor(m_ClockSeconds * SoundMixRate + 1e-6));
    while (m_MixedFrames < target)
    {
        // Mixed in chunks of at most SoundMixRate frames (one second), and MixFrames computes the
        // gains once per chunk, so a long Advance still picks up 3D values per second of mixing.
        const uint32_t frames = uint32_t(std::min<uint64_t>(target - m_MixedFrames, SoundMixRate));
        MixFrames(frames);
        m_MixedFrames += frames;
    }
}

void CSoundDeviceHeadless::MixFrames(uint32_t frames)
{
    // m_Mix holds interleaved left and right floats; frames are kept only with m_Mixes set and
    // only until SoundMixKeptFrames frames in all, the rest mixed without being kept while cursors
    // still move.
    const size_t keptFrames =
        m_Mixes
            ? std::min<size_t>(frames, SoundMixKeptFrames - std::min(SoundMixKeptFrames, m_Mix.size() / 2))
            : 0;
    const size_t base = m_Mix.size();
    m_Mix.resize(base + keptFrames * 2, 0.f);
    float* out = m_Mix.data() + base;

    for (CSoundBufferHeadless* buffer : m_Buffers)
    {
        if (!buffer->m_IsPlaying || buffer->m_IsLost)
            continue;
        const uint32_t frameCount = buffer->FrameCount();
        // A cursor at or past the end starts over at 0.
        if (buffer->m_CursorFrame >= frameCount)
            buffer->m_CursorFrame = 0;
        // A buffer too small to hold one frame cannot play and is stopped.
        if (frameCount == 0)
        {
            buffer->m_IsPlaying = false;
            continue;
        }
        float left = 0.f;
        float right = 0.f;
        ComputeGains(*buffer, left, right);
        const uint32_t rate = buffer->Rate();
        for (uint32_t i = 0; i < frames; ++i)
        {
            if (i < keptFrames)
            {
                // The nearest sample is read, without interpolation, and summed into the kept mix.
                out[2 * i] += buffer->Sample(buffer->m_CursorFrame, 0) * left;
                out[2 * i + 1] += buffer->Sample(buffer->m_CursorFrame, 1) * right;
            }
            // With a rate half of SoundMixRate, the phase reaches a whole frame every second mix
            // frame, so the cursor moves one frame per two.
            buffer->m_Phase += rate;
            const uint64_t ahead = buffer->m_CursorFrame + buffer->m_Phase / SoundMixRate;
            buffer->m_Phase %= SoundMixRate;
            if (ahead < frameCount)
                buffer->m_CursorFrame = uint32_t(ahead);
            else if (buffer->m_IsLooping)
                buffer->m_CursorFrame = uint32_t(ahead % frameCount);
            else
            {
                // A non-looping buffer that reaches its end stops, rewinds to 0 and counts in
                // m_EndsReached; the rest of this chunk gets nothing from it.
                buffer->m_IsPlaying = false;
                buffer->m_CursorFrame = 0;
                buffer->m_Phase = 0;
                if (SSoundBufferRecord* record = Record(buffer->m_Id))
                    ++record->m_EndsReached;
                break;
            }
        }
    }
}
