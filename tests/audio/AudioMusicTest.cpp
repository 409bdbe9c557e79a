// The music base: the fades counted in frames on the manual clock, the
// resource's volume notice, ducking, the music list and the procedures.
#include "audio/AudioMusic.h"
#include "audio/AudioPortDx8.h"
#include "audio/PlugMusic.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/MwTestPaths.h"
#include "platform/sound/SoundDeviceHeadless.h"
#include "platform/sound/SoundStartup.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A music that records the volumes it is given and how often it stopped.
class CRecordingMusic : public CAudioMusic
{
    MW_DECLARE_CLASS(CRecordingMusic, 0x10FF1000)
public:
    // Records each volume instead of sending it to a buffer, so the tests can check every fade
    // step and each ducking result in order.
    void ApplyVolume(s32 volume) override { m_Applied.push_back(volume); }
    // A test sets m_Playing to false to end the music by hand; the port's update then takes it out
    // of the list.
    bool IsPlaying() override { return m_Playing; }
    // Counted so a test can tell how many times Stop, the end of a fade-out or the port's update
    // ends the music.
    void OnStopped() override { ++m_StopCount; }

    std::vector<s32> m_Applied;
    bool m_Playing = true;
    u32 m_StopCount = 0;
};
} // namespace

MW_REGISTER_CLASS(CRecordingMusic, CAudioMusic)

class AudioMusic : public CSchedulerFixture
{
protected:
    // The headless device becomes the startup device before the port is made and initialised, and
    // the music gets its port and resource before any Play or fade.
    AudioMusic()
    {
        SetSoundStartupDevice(CSoundRef<ISoundDevice>(m_Device.Get()));
        m_Port = new CAudioPortDx8;
        m_Port->Init(nullptr);
        m_Port->SwitchOn();
        m_Music->SetPort(m_Port.Get());
        m_Music->SetResource(m_Resource.Get());
    }
    ~AudioMusic() override
    {
        // The music is stopped while the port still exists, so it leaves the port's list. The
        // music and then the port are released, and the startup device is cleared last.
        m_Music->Stop();
        m_Music = nullptr;
        m_Port = nullptr;
        SetSoundStartupDevice(nullptr);
    }

    // Runs frames until the fade ends (at most limit); the steps run.
    u32 RunFade(u32 limit)
    {
        u32 frames = 0;
        // The cap keeps a fade that never ends from hanging the test. The returned count is the
        // number of fade steps run.
        while (m_Music->IsFading() && frames < limit)
        {
            // Each 16 ms frame runs one fade step.
            Frame(16);
            ++frames;
        }
        return frames;
    }

    CSoundRef<CSoundDeviceHeadless> m_Device =
        CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless);
    CMwNodRef<CAudioPortDx8> m_Port;
    CMwNodRef<CPlugMusic> m_Resource{new CPlugMusic};
    CMwNodRef<CRecordingMusic> m_Music{new CRecordingMusic};
};

TEST_F(AudioMusic, FadeInClimbsFromTheFloorInFrames)
{
    m_Music->FadeIn(CAudioPort::FadeAlpha, CAudioPort::FadeBeta);
    // The floor of -4000 is applied at the call, and the music joins the port's list at index 0.
    ASSERT_EQ(m_Music->m_Applied, std::vector<s32>{-4000});
    EXPECT_EQ(m_Port->FindMusic(m_Music.Get()), 0);
    EXPECT_TRUE(m_Music->IsFading());

    // 208 frames give 208 steps; with the first floor value that makes 209 volumes, ending exactly
    // at the resource's 0.
    EXPECT_EQ(RunFade(1000), 208u);
    ASSERT_EQ(m_Music->m_Applied.size(), 209u);
    EXPECT_EQ(m_Music->m_Applied[1], -3889);
    EXPECT_EQ(m_Music->m_Applied[2], -3736);
    EXPECT_EQ(m_Music->m_Applied[207], -1);
    EXPECT_EQ(m_Music->m_Applied[208], 0);
    EXPECT_EQ(m_Music->GetFadeStepCount(), 208u);
    EXPECT_EQ(m_Music->m_StopCount, 0u);
    EXPECT_EQ(m_Port->GetMusicCount(), 1u);
}

TEST_F(AudioMusic, FadeOutFallsToTheFloorAndStops)
{
    m_Music->Play();
    m_Music->FadeOut(CAudioPort::FadeAlpha, CAudioPort::FadeBeta);
    EXPECT_TRUE(m_Music->m_Applied.empty());

    // The first frame gives -7, and the 159th reaches the floor of -4000, where the music stops
    // and leaves the list.
    EXPECT_EQ(RunFade(1000), 159u);
    ASSERT_EQ(m_Music->m_Applied.size(), 159u);
    EXPECT_EQ(m_Music->m_Applied[0], -7);
    EXPECT_GT(m_Music->m_Applied[157], -4000);
    EXPECT_EQ(m_Music->m_Applied[158], -4000);
    EXPECT_EQ(m_Music->m_StopCount, 1u);
    EXPECT_EQ(m_Port->GetMusicCount(), 0u);
}

TEST_F(AudioMusic, FadeOutDuringAFadeInStartsFromTheResourceVolume)
{
    m_Resource->SetVolume(-500);
    m_Music->FadeIn(CAudioPort::FadeAlpha, CAudioPort::FadeBeta);
    for (int i = 0; i < 10; ++i)
        Frame(16);
    ASSERT_LT(m_Music->m_Applied.back(), -2000); // still far below -500
    m_Music->m_Applied.clear();

    m_Music->FadeOut(CAudioPort::FadeAlpha, CAudioPort::FadeBeta);
    // The fade-out starts from the resource's -500, not from the partial fade-in volume, then
    // falls 7 on its first frame, as it does from 0.
    ASSERT_EQ(m_Music->m_Applied, std::vector<s32>{-500});
    Frame(16);
    EXPECT_EQ(m_Music->m_Applied.back(), -507);
    EXPECT_FALSE(m_Music->IsFadingIn());
    RunFade(1000);
    EXPECT_EQ(m_Music->m_Applied.back(), -4000);
    EXPECT_EQ(m_Music->m_StopCount, 1u);
}

// A resource at or below the floor has nothing to climb: the target at once,
// the music plays, no fade runs (the fade's logarithm has no value there).
TEST_F(AudioMusic, FadeInAtOrBelowTheFloorSetsTheTargetAndPlays)
{
    // -4000 is exactly the floor and -9600 lies below it. Both get the floor and then the
    // resource's volume, with no fade.
    for (s32 volume : {-4000, -9600})
    {
        // Stopping first makes each pass enter the list afresh at index 0.
        m_Music->Stop();
        m_Music->m_Applied.clear();
        m_Resource->SetVolume(volume);
        m_Music->FadeIn(CAudioPort::FadeAlpha, CAudioPort::FadeBeta);
        EXPECT_EQ(m_Music->m_Applied, (std::vector<s32>{-4000, volume})) << volume;
        EXPECT_FALSE(m_Music->IsFading()) << volume;
        EXPECT_EQ(m_Port->FindMusic(m_Music.Get()), 0) << volume;
    }
}

TEST_F(AudioMusic, VolumeNoticeAndDuckingUpdateTheVolume)
{
    m_Music->Play();
    m_Resource->SetVolume(-2000);
    EXPECT_EQ(m_Music->GetVolume(), -2000);

    CFastBuffer<CPlugAudio*> exempt;
    m_Port->BeginDucking(exempt, 0.5f);
    EXPECT_EQ(m_Music->GetVolume(), -6000); // (-2000 + 10000) x 0.5 - 10000
    m_Port->EndDucking();
    // EndDucking applies the resource's own -2000 again.
    EXPECT_EQ(m_Music->m_Applied.back(), -2000);

    // A music whose resource is exempt keeps the resource's volume while ducking is on.
    exempt.Add(m_Resource.Get());
    m_Port->BeginDucking(exempt, 0.5f);
    m_Resource->SetVolume(-1000);
    EXPECT_EQ(m_Music->GetVolume(), -1000);
    m_Port->EndDucking();
}

TEST_F(AudioMusic, PlayPauseStopAndTheMusicList)
{
    m_Music->Play();
    // A second Play does not add the music to the list twice.
    m_Music->Play();
    EXPECT_EQ(m_Port->GetMusicCount(), 1u);
    // Pause keeps the music in the list; only Stop takes it out and calls OnStopped.
    m_Music->Pause();
    EXPECT_TRUE(m_Music->IsPaused());
    EXPECT_EQ(m_Port->GetMusicCount(), 1u);
    m_Music->Stop();
    EXPECT_FALSE(m_Music->IsPaused());
    EXPECT_EQ(m_Port->GetMusicCount(), 0u);
    EXPECT_EQ(m_Music->m_StopCount, 1u);

    // The port's update takes out a music that ended, which gets OnStopped.
    CMwNodRef<CMwNod> listener(new CMwNod);
    // The port's update runs only while a listener is set.
    m_Port->SetListener(listener.Get());
    m_Music->Play();
    Frame(16);
    EXPECT_EQ(m_Port->GetMusicCount(), 1u);
    // The music reports its end here; the next frame's update removes it and calls OnStopped,
    // which makes the second stop.
    m_Music->m_Playing = false;
    Frame(16);
    EXPECT_EQ(m_Port->GetMusicCount(), 0u);
    EXPECT_EQ(m_Music->m_StopCount, 2u);
    m_Port->SetListener(nullptr);
}

TEST_F(AudioMusic, FadeProceduresNeedBothArguments)
{
    using namespace MwTestPaths;
    f32 alpha = 7.0f;
    f32 beta = 25.0f;
    CMwMemberPath path;
    // FadeIn gets only alpha, so the procedure does nothing: no volume is applied and no fade
    // starts.
    Fill(path, {M(CAudioMusic::Member_FadeIn), Arg(&alpha, MwPathKind_ArgReal)});
    m_Music->ParamSet(&path, nullptr);
    EXPECT_TRUE(m_Music->m_Applied.empty());
    EXPECT_FALSE(m_Music->IsFading());

    Fill(path,
         {M(CAudioMusic::Member_FadeIn), Arg(&alpha, MwPathKind_ArgReal), Arg(&beta, MwPathKind_ArgReal)});
    EXPECT_EQ(m_Music->ParamSet(&path, nullptr), MwParam_Ok);
    EXPECT_EQ(m_Music->m_Applied, std::vector<s32>{-4000});
    EXPECT_TRUE(m_Music->IsFading());

    Fill(path,
         {M(CAudioMusic::Member_FadeOut), Arg(&alpha, MwPathKind_ArgReal), Arg(&beta, MwPathKind_ArgReal)});
    EXPECT_EQ(m_Music->ParamSet(&path, nullptr), MwParam_Ok);
    EXPECT_FALSE(m_Music->IsFadingIn());
}
