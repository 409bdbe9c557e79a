// One scheduler frame with 1,000 playing motion players, each with a command
// trigger track (four keys without commands, shared) that reads the player's
// clock in buffer 18 and searches the keys it passed, per player, beside a
// plain loop making two virtual calls per player
// (the clock's tick and the track's read; the baseline, measured first in
// the same run). Reported: seconds per player and frame_vs_plain_loop (the
// frame's time per player over the loop's).
#include "BenchSchedulerClock.h"
#include "SameRunRatio.h"
#include "anim/FuncKeysCmd.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionPlayCmd.h"
#include "anim/MotionPlayer.h"
#include "foundation/nod/MwNod.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr u32 PlayerCount = 1000;
constexpr u32 FrameMs = 16;

double s_BaselineSecondsPerPlayer = 0.0;

// The baseline's two objects a player: a clock's tick and a track's read.
class CPlainClock
{
public:
    virtual ~CPlainClock() = default;
    virtual void Tick(u32 now) { m_Value = static_cast<f32>(now % 1000u) * 0.001f; }
    f32 m_Value = 0.0f;
};

class CPlainTrack
{
public:
    virtual ~CPlainTrack() = default;
    virtual void Apply(const CPlainClock& clock) { m_Sum += clock.m_Value; }
    f32 m_Sum = 0.0f;
};

benchmark::Counter PerPlayer()
{
    return benchmark::Counter(PlayerCount,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlainTwoVirtualCallsPerPlayer(benchmark::State& state)
{
    std::vector<std::unique_ptr<CPlainClock>> clocks;
    std::vector<std::unique_ptr<CPlainTrack>> tracks;
    for (u32 i = 0; i < PlayerCount; ++i)
    {
        clocks.push_back(std::make_unique<CPlainClock>());
        tracks.push_back(std::make_unique<CPlainTrack>());
    }
    u32 now = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        now += FrameMs;
        for (u32 i = 0; i < PlayerCount; ++i)
        {
            clocks[i]->Tick(now);
            tracks[i]->Apply(*clocks[i]);
        }
        benchmark::ClobberMemory();
    }
    s_BaselineSecondsPerPlayer = clock.SecondsPer(static_cast<double>(state.iterations()) * PlayerCount);
    benchmark::DoNotOptimize(tracks[0]->m_Sum);
    state.counters["per_player"] = PerPlayer();
}
BENCHMARK(BM_PlainTwoVirtualCallsPerPlayer);

// CMwCmdBufferCore::Run with the 1,000 clocks in buffer 16 and their tracks'
// commands in buffer 18, on the frame's game time.
void BM_MotionFramePerPlayer(benchmark::State& state)
{
    CBenchSchedulerClock scheduler;
    CMwNodRef<CMwNod> owner(new CMwNod);
    std::vector<CMwNodRef<CMotionPlayer>> players;
    std::vector<CMwNodRef<CMotionPlayCmd>> tracks;
    CMwNodRef<CFuncKeysCmd> keys(new CFuncKeysCmd);
    keys->GetXs().SetCount(4);
    for (u32 k = 0; k < 4; ++k)
        keys->GetXs()[k] = 0.125f + 0.25f * static_cast<f32>(k);
    for (u32 i = 0; i < PlayerCount; ++i)
    {
        players.emplace_back(new CMotionPlayer);
        tracks.emplace_back(new CMotionPlayCmd);
        tracks.back()->SetKeysCmd(keys.Get());
        players.back()->SetOwner(owner.Get());
        players.back()->AddTrack(tracks.back().Get());
        players.back()->GetBaseCmd()->SetPeriod(500 + i);
        players.back()->Play();
    }
    const CBenchLoopClock clock;
    for (auto _ : state)
        scheduler.Frame(FrameMs);
    const double seconds = clock.SecondsPer(static_cast<double>(state.iterations()) * PlayerCount);
    benchmark::DoNotOptimize(tracks[0]->GetLastPlayedKey());
    state.counters["per_player"] = PerPlayer();
    state.counters["frame_vs_plain_loop"] = RatioCounter(seconds, s_BaselineSecondsPerPlayer);
    for (CMwNodRef<CMotionPlayer>& player : players)
        player->Stop();
}
BENCHMARK(BM_MotionFramePerPlayer);
} // namespace
