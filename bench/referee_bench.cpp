// A headless fleet race refereed frame by frame. A fixture course (a
// starting line, two marks, a finishing line) and fixture boats (plain
// values, no scene) sailing scripted tracks: each from its slot behind the
// line, across it after the signal, up the beat on alternating tacks (so
// that neighbours meet on opposite tacks and overlap), round the first mark
// leaving it to port, past the second and down to the finish, each at its
// own speed. The game clock is the manual clock, stepped one frame at a
// time; every frame steps the boats and calls the referee's Update with
// penalties decided (level 1). The span is fixed: 60 s before the signal to
// 10 minutes after it (a boat given a penalty sails on: scripted boats take
// no penalty turn).
//
// Reported: race_s_per_wall_s (simulated race seconds per wall second, the
// ratio to real time), us_per_frame and, against the baseline measured first
// in the same run (the same race with the boats stepped and only
// UpdateBoatStates called), vs_boat_copy (frame time over the baseline's).
// Variants: 16 boats at 50 ms frames (one referee update per simulation
// step of the game's period table), 8 boats at 50 ms, and 16 boats at 16 ms
// frames (an update every frame of a race played at about 60 frames a
// second, for comparison with the boat fleet benchmark).
#include "../tests/regatta/RegattaTestUtil.h"
#include "BenchSchedulerClock.h"
#include "SameRunRatio.h"
#include "game/GameMobil.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqFixtureBoatSource.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqRuleGeometry.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "scene/SceneMobil.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr s32 RaceStartMs = 60000;              // the signal, from the first frame
constexpr s32 RaceEndMs = RaceStartMs + 600000; // 10 minutes after it

double s_BaselineSecondsPerFrame = 0.0;

struct SScriptedBoat
{
    COrqFixtureBoatSource* m_Source = nullptr;
    CMwNodRef<COrqPlayer> m_Player;
    std::vector<GmVec2> m_Track;
    u32 m_Next = 0;
    f32 m_Speed = 5.f;
};

// One race: the course, the game at level 1, the referee and the boats.
class CRefereeRace
{
public:
    CRefereeRace(u32 boats, u32 frameMs, bool referee) : m_FrameMs(frameMs), m_FullUpdate(referee)
    {
        m_Desc = new COrqNetServerDesc;
        m_Desc->SetLevel(1);
        m_Game = new CCatalogueGame;
        m_Game->SetRaceDesc(m_Desc.Get());

        // Wind from +z; a boat's port side is +x, so the Left start end is
        // at +x and the finishing line, crossed going down, has its Left
        // end at -x.
        m_Regatta = new COrqRegatta;
        AddComponent(EOrqCourseComponentType_Start, EOrqCourseComponentSide_Left, 80.f, 0.f);
        AddComponent(EOrqCourseComponentType_Start, EOrqCourseComponentSide_Right, -80.f, 0.f);
        AddComponent(EOrqCourseComponentType_In, EOrqCourseComponentSide_Left, 0.f, 420.f);
        AddComponent(EOrqCourseComponentType_In, EOrqCourseComponentSide_Left, 0.f, 250.f);
        AddComponent(EOrqCourseComponentType_End, EOrqCourseComponentSide_Left, -80.f, 60.f);
        AddComponent(EOrqCourseComponentType_End, EOrqCourseComponentSide_Right, 80.f, 60.f);
        m_Regatta->SetNombredetours(1);

        m_Referee = new COrqReferee;
        m_Referee->SetRace(m_Regatta.Get(), m_Game.Get());
        // Six components make a match race; this is a fleet race.
        m_Referee->m_MatchRace = 0;
        m_Referee->GetRulesEngine()->m_PavillonI = 1;

        for (u32 i = 0; i < boats; ++i)
            AddBoat(i, boats);
        const u32 now = static_cast<u32>(m_Clock.GetCore()->GetClock().GetLiveTime());
        m_Regatta->SetStartTime(now + RaceStartMs);
        m_Elapsed = 0;
    }
    ~CRefereeRace() { COrqReferee::SetCurrent(nullptr); }

    // One frame: the clock, the boats, the referee.
    void Frame()
    {
        m_Clock.Frame(m_FrameMs);
        m_Elapsed += static_cast<s32>(m_FrameMs);
        const f32 dt = static_cast<f32>(m_FrameMs) * 0.001f;
        for (SScriptedBoat& boat : m_Boats)
            Step(boat, dt, m_Elapsed >= RaceStartMs);
        if (m_FullUpdate)
            m_Referee->Update();
        else
            m_Referee->UpdateBoatStates();
    }
    bool Done() const { return m_Elapsed >= RaceEndMs; }
    u32 FrameCount() const { return static_cast<u32>(RaceEndMs / static_cast<s32>(m_FrameMs)); }

private:
    void AddComponent(u32 type, u32 side, f32 x, f32 z)
    {
        COrqCourseComponent* component = m_Regatta->AddCourseComponent();
        component->SetType(type);
        component->SetSide(side);
        CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
        m_Regatta->FindOrAddCourseMobil(mobil.Get());
        CGameMobil* entry = m_Regatta->FindCourseMobil(mobil.Get());
        entry->m_SavedLocation = GmIso4Identity;
        entry->m_SavedLocation.m_Trans = GmVec3{x, 0.f, z};
        m_Regatta->AttachCourseMobil(mobil.Get(), component);
    }

    void AddBoat(u32 i, u32 count)
    {
        SScriptedBoat boat;
        boat.m_Player = new COrqPlayer;
        boat.m_Player->SetName("Boat");
        COrqCompetitor* competitor = m_Referee->AddCompetitor(boat.m_Player.Get(), 0);
        auto source = std::make_unique<COrqFixtureBoatSource>();
        boat.m_Source = source.get();
        competitor->SetBoatSource(std::move(source));
        boat.m_Speed = 4.5f + 0.1f * static_cast<f32>(i % 7);

        // Slot behind the line, then across it, then the beat in 45-degree
        // legs between x = -90 and 90, starting on alternate tacks.
        const f32 x = -70.f + 140.f * (static_cast<f32>(i) + 0.5f) / static_cast<f32>(count);
        const f32 z = -25.f - 8.f * static_cast<f32>(i % 3);
        boat.m_Source->m_Position = GmVec2{x, z};
        boat.m_Track.push_back(GmVec2{x, 8.f});
        GmVec2 at{x, 8.f};
        bool toPort = (i % 2) == 0; // heading toward -x first (port tack)
        while (at.y < 360.f)
        {
            const f32 target = toPort ? -90.f : 90.f;
            const f32 run = std::fabs(target - at.x);
            at = GmVec2{target, at.y + run};
            boat.m_Track.push_back(at);
            toPort = !toPort;
        }
        // Round the first mark leaving it to port, past the second, finish.
        boat.m_Track.push_back(GmVec2{-15.f, 400.f});
        boat.m_Track.push_back(GmVec2{-15.f, 440.f});
        boat.m_Track.push_back(GmVec2{15.f, 440.f});
        boat.m_Track.push_back(GmVec2{15.f, 380.f});
        boat.m_Track.push_back(GmVec2{20.f, 250.f});
        boat.m_Track.push_back(GmVec2{static_cast<f32>(i) * 4.f - 30.f, 20.f});
        boat.m_Track.push_back(GmVec2{static_cast<f32>(i) * 4.f - 30.f, -200.f});
        const GmVec2 first = boat.m_Track[0] - boat.m_Source->m_Position;
        Aim(boat, OrqRuleGeometry::VectorAngle(first), 0.f);
        m_Boats.push_back(std::move(boat));
    }

    static void Aim(SScriptedBoat& boat, f32 heading, f32 dt)
    {
        COrqFixtureBoatSource& source = *boat.m_Source;
        source.m_RateOfTurn =
            dt > 0.f ? OrqRuleGeometry::NormalizeAngle(heading - source.m_Heading, true) / dt : 0.f;
        source.m_Heading = heading;
        source.m_AxisX = GmVec2{std::cos(heading), std::sin(heading)};
    }

    static void Step(SScriptedBoat& boat, f32 dt, bool started)
    {
        COrqFixtureBoatSource& source = *boat.m_Source;
        if (!started || boat.m_Next >= boat.m_Track.size())
        {
            source.m_Speed = 0.f;
            return;
        }
        const GmVec2 to = boat.m_Track[boat.m_Next] - source.m_Position;
        const f32 left = to.GetLength();
        const f32 move = boat.m_Speed * dt;
        if (left <= move)
        {
            source.m_Position = boat.m_Track[boat.m_Next];
            ++boat.m_Next;
        }
        else
        {
            source.m_Position = source.m_Position + to * (move / left);
        }
        source.m_Speed = boat.m_Speed;
        if (left > 1e-3f)
            Aim(boat, OrqRuleGeometry::VectorAngle(to), dt);
    }

    CBenchSchedulerClock m_Clock;
    CTempConfigFolder m_Folder;
    CMwNodRef<COrqNetServerDesc> m_Desc;
    CMwNodRef<CCatalogueGame> m_Game;
    CMwNodRef<COrqRegatta> m_Regatta;
    CMwNodRef<COrqReferee> m_Referee;
    std::vector<SScriptedBoat> m_Boats;
    u32 m_FrameMs;
    bool m_FullUpdate;
    s32 m_Elapsed = 0;
};

void RunRace(benchmark::State& state, bool referee)
{
    const u32 boats = static_cast<u32>(state.range(0));
    const u32 frameMs = static_cast<u32>(state.range(1));
    double seconds = 0.0;
    double frames = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto race = std::make_unique<CRefereeRace>(boats, frameMs, referee);
        state.ResumeTiming();
        CBenchLoopClock clock;
        while (!race->Done())
            race->Frame();
        seconds += clock.SecondsPer(1.0);
        frames += race->FrameCount();
        state.PauseTiming();
        race.reset();
        state.ResumeTiming();
    }
    const double raceSeconds =
        static_cast<double>(RaceEndMs) * 0.001 * static_cast<double>(state.iterations());
    const double perFrame = frames > 0 ? seconds / frames : 0.0;
    if (!referee)
        s_BaselineSecondsPerFrame = perFrame;
    state.counters["race_s_per_wall_s"] = RatioCounter(raceSeconds, seconds);
    state.counters["us_per_frame"] = benchmark::Counter(perFrame * 1e6);
    if (referee && boats == 16 && frameMs == 50)
        state.counters["vs_boat_copy"] = RatioCounter(perFrame, s_BaselineSecondsPerFrame);
}

void BM_RefereeBoatCopyOnly(benchmark::State& state)
{
    RunRace(state, false);
}
void BM_RefereeRace(benchmark::State& state)
{
    RunRace(state, true);
}
} // namespace

BENCHMARK(BM_RefereeBoatCopyOnly)->Args({16, 50})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RefereeRace)
    ->Args({16, 50})
    ->Args({8, 50})
    ->Args({16, 16})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
