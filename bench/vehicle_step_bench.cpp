// The wheeled vehicle's physics step inside the rigid-body zone: one
// simulated second (100 steps of 10 ms, run by the scheduler on a manual
// clock) of 16 four-wheel vehicles on a ground box, driving with full gas
// and half steering, beside the same zone holding 16 plain bodies of the
// same solids and mass records, without force or contact callbacks. The
// vehicle benchmark reports its time over the plain bodies' time
// ("vehicles_over_plain"); both report simulated seconds per real second
// ("sim_s_per_real_s", thread CPU time).
#include "HmsBenchWorld.h"
#include "SameRunRatio.h"

#include "foundation/nod/MwClassInfo.h"
#include "hms/HmsCollisionManager.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsForceFieldUniform.h"
#include "hms/HmsItem.h"
#include "hms/HmsZoneDynamic.h"
#include "scene/toys/SceneToyVehicle.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr u32 PeriodMs = 10;
constexpr u32 StepsPerSecond = 1000 / PeriodMs;
constexpr u32 BodyCount = 16;
constexpr f32 WheelRadius = 0.35f;

CHmsBenchScheduler& Scheduler()
{
    static CHmsBenchScheduler scheduler(PeriodMs);
    return scheduler;
}

// A collidable root with the four buggy wheel nodes (sphere surfaces), 1.5 m
// ahead and behind, 0.8 m to each side, 0.5 m up.
CPlugSolid* NewBuggySolid()
{
    CPlugTree* root = new CPlugTree;
    root->SetFlag(CPlugTree::Flag_IsCollidable, true);
    const char* names[] = {"WheelFrontLeft", "WheelFrontRight", "WheelBackRight", "WheelBackLeft"};
    const GmVec3 places[] = {
        {-0.8f, 0.5f, 1.5f}, {0.8f, 0.5f, 1.5f}, {0.8f, 0.5f, -1.5f}, {-0.8f, 0.5f, -1.5f}};
    for (u32 i = 0; i < 4; ++i)
    {
        CPlugSurfaceGeom* sphere = new CPlugSurfaceGeom;
        sphere->SetSurfType(GmSurfType_Sphere);
        sphere->SetRadius(WheelRadius);
        CPlugTree* wheel = NewCollidableNode(sphere);
        wheel->SetIdName(names[i]);
        wheel->SetLocationTranslation(places[i]);
        wheel->SetFlag(CPlugTree::Flag_UseLocation, true);
        root->AddChild(wheel);
    }
    root->UpdateBBox(true);
    CPlugSolid* solid = new CPlugSolid;
    solid->SetTree(root);
    return solid;
}

// Body i on a 4 x 4 grid 10 m apart, its wheels 5 cm above the ground.
GmIso4 StartAt(u32 i)
{
    GmIso4 location = GmIso4Identity;
    location.m_Trans = {static_cast<f32>(i % 4) * 10.f - 15.f, WheelRadius - 0.5f + 0.05f,
                        static_cast<f32>(i / 4) * 10.f - 15.f};
    return location;
}

// A dynamic zone with gravity, a static ground box whose top is y = 0, and
// the 16 vehicles or the 16 plain bodies.
class CVehicleBenchScene
{
public:
    explicit CVehicleBenchScene(bool vehicles)
    {
        Scheduler();
        m_Zone = new CHmsZoneDynamic;
        m_Gravity = new CHmsForceFieldUniform;
        m_Gravity->SwitchOn();
        m_Zone->AddFieldEmitter(m_Gravity.Get());

        CPlugSurfaceGeom* box = new CPlugSurfaceGeom;
        box->SetSurfType(GmSurfType_Box);
        box->GetSurf()->m_Box = {{0.f, 0.f, 0.f}, {60.f, 1.f, 60.f}};
        CPlugSolid* ground = new CPlugSolid;
        ground->SetTree(NewCollidableNode(box));
        m_Ground = new CHmsItem;
        m_Ground->SetSolid(ground);
        m_Ground->SetCollisionGroup(EHmsCollisionGroup_Build);
        m_Ground->SetIsCollisionStatic(true);
        GmIso4 below = GmIso4Identity;
        below.m_Trans = {0.f, -1.f, 0.f};
        m_Zone->AddItem(m_Ground.Get(), below);

        // The plain bodies take the mass record a vehicle's set-up computes.
        const CMwNodRef<CSceneToyVehicle> reference(new CSceneToyVehicle);
        reference->SetSolid(CMwNodRef<CPlugSolid>(NewBuggySolid()).Get());
        reference->SetBuggy();
        const GmMassProperties mass = reference->GetItem()->GetSolid()->GetMassProperties();

        for (u32 i = 0; i < BodyCount; ++i)
        {
            if (vehicles)
            {
                m_Vehicles.emplace_back(new CSceneToyVehicle);
                CSceneToyVehicle& vehicle = *m_Vehicles.back();
                vehicle.SetSolid(CMwNodRef<CPlugSolid>(NewBuggySolid()).Get());
                vehicle.SetBuggy();
                m_Items.emplace_back(vehicle.GetItem());
            }
            else
            {
                m_Items.emplace_back(new CHmsItem);
                CHmsItem& item = *m_Items.back();
                const CMwNodRef<CPlugSolid> solid(NewBuggySolid());
                solid->GetMassProperties() = mass;
                item.SetSolid(solid.Get());
                item.SetDynamicType(EHmsDynamicType_Solid);
                item.SetCollisionGroup(3);
                item.SetContactInterest(2);
            }
            m_Zone->AddItem(m_Items.back().Get(), StartAt(i));
        }
        CHmsCollisionManager::GetShared()->BuildStaticCollision();
    }

    ~CVehicleBenchScene()
    {
        for (const CMwNodRef<CHmsItem>& item : m_Items)
            m_Zone->RemoveItem(item.Get());
        m_Zone->RemoveItem(m_Ground.Get());
    }

    // Every body back at its start, at rest; the vehicles' inputs set again.
    void Restart()
    {
        for (u32 i = 0; i < BodyCount; ++i)
        {
            m_Items[i]->GetCorpus(0)->SetLocation(StartAt(i), 3);
            m_Items[i]->ResetDynamics();
        }
        for (const CMwNodRef<CSceneToyVehicle>& vehicle : m_Vehicles)
        {
            vehicle->ResetVehicle();
            vehicle->m_InputGas = 1.f;
            vehicle->m_InputSteer = 0.5f;
        }
    }

private:
    CMwNodRef<CHmsZoneDynamic> m_Zone;
    CMwNodRef<CHmsForceFieldUniform> m_Gravity;
    CMwNodRef<CHmsItem> m_Ground;
    std::vector<CMwNodRef<CSceneToyVehicle>> m_Vehicles;
    std::vector<CMwNodRef<CHmsItem>> m_Items;
};

// Real seconds per simulated second of the plain bodies.
double s_PlainSeconds = 0.0;

double RunSeconds(benchmark::State& state, bool vehicles)
{
    CVehicleBenchScene scene(vehicles);
    CBenchLoopClock clock;
    for (auto _ : state)
    {
        scene.Restart();
        for (u32 step = 0; step < StepsPerSecond; ++step)
            Scheduler().Frame();
    }
    const double seconds = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.counters["sim_s_per_real_s"] = benchmark::Counter(seconds > 0 ? 1.0 / seconds : 0.0);
    state.SetItemsProcessed(state.iterations() * BodyCount * StepsPerSecond);
    return seconds;
}

void BM_PlainBodiesSimulatedSecond(benchmark::State& state)
{
    s_PlainSeconds = RunSeconds(state, false);
}
BENCHMARK(BM_PlainBodiesSimulatedSecond)->Unit(benchmark::kMillisecond);

void BM_VehiclesSimulatedSecond(benchmark::State& state)
{
    const double seconds = RunSeconds(state, true);
    state.counters["vehicles_over_plain"] = RatioCounter(seconds, s_PlainSeconds);
}
BENCHMARK(BM_VehiclesSimulatedSecond)->Unit(benchmark::kMillisecond);
} // namespace
