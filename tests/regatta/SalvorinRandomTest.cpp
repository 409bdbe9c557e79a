// The game's random generator, the gusts' random source and the replay
// recording actions.
#include "game/GameReplay.h"
#include "scene/boat/SceneToyMeteo.h"

#include "SalvorinGameFixture.h"

#include <gtest/gtest.h>

using SalvorinRandom = SalvorinGameFixture;

TEST_F(SalvorinRandom, SequencesFromStateZero)
{
    CSalvorin& game = Game();
    game.SetRandomState(0);
    // From state 0 the first step gives 1013904223; a range from 0 to 0xFFFFFFFE spans 2^32 - 1
    // values, which leaves that value whole, and the state keeps it.
    EXPECT_EQ(game.NextRandom(0, 0xFFFFFFFEu), 1013904223u) << "the first state, whole";
    EXPECT_EQ(game.GetRandomState(), 1013904223u);

    game.SetRandomState(0);
    // Each draw steps the state once; the first 4 matches 1 + 1013904223 mod 4 = 1 + 3.
    EXPECT_EQ(game.NextRandom(1, 4), 4u);
    EXPECT_EQ(game.NextRandom(1, 4), 3u);
    EXPECT_EQ(game.NextRandom(1, 4), 2u);

    game.SetRandomState(0);
    // The real draw scales the stepped state by 2^32 - 1: 1013904223 / 4294967295 is about 0.236,
    // and 0.5 + 0.5 × 0.236 is about 0.618.
    EXPECT_NEAR(game.NextRandomReal(0.5f, 1.0f), 0.618f, 0.001f);
}

TEST_F(SalvorinRandom, RangeEdges)
{
    CSalvorin& game = Game();
    game.SetRandomState(12345);
    // A one-value range gives that value on every draw here, whatever the state has stepped to.
    for (u32 i = 0; i < 20; ++i)
        EXPECT_EQ(game.NextRandom(7, 7), 7u);
    // The whole 32-bit range (b - a + 1 wraps to 0) draws the state itself.
    game.SetRandomState(0);
    EXPECT_EQ(game.NextRandom(0, 0xFFFFFFFFu), 1013904223u);
    // Both ends of a real range are reachable: the state divides by 2^32 - 1.
    game.SetRandomState(0x59634B20u); // steps to 2^32 - 1
    // The stepped state is 2^32 - 1, so the fraction is exactly 1 and the draw is 2 + 1 × 1 = 3.
    EXPECT_FLOAT_EQ(game.NextRandomReal(2.0f, 3.0f), 3.0f);
}

TEST_F(SalvorinRandom, GustsDrawFromTheGameWhileItIsTheSource)
{
    CSalvorin& game = Game();
    // While installed, the meteo draws go through the game and step its state, so from state 0
    // they give the same 4 as NextRandom.
    game.InstallRandomSource();
    game.SetRandomState(0);
    EXPECT_EQ(MeteoRandomInt(1, 4), 4);
    const f32 real = MeteoRandomReal(0.5f, 1.0f);
    // The second draw stepped the state again; the real is 0.5 plus half of the new state over
    // 2^32 - 1.
    EXPECT_NEAR(real, 0.5f + 0.5f * (game.GetRandomState() / 4294967295.0), 1e-6);
    game.RemoveRandomSource();
    const u32 state = game.GetRandomState();
    MeteoRandomInt(1, 4);
    EXPECT_EQ(game.GetRandomState(), state) << "no longer the source";
}

TEST_F(SalvorinRandom, ReplayRecordingStartsANewReplayAndStops)
{
    CSalvorin& game = Game();
    game.StopReplayRecord(); // nothing to stop
    EXPECT_EQ(game.GetReplay(), nullptr);

    Frame(500);
    game.StartReplayRecord();
    CMwNodRef<CGameReplay> first = game.GetReplay();
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_TRUE(first->IsRunning());
    // Starting a record restarts the game clock, so after the 500 frames it reads at most 1.
    EXPECT_LE(GameTime(), 1u) << "the clock restarts";

    game.StartReplayRecord();
    EXPECT_NE(game.GetReplay(), first.Get()) << "a new replay each time";
    game.StopReplayRecord();
    EXPECT_FALSE(game.GetReplay()->IsRunning());
}
