// The port's music volume as a player hears it: the port plays on an OpenAL
// Soft loopback device (what the game plays through, rendered into memory
// and touching no sound device), frame by frame with the scheduler, and the
// rendered output of the same stretch of music is compared at several
// music volumes: each is heard its number of decibels below (or above) the
// volume 0, and the lowest volume is silence. For the MIDI music (the
// menus' music: the volume is the synthesizer's master gain) and the mp3
// music (the volume is its buffer's, a positive one counting as 0).
#include "audio/AudioMusicMidi.h"
#include "audio/AudioMusicMp3.h"
#include "audio/AudioPortDx8.h"
#include "audio/PlugFileMidi.h"
#include "audio/PlugFileMp3.h"
#include "audio/PlugMusic.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "platform/MidiTestFile.h"
#include "platform/Mp3TestFile.h"
#include "platform/sound/MidiSynthFluid.h"
#include "platform/sound/SoundDeviceOpenAl.h"
#include "platform/sound/SoundStartup.h"

#include "TestPrecondition.h"
#include "TestTempPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr u32 MusicLoopbackRate = 48000;
constexpr u32 MusicLoopbackFrameMs = 16;
constexpr u32 MusicLoopbackFrameSamples = MusicLoopbackRate * MusicLoopbackFrameMs / 1000;

class AudioMusicLoopback : public CSchedulerFixture
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_PRECONDITION(SoundOpenAlHasLoopback(), "OpenAL Soft with ALC_SOFT_loopback");
        SSoundOpenAlOptions options;
        options.m_Loopback = true;
        options.m_LoopbackRate = MusicLoopbackRate;
        options.m_OutputLimiter = false; // exact levels
        m_Device = SoundCreateOpenAlDevice(options);
        SetSoundStartupDevice(CSoundRef<ISoundDevice>(m_Device.Get()));
        m_Port = new CAudioPortDx8;
        m_Port->Init(nullptr);
        ASSERT_TRUE(m_Port->IsReady());
        m_Port->SwitchOn();
        m_Port->SetListener(m_Listener.Get());
    }
    void TearDown() override
    {
        m_Music = nullptr;
        m_Port = nullptr;
        SetSoundStartupDevice(nullptr);
        for (const std::string& path : m_Files)
            std::remove(path.c_str());
    }

    template <class F>
    void MakeMusic(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const std::string path = TestTempPath(name);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        m_Files.push_back(path);
        CMwNodRef<F> file(new F);
        file->ImportFromFile(CFastString(path.c_str()));
        m_Music = new CPlugMusic;
        m_Music->SetMusicFile(file.Get());
        ASSERT_NE(m_Music->GetNativeMusic(), nullptr);
    }

    // Frames of the scheduler, each followed by its stretch of the device's output.
    void Run(u32 frames)
    {
        std::vector<float> out(size_t(MusicLoopbackFrameSamples) * 2);
        for (u32 i = 0; i < frames; ++i)
        {
            Frame(MusicLoopbackFrameMs);
            ASSERT_TRUE(m_Device->Render(out.data(), MusicLoopbackFrameSamples));
            m_Mix.insert(m_Mix.end(), out.begin(), out.end());
        }
    }
    // The RMS of the output over [from, to) seconds since the last play (both channels).
    double Rms(double from, double to) const
    {
        const size_t begin = std::min(m_Mix.size(), size_t(from * MusicLoopbackRate) * 2);
        const size_t end = std::min(m_Mix.size(), size_t(to * MusicLoopbackRate) * 2);
        double sum = 0.0;
        for (size_t i = begin; i < end; ++i)
            sum += double(m_Mix[i]) * m_Mix[i];
        return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
    }
    // The music played from its start at the port's music volume: the RMS of its second [from, to).
    double Heard(s32 volume, double from, double to)
    {
        m_Port->StopMusic(m_Music.Get());
        m_Port->SetMusicVolume(volume);
        m_Mix.clear();
        m_Port->PlayMusic(m_Music.Get());
        Run(u32(to * 1000.0) / MusicLoopbackFrameMs + 1);
        return Rms(from, to);
    }

    CSoundRef<CSoundDeviceOpenAl> m_Device;
    CMwNodRef<CMwNod> m_Listener{new CMwNod};
    CMwNodRef<CAudioPortDx8> m_Port;
    CMwNodRef<CPlugMusic> m_Music;
    std::vector<float> m_Mix;
    std::vector<std::string> m_Files;
};
} // namespace

TEST_F(AudioMusicLoopback, MidiMusicIsHeardItsMusicVolumeBelowOrAboveFullAndSilentAtTheLowest)
{
    SKIP_UNLESS_PRECONDITION(m_Port->HasMusicSystem(),
                             "a General MIDI sound font under /usr/share/sounds/sf2");
    MakeMusic<CPlugFileMidi>("loopback.mid", MidiTestFile());
    const double full = Heard(0, 0.1, 0.9);
    ASSERT_GT(full, 0.001);
    const struct
    {
        s32 m_Volume;
        double m_Ratio;
    } cases[] = {{-600, 0.501}, {-2000, 0.1}, {600, 1.995}};
    for (const auto& c : cases)
        EXPECT_NEAR(Heard(c.m_Volume, 0.1, 0.9) / full, c.m_Ratio, c.m_Ratio * 0.05) << c.m_Volume;
    EXPECT_EQ(Heard(CAudioPort::MinVolume, 0.1, 0.9), 0.0);

    // A change while it plays is heard from the next refill on: its third
    // second against the same second at 0 throughout.
    Heard(0, 0.0, 1.0);
    Run(125);
    const double steady = Rms(2.1, 2.9);
    ASSERT_GT(steady, 0.001);
    Heard(0, 0.0, 1.0);
    m_Port->SetMusicVolume(-2000);
    Run(125);
    EXPECT_NEAR(Rms(2.1, 2.9) / steady, 0.1, 0.005);
}

TEST_F(AudioMusicLoopback, Mp3MusicIsHeardItsMusicVolumeBelowFullAndSilentAtTheLowest)
{
    SKIP_UNLESS_PRECONDITION(m_Port->HasMusicSystem(), "the port's music system (a General MIDI sound font)");
    const std::vector<std::uint8_t> tone = EncodeMp3Tone(0.5);
    ASSERT_GT(tone.size(), 1000u);
    MakeMusic<CPlugFileMp3>("loopback.mp3", tone);
    const double full = Heard(0, 0.1, 0.4);
    ASSERT_GT(full, 0.01);
    const struct
    {
        s32 m_Volume;
        double m_Ratio;
    } cases[] = {{-600, 0.501}, {-2000, 0.1}, {600, 1.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(Heard(c.m_Volume, 0.1, 0.4) / full, c.m_Ratio, c.m_Ratio * 0.05) << c.m_Volume;
    EXPECT_EQ(Heard(CAudioPort::MinVolume, 0.1, 0.4), 0.0);
}
