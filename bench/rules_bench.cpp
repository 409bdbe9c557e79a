// The rules engine's pair geometry on 16 boats packed along a start line:
// WillConverge plus CanKeepClear for every ordered pair (240), as a ratio to
// HullDistance alone on the same pairs in the same run (pair_checks_vs_hull:
// how many hull distances one pair check costs). The boats keep their
// per-frame hull values, as a frame of the referee does.
#include "SameRunRatio.h"

#include "foundation/nod/MwNod.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqFixtureBoatSource.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRuleGeometry.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr u32 BoatCount = 16;

// Two ranks of eight boats on a 60 m line, a boat length apart, close
// hauled on both tacks with a little scatter, as before a start.
struct CStartLine
{
    CStartLine()
    {
        m_Referee = new COrqReferee;
        m_Referee->m_HullLength = 10.0f;
        m_Referee->m_HullBeam = 3.0f;
        m_Engine = new COrqISAFRuleEngine(m_Referee.Get());
        for (u32 i = 0; i < BoatCount; ++i)
        {
            CMwNodRef<COrqCompetitor> boat = new COrqCompetitor(nullptr, 0);
            auto source = std::make_unique<COrqFixtureBoatSource>();
            const f32 heading = (i % 2 == 0 ? 0.75f : -0.75f) + 0.05f * static_cast<f32>(i % 5);
            const GmVec2 position{7.5f * static_cast<f32>(i % 8) + 0.3f * static_cast<f32>(i % 3),
                                  -12.0f * static_cast<f32>(i / 8) + 0.7f * static_cast<f32>(i % 4)};
            source->m_Speed = 3.0f + 0.25f * static_cast<f32>(i % 6);
            boat->SetBoatSource(std::move(source));
            boat->SetHullLength(10.0f);
            boat->SetBeam(3.0f);
            boat->SetSpeed(3.0f + 0.25f * static_cast<f32>(i % 6));
            boat->SetPosition(position);
            boat->SetHeading(heading);
            const GmVec2 half = OrqRuleGeometry::Forward(heading) * 5.0f;
            boat->SetBow(position + half);
            boat->SetStern(position - half);
            m_Referee->AddCompetitorRecord(boat.Get());
        }
    }

    CMwNodRef<COrqReferee> m_Referee;
    CMwNodRef<COrqISAFRuleEngine> m_Engine;
};

CStartLine& StartLine()
{
    static CStartLine s_Line;
    return s_Line;
}

double s_HullSecondsPerPair = 0.0;

void BM_HullDistancePairs(benchmark::State& state)
{
    COrqReferee& referee = *StartLine().m_Referee;
    u64 pairs = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        f32 sum = 0.0f;
        for (u32 i = 0; i < BoatCount; ++i)
        {
            for (u32 j = 0; j < BoatCount; ++j)
            {
                if (i != j)
                    sum +=
                        COrqISAFRuleEngine::HullDistance(referee.GetCompetitor(i), referee.GetCompetitor(j));
            }
        }
        benchmark::DoNotOptimize(sum);
        pairs += BoatCount * (BoatCount - 1);
    }
    s_HullSecondsPerPair = clock.SecondsPer(static_cast<double>(pairs));
    state.SetItemsProcessed(static_cast<int64_t>(pairs));
}

void BM_ConvergeAndKeepClearPairs(benchmark::State& state)
{
    CStartLine& line = StartLine();
    COrqReferee& referee = *line.m_Referee;
    const f32 t = line.m_Engine->m_TimeCollisionMAEAlerte;
    const f32 angle = line.m_Engine->m_AnglePourTestCollisionMAE;
    u64 pairs = 0;
    u32 dangers = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        dangers = 0;
        for (u32 i = 0; i < BoatCount; ++i)
        {
            for (u32 j = 0; j < BoatCount; ++j)
            {
                if (i == j)
                    continue;
                const COrqCompetitor* a = referee.GetCompetitor(i);
                const COrqCompetitor* b = referee.GetCompetitor(j);
                dangers += COrqISAFRuleEngine::WillConverge(a, b, t) ? 1u : 0u;
                dangers += COrqISAFRuleEngine::CanKeepClear(a, b, t, angle) ? 0u : 1u;
            }
        }
        benchmark::DoNotOptimize(dangers);
        pairs += BoatCount * (BoatCount - 1);
    }
    const double perPair = clock.SecondsPer(static_cast<double>(pairs));
    state.SetItemsProcessed(static_cast<int64_t>(pairs));
    state.counters["dangers"] = dangers;
    state.counters["pair_checks_vs_hull"] = RatioCounter(perPair, s_HullSecondsPerPair);
}
} // namespace

BENCHMARK(BM_HullDistancePairs);
BENCHMARK(BM_ConvergeAndKeepClearPairs);
