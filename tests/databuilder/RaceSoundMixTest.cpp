// The race's sound as a player hears it: the built game plays on an OpenAL
// Soft loopback device (its output rendered into memory, no sound device
// touched), with the device's output limiter off so that the mix is
// measured as it would reach the limiter. The main menu shows with its
// music; then a race of a full fleet starts, from one minute to the signal,
// a computer helmsman sailing the local boat, and runs until the start gun
// has died away. The race peaks at -1 dBFS or below, its loudness (RMS) sits
// within 6 dB of the menu music's, and each gun (the last minute's signal
// and the start) stands above the boat's own sounds, its peak and its boom.
#include "BuiltRace.h"

#include "audio/AudioEngine.h"
#include "audio/AudioPortDx8.h"
#include "audio/PlugSound.h"
#include "foundation/LogCapture.h"
#include "platform/sound/MidiSynthFluid.h"
#include "platform/sound/SoundDeviceOpenAl.h"
#include "platform/sound/SoundStartup.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "vision/VisionViewportDx8.h"

#include "TestPrecondition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr u32 RaceMixRate = 48000;

// The level of a stretch of the output (both channels), in dB of full scale.
struct SRaceMixLevel
{
    double m_PeakDb = -200.0;
    double m_RmsDb = -200.0;
    u32 m_FullScale = 0; // samples at full scale or beyond
};

double RaceMixDb(double amplitude)
{
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -200.0;
}

// The samples of out whose frame lies in [from, to) and in none of the spans skipped.
SRaceMixLevel RaceMixLevelOf(const std::vector<float>& out, size_t from, size_t to,
                             const std::vector<std::pair<size_t, size_t>>& skipped = {})
{
    double peak = 0.0;
    double sum = 0.0;
    size_t count = 0;
    SRaceMixLevel level;
    to = std::min(to, out.size() / 2);
    for (size_t frame = from; frame < to; ++frame)
    {
        if (std::any_of(skipped.begin(), skipped.end(),
                        [frame](const auto& span) { return frame >= span.first && frame < span.second; }))
            continue;
        for (size_t channel = 0; channel < 2; ++channel)
        {
            const double x = out[2 * frame + channel];
            peak = std::max(peak, std::fabs(x));
            sum += x * x;
            level.m_FullScale += std::fabs(x) >= 1.0 ? 1u : 0u;
            ++count;
        }
    }
    level.m_PeakDb = RaceMixDb(peak);
    level.m_RmsDb = count ? RaceMixDb(std::sqrt(sum / double(count))) : -200.0;
    return level;
}
} // namespace

class RaceSoundMixTest : public CBuiltRaceFixture
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_PRECONDITION(SoundOpenAlHasLoopback(), "OpenAL Soft with ALC_SOFT_loopback");
        SKIP_UNLESS_PRECONDITION(!MidiFindSoundFont(CAudioPortDx8::GetSoundFontFolder()).empty(),
                                 "a General MIDI sound font under /usr/share/sounds/sf2");
        SSoundOpenAlOptions options;
        options.m_Loopback = true;
        options.m_LoopbackRate = RaceMixRate;
        options.m_OutputLimiter = false;
        m_Device = SoundCreateOpenAlDevice(options);
        SetSoundStartupDevice(CSoundRef<ISoundDevice>(m_Device.Get()));
        m_OwnSoundDevice = true;
    }
    void TearDown() override { SetSoundStartupDevice(nullptr); }

    // What the device plays over one frame of the game.
    void RenderFrame()
    {
        const u32 frames = RaceMixRate * RaceFrameMs / 1000;
        const size_t at = m_Out.size();
        m_Out.resize(at + 2 * size_t(frames));
        ASSERT_TRUE(m_Device->Render(m_Out.data() + at, frames));
    }
    size_t RenderedFrames() const { return m_Out.size() / 2; }

    CSoundRef<CSoundDeviceOpenAl> m_Device;
    std::vector<float> m_Out;
};

TEST_F(RaceSoundMixTest, AFleetsRaceStaysBelowFullScaleNearTheMenuMusicWithItsGunsAboveTheBoat)
{
    CLogCapture log;
    CSalvorin& game = Game();
    game.SetupSearchFolders(m_Engine.Get());
    game.SetConfig(m_Config.Get());
    game.ShowMenus();
    // Nothing is drawn: only the sound is looked at.
    static_cast<CVisionViewportDx8*>(game.GetViewport())->GetRenderCommand()->Uninstall();
    CAudioPort* port = CAudioEngine::GetGlobalPort();
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(port->GetMusicCount(), 1u) << "the menu's music plays\n" << log.Text();
    // A second to settle, then a pass of the music (eight bars, 19.2 s).
    for (u32 i = 0; i < 21000 / RaceFrameMs; ++i)
    {
        Frame(RaceFrameMs);
        RenderFrame();
    }
    const SRaceMixLevel music = RaceMixLevelOf(m_Out, RaceMixRate, RenderedFrames());
    ASSERT_GT(music.m_RmsDb, -60.0) << "the menu's music is heard";

    // A full fleet, a minute to the signal; the menus and their music go.
    m_Out.clear();
    ASSERT_TRUE(StartRace(CSalvorin::SetSize)) << log.Text();
    EXPECT_EQ(port->GetMusicCount(), 0u);
    RunUndrawn();
    SailLocalBoat();
    CPlugSound* gun = game.GetRaceRegatta()->GetGunSound();
    ASSERT_NE(gun, nullptr);
    const COrqReferee& referee = *game.GetReferee();
    std::vector<size_t> guns; // the frames where a gun starts
    bool gunPlays = false;
    for (u32 i = 0; i < 70000 / RaceFrameMs && referee.m_RaceClock > -2.f; ++i)
    {
        RaceFrame();
        if (port->IsSoundPlaying(gun) && !gunPlays)
            guns.push_back(RenderedFrames());
        gunPlays = port->IsSoundPlaying(gun);
        RenderFrame();
    }
    ASSERT_LE(referee.m_RaceClock, -2.f) << "the race reached its start";
    ASSERT_EQ(guns.size(), 2u) << "the last minute's signal and the start";

    const SRaceMixLevel race = RaceMixLevelOf(m_Out, 0, RenderedFrames());
    EXPECT_LE(race.m_PeakDb, -1.0) << "the race's peak (dBFS)";
    EXPECT_EQ(race.m_FullScale, 0u) << "samples at full scale";
    EXPECT_NEAR(race.m_RmsDb, music.m_RmsDb, 6.0) << "the race's and the menu music's RMS (dBFS)";

    // The boat's sounds: the race but the guns' sound (1.6 s each).
    const size_t gunFrames = RaceMixRate * 16 / 10;
    std::vector<std::pair<size_t, size_t>> gunSpans;
    for (size_t start : guns)
        gunSpans.emplace_back(start, start + gunFrames);
    const SRaceMixLevel bed = RaceMixLevelOf(m_Out, 0, RenderedFrames(), gunSpans);
    for (size_t start : guns)
    {
        SCOPED_TRACE(testing::Message() << "the gun at " << double(start) / RaceMixRate << " s");
        const SRaceMixLevel shot = RaceMixLevelOf(m_Out, start, start + RaceMixRate / 2);
        const SRaceMixLevel boom = RaceMixLevelOf(m_Out, start, start + RaceMixRate * 3 / 10);
        EXPECT_GE(shot.m_PeakDb - bed.m_PeakDb, 10.0) << "its peak over the boat's";
        EXPECT_GE(boom.m_RmsDb - bed.m_RmsDb, 10.0) << "its first 0.3 s over the boat's RMS, not a click";
    }
}
