// The motorbike's simulation step: 16 bikes driven with full gas and
// steering over one simulated second (100 steps of 10 ms) in a rigid-body
// zone with gravity over a 10 000-triangle terrain, each step the bikes'
// StepPhysics then the zone's physics step; beside the same zone with 16
// plain balls of the Actor group. The bike benchmark reports its time over
// the plain one's: what the bikes' own step adds to the physics.
#include "HmsBenchWorld.h"
#include "SameRunRatio.h"

#include "foundation/nod/MwClassInfo.h"
#include "hms/HmsCollisionManager.h"
#include "hms/HmsForceFieldUniform.h"
#include "hms/HmsItem.h"
#include "hms/HmsZoneDynamic.h"
#include "scene/toys/SceneToyMotorbike.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr u32 Bodies = 16;
constexpr u32 StepsPerSecond = 100;
constexpr u32 PeriodMs = 10;

f32 BikeTerrainHeight(f32 x, f32 z)
{
    return 0.5f * std::sin(x * 0.21f) * std::cos(z * 0.17f);
}

CHmsBenchScheduler& BikeScheduler()
{
    static CHmsBenchScheduler scheduler(PeriodMs);
    return scheduler;
}

// The zone, its gravity and terrain, and 16 bodies: bikes or plain balls.
struct SBikeScene
{
    explicit SBikeScene(bool bikes)
    {
        BikeScheduler();
        m_Zone = new CHmsZoneDynamic;
        m_Gravity = new CHmsForceFieldUniform;
        m_Gravity->SwitchOn();
        m_Zone->AddFieldEmitter(m_Gravity.Get());
        CPlugSolid* ground = new CPlugSolid;
        ground->SetTree(NewCollidableNode(NewTerrainSurface(0, 0, 100, 50, &BikeTerrainHeight)));
        m_Items.push_back(new CHmsItem);
        m_Items.back()->SetSolid(ground);
        m_Items.back()->SetCollisionGroup(EHmsCollisionGroup_Build);
        m_Items.back()->SetIsCollisionStatic(true);
        m_Zone->AddItem(m_Items.back().Get(), GmIso4Identity);
        for (u32 i = 0; i < Bodies; ++i)
        {
            CHmsItem* item = nullptr;
            if (bikes)
            {
                m_Bikes.push_back(new CSceneToyMotorbike);
                CSceneToyMotorbike& bike = *m_Bikes.back();
                bike.SetSolid(CMwNodRef<CPlugSolid>(NewBallSolid(0.5f)).Get());
                bike.SetDefaultTuning();
                bike.m_InputGas = 1.f;
                bike.m_InputSteer = i % 2 ? 0.5f : -0.5f;
                item = bike.GetItem();
            }
            else
            {
                m_Items.push_back(new CHmsItem);
                item = m_Items.back().Get();
                item->SetSolid(NewBallSolid(0.5f));
            }
            item->SetCollisionGroup(EHmsCollisionGroup_Actor);
            item->SetDynamicType(EHmsDynamicType_Point);
            const f32 x = 10.f + 20.f * static_cast<f32>(i % 4);
            const f32 z = 8.f + 10.f * static_cast<f32>(i / 4);
            GmIso4 location = GmIso4Identity;
            location.m_Trans = {x, BikeTerrainHeight(x, z) + 0.55f, z};
            m_Zone->AddItem(item, location);
        }
        CHmsCollisionManager::GetShared()->BuildStaticCollision();
    }
    ~SBikeScene()
    {
        for (auto& bike : m_Bikes)
            bike->GetItem()->DetachFromZones();
    }

    // One simulated second.
    void RunSecond()
    {
        for (u32 step = 0; step < StepsPerSecond; ++step)
        {
            for (auto& bike : m_Bikes)
                bike->StepPhysics();
            BikeScheduler().Frame();
        }
    }

    CMwNodRef<CHmsZoneDynamic> m_Zone;
    CMwNodRef<CHmsForceFieldUniform> m_Gravity;
    std::vector<CMwNodRef<CHmsItem>> m_Items;
    std::vector<CMwNodRef<CSceneToyMotorbike>> m_Bikes;
};

double s_PlainSeconds = 0.0;

double RunSeconds(benchmark::State& state, bool bikes)
{
    SBikeScene scene(bikes);
    CBenchLoopClock clock;
    for (auto _ : state)
        scene.RunSecond();
    state.SetItemsProcessed(state.iterations() * Bodies);
    return clock.SecondsPer(static_cast<double>(state.iterations()) * Bodies);
}

void BM_PlainBodiesSecondBaseline(benchmark::State& state)
{
    s_PlainSeconds = RunSeconds(state, false);
}
BENCHMARK(BM_PlainBodiesSecondBaseline)->Unit(benchmark::kMillisecond);

void BM_MotorbikesSecond(benchmark::State& state)
{
    const double seconds = RunSeconds(state, true);
    state.counters["bikes_over_plain"] = RatioCounter(seconds, s_PlainSeconds);
}
BENCHMARK(BM_MotorbikesSecond)->Unit(benchmark::kMillisecond);
} // namespace
