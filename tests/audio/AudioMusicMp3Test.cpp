// The mp3 music on the headless device with a short tone the test encodes
// (FFmpeg's mp3 encoder): made by the port for a music of an mp3 file, its
// graph built at the first play (or at once with NeedPreload), heard,
// paused and still playing, a looping one rewound by the port's update and
// kept, a non-looping one leaving the list and releasing its graph, the two
// volume sums and a file that does not open.
#include "audio/AudioMusicMp3.h"
#include "audio/AudioMusicTestUtil.h"
#include "foundation/LogCapture.h"
#include "platform/Mp3TestFile.h"

#include "TestPrecondition.h"

#include <regex>

namespace
{
class AudioMusicMp3 : public CAudioMusicFixture
{
protected:
    void SetUp() override
    {
        StartPort();
        if (s_Tone.empty())
            s_Tone = EncodeMp3Tone(0.5);
        ASSERT_GT(s_Tone.size(), 1000u);
        m_Path = WriteFile("tone.mp3", s_Tone);
        m_Music = Music<CPlugFileMp3>(m_Path);
    }
    void TearDown() override { m_Music = nullptr; }

    CAudioMusicMp3* Object() const { return static_cast<CAudioMusicMp3*>(m_Music->GetNativeMusic()); }

    static std::vector<std::uint8_t> s_Tone;
    std::string m_Path;
    CMwNodRef<CPlugMusic> m_Music;
};
std::vector<std::uint8_t> AudioMusicMp3::s_Tone;
} // namespace

TEST_F(AudioMusicMp3, ThePortMakesItAndTheGraphComesAtFirstPlayOrWithPreload)
{
    ASSERT_NE(m_Music->GetNativeMusic(), nullptr);
    ASSERT_TRUE(m_Music->GetNativeMusic()->IsKindOf(CAudioMusicMp3::ClassId));
    EXPECT_EQ(m_Music->GetDependantCount(), 1u) << "the port";
    EXPECT_FALSE(Object()->HasGraph());
    EXPECT_FALSE(Object()->IsPlaying());

    CLogCapture log;
    m_Port->PlayMusic(m_Music.Get());
    EXPECT_TRUE(Object()->HasGraph());
    EXPECT_TRUE(Object()->IsGraphRunning());
    EXPECT_TRUE(std::regex_search(log.Text(), std::regex("Time Play : [0-9][0-9 ]*\r\n"))) << log.Text();
    Run(20);
    EXPECT_GT(MixRms(0.0, 0.3), 0.1) << "the tone is heard";

    CMwNodRef<CPlugFileMp3> file(new CPlugFileMp3);
    file->ImportFromFile(CFastString(m_Path.c_str()));
    CMwNodRef<CPlugMusic> preloaded(new CPlugMusic);
    preloaded->SetNeedPreload(true);
    preloaded->SetMusicFile(file.Get());
    auto* object = static_cast<CAudioMusicMp3*>(preloaded->GetNativeMusic());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->HasGraph());
    EXPECT_FALSE(object->IsGraphRunning());
}

TEST_F(AudioMusicMp3, APausedMusicStillPlaysAndStopLogsAndReleasesTheGraph)
{
    m_Port->PlayMusic(m_Music.Get());
    Run(5);
    m_Port->PauseMusic(m_Music.Get());
    EXPECT_TRUE(Object()->IsPaused());
    EXPECT_TRUE(Object()->IsPlaying()) << "no completion while paused";
    Run(60);
    EXPECT_TRUE(m_Port->IsMusicPlaying(m_Music.Get())) << "the port's update keeps it";
    EXPECT_TRUE(Object()->HasGraph());

    CLogCapture log;
    m_Port->StopMusic(m_Music.Get());
    EXPECT_TRUE(std::regex_search(log.Text(), std::regex("Time Stop : [0-9][0-9 ]*\r\n"))) << log.Text();
    EXPECT_FALSE(m_Port->IsMusicPlaying(m_Music.Get()));
    EXPECT_FALSE(Object()->HasGraph()) << "a stop that is not a pause releases the graph";
}

TEST_F(AudioMusicMp3, ALoopingMusicIsRewoundAndKeptAOnePassOneLeaves)
{
    m_Port->PlayMusic(m_Music.Get()); // looping
    Run(125);                         // two seconds: four passes of the tone
    EXPECT_TRUE(m_Port->IsMusicPlaying(m_Music.Get()));
    EXPECT_TRUE(Object()->IsGraphRunning());
    EXPECT_GT(MixRms(MixSeconds() - 0.5, MixSeconds()), 0.1) << "the fourth pass is heard";
    m_Port->StopMusic(m_Music.Get());

    m_Music->SetIsLooping(false);
    Object()->Play();
    Run(30);
    EXPECT_TRUE(m_Port->IsMusicPlaying(m_Music.Get()));
    Run(30); // past the half second of the file
    EXPECT_FALSE(m_Port->IsMusicPlaying(m_Music.Get()));
    EXPECT_FALSE(Object()->HasGraph());
}

TEST_F(AudioMusicMp3, TheVolumeAddsThePortsMusicVolumeHeldToTheFloor)
{
    SKIP_UNLESS_PRECONDITION(m_Port->HasMusicSystem(), "the port's music system (a General MIDI sound font)");
    m_Port->PlayMusic(m_Music.Get());
    const struct
    {
        s32 m_Port;
        s32 m_Resource;
        s32 m_Applied;
    } cases[] = {
        {500, -2000, -2000},   // a positive port volume counts as 0
        {-1000, -2000, -3000}, //
        {-1000, -9600, -10000},
    };
    for (const auto& c : cases)
    {
        m_Port->SetMusicVolume(c.m_Port);
        m_Music->SetVolume(c.m_Resource);
        EXPECT_EQ(Object()->GetAppliedVolume(), c.m_Applied) << c.m_Port << " " << c.m_Resource;
        EXPECT_EQ(m_Device->FindRecord(Object()->GetGraphBuffer())->m_Volumes.back(), c.m_Applied);
    }
    // The port's own change gives the mp3 musics min(volume, 0) directly.
    m_Port->SetMusicVolume(-700);
    EXPECT_EQ(Object()->GetAppliedVolume(), -700);
}

TEST_F(AudioMusicMp3, AFileThatDoesNotOpenIsSilent)
{
    CLogCapture log;
    CMwNodRef<CPlugMusic> bad =
        Music<CPlugFileMp3>(WriteFile("bad.mp3", std::vector<std::uint8_t>(300, 'x')));
    auto* object = static_cast<CAudioMusicMp3*>(bad->GetNativeMusic());
    ASSERT_NE(object, nullptr);
    m_Port->PlayMusic(bad.Get());
    EXPECT_FALSE(object->HasGraph());
    EXPECT_NE(log.Text().find("AudioPort error : Unable to build graph for "), std::string::npos)
        << log.Text();
    // Looping (PlayMusic), it is "rewound" and kept by the port's update, silent.
    Run(10);
    EXPECT_TRUE(m_Port->IsMusicPlaying(bad.Get()));
    EXPECT_EQ(MixRms(0.0, MixSeconds()), 0.0);
    m_Port->StopMusic(bad.Get());
    EXPECT_FALSE(m_Port->IsMusicPlaying(bad.Get()));
}
