// The OpenAL Soft backend against the headless one: the same calls on both
// (a loopback OpenAL Soft device renders into memory and touches no sound
// device) give the same cursors, statuses and levels, within a tolerance
// where the library's mixing law differs from the headless law (its panning
// of a 3D source; its resampler). Then what only the real backend has: HRTF
// read back, effects heard, a device that will not open, the start-up choice.
#include "platform/sound/SoundDeviceOpenAl.h"
#include "platform/sound/SoundDeviceHeadless.h"
#include "platform/sound/SoundStartup.h"

#include "TestPrecondition.h"
#include "platform/EnvironmentScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t Rate = 48000;

// Before the library starts (its first call): an output device opened here
// goes to OpenAL Soft's null backend, never to a sound device.
const bool s_NullOutput = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

float DbGain(double hundredths)
{
    return float(std::pow(10.0, hundredths / 2000.0));
}

SSoundFormat Mono16(uint32_t rate)
{
    SSoundFormat format;
    format.m_Channels = 1;
    format.m_SamplesPerSec = rate;
    format.m_BitsPerSample = 16;
    format.m_BlockAlign = 2;
    format.m_AvgBytesPerSec = rate * 2;
    return format;
}

enum class EBackend
{
    Headless,
    OpenAl,
};

std::string BackendName(const ::testing::TestParamInfo<EBackend>& info)
{
    return info.param == EBackend::Headless ? "Headless" : "OpenAl";
}

// One backend behind the same calls, and its output rendered on request.
class SoundBackendTest : public ::testing::TestWithParam<EBackend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == EBackend::Headless)
        {
            m_Headless = CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless());
            m_Device = m_Headless;
        }
        else
        {
            SKIP_UNLESS_PRECONDITION(SoundOpenAlHasLoopback(), "OpenAL Soft without ALC_SOFT_loopback");
            SSoundOpenAlOptions options;
            options.m_Loopback = true;
            options.m_LoopbackRate = Rate;
            options.m_OutputLimiter = OutputLimiter();
            m_OpenAl = SoundCreateOpenAlDevice(options);
            m_Device = m_OpenAl;
        }
        ASSERT_EQ(SoundOk, m_Device->Open());
        ASSERT_EQ(SoundOk, m_Device->SetCooperativeLevel(nullptr, SoundCooperative_Priority));
        SSoundBufferDescription primary;
        primary.m_Flags = SoundBuffer_PrimarySet;
        ASSERT_EQ(SoundOk, m_Device->CreateSoundBuffer(primary, m_Primary));
        ASSERT_EQ(SoundOk, m_Primary->GetListener(m_Listener));
        ASSERT_EQ(SoundOk, m_Primary->Play(SoundPlay_Looping));
    }

    // These tests time samples and read exact levels: the output limiter,
    // which looks ahead and lets go slowly, is off unless a test is about it.
    virtual bool OutputLimiter() const { return false; }

    // Renders frames of output (interleaved left, right) and answers them.
    std::vector<float> Render(uint32_t frames)
    {
        std::vector<float> out(size_t(frames) * 2, 0.f);
        if (m_Headless)
        {
            m_Headless->ClearMix();
            m_Headless->Advance(double(frames) / Rate);
            const std::vector<float>& mix = m_Headless->GetMix();
            std::copy_n(mix.begin(), std::min(mix.size(), out.size()), out.begin());
        }
        else
            EXPECT_TRUE(m_OpenAl->Render(out.data(), frames));
        return out;
    }

    // The mean level of a channel over frames from..to of out.
    static float Level(const std::vector<float>& out, uint32_t from, uint32_t to, int channel)
    {
        double sum = 0.0;
        for (uint32_t f = from; f < to; ++f)
            sum += std::abs(out[2 * f + channel]);
        return float(sum / (to - from));
    }

    // A 16-bit mono buffer whose samples come from sample(frame); written whole, or in two halves.
    CSoundRef<CSoundBuffer> Make(uint32_t flags, uint32_t bytes, uint32_t rate,
                                 const std::function<int16_t(uint32_t)>& sample, bool inHalves = false)
    {
        SSoundBufferDescription description;
        description.m_Flags = flags;
        description.m_Format = Mono16(rate);
        description.m_BufferBytes = bytes;
        CSoundRef<CSoundBuffer> buffer;
        EXPECT_EQ(SoundOk, m_Device->CreateSoundBuffer(description, buffer));
        if (!buffer)
            return buffer;
        std::vector<uint8_t> data(bytes);
        for (uint32_t f = 0; f < bytes / 2; ++f)
        {
            const uint16_t value = uint16_t(sample(f));
            data[2 * f] = uint8_t(value & 0xFF);
            data[2 * f + 1] = uint8_t(value >> 8);
        }
        if (inHalves)
        {
            Write(buffer.Get(), 0, bytes / 2, data.data());
            Write(buffer.Get(), bytes / 2, bytes - bytes / 2, data.data() + bytes / 2);
        }
        else
            Write(buffer.Get(), 0, bytes, data.data());
        return buffer;
    }

    static void Write(CSoundBuffer* buffer, uint32_t offset, uint32_t bytes, const uint8_t* from)
    {
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstBytes = 0;
        uint32_t secondBytes = 0;
        ASSERT_EQ(SoundOk, buffer->Lock(offset, bytes, first, firstBytes, second, secondBytes, 0));
        std::memcpy(first, from, firstBytes);
        if (second)
            std::memcpy(second, from + firstBytes, secondBytes);
        ASSERT_EQ(SoundOk, buffer->Unlock(first, firstBytes, second, secondBytes));
    }

    // A mono 3D buffer of one second of a constant half-scale sample.
    CSoundRef<CSoundBuffer> Make3d(bool muteAtMax, const SSound3dParams& params,
                                   ESound3dAlgorithm algorithm = Sound3dAlgorithm_NoVirtualization)
    {
        uint32_t flags = (SoundBuffer_Hard3dSet & ~uint32_t(SoundBuffer_Static)) | SoundBuffer_LocSoftware;
        if (!muteAtMax)
            flags &= ~uint32_t(SoundBuffer_Mute3dAtMaxDistance);
        SSoundBufferDescription description;
        description.m_Flags = flags;
        description.m_Format = Mono16(Rate);
        description.m_BufferBytes = Rate * 2;
        description.m_Algorithm3d = algorithm;
        CSoundRef<CSoundBuffer> buffer;
        EXPECT_EQ(SoundOk, m_Device->CreateSoundBuffer(description, buffer));
        if (!buffer)
            return buffer;
        std::vector<uint8_t> data(Rate * 2);
        for (uint32_t f = 0; f < Rate; ++f)
            data[2 * f + 1] = 0x40; // 16384
        Write(buffer.Get(), 0, Rate * 2, data.data());
        CSoundRef<CSound3dBuffer> buffer3d;
        EXPECT_EQ(SoundOk, buffer->Get3dBuffer(buffer3d));
        EXPECT_EQ(SoundOk, buffer3d->SetAllParameters(params, SoundApply_Immediate));
        return buffer;
    }

    // The (left, right) levels of a looping buffer over 20 ms, after 5 ms to settle.
    std::pair<float, float> Heard(CSoundBuffer* buffer)
    {
        EXPECT_EQ(SoundOk, buffer->Play(SoundPlay_Looping));
        const std::vector<float> out = Render(1200);
        EXPECT_EQ(SoundOk, buffer->Stop());
        return {Level(out, 240, 1200, 0), Level(out, 240, 1200, 1)};
    }

    uint32_t Cursor(CSoundBuffer* buffer)
    {
        uint32_t play = 0xFFFFFFFF;
        EXPECT_EQ(SoundOk, buffer->GetCurrentPosition(&play, nullptr));
        return play;
    }

    uint32_t Status(CSoundBuffer* buffer)
    {
        uint32_t status = 0xFFFFFFFF;
        EXPECT_EQ(SoundOk, buffer->GetStatus(status));
        return status;
    }

    CSoundRef<ISoundDevice> m_Device;
    CSoundRef<CSoundDeviceHeadless> m_Headless;
    CSoundRef<CSoundDeviceOpenAl> m_OpenAl;
    CSoundRef<CSoundBuffer> m_Primary;
    CSoundRef<CSoundListener> m_Listener;
};

int16_t Half(uint32_t)
{
    return 16384;
}

TEST_P(SoundBackendTest, BufferWrittenWholeOrInHalvesPlaysToItsEndAndStopsAtZero)
{
    for (bool inHalves : {false, true})
    {
        SCOPED_TRACE(inHalves ? "written in halves" : "written whole");
        // 0.1 s at the output rate.
        CSoundRef<CSoundBuffer> buffer = Make(SoundBuffer_PlainSet, 9600, Rate, Half, inHalves);
        ASSERT_EQ(SoundOk, buffer->Play(0));
        EXPECT_EQ(uint32_t(SoundStatus_Playing), Status(buffer.Get()));
        std::vector<float> out = Render(2400);
        EXPECT_NEAR(2400.0 * 2, double(Cursor(buffer.Get())), 4.0);
        EXPECT_NEAR(0.5f, Level(out, 100, 2400, 0), 0.02f);
        out = Render(4800);
        EXPECT_EQ(0u, Status(buffer.Get()));
        EXPECT_EQ(0u, Cursor(buffer.Get()));
        EXPECT_NEAR(0.5f, Level(out, 0, 2300, 1), 0.02f);
        EXPECT_EQ(0.f, Level(out, 2500, 4800, 1));
        // It plays again from its start.
        ASSERT_EQ(SoundOk, buffer->Play(0));
        Render(1200);
        EXPECT_NEAR(1200.0 * 2, double(Cursor(buffer.Get())), 4.0);
        ASSERT_EQ(SoundOk, buffer->Stop());
        Render(480);
        EXPECT_NEAR(1200.0 * 2, double(Cursor(buffer.Get())), 4.0); // Stop keeps the cursor
        EXPECT_EQ(0u, Status(buffer.Get()));
    }
}

TEST_P(SoundBackendTest, LoopingBufferWrittenInHalvesGoesOnWithoutBeingWrittenAgain)
{
    // 90 ms written in halves, then left alone: its halves come round again by themselves.
    CSoundRef<CSoundBuffer> buffer = Make(SoundBuffer_PlainSet, 8640, Rate, Half, true);
    ASSERT_EQ(SoundOk, buffer->Play(SoundPlay_Looping));
    std::vector<float> heard;
    for (int step = 0; step < 50; ++step)
    {
        const std::vector<float> out = Render(960);
        heard.insert(heard.end(), out.begin(), out.end());
        EXPECT_EQ(uint32_t(SoundStatus_Playing | SoundStatus_Looping), Status(buffer.Get()));
    }
    float quietest = 1.f;
    for (uint32_t from = 0; from + 240 <= 48000; from += 240)
        quietest = std::min(quietest, Level(heard, from, from + 240, 0));
    EXPECT_NEAR(0.5f, quietest, 0.02f) << "a gap";
    EXPECT_NEAR(960.0, double(Cursor(buffer.Get())), 4.0); // a second: eleven rounds and 480 frames
}

TEST_P(SoundBackendTest, LoopingStreamOfOddHalvesPlaysEveryRefillInOrder)
{
    // One second of 11025 Hz 16-bit mono: two halves of 11025 bytes, which
    // split a frame. The stream holds blocks of 441 frames (40 ms), block k
    // at level (k % 7 + 1) / 10; it is refilled half by half as a streamed
    // sound does: a half once the cursor has left it.
    constexpr uint32_t SourceRate = 11025;
    constexpr uint32_t Bytes = 22050;
    constexpr uint32_t HalfBytes = Bytes / 2;
    auto level = [](uint64_t frame) { return float((frame / 441) % 7 + 1) / 10.f; };
    std::vector<uint8_t> stream(Bytes * 12);
    for (size_t f = 0; f < stream.size() / 2; ++f)
    {
        const uint16_t value = uint16_t(int16_t(level(f) * 32768.f));
        stream[2 * f] = uint8_t(value & 0xFF);
        stream[2 * f + 1] = uint8_t(value >> 8);
    }
    SSoundBufferDescription description;
    description.m_Flags = SoundBuffer_PlainSet & ~uint32_t(SoundBuffer_Static);
    description.m_Format = Mono16(SourceRate);
    description.m_BufferBytes = Bytes;
    CSoundRef<CSoundBuffer> buffer;
    ASSERT_EQ(SoundOk, m_Device->CreateSoundBuffer(description, buffer));
    size_t read = 0;
    uint32_t writeOffset = 0;
    auto fill = [&]
    {
        Write(buffer.Get(), writeOffset, HalfBytes, stream.data() + read);
        read += HalfBytes;
        writeOffset = writeOffset == 0 ? HalfBytes : 0;
    };
    fill();
    fill();
    ASSERT_EQ(SoundOk, buffer->Play(SoundPlay_Looping));

    // Ten seconds in steps of 20 ms: twenty refills.
    std::vector<float> heard;
    for (int step = 0; step < 500; ++step)
    {
        const std::vector<float> out = Render(960);
        heard.insert(heard.end(), out.begin(), out.end());
        const uint32_t cursor = Cursor(buffer.Get());
        if ((writeOffset == 0 && cursor >= HalfBytes) || (writeOffset != 0 && cursor < HalfBytes))
            fill();
        ASSERT_LT(read + HalfBytes, stream.size() + 1);
    }
    EXPECT_EQ(uint32_t(SoundStatus_Playing | SoundStatus_Looping), Status(buffer.Get()));
    EXPECT_EQ(Bytes / 2 * 22, read); // the first two fills, then one every half second
    // The cursor: ten seconds of 11025 frames, wrapped (OpenAL Soft steps
    // through the source in fixed point: within 0.1 % of the frames played).
    const uint32_t expected = uint32_t(uint64_t(10 * SourceRate) % (Bytes / 2) * 2);
    const uint32_t cursor = Cursor(buffer.Get());
    const uint32_t apart = std::min((cursor + Bytes - expected) % Bytes, (expected + Bytes - cursor) % Bytes);
    EXPECT_LE(apart, 10 * SourceRate * 2 / 1000) << cursor;
    // Every block is heard at its level, at its time.
    const uint64_t blocks = uint64_t(10.0 * SourceRate) / 441 - 1;
    int wrong = 0;
    for (uint64_t k = 0; k < blocks; ++k)
    {
        const uint32_t middle = uint32_t((k * 441 + 220) * Rate / SourceRate);
        const float at = Level(heard, middle - 200, middle + 200, 0);
        if (std::abs(at - level(k * 441)) > 0.02f)
            ++wrong;
    }
    EXPECT_EQ(0, wrong) << "of " << blocks << " blocks";
}

TEST_P(SoundBackendTest, VolumeAndPanGiveTheirLevels)
{
    struct SCase
    {
        int32_t m_Volume;
        int32_t m_Pan;
        int32_t m_PrimaryVolume;
    };
    const SCase cases[] = {
        {0, 0, 0},         {-2000, 0, 0},  {0, 2000, 0},  {0, -2000, 0},
        {-600, 600, -600}, {0, -10000, 0}, {0, 10000, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "volume " << c.m_Volume << " pan " << c.m_Pan << " primary " << c.m_PrimaryVolume);
        ASSERT_EQ(SoundOk, m_Primary->SetVolume(c.m_PrimaryVolume));
        CSoundRef<CSoundBuffer> buffer =
            Make(SoundBuffer_PlainSet | SoundBuffer_CtrlPan, Rate * 2, Rate, Half);
        ASSERT_EQ(SoundOk, buffer->SetVolume(c.m_Volume));
        ASSERT_EQ(SoundOk, buffer->SetPan(c.m_Pan));
        const float gain = 0.5f * DbGain(c.m_Volume + c.m_PrimaryVolume);
        const float left = c.m_Pan > 0 ? gain * DbGain(-c.m_Pan) : gain;
        const float right = c.m_Pan < 0 ? gain * DbGain(c.m_Pan) : gain;
        const auto [heardLeft, heardRight] = Heard(buffer.Get());
        EXPECT_NEAR(left, heardLeft, 0.03f * left + 1e-3f);
        EXPECT_NEAR(right, heardRight, 0.03f * right + 1e-3f);
    }
}

TEST_P(SoundBackendTest, DistanceLawBetweenTheMinimumAndTheMaximumAndMuteBeyond)
{
    // Levels relative to the source at its minimum distance straight ahead
    // (OpenAL Soft's centre level is its own panning law's).
    SSound3dParams params;
    params.m_MinDistance = 2.f;
    params.m_MaxDistance = 10.f;
    params.m_Position = {0.f, 0.f, 2.f};
    CSoundRef<CSoundBuffer> reference = Make3d(true, params);
    const float atMinimum = Heard(reference.Get()).first;
    ASSERT_GT(atMinimum, 0.2f);
    struct SCase
    {
        const char* m_Name;
        bool m_Mute;
        float m_Distance;
        float m_Ratio;
    };
    const SCase cases[] = {
        {"inside the minimum", true, 1.f, 1.f},   {"between", true, 4.f, 0.5f},
        {"at the maximum", true, 10.f, 0.2f},     {"beyond, muted", true, 20.f, 0.f},
        {"beyond, not muted", false, 20.f, 0.2f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        params.m_Position = {0.f, 0.f, c.m_Distance};
        CSoundRef<CSoundBuffer> buffer = Make3d(c.m_Mute, params);
        const auto [left, right] = Heard(buffer.Get());
        EXPECT_NEAR(c.m_Ratio, left / atMinimum, 0.02f);
        EXPECT_NEAR(c.m_Ratio, right / atMinimum, 0.02f);
    }
    // The mute follows the listener: it walks away from a source within reach.
    params.m_Position = {0.f, 0.f, 4.f};
    CSoundRef<CSoundBuffer> buffer = Make3d(true, params);
    ASSERT_EQ(SoundOk, m_Listener->SetPosition(0.f, 0.f, -20.f, SoundApply_Deferred));
    EXPECT_NEAR(0.5f, Heard(buffer.Get()).first / atMinimum, 0.02f);
    ASSERT_EQ(SoundOk, m_Listener->CommitDeferredSettings());
    EXPECT_EQ(0.f, Heard(buffer.Get()).first);
}

TEST_P(SoundBackendTest, HeadRelativeSourceFollowsTheListener)
{
    SSound3dParams params;
    params.m_MinDistance = 1.f;
    params.m_MaxDistance = 100.f;
    params.m_Position = {0.f, 0.f, 1.f};
    CSoundRef<CSoundBuffer> reference = Make3d(true, params);
    const float atMinimum = Heard(reference.Get()).first;
    ASSERT_EQ(SoundOk, m_Listener->SetPosition(50.f, 0.f, 0.f, SoundApply_Immediate));
    ASSERT_EQ(SoundOk, m_Listener->SetOrientation(1.f, 0.f, 0.f, 0.f, 1.f, 0.f, SoundApply_Immediate));
    params.m_Position = {0.f, 0.f, 2.f};
    params.m_Mode = Sound3dMode_HeadRelative;
    CSoundRef<CSoundBuffer> buffer = Make3d(true, params);
    const auto [left, right] = Heard(buffer.Get());
    EXPECT_NEAR(0.5f, left / atMinimum, 0.02f); // ahead of the listener, wherever it stands
    EXPECT_NEAR(0.5f, right / atMinimum, 0.02f);
}

TEST_P(SoundBackendTest, SourceOnTheListenersSideAxisIsHeardOnThatSide)
{
    struct SCase
    {
        const char* m_Name;
        SSoundVector m_ListenerAt;
        SSoundVector m_Front;
        SSoundVector m_SourceAt;
        bool m_Right;
    };
    const SCase cases[] = {
        {"facing +z, source at +x", {0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {4.f, 0.f, 0.f}, true},
        {"facing +z, source at -x", {0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {-4.f, 0.f, 0.f}, false},
        {"facing +x, source at -z", {10.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {10.f, 0.f, -4.f}, true},
        {"facing -z, source at -x", {0.f, 0.f, 5.f}, {0.f, 0.f, -1.f}, {-4.f, 0.f, 5.f}, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        const SSoundVector& at = c.m_ListenerAt;
        const SSoundVector& front = c.m_Front;
        ASSERT_EQ(SoundOk, m_Listener->SetPosition(at.m_X, at.m_Y, at.m_Z, SoundApply_Immediate));
        ASSERT_EQ(SoundOk, m_Listener->SetOrientation(front.m_X, front.m_Y, front.m_Z, 0.f, 1.f, 0.f,
                                                      SoundApply_Immediate));
        SSound3dParams params;
        params.m_Position = c.m_SourceAt;
        CSoundRef<CSoundBuffer> buffer = Make3d(true, params);
        const auto [left, right] = Heard(buffer.Get());
        const float near = c.m_Right ? right : left;
        const float far = c.m_Right ? left : right;
        EXPECT_GT(near, 0.05f);
        EXPECT_LT(far, 0.1f * near);
    }
}

TEST_P(SoundBackendTest, ThreeEffectsSetThenRemovedWithOneCall)
{
    CSoundRef<CSoundBuffer> buffer =
        Make(SoundBuffer_CtrlVolume | SoundBuffer_CtrlFx | SoundBuffer_LocSoftware, 9600, Rate, Half);
    const SSoundFxDescription chain[3] = {{0, SoundFx_Chorus}, {0, SoundFx_Echo}, {0, SoundFx_I3dl2Reverb}};
    uint32_t results[3] = {9, 9, 9};
    ASSERT_EQ(SoundOk, buffer->SetFx(3, chain, results));
    for (uint32_t result : results)
        EXPECT_EQ(uint32_t(SoundFxResult_LocSoftware), result);

    // The blocks as the effect resources hold them: chorus (7 values), echo (5), reverb (12).
    const float chorus[7] = {50.f, 25.f, 0.f, 1.1f, 0.f, 16.f, 0.f};
    struct
    {
        float m_WetDryMix, m_Feedback, m_LeftDelay, m_RightDelay;
        uint32_t m_PanDelay;
    } echo{100.f, 50.f, 100.f, 150.f, 0};
    struct
    {
        int32_t m_Room, m_RoomHf;
        float m_RoomRolloff, m_DecayTime, m_DecayHfRatio;
        int32_t m_Reflections;
        float m_ReflectionsDelay;
        int32_t m_Reverb;
        float m_ReverbDelay, m_Diffusion, m_Density, m_HfReference;
    } reverb{-1000, -100, 0.f, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.f, 100.f, 5000.f};
    static_assert(sizeof(echo) == 20 && sizeof(reverb) == 48);
    CSoundRef<CSoundFx> fx[3];
    ASSERT_EQ(SoundOk, buffer->GetObjectInPath(SoundFx_Chorus, 0, fx[0]));
    ASSERT_EQ(SoundOk, buffer->GetObjectInPath(SoundFx_Echo, 1, fx[1]));
    ASSERT_EQ(SoundOk, buffer->GetObjectInPath(SoundFx_I3dl2Reverb, 2, fx[2]));
    EXPECT_EQ(SoundOk, fx[0]->SetAllParameters(chorus, sizeof(chorus)));
    EXPECT_EQ(SoundOk, fx[1]->SetAllParameters(&echo, sizeof(echo)));
    EXPECT_EQ(SoundOk, fx[2]->SetAllParameters(&reverb, sizeof(reverb)));
    EXPECT_EQ(SoundOk, fx[2]->SetPreset(3));
    EXPECT_EQ(SoundOk, fx[2]->SetQuality(2));
    EXPECT_EQ(SoundErr_Unsupported, fx[0]->SetPreset(3));

    // A 0.1 s burst: on OpenAL Soft the echo and the reverb go on after it.
    ASSERT_EQ(SoundOk, buffer->Play(0));
    std::vector<float> out = Render(14400);
    EXPECT_EQ(0u, Status(buffer.Get()));
    const float tail = Level(out, 5000, 14400, 0);
    if (m_OpenAl)
        EXPECT_GT(tail, 0.005f);
    else
        EXPECT_EQ(0.f, tail); // the headless device records effects and mixes them not

    // None: one call; the old effects answer no more, and the sound is dry.
    ASSERT_EQ(SoundOk, buffer->SetFx(0, nullptr, nullptr));
    EXPECT_EQ(SoundErr_InvalidCall, fx[1]->SetAllParameters(&echo, sizeof(echo)));
    EXPECT_EQ(SoundErr_ObjectNotFound, buffer->GetObjectInPath(SoundFx_Chorus, 0, fx[0]));
    Render(48000); // what was still sounding dies away
    ASSERT_EQ(SoundOk, buffer->Play(0));
    out = Render(14400);
    EXPECT_NEAR(0.5f, Level(out, 100, 4700, 0), 0.02f);
    EXPECT_EQ(0.f, Level(out, 5000, 14400, 0));
    if (m_Headless)
    {
        const SSoundBufferRecord* record = m_Headless->FindRecord(buffer.Get());
        ASSERT_NE(nullptr, record);
        ASSERT_EQ(2u, record->m_FxChains.size());
        EXPECT_TRUE(record->m_FxChains[1].empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SoundBackendTest, ::testing::Values(EBackend::Headless, EBackend::OpenAl),
                         BackendName);

// ---- The OpenAL Soft backend alone ----

// A fleet's sounds at full volume at once (sixteen full-scale buffers, whose
// sum is sixteen times what the output can carry) never reach full scale at
// the output; one half-scale buffer alone keeps its level.
class SoundOpenAlOutput : public SoundBackendTest
{
protected:
    bool OutputLimiter() const override { return true; }
};

TEST_P(SoundOpenAlOutput, ManyLoudSoundsAtOnceNeverReachFullScale)
{
    CSoundRef<CSoundBuffer> quiet = Make(SoundBuffer_CtrlVolume | SoundBuffer_CtrlPan, Rate * 2, Rate, Half);
    const std::pair<float, float> level = Heard(quiet.Get());
    EXPECT_NEAR(level.first, 0.5f, 0.02f) << "a sound that fits is not pressed down";
    EXPECT_NEAR(level.second, 0.5f, 0.02f);

    auto square = [](uint32_t f) { return int16_t((f / 50) % 2 ? 32767 : -32767); };
    std::vector<CSoundRef<CSoundBuffer>> fleet;
    for (int i = 0; i < 16; ++i)
    {
        fleet.push_back(Make(SoundBuffer_CtrlVolume | SoundBuffer_CtrlPan, Rate * 2, Rate, square));
        ASSERT_TRUE(fleet.back());
        ASSERT_EQ(SoundOk, fleet.back()->Play(SoundPlay_Looping));
    }
    const std::vector<float> out = Render(Rate / 2);
    float peak = 0.f;
    for (float sample : out)
        peak = std::max(peak, std::abs(sample));
    EXPECT_GT(peak, 0.5f) << "the fleet is heard";
    EXPECT_LT(peak, 1.0f) << "the output keeps headroom";
}

INSTANTIATE_TEST_SUITE_P(OpenAl, SoundOpenAlOutput, ::testing::Values(EBackend::OpenAl), BackendName);

CSoundRef<CSoundDeviceOpenAl> OpenLoopback(bool hrtf = false)
{
    SSoundOpenAlOptions options;
    options.m_Loopback = true;
    options.m_LoopbackHrtf = hrtf;
    CSoundRef<CSoundDeviceOpenAl> device = SoundCreateOpenAlDevice(options);
    EXPECT_EQ(SoundOk, device->Open());
    return device;
}

TEST(SoundDeviceOpenAl, Quality3dSwitchesHrtf)
{
    SKIP_UNLESS_PRECONDITION(SoundOpenAlHasLoopback(), "OpenAL Soft without ALC_SOFT_loopback");
    CSoundRef<CSoundDeviceOpenAl> device = OpenLoopback();
    SKIP_UNLESS_PRECONDITION(device->HasHrtfData(), "OpenAL Soft without HRTF data (libopenal-data)");
    EXPECT_FALSE(device->IsHrtfEnabled());
    struct SCase
    {
        ESound3dAlgorithm m_Algorithm;
        bool m_Hrtf;
    };
    const SCase cases[] = {
        {Sound3dAlgorithm_HrtfFull, true},
        {Sound3dAlgorithm_NoVirtualization, false},
        {Sound3dAlgorithm_HrtfLight, true},
        {Sound3dAlgorithm_Default, true}, // the default keeps the state
        {Sound3dAlgorithm_NoVirtualization, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(int(c.m_Algorithm));
        SSoundBufferDescription description;
        description.m_Flags =
            (SoundBuffer_Hard3dSet & ~uint32_t(SoundBuffer_Static)) | SoundBuffer_LocSoftware;
        description.m_Format = Mono16(22050);
        description.m_BufferBytes = 4410;
        description.m_Algorithm3d = c.m_Algorithm;
        CSoundRef<CSoundBuffer> buffer;
        ASSERT_EQ(SoundOk, device->CreateSoundBuffer(description, buffer));
        EXPECT_EQ(c.m_Hrtf, device->IsHrtfEnabled());
    }
}

TEST(SoundDeviceOpenAl, EffectsTheLibraryCannotHoldAreRefusedWithTheirResults)
{
    SKIP_UNLESS_PRECONDITION(SoundOpenAlHasLoopback(), "OpenAL Soft without ALC_SOFT_loopback");
    CSoundRef<CSoundDeviceOpenAl> device = OpenLoopback();
    SKIP_UNLESS_PRECONDITION(device->HasEfx(), "OpenAL Soft without ALC_EXT_EFX");
    SSoundBufferDescription description;
    description.m_Flags = SoundBuffer_CtrlVolume | SoundBuffer_CtrlFx | SoundBuffer_LocSoftware;
    description.m_Format = Mono16(22050);
    description.m_BufferBytes = 4410;
    CSoundRef<CSoundBuffer> buffer;
    ASSERT_EQ(SoundOk, device->CreateSoundBuffer(description, buffer));
    // Every kind has its EFX effect here; a chain of nine needs nine sends.
    SSoundFxDescription all[SoundMaxFx];
    for (uint32_t kind = 0; kind < SoundFx_KindCount; ++kind)
        all[kind].m_Kind = kind;
    uint32_t results[SoundMaxFx] = {};
    const SoundResult result = buffer->SetFx(SoundMaxFx, all, results);
    const uint32_t sends = device->GetEffectSends();
    if (sends >= SoundMaxFx)
        EXPECT_EQ(SoundOk, result);
    else
    {
        EXPECT_EQ(SoundErr_Unsupported, result);
        EXPECT_EQ(uint32_t(SoundFxResult_Unallocated), results[0]);
        EXPECT_EQ(uint32_t(SoundFxResult_Failed), results[SoundMaxFx - 1]);
    }
    // A block of the wrong size is refused; an unknown kind fails the whole chain.
    CSoundRef<CSoundFx> gargle;
    if (result == SoundOk)
    {
        ASSERT_EQ(SoundOk, buffer->GetObjectInPath(SoundFx_Gargle, SoundFx_Gargle, gargle));
        const int32_t block[2] = {20, 1};
        EXPECT_EQ(SoundOk, gargle->SetAllParameters(block, sizeof(block)));
        EXPECT_EQ(SoundErr_InvalidParam, gargle->SetAllParameters(block, sizeof(block) - 4));
    }
    const SSoundFxDescription unknown[2] = {{0, SoundFx_Echo}, {0, 42}};
    EXPECT_EQ(SoundErr_ObjectNotFound, buffer->SetFx(2, unknown, results));
    EXPECT_EQ(uint32_t(SoundFxResult_Unknown), results[1]);
}

TEST(SoundDeviceOpenAl, DeviceThatWillNotOpenAnswersNoDriverAndNothingElseWorks)
{
    ASSERT_TRUE(s_NullOutput);
    SSoundOpenAlOptions options;
    options.m_DeviceName = "Salvorin: no such output device";
    CSoundRef<CSoundDeviceOpenAl> device = SoundCreateOpenAlDevice(options);
    EXPECT_EQ(SoundErr_NoDriver, device->Open());
    SSoundBufferDescription primary;
    primary.m_Flags = SoundBuffer_PrimarySet;
    CSoundRef<CSoundBuffer> buffer;
    EXPECT_EQ(SoundErr_Uninitialized, device->CreateSoundBuffer(primary, buffer));
    EXPECT_EQ(SoundErr_Uninitialized, device->SetCooperativeLevel(nullptr, SoundCooperative_Priority));
    EXPECT_EQ(SoundErr_Uninitialized, device->SetMusicVolume(0));
    float out[4];
    EXPECT_FALSE(device->Render(out, 2));
}

TEST(SoundStartupChoice, OpenAlWithADisplayHeadlessOtherwise)
{
    {
        CEnvironmentScope headless("SALVORIN_HEADLESS", nullptr);
        CEnvironmentScope display("DISPLAY", ":77");
        CSoundRef<ISoundDevice> device = SoundCreateDevice();
        EXPECT_NE(nullptr, dynamic_cast<CSoundDeviceOpenAl*>(device.Get())); // made, not opened
        EXPECT_EQ(nullptr, GetSoundStartupDevice());
    }
    CEnvironmentScope headless("SALVORIN_HEADLESS", "1");
    CSoundRef<ISoundDevice> device = SoundCreateDevice();
    EXPECT_NE(nullptr, dynamic_cast<CSoundDeviceHeadless*>(device.Get()));
}
} // namespace
