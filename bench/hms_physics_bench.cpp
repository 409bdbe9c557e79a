// The rigid-body zone's physics step, run by the scheduler with a fixed frame
// time of one step period: 16, 64 and 256 Point bodies of the Actor group
// falling under gravity onto the static tree of a 10 000-triangle terrain,
// per body and step, beside the same bodies with collision group 0 (free,
// no collision). The Actor benchmark reports its time over the free one's:
// what collision costs.
#include "HmsBenchWorld.h"
#include "SameRunRatio.h"

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "hms/HmsCollisionManager.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsForceFieldUniform.h"
#include "hms/HmsItem.h"
#include "hms/HmsZoneDynamic.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
constexpr u32 QuadsX = 100; // 100 x 50 quads: 10 000 triangles
constexpr u32 QuadsZ = 50;
constexpr u32 PeriodMs = 10;

f32 Height(f32 x, f32 z)
{
    return 1.5f * std::sin(x * 0.21f) * std::cos(z * 0.17f);
}

CHmsBenchScheduler& Scheduler()
{
    static CHmsBenchScheduler scheduler(PeriodMs);
    return scheduler;
}

// A zone with gravity, the terrain and the bodies of the group, spread over
// the terrain just above it.
struct SScene
{
    SScene(u32 bodies, u32 group)
    {
        Scheduler();
        m_Zone = new CHmsZoneDynamic;
        m_Gravity = new CHmsForceFieldUniform;
        m_Gravity->SwitchOn();
        m_Zone->AddFieldEmitter(m_Gravity.Get());

        CPlugSolid* ground = new CPlugSolid;
        ground->SetTree(NewCollidableNode(NewTerrainSurface(0, 0, QuadsX, QuadsZ, &Height)));
        m_Items.push_back(new CHmsItem);
        m_Items.back()->SetSolid(ground);
        m_Items.back()->SetCollisionGroup(EHmsCollisionGroup_Build);
        m_Items.back()->SetIsCollisionStatic(true);
        m_Zone->AddItem(m_Items.back().Get(), GmIso4Identity);

        const u32 side = static_cast<u32>(std::ceil(std::sqrt(static_cast<f32>(bodies))));
        const f32 spacingX = static_cast<f32>(QuadsX - 4) / static_cast<f32>(side);
        const f32 spacingZ = static_cast<f32>(QuadsZ - 4) / static_cast<f32>(side);
        for (u32 i = 0; i < bodies; ++i)
        {
            m_Items.push_back(new CHmsItem);
            CHmsItem& item = *m_Items.back();
            item.SetSolid(NewBallSolid(0.5f));
            item.SetCollisionGroup(group);
            item.SetDynamicType(EHmsDynamicType_Point);
            const f32 x = 2.0f + spacingX * (static_cast<f32>(i % side) + 0.5f);
            const f32 z = 2.0f + spacingZ * (static_cast<f32>(i / side) + 0.5f);
            GmIso4 location = GmIso4Identity;
            location.m_Trans = {x, Height(x, z) + 0.6f, z};
            m_Zone->AddItem(&item, location);
        }
        CHmsCollisionManager::GetShared()->BuildStaticCollision();
    }

    CMwNodRef<CHmsZoneDynamic> m_Zone;
    CMwNodRef<CHmsForceFieldUniform> m_Gravity;
    std::vector<CMwNodRef<CHmsItem>> m_Items;
};

// Seconds per body and step of the free bodies, by body count.
std::map<u32, double> s_FreeSeconds;

double RunSteps(benchmark::State& state, u32 group)
{
    const u32 bodies = static_cast<u32>(state.range(0));
    SScene scene(bodies, group);
    CBenchLoopClock clock;
    for (auto _ : state)
        Scheduler().Frame();
    const double seconds = clock.SecondsPer(static_cast<double>(state.iterations()) * bodies);
    state.SetItemsProcessed(state.iterations() * bodies);
    return seconds;
}

void BM_PhysicsStepFree(benchmark::State& state)
{
    s_FreeSeconds[static_cast<u32>(state.range(0))] = RunSteps(state, EHmsCollisionGroup_None);
}
BENCHMARK(BM_PhysicsStepFree)->Arg(16)->Arg(64)->Arg(256);

void BM_PhysicsStepActor(benchmark::State& state)
{
    const double seconds = RunSteps(state, EHmsCollisionGroup_Actor);
    state.counters["actor_over_free"] =
        RatioCounter(seconds, s_FreeSeconds[static_cast<u32>(state.range(0))]);
}
BENCHMARK(BM_PhysicsStepActor)->Arg(16)->Arg(64)->Arg(256);
} // namespace
