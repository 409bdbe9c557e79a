// The MIDI player over FluidSynth with the small Debian General MIDI font:
// the test's tiny MIDI file is heard, the player is timed by the samples
// rendered (one pass ends once its last notes have died away, an endless
// one goes on), a stop
// keeps the tick that the next play resumes from, and bad bytes are refused.
#include "platform/sound/MidiSynthFluid.h"

#include "MidiTestFile.h"
#include "TestPrecondition.h"
#include "TestTempPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace
{
class MidiSynthFluid : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string font = MidiFindSoundFont();
        SKIP_UNLESS_PRECONDITION(!font.empty(), "a General MIDI sound font under /usr/share/sounds/sf2");
        std::string error;
        m_Synth = MidiCreateSynthFluid(font.c_str(), &error);
        ASSERT_TRUE(m_Synth) << error;
        const std::vector<std::uint8_t> file = MidiTestFile();
        ASSERT_TRUE(m_Synth->LoadMemory(file.data(), file.size(), &error)) << error;
    }

    // The RMS of seconds of output (1.0 full scale).
    double RenderRms(double seconds)
    {
        std::vector<std::int16_t> out(static_cast<size_t>(seconds * IMidiSynth::SampleRate) *
                                      IMidiSynth::Channels);
        m_Synth->Render(out.data(), static_cast<std::uint32_t>(out.size() / IMidiSynth::Channels));
        double sum = 0.0;
        for (std::int16_t s : out)
            sum += (s / 32768.0) * (s / 32768.0);
        return out.empty() ? 0.0 : std::sqrt(sum / out.size());
    }

    CSoundRef<IMidiSynth> m_Synth;
};
} // namespace

TEST_F(MidiSynthFluid, OnePassIsHeardAndEndsWithTheRenderedTime)
{
    EXPECT_EQ(RenderRms(0.1), 0.0) << "nothing plays before Play";
    ASSERT_TRUE(m_Synth->Play());
    EXPECT_TRUE(m_Synth->IsPlaying());
    EXPECT_GT(RenderRms(1.0), 0.001);
    EXPECT_TRUE(m_Synth->IsPlaying());
    EXPECT_NEAR(m_Synth->GetTick(), 192u, 8u) << "one second is two beats";
    RenderRms(0.9);
    EXPECT_TRUE(m_Synth->IsPlaying()) << "the last note still sounds";
    // The player ends once the last notes have died away, a few seconds on.
    RenderRms(8.0);
    EXPECT_FALSE(m_Synth->IsPlaying());
    EXPECT_EQ(RenderRms(0.1), 0.0);
}

TEST_F(MidiSynthFluid, EndlessRepeatsGoOnPastTheEnd)
{
    m_Synth->SetRepeats(IMidiSynth::RepeatForever);
    ASSERT_TRUE(m_Synth->Play());
    RenderRms(5.0);
    EXPECT_TRUE(m_Synth->IsPlaying());
    EXPECT_GT(RenderRms(1.0), 0.001) << "the third pass is heard";
}

// A file with no length (or no length at its tempo) would start over
// without end within one rendered block: it plays one pass even when
// asked to repeat forever.
TEST_F(MidiSynthFluid, AFileTooShortToLoopPlaysOnce)
{
    const std::vector<std::uint8_t> tiny = MidiTestFile();
    EXPECT_DOUBLE_EQ(MidiFileSeconds(tiny.data(), tiny.size()), 2.0);
    EXPECT_DOUBLE_EQ(m_Synth->GetSegmentSeconds(), 2.0);

    // Only the end of the track; then the test file at a tempo of 1
    // microsecond a beat (384 ticks: 4 microseconds).
    const std::vector<std::uint8_t> empty = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0,    0,    1,    0,
                                             96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00};
    std::vector<std::uint8_t> fast = tiny;
    fast[22 + 4] = 0;
    fast[22 + 5] = 0;
    fast[22 + 6] = 1;
    for (const std::vector<std::uint8_t>* file :
         {&empty, static_cast<const std::vector<std::uint8_t>*>(&fast)})
    {
        std::string error;
        ASSERT_TRUE(m_Synth->LoadMemory(file->data(), file->size(), &error)) << error;
        EXPECT_LT(m_Synth->GetSegmentSeconds(), IMidiSynth::MinLoopSeconds);
        m_Synth->SetRepeats(IMidiSynth::RepeatForever);
        ASSERT_TRUE(m_Synth->Play());
        RenderRms(6.0);
        EXPECT_FALSE(m_Synth->IsPlaying());
    }
    const std::vector<std::uint8_t> junk(40, 0xFF);
    EXPECT_EQ(MidiFileSeconds(junk.data(), junk.size()), 0.0);
}

TEST_F(MidiSynthFluid, StopKeepsTheTickAndPlayResumesFromTheStartPoint)
{
    ASSERT_TRUE(m_Synth->Play());
    RenderRms(0.75);
    m_Synth->Stop();
    EXPECT_FALSE(m_Synth->IsPlaying());
    const std::uint32_t tick = m_Synth->GetTick();
    EXPECT_NEAR(tick, 144u, 8u);
    EXPECT_LT(RenderRms(0.2), 0.0005) << "the notes are silenced at once";

    m_Synth->SetStartPoint(tick);
    ASSERT_TRUE(m_Synth->Play());
    RenderRms(0.25);
    EXPECT_NEAR(m_Synth->GetTick(), tick + 48u, 8u);
    m_Synth->Stop();

    m_Synth->SetStartPoint(0);
    ASSERT_TRUE(m_Synth->Play());
    EXPECT_GT(RenderRms(0.25), 0.001);
    EXPECT_NEAR(m_Synth->GetTick(), 48u, 8u);
}

TEST_F(MidiSynthFluid, BadFilesAreRefusedAndTheSegmentKept)
{
    const std::vector<std::uint8_t> good = MidiTestFile();
    std::vector<std::vector<std::uint8_t>> bad = {
        {},
        std::vector<std::uint8_t>(good.begin(), good.begin() + 10),
        std::vector<std::uint8_t>(good.begin(), good.end() - 5), // the track runs past the end
        good,
        good,
        good,
    };
    bad[3][0] = 'X';   // not a MIDI file
    bad[4][11] = 0;    // no track
    bad[5][25] = 0x7F; // the tempo event's length runs past the track: its events cannot be read
    for (size_t i = 0; i < bad.size(); ++i)
    {
        std::string error;
        EXPECT_FALSE(m_Synth->LoadMemory(bad[i].data(), bad[i].size(), &error)) << i;
        EXPECT_FALSE(error.empty()) << i;
    }
    std::string error;
    EXPECT_FALSE(m_Synth->LoadFile("/nonexistent/music.mid", &error));
    EXPECT_TRUE(m_Synth->HasSegment());
    ASSERT_TRUE(m_Synth->Play());
    EXPECT_GT(RenderRms(0.5), 0.001);
}

TEST_F(MidiSynthFluid, LoadsFromAFileAndFindsNoFontInAnEmptyFolder)
{
    const std::string path = TestTempPath("tiny.mid");
    const std::vector<std::uint8_t> file = MidiTestFile();
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    std::string error;
    EXPECT_TRUE(m_Synth->LoadFile(path.c_str(), &error)) << error;
    std::remove(path.c_str());

    const std::string folder = TestTempPath("nofont");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(MidiFindSoundFont(folder.c_str()), "");
    std::filesystem::remove(folder);
}
