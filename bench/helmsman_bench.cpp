// Computer helmsmen sailing a 16-boat fleet race, headless, on one thread:
// the race fixture of the helmsmen's tests (boats made in code, a flat sea
// and a steady wind, a fleet course, the referee at level 1) on the
// scheduler with the game's period table and a fixed 16 ms frame, the
// settings of the boat fleet benchmark.
//
// BM_HelmsmenBesideReferee: from the first frame to two minutes after the
// signal (the pre-start circling, the start and the first beat), each frame
// steps the boats through the scheduler, then times one referee update of
// the 16 boats and the 16 helmsmen's updates apart. Reported: the
// microseconds of each per frame and helmsmen_vs_referee, their ratio in the
// same run.
//
// BM_FleetHoldingCourse (the baseline, first) and BM_HelmsmanRace: the same
// 16 boats left to hold their starting courses with no helmsman and no
// referee, then the whole race (boats, helmsmen started on the scheduler,
// referee) from the first frame until every boat has finished or the race
// time limit; both over the same span of simulated time. Reported:
// race_s_per_wall_s (simulated seconds per wall second), the boats finished
// and race_vs_fleet, the race's frame time over the baseline's.
#include "../tests/regatta/HelmsmanRaceFixture.h"
#include "BenchSchedulerClock.h"
#include "SameRunRatio.h"
#include "regatta/OrqIAFR.h"
#include "scene/Scene3d.h"
#include "scene/SceneMotionAccess.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr u32 FrameMs = 16;
constexpr u32 FleetSize = 16;

double s_FleetSecondsPerFrame = 0.0;
u32 s_RaceFrames = 0; // the span of the race, in frames, for the baseline

// The scheduler, the scene and a 16-boat race; with helmsmen when asked
// (started on the scheduler, or left to be updated by hand).
class CBenchRace
{
public:
    CBenchRace(bool helmsmen, bool started)
    {
        CSceneMotionAccess::Install();
        m_Scene = new CScene3d;
        m_Scene->AddNewSector(0);
        m_Race = std::make_unique<CHelmsmanRace>(m_Scene.Get(), FleetSize, false, FrameMs);
        if (!helmsmen)
            return;
        for (u32 i = 0; i < FleetSize; ++i)
        {
            CMwNodRef<COrqIAFR> helm(new COrqIAFR);
            helm->SetBoat(m_Race->Boat(i));
            helm->SetReferee(m_Race->GetReferee());
            helm->SetRegatta(m_Race->GetRegatta());
            m_Helmsmen.push_back(helm);
            if (started)
                m_Race->SetControl(i, helm.Get());
        }
    }
    ~CBenchRace()
    {
        m_Helmsmen.clear();
        m_Race.reset();
        m_Scene = nullptr;
        CSceneMotionAccess::Uninstall();
    }
    CBenchRace(const CBenchRace&) = delete;
    CBenchRace& operator=(const CBenchRace&) = delete;

    CHelmsmanRace& Race() { return *m_Race; }
    std::vector<CMwNodRef<COrqIAFR>>& Helmsmen() { return m_Helmsmen; }
    static void StepBoats() { CMwCmdBufferCore::GetInstance()->Run(); }

private:
    CBenchSchedulerClock m_Clock;
    CMwNodRef<CScene3d> m_Scene;
    std::unique_ptr<CHelmsmanRace> m_Race;
    std::vector<CMwNodRef<COrqIAFR>> m_Helmsmen;
};

void BM_HelmsmenBesideReferee(benchmark::State& state)
{
    constexpr u32 Frames = (CHelmsmanRace::StartDelayMs + 120000) / FrameMs;
    double helmSeconds = 0.0, refereeSeconds = 0.0, frames = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        CBenchRace bench(true, false);
        for (u32 frame = 0; frame < Frames; ++frame)
        {
            CBenchRace::StepBoats();
            {
                const CBenchLoopClock clock;
                bench.Race().GetReferee()->Update();
                refereeSeconds += clock.SecondsPer(1.0);
            }
            const CBenchLoopClock clock;
            for (CMwNodRef<COrqIAFR>& helm : bench.Helmsmen())
                helm->Update();
            helmSeconds += clock.SecondsPer(1.0);
        }
        frames += Frames;
        state.ResumeTiming();
    }
    state.counters["helmsmen_us_per_frame"] =
        benchmark::Counter(frames > 0 ? helmSeconds / frames * 1e6 : 0.0);
    state.counters["referee_us_per_frame"] =
        benchmark::Counter(frames > 0 ? refereeSeconds / frames * 1e6 : 0.0);
    state.counters["helmsmen_vs_referee"] = RatioCounter(helmSeconds, refereeSeconds);
}
BENCHMARK(BM_HelmsmenBesideReferee)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole race; its span in frames is kept for the baseline.
double RunRace(CBenchRace& bench, u32& frames)
{
    CHelmsmanRace& race = bench.Race();
    const f32 limit = race.RaceTimeLimit();
    const CBenchLoopClock clock;
    frames = 0;
    do
    {
        race.Frame();
        ++frames;
    } while (!race.AllFinished() && -race.GetReferee()->m_RaceClock <= limit);
    return clock.SecondsPer(1.0);
}

void BM_FleetHoldingCourse(benchmark::State& state)
{
    // The race's span: the race runs once first, untimed.
    if (s_RaceFrames == 0)
    {
        CBenchRace race(true, true);
        RunRace(race, s_RaceFrames);
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        CBenchRace bench(false, false);
        state.ResumeTiming();
        const CBenchLoopClock clock;
        for (u32 frame = 0; frame < s_RaceFrames; ++frame)
            CBenchRace::StepBoats();
        seconds += clock.SecondsPer(1.0);
    }
    const double frames = static_cast<double>(s_RaceFrames) * static_cast<double>(state.iterations());
    s_FleetSecondsPerFrame = frames > 0 ? seconds / frames : 0.0;
    state.counters["race_s_per_wall_s"] = RatioCounter(frames * FrameMs * 0.001, seconds);
}
BENCHMARK(BM_FleetHoldingCourse)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HelmsmanRace(benchmark::State& state)
{
    double seconds = 0.0, frames = 0.0, finished = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto bench = std::make_unique<CBenchRace>(true, true);
        state.ResumeTiming();
        u32 span = 0;
        seconds += RunRace(*bench, span);
        frames += span;
        state.PauseTiming();
        for (u32 i = 0; i < FleetSize; ++i)
            finished += bench->Race().Competitor(i)->GetStatus() == COrqReferee::Status_Finished ? 1.0 : 0.0;
        bench.reset();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["race_s_per_wall_s"] = RatioCounter(frames * FrameMs * 0.001, seconds);
    state.counters["finished"] = benchmark::Counter(runs > 0 ? finished / runs : 0.0);
    state.counters["race_vs_fleet"] =
        RatioCounter(frames > 0 ? seconds / frames : 0.0, s_FleetSecondsPerFrame);
}
BENCHMARK(BM_HelmsmanRace)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
