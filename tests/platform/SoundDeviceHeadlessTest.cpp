// The headless sound device: cursors on its virtual clock, the gains it mixes
// with (volume, pan, 3D distance, cone, left/right), buffer locks and status,
// deferred listener settings, effect chains, its record and injected failures.
#include "platform/sound/SoundDeviceHeadless.h"
#include "platform/sound/SoundStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The tolerance is applied to gains and to mixed samples alike.
constexpr float Tolerance = 1e-5f;

// Turns hundredths of a decibel into an amplitude factor, 10^(h/2000). For example, -2000 gives
// 0.1 and -10000 gives 1e-5.
float Db(double hundredths)
{
    return float(std::pow(10.0, hundredths / 2000.0));
}

// Each 16-bit sample takes 2 bytes per channel. For example, stereo at 22050 gives a block of 4
// bytes and 88200 bytes per second.
SSoundFormat Pcm16(uint16_t channels, uint32_t rate)
{
    SSoundFormat format;
    format.m_Channels = channels;
    format.m_SamplesPerSec = rate;
    format.m_BitsPerSample = 16;
    format.m_BlockAlign = uint16_t(channels * 2);
    format.m_AvgBytesPerSec = rate * format.m_BlockAlign;
    return format;
}

// Each test starts from an open device with exclusive cooperation, a looping primary buffer and
// its listener. The steps run in that order because each uses the one before.
class SoundDeviceHeadlessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless());
        ASSERT_EQ(SoundOk, m_Device->Open());
        ASSERT_EQ(SoundOk, m_Device->SetCooperativeLevel(nullptr, SoundCooperative_Exclusive));
        SSoundBufferDescription primary;
        primary.m_Flags = SoundBuffer_PrimarySet;
        ASSERT_EQ(SoundOk, m_Device->CreateSoundBuffer(primary, m_Primary));
        ASSERT_EQ(SoundOk, m_Primary->GetListener(m_Listener));
        ASSERT_EQ(SoundOk, m_Primary->Play(SoundPlay_Looping));
    }

    // A 16-bit buffer of frames frames, every sample value (of 32768).
    CSoundRef<CSoundBuffer> Make(uint32_t flags, uint32_t frames, int16_t value = 16384,
                                 uint16_t channels = 1, uint32_t rate = SoundMixRate)
    {
        SSoundBufferDescription description;
        description.m_Flags = flags;
        description.m_Format = Pcm16(channels, rate);
        // The buffer size is frames times block align, so buffers made here always hold whole
        // frames.
        description.m_BufferBytes = frames * description.m_Format.m_BlockAlign;
        CSoundRef<CSoundBuffer> buffer;
        EXPECT_EQ(SoundOk, m_Device->CreateSoundBuffer(description, buffer));
        if (!buffer)
            return buffer;
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstBytes = 0;
        uint32_t secondBytes = 0;
        EXPECT_EQ(SoundOk,
                  buffer->Lock(0, 0, first, firstBytes, second, secondBytes, SoundLock_EntireBuffer));
        std::vector<int16_t> samples(firstBytes / 2, value);
        std::memcpy(first, samples.data(), firstBytes);
        EXPECT_EQ(SoundOk, buffer->Unlock(first, firstBytes, second, secondBytes));
        return buffer;
    }

    CSoundRef<CSoundBuffer> Make3d(bool muteAtMax, float minDistance, float maxDistance, SSoundVector at)
    {
        // Takes the hardware 3D flag set without Static and placed in software. Mute at maximum
        // distance is cleared only when muteAtMax is false.
        uint32_t flags = (SoundBuffer_Hard3dSet & ~uint32_t(SoundBuffer_Static)) | SoundBuffer_LocSoftware;
        if (!muteAtMax)
            flags &= ~uint32_t(SoundBuffer_Mute3dAtMaxDistance);
        // Holds one second of frames at the mix rate, so looping or short steps never reach its
        // end.
        CSoundRef<CSoundBuffer> buffer = Make(flags, SoundMixRate);
        CSoundRef<CSound3dBuffer> buffer3d;
        EXPECT_EQ(SoundOk, buffer->Get3dBuffer(buffer3d));
        SSound3dParams params;
        params.m_Position = at;
        params.m_MinDistance = minDistance;
        params.m_MaxDistance = maxDistance;
        EXPECT_EQ(SoundOk, buffer3d->SetAllParameters(params, SoundApply_Immediate));
        return buffer;
    }

    uint32_t Cursor(CSoundBuffer* buffer)
    {
        // Starts at 0xFFFFFFFF, so a call that leaves the value unwritten cannot pass for a real
        // cursor. The cursor is in bytes.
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

    // The mixed frame (left, right).
    std::pair<float, float> MixAt(size_t frame) const
    {
        // The mix is interleaved left and right floats, and at() throws for a frame that was never
        // mixed.
        const std::vector<float>& mix = m_Device->GetMix();
        return {mix.at(2 * frame), mix.at(2 * frame + 1)};
    }

    CSoundRef<CSoundDeviceHeadless> m_Device;
    CSoundRef<CSoundBuffer> m_Primary;
    CSoundRef<CSoundListener> m_Listener;
};

TEST_F(SoundDeviceHeadlessTest, VolumeAndPanGiveTheGainsTheMixUses)
{
    struct SCase
    {
        int32_t m_Volume;
        int32_t m_Pan;
        int32_t m_PrimaryVolume;
        float m_Left;
        float m_Right;
    };
    // Pan costs only the opposite side; for example, pan 2000 leaves right at 1 and left at
    // Db(-2000) = 0.1. Primary and buffer volumes add up: -600 and -600 give -1200 on both sides,
    // and pan -4000 takes another 0.01 from the right.
    const SCase cases[] = {
        {0, 0, 0, 1.f, 1.f},
        {-2000, 0, 0, 0.1f, 0.1f},
        {0, 2000, 0, 0.1f, 1.f},  // right: the left side loses 20 dB
        {0, -2000, 0, 1.f, 0.1f}, // left: the right side loses 20 dB
        {-1000, 10000, 0, Db(-1000) * Db(-10000), Db(-1000)},
        {-600, -4000, -600, Db(-1200), Db(-1200) * 0.01f},
        {-10000, 0, 0, 1e-5f, 1e-5f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "volume " << c.m_Volume << " pan " << c.m_Pan << " primary " << c.m_PrimaryVolume);
        // The mix and the primary volume are reset for each case, so values from an earlier case
        // cannot leak in.
        m_Device->ClearMix();
        ASSERT_EQ(SoundOk, m_Primary->SetVolume(c.m_PrimaryVolume));
        CSoundRef<CSoundBuffer> buffer = Make(SoundBuffer_PlainSet | SoundBuffer_CtrlPan, SoundMixRate);
        ASSERT_EQ(SoundOk, buffer->SetVolume(c.m_Volume));
        ASSERT_EQ(SoundOk, buffer->SetPan(c.m_Pan));
        ASSERT_EQ(SoundOk, buffer->Play(0));
        float left = -1.f;
        float right = -1.f;
        ASSERT_TRUE(m_Device->GetGains(buffer.Get(), left, right));
        EXPECT_NEAR(c.m_Left, left, Tolerance);
        EXPECT_NEAR(c.m_Right, right, Tolerance);
        // Step counts milliseconds, so 10 ms at the mix rate is 480 frames. Frame 0 left and frame
        // 479 right must both carry half scale times the gain.
        m_Device->Step(10);
        ASSERT_EQ(480u, m_Device->GetMixFrameCount());
        EXPECT_NEAR(0.5f * c.m_Left, MixAt(0).first, Tolerance);
        EXPECT_NEAR(0.5f * c.m_Right, MixAt(479).second, Tolerance);
        const SSoundBufferRecord* record = m_Device->FindRecord(buffer.Get());
        ASSERT_NE(nullptr, record);
        // The record keeps each accepted volume and pan once, in call order.
        EXPECT_EQ(std::vector<int32_t>{c.m_Volume}, record->m_Volumes);
        EXPECT_EQ(std::vector<int32_t>{c.m_Pan}, record->m_Pans);
        // Stopping the buffer keeps it out of the next case's mix.
        buffer->Stop();
    }
}

TEST_F(SoundDeviceHeadlessTest, VolumePanAndFrequencyNeedTheirControlAndRange)
{
    // A plain buffer has no pan control. Volume must lie in -10000..0, and frequency is refused at
    // 99 and at 200001.
    CSoundRef<CSoundBuffer> plain = Make(SoundBuffer_PlainSet, 100);
    EXPECT_EQ(SoundErr_ControlUnavail, plain->SetPan(100));
    EXPECT_EQ(SoundErr_InvalidParam, plain->SetVolume(1));
    EXPECT_EQ(SoundErr_InvalidParam, plain->SetVolume(-10001));
    EXPECT_EQ(SoundErr_InvalidParam, plain->SetFrequency(99));
    EXPECT_EQ(SoundErr_InvalidParam, plain->SetFrequency(200001));
    CSoundRef<CSoundBuffer> fx =
        Make(SoundBuffer_CtrlVolume | SoundBuffer_CtrlFx | SoundBuffer_LocSoftware, 100);
    // A buffer with effects has no frequency control, even at a valid rate.
    EXPECT_EQ(SoundErr_ControlUnavail, fx->SetFrequency(22050));
    CSoundRef<CSoundBuffer> panned = Make(SoundBuffer_PlainSet | SoundBuffer_CtrlPan, 100);
    EXPECT_EQ(SoundErr_InvalidParam, panned->SetPan(10001));
    EXPECT_EQ(SoundOk, panned->SetPan(-10000));
    // Refused calls leave nothing in the buffer record.
    EXPECT_TRUE(m_Device->FindRecord(plain.Get())->m_Volumes.empty());
    // The last SetFrequency call is the refused one on the effects buffer, and the call log keeps
    // its result.
    const SSoundCall* last = m_Device->LastCall(ESoundCall::SetFrequency);
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(SoundErr_ControlUnavail, last->m_Result);
    EXPECT_STREQ("SetFrequency", SoundCallName(last->m_Call));
}

TEST_F(SoundDeviceHeadlessTest, CursorMovesAtTheBufferFrequency)
{
    CSoundRef<CSoundBuffer> buffer = Make(SoundBuffer_PlainSet, 22050, 16384, 1, 22050);
    ASSERT_EQ(SoundOk, buffer->Play(0));
    m_Device->Step(100);
    // At 22050 Hz, 100 ms is 2205 frames, or 4410 bytes of mono 16-bit.
    EXPECT_EQ(2205u * 2, Cursor(buffer.Get()));
    ASSERT_EQ(SoundOk, buffer->SetFrequency(44100));
    uint32_t frequency = 0;
    ASSERT_EQ(SoundOk, buffer->GetFrequency(frequency));
    EXPECT_EQ(44100u, frequency);
    m_Device->Step(100);
    // Doubling the frequency doubles the advance, 4410 frames in the next 100 ms.
    EXPECT_EQ((2205u + 4410u) * 2, Cursor(buffer.Get()));
    // Odd frequencies add up exactly over many small steps.
    ASSERT_EQ(SoundOk, buffer->SetFrequency(11025));
    ASSERT_EQ(SoundOk, buffer->SetCurrentPosition(0));
    for (int i = 0; i < 100; ++i)
        m_Device->Step(3);
    // One hundred steps of 3 ms at 11025 Hz are 3307.5 frames, and the cursor ends on 3307.
    // Rounding down each step of 33.075 frames would give only 3300, so the fraction must carry
    // across steps.
    EXPECT_EQ(3307u * 2, Cursor(buffer.Get())); // 0.3 s of 11025 frames, whole frames
    // The original-frequency value brings back the format's own rate, 22050.
    ASSERT_EQ(SoundOk, buffer->SetFrequency(SoundFrequencyOriginal));
    ASSERT_EQ(SoundOk, buffer->GetFrequency(frequency));
    EXPECT_EQ(22050u, frequency);
    ASSERT_EQ(SoundOk, buffer->Stop());
    m_Device->Step(100);
    // A stopped buffer keeps its cursor, and its status has no flags.
    EXPECT_EQ(3307u * 2, Cursor(buffer.Get()));
    EXPECT_EQ(0u, Status(buffer.Get()));

    // The cursor stays on whole frames: a size with an odd byte has no frame in its last byte.
    SSoundBufferDescription odd;
    odd.m_Flags = SoundBuffer_PlainSet;
    odd.m_Format = Pcm16(1, 22050);
    // With 2-byte frames, 1001 bytes hold 500 frames, and byte 1000 begins no whole frame.
    odd.m_BufferBytes = 1001;
    CSoundRef<CSoundBuffer> tail;
    ASSERT_EQ(SoundOk, m_Device->CreateSoundBuffer(odd, tail));
    EXPECT_EQ(SoundErr_InvalidParam, tail->SetCurrentPosition(1000));
    // 999 lies inside frame 499 and is rounded down to its start, byte 998.
    ASSERT_EQ(SoundOk, tail->SetCurrentPosition(999));
    EXPECT_EQ(998u, Cursor(tail.Get()));
    ASSERT_EQ(SoundOk, tail->Play(SoundPlay_Looping));
    m_Device->Step(100);
    // Looping from frame 499 over 2205 frames gives 2704 mod 500 = 204, or byte 408.
    EXPECT_EQ((499u + 2205u) % 500u * 2, Cursor(tail.Get()));
}

TEST_F(SoundDeviceHeadlessTest, EightBitAndStereoSamplesReachTheirChannels)
{
    SSoundBufferDescription description;
    description.m_Flags = SoundBuffer_PlainSet;
    description.m_Format.m_Channels = 2;
    description.m_Format.m_SamplesPerSec = SoundMixRate;
    description.m_Format.m_BitsPerSample = 8;
    description.m_Format.m_BlockAlign = 2;
    description.m_BufferBytes = 200;
    CSoundRef<CSoundBuffer> buffer;
    ASSERT_EQ(SoundOk, m_Device->CreateSoundBuffer(description, buffer));
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    // Without the entire-buffer flag, offset and size choose the region, and here they cover all
    // 200 bytes.
    ASSERT_EQ(SoundOk, buffer->Lock(0, 200, first, firstBytes, second, secondBytes, 0));
    uint8_t* bytes = static_cast<uint8_t*>(first);
    for (uint32_t i = 0; i < 100; ++i)
    {
        // Eight-bit samples are unsigned around 128, so 192 is +0.5 and 64 is -0.5.
        bytes[2 * i] = 192;    // left +0.5
        bytes[2 * i + 1] = 64; // right -0.5
    }
    ASSERT_EQ(SoundOk, buffer->Unlock(first, firstBytes, second, secondBytes));
    ASSERT_EQ(SoundOk, buffer->SetVolume(-2000));
    ASSERT_EQ(SoundOk, buffer->Play(0));
    m_Device->Step(10);
    // Volume -2000 scales both sides by 0.1, giving +0.05 on the left and -0.05 on the right.
    EXPECT_NEAR(0.05f, MixAt(0).first, Tolerance);
    EXPECT_NEAR(-0.05f, MixAt(99).second, Tolerance);
    // The buffer holds only 100 frames and does not loop, so mix frame 100 is silent.
    EXPECT_EQ(0.f, MixAt(100).first);
}

TEST_F(SoundDeviceHeadlessTest, LoopingBufferWrapsAndPlainBufferStopsAtItsEndWithItsCursorAtZero)
{
    CSoundRef<CSoundBuffer> looping = Make(SoundBuffer_PlainSet, 4800);
    ASSERT_EQ(SoundOk, looping->Play(SoundPlay_Looping));
    // At 48 frames per ms, 250 ms is 12000 frames, and 12000 mod 4800 is 2400.
    m_Device->Step(250); // 12000 frames: two wraps and 2400
    EXPECT_EQ(2400u * 2, Cursor(looping.Get()));
    EXPECT_EQ(uint32_t(SoundStatus_Playing | SoundStatus_Looping), Status(looping.Get()));
    ASSERT_EQ(SoundOk, looping->Stop());
    m_Device->ClearMix();

    CSoundRef<CSoundBuffer> once = Make(SoundBuffer_PlainSet, 4800);
    // Starts at frame 2400, so only 2400 frames are left before the end.
    ASSERT_EQ(SoundOk, once->SetCurrentPosition(2400 * 2));
    ASSERT_EQ(SoundOk, once->Play(0));
    EXPECT_EQ(uint32_t(SoundStatus_Playing), Status(once.Get()));
    // 100 ms asks for 4800 frames, but the buffer ends after 2400. It then stops, its cursor
    // returns to 0, and one end is recorded.
    m_Device->Step(100);
    EXPECT_EQ(0u, Status(once.Get()));
    EXPECT_EQ(0u, Cursor(once.Get()));
    EXPECT_EQ(1u, m_Device->FindRecord(once.Get())->m_EndsReached);
    EXPECT_NEAR(0.5f, MixAt(2399).first, Tolerance);
    EXPECT_EQ(0.f, MixAt(2400).first);
    // It plays again from its start.
    ASSERT_EQ(SoundOk, once->Play(0));
    // Playing again starts from 0, and 50 ms is 2400 frames, or 4800 bytes. Both plays are
    // counted.
    m_Device->Step(50);
    EXPECT_EQ(2400u * 2, Cursor(once.Get()));
    EXPECT_EQ(2u, m_Device->FindRecord(once.Get())->m_Plays);
}

TEST_F(SoundDeviceHeadlessTest, LockGivesTwoRegionsAcrossTheEnd)
{
    // 500 silent frames of 2 bytes each make 1000 bytes.
    CSoundRef<CSoundBuffer> buffer = Make(SoundBuffer_PlainSet, 500, 0); // 1000 bytes
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    // 400 bytes from offset 800 cross the end: 200 bytes at 800 to 999 and 200 at 0 to 199. The
    // second region is the buffer start, so first is 800 bytes past it.
    ASSERT_EQ(SoundOk, buffer->Lock(800, 400, first, firstBytes, second, secondBytes, 0));
    EXPECT_EQ(200u, firstBytes);
    EXPECT_EQ(200u, secondBytes);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(static_cast<uint8_t*>(second) + 800, first);
    void* again = nullptr;
    uint32_t againBytes = 0;
    // Only one lock may be held at a time.
    EXPECT_EQ(SoundErr_InvalidCall, buffer->Lock(0, 10, again, againBytes, again, againBytes, 0));
    // Unlock must get back the same regions in the same order, and this refusal leaves the lock in
    // place.
    EXPECT_EQ(SoundErr_InvalidParam, buffer->Unlock(second, 200, first, 200));
    ASSERT_EQ(SoundOk, buffer->Unlock(first, firstBytes, second, secondBytes));
    EXPECT_EQ(SoundErr_InvalidCall, buffer->Unlock(first, firstBytes, second, secondBytes));

    ASSERT_EQ(SoundOk, buffer->Lock(0, 1000, first, firstBytes, second, secondBytes, 0));
    EXPECT_EQ(1000u, firstBytes);
    EXPECT_EQ(0u, secondBytes);
    EXPECT_EQ(nullptr, second);
    ASSERT_EQ(SoundOk, buffer->Unlock(first, firstBytes, second, secondBytes));
    // The offset must lie inside the buffer, offset plus size may not pass 1000, and a size of 0
    // is refused without the entire-buffer flag.
    EXPECT_EQ(SoundErr_InvalidParam, buffer->Lock(1000, 1, first, firstBytes, second, secondBytes, 0));
    EXPECT_EQ(SoundErr_InvalidParam, buffer->Lock(0, 1001, first, firstBytes, second, secondBytes, 0));
    EXPECT_EQ(SoundErr_InvalidParam, buffer->Lock(10, 0, first, firstBytes, second, secondBytes, 0));
    // Only successful locks are counted.
    EXPECT_EQ(3u, m_Device->FindRecord(buffer.Get())->m_Locks); // Make's lock, then two here
}

TEST_F(SoundDeviceHeadlessTest, LostBufferSaysSoUntilRestored)
{
    CSoundRef<CSoundBuffer> buffer = Make(SoundBuffer_PlainSet, 4800);
    ASSERT_EQ(SoundOk, buffer->Play(SoundPlay_Looping));
    // A lost buffer reports only the lost status and refuses Play and Lock until Restore.
    m_Device->LoseBuffers();
    EXPECT_EQ(uint32_t(SoundStatus_BufferLost), Status(buffer.Get()));
    EXPECT_EQ(SoundErr_BufferLost, buffer->Play(0));
    void* first = nullptr;
    uint32_t bytes = 0;
    EXPECT_EQ(SoundErr_BufferLost, buffer->Lock(0, 10, first, bytes, first, bytes, 0));
    ASSERT_EQ(SoundOk, buffer->Restore());
    // After Restore the buffer is stopped, even though it was looping before the loss.
    EXPECT_EQ(0u, Status(buffer.Get()));
    ASSERT_EQ(SoundOk, buffer->Play(0));
    m_Device->Step(10);
    EXPECT_EQ(0.f, MixAt(0).first); // restored bytes are silence until refilled
    EXPECT_EQ(1u, m_Device->FindRecord(buffer.Get())->m_Restores);
}

TEST_F(SoundDeviceHeadlessTest, DeferredListenerAndBufferSettingsApplyAtTheCommit)
{
    // The buffer is 2 straight ahead with minimum distance 1, which gives a gain of 1/2.
    CSoundRef<CSoundBuffer> buffer = Make3d(true, 1.f, 100.f, {0.f, 0.f, 2.f});
    CSoundRef<CSound3dBuffer> buffer3d;
    ASSERT_EQ(SoundOk, buffer->Get3dBuffer(buffer3d));
    ASSERT_EQ(SoundOk, buffer->Play(SoundPlay_Looping));
    float left = 0.f;
    float right = 0.f;
    ASSERT_TRUE(m_Device->GetGains(buffer.Get(), left, right));
    EXPECT_NEAR(0.5f, right, Tolerance);

    // Deferred settings are held back. Getters and gains keep the old values until the commit.
    ASSERT_EQ(SoundOk, m_Listener->SetPosition(0.f, 0.f, -2.f, SoundApply_Deferred));
    ASSERT_EQ(SoundOk, m_Listener->SetOrientation(0.f, 0.f, -1.f, 0.f, 1.f, 0.f, SoundApply_Deferred));
    ASSERT_EQ(SoundOk, buffer3d->SetMinDistance(2.f, SoundApply_Deferred));
    SSoundVector position{9.f, 9.f, 9.f};
    ASSERT_EQ(SoundOk, m_Listener->GetPosition(position));
    EXPECT_EQ((SSoundVector{0.f, 0.f, 0.f}), position);
    ASSERT_TRUE(m_Device->GetGains(buffer.Get(), left, right));
    EXPECT_NEAR(0.5f, left, Tolerance);

    ASSERT_EQ(SoundOk, m_Listener->CommitDeferredSettings());
    ASSERT_EQ(SoundOk, m_Listener->GetPosition(position));
    EXPECT_EQ((SSoundVector{0.f, 0.f, -2.f}), position);
    SSoundVector front;
    SSoundVector top;
    ASSERT_EQ(SoundOk, m_Listener->GetOrientation(front, top));
    EXPECT_EQ((SSoundVector{0.f, 0.f, -1.f}), front);
    ASSERT_TRUE(m_Device->GetGains(buffer.Get(), left, right));
    // After the commit the listener sits at z = -2 facing -z, so the buffer is 4 behind it. With a
    // minimum of 2 the gain is 2/4, the same on both sides because the buffer is on the axis.
    EXPECT_NEAR(0.5f, left, Tolerance); // 4 away (behind) with minimum 2
    EXPECT_NEAR(0.5f, right, Tolerance);

    const SSoundDeviceRecord& record = m_Device->GetRecord();
    EXPECT_EQ(1u, record.m_Commits);
    // Only the committed listener position is recorded, once.
    EXPECT_EQ((std::vector<SSoundVector>{{0.f, 0.f, -2.f}}), record.m_ListenerPositions);
    ASSERT_EQ(1u, record.m_ListenerOrientations.size());
    EXPECT_EQ((SSoundVector{0.f, 1.f, 0.f}), record.m_ListenerOrientations[0].m_Top);
    EXPECT_EQ(1u, m_Device->CountCalls(ESoundCall::ListenerCommitDeferredSettings));
    // A zero or parallel orientation is refused.
    EXPECT_EQ(SoundErr_InvalidParam,
              m_Listener->SetOrientation(0.f, 1.f, 0.f, 0.f, 2.f, 0.f, SoundApply_Immediate));
    // A zero front vector is refused.
    EXPECT_EQ(SoundErr_InvalidParam,
              m_Listener->SetOrientation(0.f, 0.f, 0.f, 0.f, 1.f, 0.f, SoundApply_Immediate));
}

TEST_F(SoundDeviceHeadlessTest, DistanceLawInsideBetweenAndBeyondTheMaximum)
{
    struct SCase
    {
        const char* m_Name;
        bool m_Mute;
        float m_Distance;
        float m_Gain;
    };
    // With minimum 2 and maximum 10, gain is min over distance: 1 up to 2, 0.5 at 4 and 0.2 at 10.
    // Beyond the maximum it is 0 when muted and stays at 0.2 otherwise.
    const SCase cases[] = {
        {"inside the minimum", true, 1.f, 1.f}, {"at the minimum", true, 2.f, 1.f},
        {"between", true, 4.f, 0.5f},           {"at the maximum", true, 10.f, 0.2f},
        {"beyond, muted", true, 20.f, 0.f},     {"beyond, not muted", false, 20.f, 0.2f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        m_Device->ClearMix();
        CSoundRef<CSoundBuffer> buffer = Make3d(c.m_Mute, 2.f, 10.f, {0.f, 0.f, c.m_Distance});
        ASSERT_EQ(SoundOk, buffer->Play(0));
        float left = -1.f;
        float right = -1.f;
        ASSERT_TRUE(m_Device->GetGains(buffer.Get(), left, right));
        EXPECT_NEAR(c.m_Gain, left, Tolerance);
        EXPECT_NEAR(c.m_Gain, right, Tolerance);
        // One ms is 48 frames, so frame 47 is the last frame mixed.
        m_Device->Step(1);
        EXPECT_NEAR(0.5f * c.m_Gain, MixAt(47).first, Tolerance);
        EXPECT_NEAR(0.5f * c.m_Gain, MixAt(47).second, Tolerance);
        ASSERT_EQ(SoundOk, buffer->Stop());
    }
}

TEST_F(SoundDeviceHeadlessTest, BufferOnTheListenersSideAxisIsHeardOnTheRight)
{
    // Facing +z with y up, the right is +x.
    CSoundRef<CSoundBuffer> buffer = Make3d(true, 1.f, 100.f, {4.f, 0.f, 0.f});
    ASSERT_EQ(SoundOk, buffer->Play(SoundPlay_Looping));
    m_Device->Step(1);
    EXPECT_EQ(0.f, MixAt(0).first);
    EXPECT_NEAR(0.5f * 0.25f, MixAt(0).second, Tolerance);

    // Facing +x with y up, the right is -z; the listener moved along.
    ASSERT_EQ(SoundOk, m_Listener->SetOrientation(1.f, 0.f, 0.f, 0.f, 1.f, 0.f, SoundApply_Immediate));
    // The listener now faces +x from x = 10, so (10, 0, -4) is again 4 to its right.
    ASSERT_EQ(SoundOk, m_Listener->SetPosition(10.f, 0.f, 0.f, SoundApply_Immediate));
    CSoundRef<CSound3dBuffer> buffer3d;
    ASSERT_EQ(SoundOk, buffer->Get3dBuffer(buffer3d));
    ASSERT_EQ(SoundOk, buffer3d->SetPosition(10.f, 0.f, -4.f, SoundApply_Immediate));
    m_Device->ClearMix();
    m_Device->Step(1);
    EXPECT_EQ(0.f, MixAt(0).first);
    EXPECT_NEAR(0.5f * 0.25f, MixAt(0).second, Tolerance);

    // Halfway between front and left: the right side keeps 1 - 0.707.
    ASSERT_EQ(SoundOk, buffer3d->SetPosition(12.f, 0.f, 2.f, SoundApply_Immediate));
    float left = 0.f;
    float right = 0.f;
    ASSERT_TRUE(m_Device->GetGains(buffer.Get(), left, right));
    const float gain = 1.f / std::sqrt(8.f);
    EXPECT_NEAR(gain, left, Tolerance);
    EXPECT_NEAR(gain * (1.f - std::sqrt(0.5f)), right, Tolerance);
    // The position set in Make3d through SetAllParameters counts along with the two SetPosition
    // calls.
    EXPECT_EQ(3u, m_Device->FindRecord(buffer.Get())->m_Positions.size());
}

TEST_F(SoundDeviceHeadlessTest, ConeHeadRelativeAndDisabledModes)
{
    CSoundRef<CSoundBuffer> buffer = Make3d(true, 1.f, 100.f, {0.f, 0.f, 2.f});
    CSoundRef<CSound3dBuffer> buffer3d;
    ASSERT_EQ(SoundOk, buffer->Get3dBuffer(buffer3d));
    ASSERT_EQ(SoundOk, buffer->Play(SoundPlay_Looping));
    // Inside angle 90 and outside angle 180, with an outside volume of -2000, or 0.1. The distance
    // gain stays 0.5.
    ASSERT_EQ(SoundOk, buffer3d->SetConeAngles(90, 180, SoundApply_Immediate));
    ASSERT_EQ(SoundOk, buffer3d->SetConeOutsideVolume(-2000, SoundApply_Immediate));
    struct SCase
    {
        SSoundVector m_Orientation;
        float m_Cone;
    };
    // The angle runs between the cone direction and the direction to the listener. Up to 45, half
    // the inside angle, the gain is 1. From 90, half the outside angle, it is 0.1. At 60, a third
    // of the way from 45 to 90, the gain is a third of -2000 hundredths.
    const SCase cases[] = {
        {{0.f, 0.f, -1.f}, 1.f},                        // facing the listener
        {{0.f, 0.f, 1.f}, 0.1f},                        // facing away
        {{1.f, 0.f, 0.f}, 0.1f},                        // 90 degrees: at half the outside angle
        {{1.f, 0.f, -1.f}, 1.f},                        // 45 degrees: at half the inside angle
        {{std::sqrt(3.f), 0.f, -1.f}, Db(-2000.0 / 3)}, // 60 degrees: a third of the way
    };
    for (const SCase& c : cases)
    {
        const SSoundVector& o = c.m_Orientation;
        ASSERT_EQ(SoundOk, buffer3d->SetConeOrientation(o.m_X, o.m_Y, o.m_Z, SoundApply_Immediate));
        float left = 0.f;
        float right = 0.f;
        ASSERT_TRUE(m_Device->GetGains(buffer.Get(), left, right));
        EXPECT_NEAR(0.5f * c.m_Cone, left, 1e-4f) << o.m_X << " " << o.m_Z;
    }
    // Equal 360-degree angles leave the cone with no effect on the steps that follow.
    ASSERT_EQ(SoundOk, buffer3d->SetConeAngles(360, 360, SoundApply_Immediate));

    // Head-relative: the position is taken in the listener's frame, wherever it is.
    ASSERT_EQ(SoundOk, m_Listener->SetPosition(50.f, 0.f, 0.f, SoundApply_Immediate));
    ASSERT_EQ(SoundOk, buffer3d->SetMode(Sound3dMode_HeadRelative, SoundApply_Immediate));
    // In head-relative mode the listener at x = 50 does not matter. (4, 0, 0) is 4 to its right,
    // so the gain is 0.25 and the left is silent.
    ASSERT_EQ(SoundOk, buffer3d->SetPosition(4.f, 0.f, 0.f, SoundApply_Immediate));
    float left = -1.f;
    float right = -1.f;
    ASSERT_TRUE(m_Device->GetGains(buffer.Get(), left, right));
    EXPECT_EQ(0.f, left);
    EXPECT_NEAR(0.25f, right, Tolerance);
    // Disabled: no 3D at all.
    ASSERT_EQ(SoundOk, buffer3d->SetMode(Sound3dMode_Disable, SoundApply_Immediate));
    ASSERT_TRUE(m_Device->GetGains(buffer.Get(), left, right));
    EXPECT_EQ(1.f, left);
    EXPECT_EQ(1.f, right);
    // A mode of 3 and a minimum distance of 0 are both refused.
    EXPECT_EQ(SoundErr_InvalidParam, buffer3d->SetMode(3, SoundApply_Immediate));
    EXPECT_EQ(SoundErr_InvalidParam, buffer3d->SetMinDistance(0.f, SoundApply_Immediate));
}

TEST_F(SoundDeviceHeadlessTest, EffectChainOfNineAndLonger)
{
    CSoundRef<CSoundBuffer> buffer =
        Make(SoundBuffer_CtrlVolume | SoundBuffer_CtrlFx | SoundBuffer_LocSoftware, 4800);
    SSoundFxDescription descriptions[SoundMaxFx + 1];
    // SoundMaxFx + 1 descriptions are made so the ten-effect refusal below can reuse them. Kinds
    // cycle through i % SoundFx_KindCount.
    for (uint32_t i = 0; i <= SoundMaxFx; ++i)
        descriptions[i].m_Kind = i % SoundFx_KindCount;
    uint32_t results[SoundMaxFx + 1];
    std::fill(std::begin(results), std::end(results), 0xEEu);
    // Only SoundMaxFx results are written, so the extra entry keeps its 0xEE marker.
    ASSERT_EQ(SoundOk, buffer->SetFx(SoundMaxFx, descriptions, results));
    for (uint32_t i = 0; i < SoundMaxFx; ++i)
        EXPECT_EQ(uint32_t(SoundFxResult_LocSoftware), results[i]);
    EXPECT_EQ(0xEEu, results[SoundMaxFx]);

    CSoundRef<CSoundFx> reverb;
    // The index is the effect's place in the chain, and it must hold the requested kind.
    ASSERT_EQ(SoundOk, buffer->GetObjectInPath(SoundFx_I3dl2Reverb, 7, reverb));
    EXPECT_EQ(uint32_t(SoundFx_I3dl2Reverb), reverb->GetKind());
    EXPECT_EQ(SoundOk, reverb->SetPreset(3));
    EXPECT_EQ(SoundOk, reverb->SetQuality(2));
    EXPECT_EQ(SoundErr_InvalidParam, reverb->SetPreset(SoundReverbPresetCount));
    EXPECT_EQ(SoundErr_InvalidParam, reverb->SetQuality(4));
    CSoundRef<CSoundFx> chorus;
    // Index 1 does not hold a chorus, so the lookup fails.
    EXPECT_EQ(SoundErr_ObjectNotFound, buffer->GetObjectInPath(SoundFx_Chorus, 1, chorus));
    ASSERT_EQ(SoundOk, buffer->GetObjectInPath(SoundFx_Chorus, 0, chorus));
    const uint8_t params[12] = {1, 2, 3};
    EXPECT_EQ(SoundOk, chorus->SetAllParameters(params, sizeof(params)));
    // Presets are supported for the reverb but not for the chorus, and an empty parameter block is
    // refused.
    EXPECT_EQ(SoundErr_Unsupported, chorus->SetPreset(1));
    EXPECT_EQ(SoundErr_InvalidParam, chorus->SetAllParameters(params, 0));

    // Ten are refused, the nine stay.
    EXPECT_EQ(SoundErr_InvalidParam, buffer->SetFx(SoundMaxFx + 1, descriptions, results));
    CSoundRef<CSoundFx> stillThere;
    EXPECT_EQ(SoundOk, buffer->GetObjectInPath(SoundFx_WavesReverb, 8, stillThere));
    // An unknown kind fails the whole chain.
    SSoundFxDescription unknown[2] = {{0, SoundFx_Echo}, {0, 42}};
    // An unknown kind fails the whole chain. Each entry's result shows whether it was unallocated
    // or unknown.
    EXPECT_EQ(SoundErr_ObjectNotFound, buffer->SetFx(2, unknown, results));
    EXPECT_EQ(uint32_t(SoundFxResult_Unallocated), results[0]);
    EXPECT_EQ(uint32_t(SoundFxResult_Unknown), results[1]);

    // Removal: count 0; the effects of the old chain no longer answer.
    ASSERT_EQ(SoundOk, buffer->SetFx(0, nullptr, nullptr));
    // Setting count 0 removes the chain, and effect objects from the old chain then refuse calls.
    EXPECT_EQ(SoundErr_InvalidCall, chorus->SetAllParameters(params, sizeof(params)));
    EXPECT_EQ(SoundErr_ObjectNotFound, buffer->GetObjectInPath(SoundFx_Chorus, 0, chorus));

    const SSoundBufferRecord* record = m_Device->FindRecord(buffer.Get());
    // Only accepted chains are recorded, the nine-effect chain and the empty removal. Only
    // accepted parameter calls are recorded as well: preset 3, quality, and the chorus parameters.
    ASSERT_EQ(2u, record->m_FxChains.size());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}), record->m_FxChains[0]);
    EXPECT_TRUE(record->m_FxChains[1].empty());
    ASSERT_EQ(3u, record->m_FxParams.size());
    EXPECT_EQ(ESoundCall::FxSetPreset, record->m_FxParams[0].m_Call);
    EXPECT_EQ(3, record->m_FxParams[0].m_Value);
    EXPECT_EQ(ESoundCall::FxSetQuality, record->m_FxParams[1].m_Call);
    EXPECT_EQ(0u, record->m_FxParams[2].m_Index);
    EXPECT_EQ(std::vector<uint8_t>(params, params + sizeof(params)), record->m_FxParams[2].m_Params);

    CSoundRef<CSoundBuffer> plain = Make(SoundBuffer_PlainSet, 100);
    // A buffer without the effects control cannot take a chain.
    EXPECT_EQ(SoundErr_ControlUnavail, plain->SetFx(1, descriptions, results));
}

TEST_F(SoundDeviceHeadlessTest, CreationChecksTheDescriptionAndRecordsFlagsAndSize)
{
    struct SCase
    {
        const char* m_Name;
        uint32_t m_Flags;
        uint16_t m_Channels;
        uint32_t m_Bytes;
        ESound3dAlgorithm m_Algorithm;
        SoundResult m_Result;
    };
    // The same software 3D flag set as in Make3d.
    const uint32_t soft3d = (SoundBuffer_Hard3dSet & ~uint32_t(SoundBuffer_Static)) | SoundBuffer_LocSoftware;
    const SCase cases[] = {
        {"hardware 3D set", soft3d, 1, 4000, Sound3dAlgorithm_NoVirtualization, SoundOk},
        {"plain set, stereo", SoundBuffer_PlainSet, 2, 4000, Sound3dAlgorithm_Default, SoundOk},
        {"stereo 3D", soft3d, 2, 4000, Sound3dAlgorithm_Default, SoundErr_BadFormat},
        {"3D with pan", soft3d | SoundBuffer_CtrlPan, 1, 4000, Sound3dAlgorithm_Default,
         SoundErr_InvalidParam},
        {"algorithm without 3D", SoundBuffer_PlainSet, 1, 4000, Sound3dAlgorithm_HrtfFull,
         SoundErr_InvalidParam},
        {"both placements", SoundBuffer_PlainSet | SoundBuffer_LocHardware | SoundBuffer_LocSoftware, 1, 4000,
         Sound3dAlgorithm_Default, SoundErr_InvalidParam},
        {"hardware without hardware", SoundBuffer_PlainSet | SoundBuffer_LocHardware, 1, 4000,
         Sound3dAlgorithm_Default, SoundErr_OutOfMemory},
        {"empty", SoundBuffer_PlainSet, 1, 0, Sound3dAlgorithm_Default, SoundErr_InvalidParam},
        {"too large", SoundBuffer_PlainSet, 1, SoundBufferBytesMax + 1, Sound3dAlgorithm_Default,
         SoundErr_InvalidParam},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        SSoundBufferDescription description;
        description.m_Flags = c.m_Flags;
        description.m_BufferBytes = c.m_Bytes;
        description.m_Format = Pcm16(c.m_Channels, 22050);
        description.m_Algorithm3d = c.m_Algorithm;
        CSoundRef<CSoundBuffer> buffer;
        EXPECT_EQ(c.m_Result, m_Device->CreateSoundBuffer(description, buffer));
        // A buffer exists exactly when creation succeeds.
        EXPECT_EQ(c.m_Result == SoundOk, bool(buffer));
        const SSoundCall* call = m_Device->LastCall(ESoundCall::CreateBuffer);
        ASSERT_NE(nullptr, call);
        EXPECT_EQ(c.m_Result, call->m_Result);
        // The call log keeps flags and byte count as doubles, even for refused creations.
        EXPECT_EQ(double(c.m_Flags), call->m_Args.at(0));
        EXPECT_EQ(double(c.m_Bytes), call->m_Args.at(1));
        if (buffer)
        {
            const SSoundBufferRecord* record = m_Device->FindRecord(buffer.Get());
            ASSERT_NE(nullptr, record);
            EXPECT_EQ(c.m_Flags, record->m_Description.m_Flags);
            EXPECT_EQ(c.m_Bytes, record->m_Description.m_BufferBytes);
            EXPECT_EQ(record->m_Id, call->m_Buffer);
        }
    }
    SSoundBufferDescription format;
    format.m_Flags = SoundBuffer_PlainSet;
    format.m_BufferBytes = 100;
    format.m_Format = Pcm16(1, 22050);
    // A block align of 4 does not match mono 16-bit, which needs 2, so the format is refused.
    format.m_Format.m_BlockAlign = 4;
    CSoundRef<CSoundBuffer> buffer;
    EXPECT_EQ(SoundErr_BadFormat, m_Device->CreateSoundBuffer(format, buffer));

    // With free hardware static buffers the hardware placement is taken.
    SSoundCaps caps;
    // By default there are no free hardware static buffers, which is why the hardware case above
    // fails with OutOfMemory.
    caps.m_FreeHwMixingStaticBuffers = 4;
    m_Device->SetCaps(caps);
    SSoundBufferDescription hardware = format;
    hardware.m_Flags |= SoundBuffer_LocHardware;
    hardware.m_Format = Pcm16(1, 22050);
    EXPECT_EQ(SoundOk, m_Device->CreateSoundBuffer(hardware, buffer));
    SSoundCaps read;
    ASSERT_EQ(SoundOk, m_Device->GetCaps(read));
    // GetCaps returns the value that was set, and creating a hardware buffer does not lower it.
    EXPECT_EQ(4u, read.m_FreeHwMixingStaticBuffers);
}

TEST_F(SoundDeviceHeadlessTest, ReleasedBufferKeepsItsRecordAndLeavesTheMix)
{
    CSoundRef<CSoundBuffer> buffer = Make(SoundBuffer_PlainSet, 4800);
    ASSERT_EQ(SoundOk, buffer->Play(SoundPlay_Looping));
    const uint32_t id = m_Device->GetBufferId(buffer.Get());
    EXPECT_EQ(1u, m_Device->GetLiveBufferCount());
    // Releasing the last reference ends the live buffer but keeps its record, marked not alive.
    buffer.Reset();
    EXPECT_EQ(0u, m_Device->GetLiveBufferCount());
    const SSoundBufferRecord* record = m_Device->FindRecord(id);
    ASSERT_NE(nullptr, record);
    EXPECT_FALSE(record->m_IsAlive);
    EXPECT_EQ(1u, record->m_LoopingPlays);
    m_Device->Step(10);
    // A released buffer no longer adds to the mix, even though it was looping.
    EXPECT_EQ(0.f, MixAt(0).first);
    // ClearRecords drops both the buffer records and the call log.
    m_Device->ClearRecords();
    EXPECT_EQ(nullptr, m_Device->FindRecord(id));
    EXPECT_TRUE(m_Device->GetCalls().empty());
}

TEST(SoundDeviceHeadlessFailures, ChosenCallFailsOnceThenWorks)
{
    const ESoundCall calls[] = {ESoundCall::Open,
                                ESoundCall::SetCooperativeLevel,
                                ESoundCall::CreatePrimaryBuffer,
                                ESoundCall::GetListener,
                                ESoundCall::Play,
                                ESoundCall::CreateBuffer,
                                ESoundCall::SetFx,
                                ESoundCall::SetMusicVolume,
                                ESoundCall::Lock};
    for (ESoundCall failing : calls)
    {
        SCOPED_TRACE(SoundCallName(failing));
        CSoundRef<CSoundDeviceHeadless> device =
            CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless());
        // Each named call fails once with NoDriver, on a new device for each kind.
        device->FailCall(failing, SoundErr_NoDriver, 1);
        // The port's start, then one buffer with effects, each step tried until it works.
        int failures = 0;
        // Runs a step and retries it once if it fails, counting each failure. The retry must
        // succeed.
        auto run = [&](auto&& step)
        {
            SoundResult result = step();
            if (result != SoundOk)
            {
                EXPECT_EQ(SoundErr_NoDriver, result);
                ++failures;
                result = step();
            }
            EXPECT_EQ(SoundOk, result);
        };
        run([&] { return device->Open(); });
        run([&] { return device->SetCooperativeLevel(nullptr, SoundCooperative_Exclusive); });
        CSoundRef<CSoundBuffer> primary;
        SSoundBufferDescription primaryDescription;
        primaryDescription.m_Flags = SoundBuffer_PrimarySet;
        run([&] { return device->CreateSoundBuffer(primaryDescription, primary); });
        CSoundRef<CSoundListener> listener;
        run([&] { return primary->GetListener(listener); });
        run([&] { return primary->Play(SoundPlay_Looping); });
        run([&] { return device->SetMusicVolume(-500); });
        SSoundBufferDescription description;
        description.m_Flags = SoundBuffer_CtrlVolume | SoundBuffer_CtrlFx | SoundBuffer_LocSoftware;
        description.m_BufferBytes = 1000;
        description.m_Format = Pcm16(1, 22050);
        CSoundRef<CSoundBuffer> buffer;
        run([&] { return device->CreateSoundBuffer(description, buffer); });
        SSoundFxDescription echo{0, SoundFx_Echo};
        run([&] { return buffer->SetFx(1, &echo, nullptr); });
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstBytes = 0;
        uint32_t secondBytes = 0;
        run([&] { return buffer->Lock(0, 10, first, firstBytes, second, secondBytes, 0); });
        // Exactly one step fails, and the failing call is logged twice: first with the error, then
        // with success.
        EXPECT_EQ(1, failures);
        EXPECT_EQ(2u, device->CountCalls(failing));
        // The call count of 2 guarantees that find_if finds a match.
        const SSoundCall& firstCall =
            *std::find_if(device->GetCalls().begin(), device->GetCalls().end(),
                          [&](const SSoundCall& call) { return call.m_Call == failing; });
        EXPECT_EQ(SoundErr_NoDriver, firstCall.m_Result);
        // The failed Open and failed primary creation are not counted, and the music volume is
        // recorded once.
        EXPECT_EQ(1u, device->GetRecord().m_Opens);
        EXPECT_EQ(1u, device->GetRecord().m_PrimaryBuffers);
        EXPECT_EQ(std::vector<int32_t>{-500}, device->GetRecord().m_MusicVolumes);
    }
}

TEST(SoundDeviceHeadlessFailures, NothingWorksBeforeOpen)
{
    CSoundRef<CSoundDeviceHeadless> device =
        CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless());
    SSoundBufferDescription description;
    description.m_Flags = SoundBuffer_PrimarySet;
    CSoundRef<CSoundBuffer> buffer;
    // Before Open, creation, cooperation and music volume all answer Uninitialized.
    EXPECT_EQ(SoundErr_Uninitialized, device->CreateSoundBuffer(description, buffer));
    EXPECT_EQ(SoundErr_Uninitialized, device->SetCooperativeLevel(nullptr, SoundCooperative_Exclusive));
    EXPECT_EQ(SoundErr_Uninitialized, device->SetMusicVolume(0));
    SSoundCaps caps;
    // GetCaps works before Open and overwrites the preset 7 with 0.
    caps.m_MaxContigFreeHwMemBytes = 7;
    ASSERT_EQ(SoundOk, device->GetCaps(caps));
    EXPECT_EQ(0u, caps.m_MaxContigFreeHwMemBytes); // no hardware memory: every buffer is a software one
    EXPECT_EQ(0u, caps.m_FreeHwMixingStaticBuffers);
}

TEST(SoundStartup, AnswersTheHeadlessDeviceOrTheOneATestSets)
{
    {
        // With no device set, a new headless device is created and published as the startup
        // device.
        CSoundRef<ISoundDevice> device = SoundCreateDevice();
        ASSERT_TRUE(device);
        EXPECT_EQ(GetSoundStartupDevice(), device.Get());
        EXPECT_EQ(SoundOk, device->Open());
    }
    // Once the last reference is gone, the startup device reads as null again.
    EXPECT_EQ(nullptr, GetSoundStartupDevice());

    CSoundRef<ISoundDevice> own = CSoundRef<ISoundDevice>::Adopt(new CSoundDeviceHeadless());
    SetSoundStartupDevice(own);
    // A device set by the caller is returned on every call.
    EXPECT_EQ(own.Get(), SoundCreateDevice().Get());
    EXPECT_EQ(own.Get(), SoundCreateDevice().Get());
    SetSoundStartupDevice(nullptr);
    // After clearing the set device, a new device is created instead of the old one.
    EXPECT_NE(own.Get(), SoundCreateDevice().Get());
}
} // namespace
