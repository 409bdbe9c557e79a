// The boats' states of a network race: building one game state for 8 boats
// (every player's id and 25-byte boat record) and applying it as a guest
// does, per second, beside the baseline measured first in the same run:
// writing and reading the eight 25-byte records alone. Reported:
// states_per_s and "ratio" (the state's time over the baseline's).
#include "SameRunRatio.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwClassInfo.h"
#include "regatta/OrqControlPlayerNet.h"
#include "regatta/OrqPlayer.h"
#include "regatta/Salvorin.h"
#include "regatta/net/NetFormOrqGameState.h"
#include "regatta/net/OrqNetGameStates.h"
#include "scene/Scene3d.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyBoat.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr u32 Boats = 8;
double s_RecordsSeconds = 0.0;

// A game object with eight players sailing boats of their own through
// network controls, in one sector.
class CBenchRace
{
public:
    CBenchRace()
    {
        CMwClassInfo::InitAll();
        m_Core = CMwCmdBufferCore::CreateInstance();
        m_Core->CreateBuffers();
        m_Game = new CSalvorin;
        m_Scene = new CScene3d;
        CSceneSector* sector = m_Scene->AddNewSector(0);
        for (u32 i = 0; i < Boats; ++i)
        {
            CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
            GmIso4 location = GmIso4Identity;
            location.SetTranslation(10.0f * static_cast<f32>(i), 0.0f, 5.0f);
            sector->AddMobil(boat.Get(), location);
            boat->m_fSpeed = 4.0f + static_cast<f32>(i);
            CMwNodRef<COrqPlayer> player(new COrqPlayer);
            MwStoreRef(player->m_Mobil, static_cast<CSceneMobil*>(boat.Get()));
            CMwNodRef<COrqControlPlayerNet> control(new COrqControlPlayerNet);
            player->SetControl(control.Get());
            player->m_PlayerId = static_cast<s32>(i);
            m_Game->CGameApp::AddPlayer(player.Get());
            m_Boats.push_back(boat.Get());
            m_Players.push_back(player);
        }
    }
    ~CBenchRace()
    {
        m_Players.clear();
        m_Boats.clear();
        m_Scene = nullptr;
        m_Game = nullptr;
        CMwCmdBufferCore::DeleteInstance();
    }

    CMwCmdBufferCore* m_Core = nullptr;
    CMwNodRef<CSalvorin> m_Game;
    CMwNodRef<CScene3d> m_Scene;
    std::vector<CSceneToyBoat*> m_Boats;
    std::vector<CMwNodRef<COrqPlayer>> m_Players;
};

void BM_EightBoatRecordsBaseline(benchmark::State& state)
{
    CBenchRace race;
    CClassicBufferMemory stream;
    const CBenchLoopClock timer;
    for (auto _ : state)
    {
        stream.Clear();
        for (CSceneToyBoat* boat : race.m_Boats)
            boat->WriteNetState(&stream);
        stream.Rewind();
        for (CSceneToyBoat* boat : race.m_Boats)
            benchmark::DoNotOptimize(boat->ApplyNetState(&stream, 0.05f));
    }
    s_RecordsSeconds = timer.SecondsPer(static_cast<double>(state.iterations()));
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EightBoatRecordsBaseline)->Unit(benchmark::kMicrosecond);

void BM_GameStateBuildAndApply(benchmark::State& state)
{
    CBenchRace race;
    CMwNodRef<CNetFormOrqGameState> form = new CNetFormOrqGameState;
    const CBenchLoopClock timer;
    for (auto _ : state)
    {
        OrqNetBuildGameState(*race.m_Game, *form);
        benchmark::DoNotOptimize(
            OrqNetApplyGameState(*race.m_Game, *form, 0.05f, [](u32, CGamePlayer&) { return true; }));
    }
    const double seconds = timer.SecondsPer(static_cast<double>(state.iterations()));
    state.counters["states_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ratio"] = RatioCounter(seconds, s_RecordsSeconds);
}
BENCHMARK(BM_GameStateBuildAndApply)->Unit(benchmark::kMicrosecond);
} // namespace
