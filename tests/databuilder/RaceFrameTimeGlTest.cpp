// The frame time of a race of the built data with what the boats carry on
// the water, measured by hand: six boats at Cowes in the sun, drawn on the
// OpenGL backend in a 640 x 480 window, the crews on every boat. With
// SALVORIN_FRAME_TIMES=<rounds>[,<frames>[,<state>]] set, each round draws every
// state below in turn (a few frames to settle, then the frames timed), so
// that the load of a shared machine reaches every state alike; the figures
// go to the standard output, one line a state and round, then the median
// of the rounds and its ratio to the race without any of them (a state's
// number draws that state alone, for a profiler). Without the
// variable the test is skipped: a frame time is no check of a test run.
//
//   SALVORIN_FRAME_TIMES=3,60 xvfb-run -a ... databuilder_tests
//       --gtest_filter='RaceFrameTimeGlTest.*'
#include "BuiltRace.h"

#include "hms/HmsItem.h"
#include "platform/GlTestHarness.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneObjectLink.h"
#include "scene/boat/SceneToyStem.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneToyTrail.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr u32 TimedWidth = 640;
constexpr u32 TimedHeight = 480;
constexpr u32 TimedBoats = 6;
constexpr u32 SettleFrames = 4;

// What a state shows: the crews, the shadows (none, the local boat's, every
// boat's) and the foam (wakes, bow sprays and splashes); and how the shadows
// are drawn: Full draws each texture every frame over the receivers' whole
// grids for every boat in or out of sight, Race as the race sets the
// viewport; the steps between them show what each part of the race's
// settings saves.
enum class EShadowWay : u32
{
    Full,  // every texture every frame, whole grid rows, every boat
    Rows,  // the receivers' passes over their grid rows under the shadow only
    Sight, // and the boats out of sight or far left out
    Kept,  // and the textures kept a few frames
    Race,  // and small parts (crews, fittings) neither drawn into the textures nor given
           // passes, each pass cut to the ramp's reach (the race)
};

struct STimedState
{
    const char* m_Name;
    bool m_Crews;
    u32 m_Shadows; // as "Boat Quality": 0 none, 1 the local boat's, 2 every boat's
    bool m_Foam;
    EShadowWay m_Way;
};

constexpr STimedState TimedStates[] = {
    {"all, every shadow drawn in full", true, 2, true, EShadowWay::Full},
    {"all, passes over the grid rows under them", true, 2, true, EShadowWay::Rows},
    {"all, and boats out of sight left out", true, 2, true, EShadowWay::Sight},
    {"all, and textures kept a few frames", true, 2, true, EShadowWay::Kept},
    {"all, as the race draws them", true, 2, true, EShadowWay::Race},
    {"all, the local boat's shadow only", true, 1, true, EShadowWay::Race},
    {"crews and foam, no shadows", true, 0, true, EShadowWay::Race},
    {"crews only", true, 0, false, EShadowWay::Race},
    {"none", false, 0, false, EShadowWay::Race},
};
constexpr u32 StateCount = sizeof(TimedStates) / sizeof(TimedStates[0]);

void ShowFoam(CSceneToyBoat& boat, bool shown)
{
    for (u32 i = 0; i < boat.GetObjectLinkCount(); ++i)
    {
        CSceneObjectLink* link = boat.GetObjectLink(i);
        CSceneObject* object = link != nullptr ? link->GetObject() : nullptr;
        if (object == nullptr || !object->IsKindOf(CSceneToyStem::ClassId))
            continue;
        auto* stem = static_cast<CSceneToyStem*>(object);
        if (shown)
            stem->Start();
        else
            stem->Stop();
    }
    if (CSceneToyTrail* wake = boat.GetWake())
    {
        if (shown)
            wake->Show();
        else
            wake->Hide();
        if (CPlugTree* tree = wake->GetTrailTree())
            tree->SetFlag(CPlugTree::Flag_IsVisible, shown);
    }
    if (CPlugTree* drops = boat.GetSplash() != nullptr ? boat.GetSplash()->GetTree() : nullptr)
        drops->SetFlag(CPlugTree::Flag_IsVisible, shown);
}

f64 Median(std::vector<f64> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 != 0 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}
} // namespace

class RaceFrameTimeGlTest : public CBuiltRaceFixture
{
protected:
    CSceneToyBoat* BoatOf(u32 player)
    {
        CSceneMobil* mobil = m_Game->GetPlayer(player)->GetMobil();
        return mobil != nullptr && mobil->IsKindOf(CSceneToyBoat::ClassId)
                   ? static_cast<CSceneToyBoat*>(mobil)
                   : nullptr;
    }

    void Apply(CVisionViewportDx8& viewport, const STimedState& state)
    {
        viewport.m_ShadowPassRowsWhole = state.m_Way == EShadowWay::Full;
        viewport.m_ShadowSightRule = state.m_Way >= EShadowWay::Sight;
        viewport.m_ShadowFadeStart = state.m_Way < EShadowWay::Sight ? 0.f : m_RaceFadeStart;
        viewport.m_ShadowFadeEnd = state.m_Way < EShadowWay::Sight ? 0.f : m_RaceFadeEnd;
        viewport.m_ShadowRedrawPasses = state.m_Way < EShadowWay::Kept ? 0 : m_RaceRedrawPasses;
        viewport.m_ShadowCasterMinPart = state.m_Way < EShadowWay::Race ? 0.f : m_RaceMinPart;
        viewport.m_ShadowReceiverMinPart = state.m_Way < EShadowWay::Race ? 0.f : m_RaceReceiverMinPart;
        viewport.m_ShadowRampReachWhole = state.m_Way < EShadowWay::Race;
        for (u32 p = 0; p < m_Game->GetPlayerCount(); ++p)
        {
            CSceneToyBoat* boat = BoatOf(p);
            if (boat == nullptr)
                continue;
            boat->SetViewEquipier(state.m_Crews);
            const bool casts = state.m_Shadows >= 2 || (state.m_Shadows == 1 && p == 0);
            boat->GetItem()->SetCountShadowTexCasted(casts ? 1 : 0, false);
            ShowFoam(*boat, state.m_Foam);
        }
    }

    // The draws of one frame (every shader pass drawn, shadow textures and
    // receiver passes included) and its shadow receiver passes.
    struct SFrameDraws
    {
        u32 m_Draws = 0;
        u32 m_ReceiverPasses = 0;
    };

    // Milliseconds a frame (the race's step and the picture drawn) over the
    // frames; the draws of the last frame before them.
    f64 TimeFrames(CVisionViewportDx8& viewport, u32 frames, SFrameDraws& draws)
    {
        for (u32 i = 0; i < SettleFrames; ++i)
        {
            viewport.m_DrawTraceEnabled = i + 1 == SettleFrames;
            viewport.m_DrawTrace.clear();
            RaceFrame();
            viewport.RenderFrame();
        }
        viewport.m_DrawTraceEnabled = false;
        draws = {};
        for (const SDx8DrawTraceEntry& entry : viewport.m_DrawTrace)
        {
            draws.m_Draws += entry.m_Op == EDx8DrawOp::Draw || entry.m_Op == EDx8DrawOp::DrawPass ? 1 : 0;
            draws.m_ReceiverPasses += entry.m_Op == EDx8DrawOp::ShadowReceiver ? 1 : 0;
        }
        viewport.m_DrawTrace.clear();
        const auto start = std::chrono::steady_clock::now();
        for (u32 i = 0; i < frames; ++i)
        {
            RaceFrame();
            viewport.RenderFrame();
        }
        const std::chrono::duration<f64, std::milli> spent = std::chrono::steady_clock::now() - start;
        return spent.count() / static_cast<f64>(frames);
    }

    // The shadow settings the race set-up gave the viewport.
    f32 m_RaceFadeStart = 0.f;
    f32 m_RaceFadeEnd = 0.f;
    u32 m_RaceRedrawPasses = 0;
    f32 m_RaceMinPart = 0.f;
    f32 m_RaceReceiverMinPart = 0.f;
};

TEST_F(RaceFrameTimeGlTest, FrameTimesOfCrewsShadowsAndFoam)
{
    const char* asked = std::getenv("SALVORIN_FRAME_TIMES");
    if (asked == nullptr || *asked == '\0')
        GTEST_SKIP() << "measured by hand: SALVORIN_FRAME_TIMES=<rounds>[,<frames>]";
    u32 rounds = 3, frames = 60, only = StateCount;
    if (std::sscanf(asked, "%u,%u,%u", &rounds, &frames, &only) < 1 || rounds == 0 || frames == 0)
        GTEST_SKIP() << "SALVORIN_FRAME_TIMES reads <rounds>[,<frames>[,<state>]]";
    rounds = std::min(rounds, 50u);
    frames = std::min(frames, 2000u);

    GL_TEST_SYSTEM(system);
    ASSERT_NO_FATAL_FAILURE(StartGameInWindow(TimedWidth, TimedHeight));
    auto* viewport = static_cast<CVisionViewportDx8*>(Game().GetViewport());
    ASSERT_NE(viewport, nullptr);
    ASSERT_NE(viewport->GetDevice(), nullptr) << "no OpenGL device";
    Game().m_MenuOptionsShowCharacters = 2;
    ASSERT_TRUE(StartRace(TimedBoats));
    ASSERT_NO_FATAL_FAILURE(RunUndrawn());
    m_RaceFadeStart = viewport->m_ShadowFadeStart;
    m_RaceFadeEnd = viewport->m_ShadowFadeEnd;
    m_RaceRedrawPasses = viewport->m_ShadowRedrawPasses;
    m_RaceMinPart = viewport->m_ShadowCasterMinPart;
    m_RaceReceiverMinPart = viewport->m_ShadowReceiverMinPart;
    SailLocalBoat();
    for (u32 i = 0; i < 240; ++i)
        RaceFrame();
    ASSERT_GT(LocalBoat()->m_fSpeed, 1.f) << "the boats are not under way";

    std::vector<std::vector<f64>> times(StateCount);
    for (u32 round = 0; round < rounds; ++round)
        for (u32 s = 0; s < StateCount; ++s)
        {
            if (only < StateCount && s != only)
                continue;
            Apply(*viewport, TimedStates[s]);
            SFrameDraws draws;
            const f64 ms = TimeFrames(*viewport, frames, draws);
            times[s].push_back(ms);
            std::printf("round %u  %-46s %8.1f ms a frame  %5u draws %4u receiver passes\n", round + 1,
                        TimedStates[s].m_Name, ms, draws.m_Draws, draws.m_ReceiverPasses);
            std::fflush(stdout);
        }
    const f64 none = Median(times[StateCount - 1]);
    std::printf("median of %u rounds of %u frames:\n", rounds, frames);
    for (u32 s = 0; s < StateCount; ++s)
    {
        const f64 ms = Median(times[s]);
        std::printf("  %-46s %8.1f ms  %5.2f x none\n", TimedStates[s].m_Name, ms,
                    none > 0 ? ms / none : 0.0);
    }
    for (const std::vector<f64>& state : times)
        for (const f64 ms : state)
            EXPECT_GT(ms, 0.0);
    if (only < StateCount)
    {
        EXPECT_EQ(times[only].size(), rounds);
    }
}
