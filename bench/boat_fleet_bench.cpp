// Fleets of 1, 16 and 64 boats sailing in one sector of a 3D scene, ticked
// through the scheduler as a race ticks them: the game's period table, a
// fixed 16 ms frame (about 60 frames a second), the timed simulation steps
// and the per-frame boat step. The scene holds a wind field (a zone, 50
// gusts, oscillation, every boat's shadow on the others), a current and a
// sea. Each boat has a polar table, the built-in heel curve, a mainsail tree
// for its shadow and hull points under "Assiette"; the "sails" variant also
// gives every boat a mainsail and a genoa of about 500 vertices in its sail
// table, to show what the sail shapes cost; the "spray" variant gives each
// boat of the 16-boat fleet a bow spray (its per-frame emission and ribbon
// of 80 points on the sea).
//
// Baselines measured first in the same run: the same scheduler loop over the
// same scene without boats (the frame's fixed cost) and the 1-boat fleet.
// Reported: boat_steps_per_s, real_time_multiple (simulated seconds per
// wall second), per_boat_vs_1_boat (the boat's share of a frame at this
// fleet size over the same at 1 boat: what shadows add), the frame time
// over the empty scene's and, for the spray, spray_vs_no_spray (the frame
// with the sprays over the same fleet's without them).
#include "../tests/scene/boat/BoatSailTestUtil.h"
#include "BenchSchedulerClock.h"
#include "SameRunRatio.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "plug/text/PlugFileText.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene3d.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyDeventIndicator.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToyMeteoElements.h"
#include "scene/boat/SceneToySea.h"
#include "scene/boat/SceneToyStem.h"
#include "scene/boat/Voile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr u32 FrameMs = 16;
constexpr u32 FramesPerIteration = 60;

const char* const Polar = "VPP_FILE 2 "
                          "10 9 0 0 0.698132 8 0.785398 10 2.617994 12 3.141593 6 3.665191 12 5.497787 10 "
                          "5.585053 8 6.283185 0 0 0 "
                          "20 9 0 0 0.698132 16 0.785398 20 2.617994 24 3.141593 12 3.665191 24 5.497787 20 "
                          "5.585053 16 6.283185 0 0 0 "
                          "1 10 2 0 5 6.283185 5 0 0";

double s_EmptyFrameSeconds = 0.0;
double s_OneBoatSecondsPerBoat[2] = {0.0, 0.0}; // without, with sail meshes
double s_SprayFleetBaselineSeconds = 0.0;       // the same fleet's frame without sprays
constexpr u32 SprayFleetSize = 16;

GmIso4 At(f32 x, f32 z, f32 heading)
{
    GmIso4 location;
    location.SetIdentity();
    location.m_Rot.RotateY(-heading);
    location.SetTranslation(x, 0.0f, z);
    return location;
}

// A sail mesh of about 500 vertices: a 20 x 25 grid over the sail's plane,
// for a parent to own.
CPlugTree* SailMesh(const char* name, f32 zMin, f32 zMax)
{
    constexpr u32 Columns = 20, Rows = 25;
    std::vector<GmVec3> positions;
    for (u32 r = 0; r < Rows; ++r)
        for (u32 c = 0; c < Columns; ++c)
        {
            const f32 u = static_cast<f32>(c) / (Columns - 1), h = static_cast<f32>(r) / (Rows - 1);
            positions.push_back(GmVec3{0.0f, h * 12.0f, zMin + u * (zMax - zMin) * (1.0f - h)});
        }
    return NewSailTree(name, positions);
}

// The class registry, a scheduler on a manual clock with the game's
// periods and a fixed frame time, and a scene with its wind, current and
// sea placed in one sector.
class CBenchWorld
{
public:
    CBenchWorld()
    {
        m_Core = m_Scheduler.GetCore();
        m_Core->SetPeriods(g_MwGamePeriods);
        m_Core->SetFixedFrameTime(true, FrameMs);

        m_Scene = new CScene3d;
        m_Sector = m_Scene->AddNewSector(0);

        m_Wind = new CSceneToyMeteo;
        // Back and forth from a current: the field makes its gusts.
        m_Wind->SetMeteoType(CSceneToyMeteo::MeteoType_Courant);
        m_Wind->SetMeteoType(CSceneToyMeteo::MeteoType_Vent);
        m_Wind->SetForceGlobale(12.0f);
        m_Wind->SetDirectionGlobale(1.2f);
        CSceneToyMeteoElements* gusts = m_Wind->GetMeteoElements();
        gusts->m_MinPosMeteoElement = GmVec2{-400.0f, -400.0f};
        gusts->m_MaxPosMeteoElement = GmVec2{400.0f, 400.0f};
        gusts->Rebuild();
        m_Current = new CSceneToyMeteo;
        m_Current->SetMeteoType(CSceneToyMeteo::MeteoType_Courant);
        m_Current->SetForceGlobale(0.5f);
        m_Sea = new CSceneToySea;
        for (CSceneMobil* toy :
             {static_cast<CSceneMobil*>(m_Wind.Get()), static_cast<CSceneMobil*>(m_Current.Get()),
              static_cast<CSceneMobil*>(m_Sea.Get())})
            m_Sector->AddMobil(toy, At(0, 0, 0));
    }
    ~CBenchWorld()
    {
        for (auto& boat : m_Boats)
        {
            m_Sector->RemoveMobil(boat.Get());
            boat->SetVent(nullptr);
        }
        m_Boats.clear();
        for (CSceneMobil* toy :
             {static_cast<CSceneMobil*>(m_Wind.Get()), static_cast<CSceneMobil*>(m_Current.Get()),
              static_cast<CSceneMobil*>(m_Sea.Get())})
            m_Sector->RemoveMobil(toy);
        m_Scene.Reset();
    }
    CBenchWorld(const CBenchWorld&) = delete;
    CBenchWorld& operator=(const CBenchWorld&) = delete;

    // Boats on a grid 60 apart on headings round the compass.
    void AddBoats(u32 count, bool sailMeshes, bool spray = false)
    {
        m_PolarText->SetText(Polar);
        for (u32 i = 0; i < count; ++i)
        {
            CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
            boat->SetVppFile(m_PolarText.Get());
            auto* root = new CPlugTree;
            root->AddChild(NewSailTree("coque", {{-2, 0, -6}, {2, 0, -6}, {0, 1, 6}}));
            root->AddChild(
                NewSailTree("Assiette", {{-2, 0, -5}, {2, 0, -5}, {-2, 0, 5}, {2, 0, 5}, {0, 0, 0}}));
            CPlugTree* main = NewSailTree("GrandVoile", {{0, 0, 3}, {0, 10, -1}, {0, 0, -1}});
            root->AddChild(main);
            boat->SetTree(root);
            boat->GetBuiltInSail(CSceneToyBoat::Sail_GrandVoile).AttachTree(main);
            boat->CollectHullPoints();
            if (sailMeshes)
            {
                CMwNodRef<CVoile> sails[2] = {new CVoile, new CVoile};
                sails[0]->m_eSailType = CSceneToyBoat::Sail_GrandVoile;
                sails[1]->m_eSailType = CSceneToyBoat::Sail_VoileAvant;
                CPlugTree* meshes[2] = {SailMesh("MainMesh", -1, 3), SailMesh("GenoaMesh", 4, 8)};
                for (u32 k = 0; k < 2; ++k)
                {
                    root->AddChild(meshes[k]);
                    sails[k]->SetVisibleTree(meshes[k]);
                }
                CVoile* table[2] = {sails[0].Get(), sails[1].Get()};
                boat->SetSails(table, 2);
            }
            if (spray)
            {
                CMwNodRef<CSceneToyStem> stem(new CSceneToyStem);
                stem->BuildGeometry(stem->m_NbPointZ, stem->m_Gravity, stem->m_StemDuration);
                boat->AttachObject(stem.Get()); // it enters the scene with the boat
            }
            boat->SetDeventToy(CMwNodRef<CSceneToyDeventIndicator>(new CSceneToyDeventIndicator).Get());
            boat->SetVent(m_Wind.Get());
            boat->SetCourant(m_Current.Get());
            boat->SetSea(m_Sea.Get());
            const f32 x = static_cast<f32>(i % 8) * 60.0f - 210.0f;
            const f32 z = static_cast<f32>(i / 8) * 60.0f - 210.0f;
            m_Sector->AddMobil(boat.Get(), At(x, z, static_cast<f32>(i) * 0.7f));
            m_Boats.push_back(boat);
        }
    }

    // Wall (thread CPU) seconds per frame over the benchmark's loop.
    double Run(benchmark::State& state)
    {
        for (u32 i = 0; i < 30; ++i) // under way before timing
            m_Core->Run();
        const CBenchLoopClock timer;
        for (auto _ : state)
            for (u32 i = 0; i < FramesPerIteration; ++i)
                m_Core->Run();
        const double frames = static_cast<double>(state.iterations()) * FramesPerIteration;
        const double perFrame = timer.SecondsPer(frames);
        const double boats = static_cast<double>(m_Boats.size());
        if (perFrame > 0.0)
        {
            state.counters["real_time_multiple"] = benchmark::Counter(FrameMs * 0.001 / perFrame);
            if (boats > 0)
                state.counters["boat_steps_per_s"] = benchmark::Counter(boats / perFrame);
        }
        state.counters["frame_vs_empty_scene"] = RatioCounter(perFrame, s_EmptyFrameSeconds);
        return perFrame;
    }

private:
    CBenchSchedulerClock m_Scheduler;
    CMwCmdBufferCore* m_Core = nullptr;
    CMwNodRef<CScene3d> m_Scene;
    CSceneSector* m_Sector = nullptr;
    CMwNodRef<CSceneToyMeteo> m_Wind;
    CMwNodRef<CSceneToyMeteo> m_Current;
    CMwNodRef<CSceneToySea> m_Sea;
    CMwNodRef<CPlugFileText> m_PolarText{new CPlugFileText};
    std::vector<CMwNodRef<CSceneToyBoat>> m_Boats;
};

void BM_EmptySceneBaseline(benchmark::State& state)
{
    CBenchWorld world;
    s_EmptyFrameSeconds = world.Run(state);
    state.counters.erase("frame_vs_empty_scene");
}
BENCHMARK(BM_EmptySceneBaseline)->Unit(benchmark::kMicrosecond);

void BM_Fleet(benchmark::State& state)
{
    const u32 count = static_cast<u32>(state.range(0));
    const bool meshes = state.range(1) != 0;
    CBenchWorld world;
    world.AddBoats(count, meshes);
    const double perFrame = world.Run(state);
    // The boats' share of the frame, per boat.
    const double perBoat = (perFrame - s_EmptyFrameSeconds) / count;
    if (count == 1)
        s_OneBoatSecondsPerBoat[meshes ? 1 : 0] = perBoat;
    if (count == SprayFleetSize && !meshes)
        s_SprayFleetBaselineSeconds = perFrame;
    state.counters["per_boat_vs_1_boat"] = RatioCounter(perBoat, s_OneBoatSecondsPerBoat[meshes ? 1 : 0]);
}
// Without sail meshes, then with them; the 1-boat fleet of each first.
BENCHMARK(BM_Fleet)
    ->ArgNames({"boats", "sails"})
    ->Args({1, 0})
    ->Args({16, 0})
    ->Args({64, 0})
    ->Args({1, 1})
    ->Args({16, 1})
    ->Args({64, 1})
    ->Unit(benchmark::kMicrosecond);

// The 16-boat fleet with a bow spray on every boat, over the same fleet
// without (measured above in the same run).
void BM_FleetWithSpray(benchmark::State& state)
{
    CBenchWorld world;
    world.AddBoats(SprayFleetSize, false, true);
    const double perFrame = world.Run(state);
    state.counters["spray_vs_no_spray"] = RatioCounter(perFrame, s_SprayFleetBaselineSeconds);
}
BENCHMARK(BM_FleetWithSpray)->Unit(benchmark::kMicrosecond);
} // namespace
