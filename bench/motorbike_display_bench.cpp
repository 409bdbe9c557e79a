// The motorbike's display step: 16 replica bikes in a sector, each with a
// 20-bone rider and its five poses, its wheels, lights, brake glow, trails
// and particle mobils, shown for one frame each (the blend of two states,
// the wheels, rider pose, mixer, lights and effects); beside the blend of
// the same two states alone. The display benchmark reports its time over
// the blend's: what the presentation adds to the state a frame shows.
#include "BenchSchedulerClock.h"
#include "SameRunRatio.h"

#include "anim/FuncSkel.h"
#include "anim/FuncSkelValues.h"
#include "light/GxLightPoint.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeLight.h"
#include "plug/visual/PlugVisualQuads.h"
#include "scene/Scene3d.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneToyMotorbike.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// Each benchmark iteration covers every one of these bikes, so time per bike is elapsed time over
// iterations × 16.
constexpr u32 DisplayBikes = 16;
// The bone nodes in NewDisplayBikeSolid and the skeleton's bone ids in SDisplayScene are both
// built from this count with the same "RiderBone" + index names, so the two sets line up name for
// name.
constexpr u32 RiderBones = 20;

// A function-local static, so one scheduler is created on the first call and shared by every scene
// until the program ends.
CBenchSchedulerClock& DisplayScheduler()
{
    static CBenchSchedulerClock scheduler;
    return scheduler;
}

// A root with a rider bone chain and the presentation nodes.
CPlugSolid* NewDisplayBikeSolid()
{
    CPlugTree* root = new CPlugTree;
    for (u32 bone = 0; bone < RiderBones; ++bone)
    {
        CPlugTree* node = new CPlugTree;
        // Builds "RiderBone0" to "RiderBone19", the same strings the skeleton's MwId bone ids are
        // created from.
        const std::string name = "RiderBone" + std::to_string(bone);
        node->SetIdName(name.c_str());
        node->SetUseLocation(true);
        root->AddChild(node);
    }
    // Each of these nodes gets a quad visual with a material shader. The local refs are released
    // at the end of each pass, after SetVisual has received the pointers.
    for (const char* name : {"WheelFront", "WheelBack", "(1) "})
    {
        CPlugTree* node = new CPlugTree;
        node->SetIdName(name);
        node->SetUseLocation(true);
        CMwNodRef<CPlugShader> shader(new CPlugShaderMaterial);
        CMwNodRef<CPlugVisual> visual(new CPlugVisualQuads);
        node->SetVisual(visual.Get(), shader.Get(), false);
        root->AddChild(node);
    }
    // One point-light node for each of the front wheel, back wheel and brake, each with its own
    // GxLightPoint.
    for (const char* name : {"FrontWheelLight", "BackWheelLight", "BrakeLight"})
    {
        CPlugTreeLight* node = new CPlugTreeLight;
        node->SetIdName(name);
        CMwNodRef<GxLightPoint> light(new GxLightPoint);
        node->SetLight(light.Get());
        root->AddChild(node);
    }
    CPlugSolid* solid = new CPlugSolid;
    solid->SetTree(root);
    return solid;
}

// Both benchmarks build this same scene, so the blend and the display step run over identical
// bikes, poses and states.
struct SDisplayScene
{
    // m_Sector is initialised from m_Scene, which is only valid because m_Scene is declared before
    // m_Sector.
    SDisplayScene() : m_Scene(new CScene3d), m_Sector(m_Scene->AddNewSector(0))
    {
        // Called only for its side effect, so the shared scheduler exists before any bike is
        // created.
        DisplayScheduler();
        // One skeleton is shared by every pose of every bike.
        CMwNodRef<CFuncSkel> skel(new CFuncSkel);
        skel->GetBoneIds().SetCount(RiderBones);
        for (u32 bone = 0; bone < RiderBones; ++bone)
            skel->GetBoneIds()[bone] = MwId::CreateFromName(("RiderBone" + std::to_string(bone)).c_str());
        for (u32 i = 0; i < DisplayBikes; ++i)
        {
            m_Bikes.push_back(new CSceneToyMotorbike);
            CSceneToyMotorbike& bike = *m_Bikes.back();
            bike.SetSolid(CMwNodRef<CPlugSolid>(NewDisplayBikeSolid()).Get());
            // Four pose members get a pose each. In pose k, bone b is translated to (k, b, 0), so
            // pose 2's bone 5 sits at (2, 5, 0).
            const u32 members[] = {
                CSceneToyMotorbike::Member_StandardPose, CSceneToyMotorbike::Member_FullLeftPose,
                CSceneToyMotorbike::Member_FullRightPose, CSceneToyMotorbike::Member_FullStandPose};
            for (u32 k = 0; k < 4; ++k)
            {
                CMwNodRef<CFuncSkelValues> pose(new CFuncSkelValues);
                pose->SetSkel(skel.Get());
                for (u32 bone = 0; bone < RiderBones; ++bone)
                    pose->GetValues()[bone].m_Trans =
                        GmVec3{static_cast<f32>(k), static_cast<f32>(bone), 0.f};
                bike.SetPose(members[k], pose.Get());
            }
            // Called after the solid and the poses are set.
            bike.OnLoaded();
            GmIso4 location = GmIso4Identity;
            // Bikes sit 4 units apart along x, so bike 15 is at x = 60.
            location.m_Trans = GmVec3{4.f * static_cast<f32>(i), 0.f, 0.f};
            m_Sector->AddMobil(&bike, location);
            bike.SetZombie(true);
            // The previous and current states differ in lean (-0.3 against 0.3) and in forward
            // speed (10 against 20), so blending them yields changing values.
            bike.m_PreviousState.m_Lean = -0.3f;
            bike.m_CurrentState.m_Lean = 0.3f;
            bike.m_PreviousState.m_ForwardSpeed = 10.f;
            bike.m_CurrentState.m_ForwardSpeed = 20.f;
            bike.m_CurrentState.m_Brake = 0.5f;
            bike.m_CurrentState.m_BackWheelAngle = 1.f;
            for (MotorbikeState* state : {&bike.m_PreviousState, &bike.m_CurrentState})
                state->Set(MotorbikeState::Flag_OnGround, true);
        }
    }
    // The body runs before the members are destroyed, so each bike is detached while the scene and
    // sector refs are still held.
    ~SDisplayScene()
    {
        for (auto& bike : m_Bikes)
            bike->Detach();
    }

    CMwNodRef<CScene3d> m_Scene;
    CSceneSector* m_Sector;
    std::vector<CMwNodRef<CSceneToyMotorbike>> m_Bikes;
};

// Written by the baseline, which is registered first, and read by BM_MotorbikeDisplayStep. It
// stays 0.0 if the baseline has not run.
double s_BlendSeconds = 0.0;

void BM_MotorbikeStateBlendBaseline(benchmark::State& state)
{
    SDisplayScene scene;
    // The clock is created after the scene is built, so the setup is not counted in the time.
    CBenchLoopClock clock;
    f32 x = 0.f;
    for (auto _ : state)
    {
        // The blend factor steps by 0.01 and wraps to 0 once it reaches 0.9. It stays below 0.91
        // and changes on every iteration.
        x = x < 0.9f ? x + 0.01f : 0.f;
        for (auto& bike : scene.m_Bikes)
            CSceneToyMotorbike::InterpolateState(bike->m_DisplayState, bike->m_PreviousState,
                                                 bike->m_CurrentState, x);
        // Keeps the blended results from being optimised away.
        benchmark::DoNotOptimize(scene.m_Bikes.back()->m_DisplayState.m_Lean);
    }
    state.SetItemsProcessed(state.iterations() * DisplayBikes);
    s_BlendSeconds = clock.SecondsPer(static_cast<double>(state.iterations()) * DisplayBikes);
}
BENCHMARK(BM_MotorbikeStateBlendBaseline);

void BM_MotorbikeDisplayStep(benchmark::State& state)
{
    SDisplayScene scene;
    CBenchLoopClock clock;
    // The display step takes no blend factor from this loop, unlike the baseline.
    for (auto _ : state)
        for (auto& bike : scene.m_Bikes)
            bike->StepDisplay();
    state.SetItemsProcessed(state.iterations() * DisplayBikes);
    const double seconds = clock.SecondsPer(static_cast<double>(state.iterations()) * DisplayBikes);
    // Per-bike display time over per-bike blend time: for example, 2 µs over 0.1 µs gives 20.
    state.counters["display_over_blend"] = RatioCounter(seconds, s_BlendSeconds);
}
BENCHMARK(BM_MotorbikeDisplayStep);
} // namespace
