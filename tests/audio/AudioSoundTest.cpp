// The sounds on the headless device: buffer creation and placement, play,
// pause, stop and the change codes, and streaming, checked as device calls
// and as the mixed samples. Streams run on the scheduler: the stream step in
// the update buffer, the port's update (which moves the device's clock by
// the frame time) in the render buffer.
#include "audio/AudioPortFixture.h"
#include "audio/AudioSoundDx8.h"
#include "audio/SoundSample.h"
#include "foundation/MwSchedulerTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using AudioSound = CAudioPortFixture;

// Each case is played with the port's 3D quality set first, and the buffer description the device
// recorded is checked for the expected flags, the 3D algorithm and a size equal to the whole
// 4800-byte sample. Frequency control is expected only when effects are off, and the sample data
// must record the same buffer the sound object holds. Each case stops its sound before the next
// one plays.
TEST_F(AudioSound, BufferFlagsByTypeQualityAndEffects)
{
    // Each row pairs a sound type, channel count, port quality and effects switch with the flags
    // and algorithm expected on the new buffer. Per the rows, a mono soft 3D sound adds pan
    // control but a stereo one does not, and only the Hard3d rows carry a non-default algorithm,
    // which is chosen by the quality.
    const struct
    {
        u32 m_Type;
        u16 m_Channels;
        u32 m_Quality;
        bool m_Fx;
        u32 m_Flags;
        ESound3dAlgorithm m_Algorithm;
    } cases[] = {
        {CPlugSound::EType3d_Standard2d, 2, 0, false, 0x100A0 | SoundBuffer_LocSoftware,
         Sound3dAlgorithm_Default},
        {CPlugSound::EType3d_Hard3d, 1, CAudioPort::EQuality3d_NoHrtf, false,
         0x300B0 | SoundBuffer_LocSoftware, Sound3dAlgorithm_NoVirtualization},
        {CPlugSound::EType3d_Hard3d, 1, CAudioPort::EQuality3d_HrtfLight, false,
         0x300B0 | SoundBuffer_LocSoftware, Sound3dAlgorithm_HrtfLight},
        {CPlugSound::EType3d_Hard3d, 1, CAudioPort::EQuality3d_HrtfFull, false,
         0x300B0 | SoundBuffer_LocSoftware, Sound3dAlgorithm_HrtfFull},
        {CPlugSound::EType3d_Soft3d, 1, 0, false, 0x100A0 | SoundBuffer_LocSoftware | SoundBuffer_CtrlPan,
         Sound3dAlgorithm_Default},
        {CPlugSound::EType3d_Soft3d, 2, 0, false, 0x100A0 | SoundBuffer_LocSoftware,
         Sound3dAlgorithm_Default},
        {CPlugSound::EType3d_Soft3dNoAttenuation, 1, 0, false,
         0x100A0 | SoundBuffer_LocSoftware | SoundBuffer_CtrlPan, Sound3dAlgorithm_Default},
        {CPlugSound::EType3d_Standard2d, 1, 0, true, 0x10080 | SoundBuffer_LocSoftware | SoundBuffer_CtrlFx,
         Sound3dAlgorithm_Default},
    };
    // n names each sound uniquely from 0 and, because it is incremented while naming, labels each
    // failure with the one-based case number.
    int n = 0;
    for (const auto& c : cases)
    {
        CMwNodRef<CPlugSound> sound =
            AudioTestSound("sound_flags" + std::to_string(n++) + ".wav", AudioTestWav(4800, c.m_Channels));
        ASSERT_TRUE(sound->SetType3d(c.m_Type));
        sound->SetCanHaveFx(c.m_Fx);
        m_Port->SetQuality3d(c.m_Quality);
        ASSERT_TRUE(m_Port->PlaySound(sound.Get(), nullptr)) << n;
        const SSoundBufferRecord* record = Record(sound.Get());
        EXPECT_EQ(record->m_Description.m_Flags, c.m_Flags) << n;
        EXPECT_EQ(record->m_Description.m_Algorithm3d, c.m_Algorithm) << n;
        EXPECT_EQ(record->m_Description.m_BufferBytes, 4800u);
        EXPECT_EQ(Object(sound.Get())->HasFrequencyControl(), !c.m_Fx);
        EXPECT_EQ(sound->GetSampleData()->GetRecordedBuffer(), Object(sound.Get())->GetBuffer());
        m_Port->StopSound(sound.Get());
    }
}

TEST_F(AudioSound, HardwarePlacementFollowsTheDevicesFreeStaticBuffers)
{
    // The caps report four free static buffers of each kind and a megabyte of free hardware
    // memory, so the device has room to place buffers in hardware.
    SSoundCaps caps;
    caps.m_MaxHwMixingStaticBuffers = caps.m_FreeHwMixingStaticBuffers = 4;
    caps.m_MaxHw3dStaticBuffers = caps.m_FreeHw3dStaticBuffers = 4;
    caps.m_TotalHwMemBytes = caps.m_FreeHwMemBytes = caps.m_MaxContigFreeHwMemBytes = 1 << 20;
    m_Device->SetCaps(caps);
    CMwNodRef<CPlugSound> flat = AudioTestSound("sound_hw_flat.wav");
    CMwNodRef<CPlugSound> hard = AudioTestSound("sound_hw_hard.wav");
    ASSERT_TRUE(hard->SetType3d(CPlugSound::EType3d_Hard3d));
    m_Port->SetQuality3d(CAudioPort::EQuality3d_HrtfFull);
    ASSERT_TRUE(m_Port->PlaySound(flat.Get(), nullptr));
    ASSERT_TRUE(m_Port->PlaySound(hard.Get(), nullptr));
    // The plain 2D sound lands in hardware, but the Hard3d sound still gets a software buffer
    // despite the free 3D slots and full HRTF quality. No compaction of device memory is needed
    // for either.
    EXPECT_EQ(Record(flat.Get())->m_Description.m_Flags, u32(SoundBuffer_PlainSet | SoundBuffer_LocHardware));
    EXPECT_EQ(Record(hard.Get())->m_Description.m_Flags, u32(0x300B0 | SoundBuffer_LocSoftware))
        << "every Hard3d sound plays in software";
    EXPECT_EQ(m_Device->GetRecord().m_Compacts, 0u);
}

// A failed buffer creation leaves the sound with no listener attached, and a failed Play is also
// reported as false. Each failure writes one log line in the order it happened, and no sound is
// left playing.
TEST_F(AudioSound, FailuresAreLoggedAndTheSoundStaysSilent)
{
    CMwNodRef<CPlugSound> sound = AudioTestSound("sound_fail.wav");
    CLogCapture log;
    m_Device->FailCall(ESoundCall::CreateBuffer, SoundErr_OutOfMemory, 1);
    EXPECT_FALSE(m_Port->PlaySound(sound.Get(), nullptr));
    EXPECT_EQ(sound->GetListenerCount(), 0u);
    m_Device->FailCall(ESoundCall::Play, SoundErr_Generic, 1);
    EXPECT_FALSE(m_Port->PlaySound(sound.Get(), nullptr));
    EXPECT_EQ(log.Text(), "AudioPort error : Unable to create DirectSoundBuffer\r\n"
                          "AudioPort error : Unable to play DirectSoundBuffer\r\n");
    EXPECT_EQ(m_Port->GetPlayingSoundCount(), 0u);
}

TEST_F(AudioSound, ChangeNoticesReachTheBuffer)
{
    CMwNodRef<CPlugSound> sound = AudioTestSound("sound_notice.wav");
    CMwNodRef<CPlugSound> fx = AudioTestSound("sound_notice_fx.wav");
    fx->SetCanHaveFx(true);
    sound->SetIsLooping(true);
    fx->SetIsLooping(true);
    ASSERT_TRUE(m_Port->PlaySound(sound.Get(), nullptr));
    ASSERT_TRUE(m_Port->PlaySound(fx.Get(), nullptr));
    sound->SetVolumeAttenuation(-700, true);
    EXPECT_EQ(LastVolume(sound.Get()), -700);
    sound->SetFrequency(22050, true);
    EXPECT_EQ(Record(sound.Get())->m_Frequencies.back(), 22050u);
    // The count of SetFrequency calls so far; the effects sound was made without frequency
    // control, so its change must add no call.
    const size_t before = m_Device->CountCalls(ESoundCall::SetFrequency);
    fx->SetFrequency(22050, true);
    EXPECT_EQ(m_Device->CountCalls(ESoundCall::SetFrequency), before) << "no frequency control with effects";

    // A new type makes a new buffer and plays it on.
    ASSERT_TRUE(sound->SetType3d(CPlugSound::EType3d_Hard3d));
    EXPECT_TRUE(m_Port->IsSoundPlaying(sound.Get()));
    EXPECT_EQ(Record(sound.Get())->m_Description.m_Flags & SoundBuffer_Ctrl3d, u32(SoundBuffer_Ctrl3d));
    sound->SetPosition({1.f, 2.f, 3.f}, true);
    EXPECT_EQ(Record(sound.Get())->m_Positions.back(), (SSoundVector{1.f, 2.f, 3.f}));
    sound->SetMinDistance(4.f, true);
    // CleanProperties writes a full parameter set in which the position is back at the origin
    // while the minimum distance of 4 set just before is kept.
    sound->CleanProperties();
    EXPECT_EQ(Record(sound.Get())->m_AllParameters.back().m_Position, (SSoundVector{0.f, 0.f, 0.f}));
    EXPECT_FLOAT_EQ(Record(sound.Get())->m_AllParameters.back().m_MinDistance, 4.f);
    // Two live buffers means the buffer the sound had before its type change was released, leaving
    // its new 3D buffer and the effects sound's buffer.
    EXPECT_EQ(m_Device->GetLiveBufferCount(), 2u);
}

namespace
{
// The port on the scheduler: frames of 16 ms run the stream steps and the
// port's update, which moves the device on.
class AudioStream : public CSchedulerFixture
{
protected:
    // The headless device is installed for startup before the port is made, initialised and
    // switched on. The destructor releases the port first and only then clears the device.
    AudioStream()
    {
        SetSoundStartupDevice(CSoundRef<ISoundDevice>(m_Device.Get()));
        m_Port = new CAudioPortDx8;
        m_Port->Init(nullptr);
        m_Port->SwitchOn();
        m_Port->SetListener(m_Listener.Get());
    }
    ~AudioStream() override
    {
        m_Port = nullptr;
        SetSoundStartupDevice(nullptr);
    }

    // The streamed flag is set before any play, so the port gives the sound a streaming buffer
    // instead of one holding the whole sample.
    CMwNodRef<CPlugSound> Streamed(const std::string& name, size_t bytes, bool looping)
    {
        CMwNodRef<CPlugSound> sound = AudioTestSound(name, AudioTestWav(bytes));
        sound->SetFlag(CPlugSound::Flag_IsStreamed, true);
        sound->SetIsLooping(looping);
        return sound;
    }
    // At 16 ms a frame, 190 frames are 3040 ms, which is 145920 frames at 48 kHz.
    void Run(u32 frames)
    {
        for (u32 i = 0; i < frames; ++i)
            Frame(16);
    }
    // The mixed left channel against the sample's bytes: the first frame
    // that differs from the data (-1 when none). data[i] plays at frame i;
    // past the data (count frames) the mix is silent.
    static int FirstMismatch(const std::vector<float>& mix, const std::vector<uint8_t>& data, size_t count,
                             bool looping)
    {
        // The mix is interleaved stereo, so it holds mix.size() / 2 frames, and both channels must
        // match. A byte maps to (b - 128) / 128, so 192 gives 0.5 and 128 gives silence. When
        // looping, the index wraps by the data size, so frame 10000 of a 10000-byte sample expects
        // data[0].
        for (size_t i = 0; i < mix.size() / 2; ++i)
        {
            float expected = 0.f;
            if (looping)
                expected = (data[i % data.size()] - 128) / 128.f;
            else if (i < count)
                expected = (data[i] - 128) / 128.f;
            if (std::fabs(mix[2 * i] - expected) > 1e-5f || std::fabs(mix[2 * i + 1] - expected) > 1e-5f)
                return static_cast<int>(i);
        }
        return -1;
    }

    CSoundRef<CSoundDeviceHeadless> m_Device =
        CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless);
    CAudioZoneScope m_Zones;
    CMwNodRef<CMwNod> m_Listener{new CMwNod};
    CMwNodRef<CAudioPortDx8> m_Port;
};
} // namespace

TEST_F(AudioStream, ALoopingSampleStreamsAcrossManyWraps)
{
    CMwNodRef<CPlugSound> sound = Streamed("stream_loop.wav", 10000, true);
    ASSERT_TRUE(m_Port->PlaySound(sound.Get(), nullptr));
    auto* object = static_cast<CAudioSound*>(sound->GetNativeSound());
    EXPECT_EQ(m_Device->FindRecord(object->GetBuffer())->m_Description.m_BufferBytes, 48000u)
        << "two half-seconds";
    EXPECT_TRUE(object->IsStreamCommandInstalled());
    m_Device->ClearMix();
    Run(190); // about three seconds: thirty wraps of the data, six of the buffer
    EXPECT_TRUE(m_Port->IsSoundPlaying(sound.Get()));
    // The 3040 ms run mixes about 145920 frames, so requiring 140000 leaves some slack for the
    // last update.
    ASSERT_GE(m_Device->GetMixFrameCount(), 140000u);
    EXPECT_EQ(FirstMismatch(m_Device->GetMix(), SWavFixture::Pattern(10000), 10000, true), -1);
}

// The 10000 bytes fit in one 24000-byte half. Eighty frames (1280 ms) run far past the data's end
// at about 208 ms, so the mix must show the data followed by silence, and the sound must have
// stopped.
TEST_F(AudioStream, ASampleShorterThanAHalfPlaysOnceAndStops)
{
    CMwNodRef<CPlugSound> sound = Streamed("stream_short.wav", 10000, false);
    ASSERT_TRUE(m_Port->PlaySound(sound.Get(), nullptr));
    m_Device->ClearMix();
    Run(80);
    EXPECT_FALSE(m_Port->IsSoundPlaying(sound.Get()));
    EXPECT_EQ(FirstMismatch(m_Device->GetMix(), SWavFixture::Pattern(10000), 10000, false), -1);
}

// After the first 48000 bytes, the last 12000 land at offsets 0 to 12000 of the buffer. The data
// ends at frame 60000, and 100 frames mix 76800, so the tail must already be silent. The 20
// further frames give the port time to see the cursor pass that end.
TEST_F(AudioStream, TheStopWaitsForTheCursorToReachTheEndInPlayOrder)
{
    // Two and a half halves: the end is written into the first half while
    // the cursor plays the second.
    CMwNodRef<CPlugSound> sound = Streamed("stream_long.wav", 60000, false);
    ASSERT_TRUE(m_Port->PlaySound(sound.Get(), nullptr));
    m_Device->ClearMix();
    Run(100);
    EXPECT_EQ(FirstMismatch(m_Device->GetMix(), SWavFixture::Pattern(60000), 60000, false), -1);
    Run(20);
    EXPECT_FALSE(m_Port->IsSoundPlaying(sound.Get()));
}

// With 50 frames played (800 ms), the stop must lock the buffer twice more, once for each half
// refilled from the start. It must also rewind the cursor to 0, leave the read offset at 48000
// (both halves read) and remove the stream command. The replay then mixes the data from its first
// byte.
TEST_F(AudioStream, AStreamedStopRewindsAndRefillsBothHalves)
{
    CMwNodRef<CPlugSound> sound = Streamed("stream_stop.wav", 60000, true);
    sound->SetFlag(CPlugSound::Flag_NeedPreload, true);
    ASSERT_TRUE(m_Port->PlaySound(sound.Get(), nullptr));
    auto* object = static_cast<CAudioSound*>(sound->GetNativeSound());
    Run(50);
    const u32 locks = m_Device->FindRecord(object->GetBuffer())->m_Locks;
    m_Port->StopSound(sound.Get());
    EXPECT_FALSE(object->IsStreamCommandInstalled());
    EXPECT_EQ(m_Device->FindRecord(object->GetBuffer())->m_Locks, locks + 2);
    u32 cursor = 1;
    object->GetPlayPosition(cursor);
    EXPECT_EQ(cursor, 0u);
    EXPECT_EQ(object->GetStreamReadOffset(), 48000u) << "both halves read from the start again";
    ASSERT_TRUE(m_Port->PlaySound(sound.Get(), nullptr));
    m_Device->ClearMix();
    Run(30);
    EXPECT_EQ(FirstMismatch(m_Device->GetMix(), SWavFixture::Pattern(60000), 60000, false), -1);
}
