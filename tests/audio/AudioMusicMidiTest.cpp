// The MIDI music on the headless device with the small Debian General MIDI
// font and the test's tiny MIDI file (four notes, two seconds): made by the
// port for a music of a MIDI file, heard through its streamed path, looping
// without end, paused and resumed at the paused tick, stopped and played
// again from the start, and no MIDI music without a sound font.
#include "audio/AudioMusicMidi.h"
#include "audio/AudioMusicTestUtil.h"
#include "foundation/LogCapture.h"
#include "platform/MidiTestFile.h"

#include "TestPrecondition.h"

#include <filesystem>

namespace
{
class AudioMusicMidi : public CAudioMusicFixture
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_PRECONDITION(!MidiFindSoundFont(CAudioPortDx8::GetSoundFontFolder()).empty(),
                                 "a General MIDI sound font under /usr/share/sounds/sf2");
        StartPort();
        ASSERT_TRUE(m_Port->HasMusicSystem());
        m_Music = Music<CPlugFileMidi>(WriteFile("tiny.mid", MidiTestFile()));
    }
    void TearDown() override { m_Music = nullptr; }

    CAudioMusicMidi* Object() const { return static_cast<CAudioMusicMidi*>(m_Music->GetNativeMusic()); }
    const SSoundBufferRecord* PathRecord() const { return m_Device->FindRecord(Object()->GetPathBuffer()); }

    CMwNodRef<CPlugMusic> m_Music;
};
} // namespace

TEST_F(AudioMusicMidi, ThePortMakesItWithAnInactivePathAsTheEffectBuffer)
{
    ASSERT_NE(m_Music->GetNativeMusic(), nullptr);
    ASSERT_TRUE(m_Music->GetNativeMusic()->IsKindOf(CAudioMusicMidi::ClassId));
    CAudioMusicMidi* music = Object();
    EXPECT_EQ(music->GetPort(), m_Port.Get());
    EXPECT_EQ(music->GetResource(), m_Music.Get());
    EXPECT_TRUE(music->HasSegment());
    EXPECT_EQ(m_Music->GetDependantCount(), 1u) << "the port";
    ASSERT_NE(music->GetPathBuffer(), nullptr);
    EXPECT_EQ(music->GetFxBuffer(), music->GetPathBuffer());
    EXPECT_FALSE(music->IsPathActive());
    EXPECT_EQ(PathRecord()->m_Plays, 0u);
    EXPECT_FALSE(music->IsPlaying());

    // The resource's volume is the path's.
    m_Music->SetVolume(-1500);
    EXPECT_EQ(PathRecord()->m_Volumes.back(), -1500);
}

TEST_F(AudioMusicMidi, PlayMusicIsHeardAndLoopsWithoutEnd)
{
    m_Port->PlayMusic(m_Music.Get());
    EXPECT_TRUE(m_Music->IsLooping());
    EXPECT_TRUE(m_Port->IsMusicPlaying(m_Music.Get()));
    EXPECT_TRUE(Object()->IsPathActive());
    Run(62); // about a second
    EXPECT_GT(MixRms(0.0, 0.9), 0.001);

    Run(62 * 6); // seven seconds: the file's third pass
    EXPECT_TRUE(m_Port->IsMusicPlaying(m_Music.Get()));
    EXPECT_TRUE(Object()->IsPlaying());
    EXPECT_GT(MixRms(MixSeconds() - 1.0, MixSeconds()), 0.001) << "the last second is heard";
}

// The path renders a second ahead of what is heard: the player's tick is a
// second (192 ticks) past the start point right after Play.
TEST_F(AudioMusicMidi, PauseResumesAtThePausedTickAndStopStartsOver)
{
    m_Music = Music<CPlugFileMidi>(WriteFile("long.mid", MidiTestFile(0, 16))); // eight seconds
    m_Port->PlayMusic(m_Music.Get());
    Run(31);
    IMidiSynth* synth = Object()->GetSynth();
    const u32 tick = synth->GetTick();
    ASSERT_GT(tick, 96u);

    m_Port->PauseMusic(m_Music.Get());
    EXPECT_FALSE(Object()->IsPathActive());
    EXPECT_FALSE(Object()->HasPlayingSegment());
    EXPECT_EQ(synth->GetStartPoint(), tick);
    EXPECT_TRUE(m_Port->IsMusicPlaying(m_Music.Get())) << "a paused music stays in the list";
    m_Device->ClearMix();
    Run(10);
    EXPECT_EQ(MixRms(0.0, MixSeconds()), 0.0) << "nothing is heard while paused";

    m_Port->PlayMusic(m_Music.Get());
    EXPECT_NEAR(synth->GetTick(), tick + 192u, 8u) << "the segment goes on from where it was";
    Run(10);
    EXPECT_GT(MixRms(0.0, MixSeconds()), 0.001);

    m_Port->StopMusic(m_Music.Get());
    EXPECT_FALSE(m_Port->IsMusicPlaying(m_Music.Get()));
    EXPECT_EQ(synth->GetStartPoint(), 0u);
    m_Port->PlayMusic(m_Music.Get());
    EXPECT_NEAR(synth->GetTick(), 192u, 8u) << "a second from the start";
}

// A music that is not looping (played without the port's PlayMusic) ends
// once its last notes die away; the port's update takes it out of the list.
TEST_F(AudioMusicMidi, OnePassEndsAndLeavesTheList)
{
    m_Music->SetIsLooping(false);
    Object()->Play();
    EXPECT_TRUE(m_Port->IsMusicPlaying(m_Music.Get()));
    Run(62 * 9);
    EXPECT_FALSE(m_Port->IsMusicPlaying(m_Music.Get()));
    EXPECT_FALSE(Object()->IsPathActive());
}

// The port's music volume is the master volume of the synthesizers: the
// same second of the file is heard 20 dB lower at -2000 and 6 dB higher at
// +600 than at 0, and the lowest volume is silence.
TEST_F(AudioMusicMidi, ThePortsMusicVolumeScalesWhatIsHeard)
{
    auto heard = [this](s32 master)
    {
        m_Port->StopMusic(m_Music.Get());
        m_Port->SetMusicVolume(master);
        m_Device->ClearMix();
        m_Port->PlayMusic(m_Music.Get());
        Run(62);
        return MixRms(0.1, 0.9);
    };
    const double full = heard(0);
    ASSERT_GT(full, 0.001);
    EXPECT_NEAR(heard(-2000) / full, 0.1, 0.01);
    EXPECT_NEAR(heard(600) / full, 1.995, 0.1);
    EXPECT_EQ(heard(CAudioPort::MinVolume), 0.0);

    // A change while playing is heard from the next refill on: the third
    // second against the same second played at 0 throughout.
    auto thirdSecond = [&](s32 later)
    {
        heard(0);
        m_Port->SetMusicVolume(later);
        Run(62 * 2);
        return MixRms(2.1, 2.9);
    };
    const double steady = thirdSecond(0);
    ASSERT_GT(steady, 0.001);
    EXPECT_NEAR(thirdSecond(-2000) / steady, 0.1, 0.01);
}

TEST_F(AudioMusicMidi, ABadFileIsLoggedAndPlaysNothing)
{
    CLogCapture log;
    CMwNodRef<CPlugMusic> bad = Music<CPlugFileMidi>(WriteFile("bad.mid", {'M', 'T', 'h', 'd', 0, 0}));
    auto* object = static_cast<CAudioMusicMidi*>(bad->GetNativeMusic());
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(object->HasSegment());
    EXPECT_NE(log.Text().find("AudioPort error : Unable to load segment"), std::string::npos) << log.Text();
    m_Port->PlayMusic(bad.Get());
    EXPECT_FALSE(object->IsPathActive());
    Run(5);
    EXPECT_FALSE(m_Port->IsMusicPlaying(bad.Get()));
}

TEST(AudioMusicMidiFont, WithoutASoundFontNoMidiMusicIsMade)
{
    const std::string folder = TestTempPath("nofont");
    std::filesystem::create_directories(folder);
    const std::string previous = CAudioPortDx8::GetSoundFontFolder();
    CAudioPortDx8::SetSoundFontFolder(folder.c_str());
    {
        CSoundRef<CSoundDeviceHeadless> device =
            CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless);
        SetSoundStartupDevice(CSoundRef<ISoundDevice>(device.Get()));
        CLogCapture log;
        CMwNodRef<CAudioPortDx8> port(new CAudioPortDx8);
        port->Init(nullptr);
        EXPECT_TRUE(port->IsReady());
        EXPECT_FALSE(port->HasMusicSystem());
        EXPECT_NE(log.Text().find("AudioPort error : Unable to initialize DirectMusic\r\n"),
                  std::string::npos);
        CMwNodRef<CPlugFileMidi> file(new CPlugFileMidi);
        CMwNodRef<CPlugMusic> music(new CPlugMusic);
        music->SetMusicFile(file.Get());
        EXPECT_EQ(music->GetNativeMusic(), nullptr);
        port = nullptr;
        SetSoundStartupDevice(nullptr);
    }
    CAudioPortDx8::SetSoundFontFolder(previous.c_str());
    std::filesystem::remove(folder);
}
