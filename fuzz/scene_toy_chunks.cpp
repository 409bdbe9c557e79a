// Fuzz target: a node of a registered scene-toy class read from outside
// bytes. The first byte chooses the class (modulo the list below); the rest
// is a binary .Knv file in memory whose main node must be of that class. A
// load must succeed with a node of the class or fail with none; what loads
// is driven once (the gauge at a progress, the weather particles set up and
// updated, a particle burst and step, a trail set up and updated, the leaves
// reset, moved and written, the building regenerated, its units changed and
// a kit added, the train placed on a path and stepped, the subway ridden,
// the leash stepped, the traffic graph queried and a path bound to it, a
// traffic path and vehicle run on a route, the other toys set up and run a
// step) and released.
#include "anim/FuncKeysPath.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "geometry/GmQuat.h"
#include "hms/HmsCamera.h"
#include "hms/HmsContact.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "plug/generator/PlugBuildingKit.h"
#include "plug/tree/PlugTreeBuilding.h"
#include "scene/ScenePath.h"
#include "scene/toys/SceneExtraFlocking.h"
#include "scene/toys/SceneExtraFlockingCharacters.h"
#include "scene/toys/SceneMobilBuilding.h"
#include "scene/toys/SceneMobilClouds.h"
#include "scene/toys/SceneMobilFlockAttractor.h"
#include "scene/toys/SceneMobilLeaves.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneMobilSnow.h"
#include "scene/toys/SceneMobilTraffic.h"
#include "scene/toys/SceneMotorbikeEnvMaterial.h"
#include "scene/toys/SceneToyBird.h"
#include "scene/toys/SceneToyBroomstick.h"
#include "scene/toys/SceneToyCharacter.h"
#include "scene/toys/SceneToyControlPannel.h"
#include "scene/toys/SceneToyDisplayGraph.h"
#include "scene/toys/SceneToyDisplayHistogram.h"
#include "scene/toys/SceneToyDisplayProgress.h"
#include "scene/toys/SceneToyFilaments.h"
#include "scene/toys/SceneToyLeash.h"
#include "scene/toys/SceneToyMotorbike.h"
#include "scene/toys/SceneToySandYacht.h"
#include "scene/toys/SceneToySubway.h"
#include "scene/toys/SceneToyTrail.h"
#include "scene/toys/SceneToyTrain.h"
#include "scene/toys/SceneToyVehicle.h"
#include "scene/toys/SceneToyVehicleDunestrel.h"
#include "scene/toys/SceneToyVehicleTuning.h"
#include "scene/toys/SceneToyVehicleTunings.h"
#include "scene/toys/SceneTrafficGraph.h"
#include "scene/toys/SceneTrafficPath.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace
{
// Later toys add their classes here (and seeds whose first byte is the index).
constexpr u32 s_ToyClasses[] = {CSceneToyDisplayProgress::ClassId,
                                CSceneMobilSnow::ClassId,
                                CSceneMobilParticlesFX::ClassId,
                                CSceneToyTrail::ClassId,
                                CSceneMobilLeaves::ClassId,
                                CSceneToyFilaments::ClassId,
                                CSceneToyControlPannel::ClassId,
                                CSceneToyDisplayGraph::ClassId,
                                CSceneToyDisplayHistogram::ClassId,
                                CSceneMobilClouds::ClassId,
                                CSceneMobilFlockAttractor::ClassId,
                                CSceneToyCharacter::ClassId,
                                CSceneToyBroomstick::ClassId,
                                CSceneExtraFlocking::ClassId,
                                CSceneToyVehicleTuning::ClassId,
                                CSceneToyVehicleTunings::ClassId,
                                CSceneToyVehicle::ClassId,
                                CSceneToyVehicleDunestrel::ClassId,
                                CSceneToyBird::ClassId,
                                CSceneExtraFlockingCharacters::ClassId,
                                CSceneToyMotorbike::ClassId,
                                CSceneMotorbikeEnvMaterial::ClassId,
                                CSceneToySandYacht::ClassId,
                                CSceneMobilBuilding::ClassId,
                                CSceneToyTrain::ClassId,
                                CSceneToySubway::ClassId,
                                CSceneToyLeash::ClassId,
                                CSceneTrafficGraph::ClassId,
                                CSceneTrafficPath::ClassId,
                                CSceneMobilTraffic::ClassId};

CSystemEngine* Engine()
{
    static CSystemEngine* s_Engine = nullptr;
    if (!s_Engine)
    {
        CMwClassInfo::InitAll();
        s_Engine = new CSystemEngine;
    }
    return s_Engine;
}

void Drive(CMwNod& nod)
{
    if (nod.IsKindOf(CSceneToyDisplayProgress::ClassId))
    {
        auto& gauge = static_cast<CSceneToyDisplayProgress&>(nod);
        gauge.SetProgress(0.5f);
        gauge.SetProgress(2.0f);
    }
    else if (nod.IsKindOf(CSceneMobilSnow::ClassId))
    {
        auto& snow = static_cast<CSceneMobilSnow&>(nod);
        snow.SetupKindPlain(CSceneMobilSnow::Kind_Rain, 4);
        const CMwNodRef<CHmsCamera> camera(new CHmsCamera);
        snow.UpdateAroundCamera(camera.Get());
    }
    else if (nod.IsKindOf(CSceneMobilParticlesFX::ClassId))
    {
        // One burst and one frame's step, as an owner and the scheduler drive it.
        auto& fx = static_cast<CSceneMobilParticlesFX&>(nod);
        fx.EmitBurst({0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 0.5f, 0, 0);
        u32 next = 0;
        fx.EmitAlongSegment(next, 20, {0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 1.f, 0.f}, 0.f,
                            1.f);
        fx.Update();
    }
    else if (nod.IsKindOf(CSceneToyTrail::ClassId))
    {
        // The trail set up from what the file gave it, then one frame.
        auto& trail = static_cast<CSceneToyTrail&>(nod);
        const CMwNodRef<CSceneMobil> owner(new CSceneMobil);
        const u32 rings = trail.GetRingCount() <= CSceneToyTrail::MaxRingCount ? trail.GetRingCount() : 8;
        if (trail.Init(22, owner.Get(), nullptr, trail.m_SeedPos, {0.f, 0.f, 1.f}, {0.f, 1.f, 0.f},
                       {0.5f, 0.25f}, 1.f, rings, 3, trail.m_TileV, nullptr, false))
        {
            trail.SetActive(true);
            trail.UpdateTrail();
        }
    }
    else if (nod.IsKindOf(CSceneToyVehicleTunings::ClassId))
    {
        // A list from a file always has a current tuning.
        const auto& tunings = static_cast<CSceneToyVehicleTunings&>(nod);
        if (!tunings.GetCurrent() || tunings.GetCurrentIndex() >= tunings.GetCount())
            __builtin_trap();
    }
    else if (nod.IsKindOf(CSceneToyVehicle::ClassId))
    {
        // The vehicle's set-up and two physics steps and frames, as the
        // managed scene and the scheduler run them.
        auto& vehicle = static_cast<CSceneToyVehicle&>(nod);
        vehicle.m_InputGas = 1.f;
        vehicle.m_InputSteer = -1.f;
        vehicle.SetMaxSpeed(100.f);
        vehicle.UpdateInertiaParams();
        for (int step = 0; step < 2; ++step)
        {
            vehicle.PhysicsStep(0.01f);
            vehicle.Behave();
        }
        if (nod.IsKindOf(CSceneToySandYacht::ClassId))
        {
            // The yacht's wheels, wind and presentation on what the file gave it.
            auto& yacht = static_cast<CSceneToySandYacht&>(nod);
            yacht.SetWind(1.f, 20.f);
            yacht.m_IsJumpRequested = 1;
            (void)yacht.GetSailDrive();
            yacht.RippleSail(1000);
            yacht.SetupWheels(true);
            yacht.PhysicsStep(0.01f);
            yacht.Behave();
        }
        if (nod.IsKindOf(CSceneToyVehicleDunestrel::ClassId))
        {
            auto& car = static_cast<CSceneToyVehicleDunestrel&>(nod);
            car.UpdateEngineSound();
            car.Horn();
            (void)car.GetEngineFrequency();
        }
    }
    else if (nod.IsKindOf(CSceneMobilLeaves::ClassId))
    {
        auto& leaves = static_cast<CSceneMobilLeaves&>(nod);
        leaves.ResetLeaves();
        leaves.Move(25.f); // past the first respawn
        leaves.Move(0.5f);
        leaves.WriteVisual();
    }
    else if (nod.IsKindOf(CSceneToyFilaments::ClassId))
    {
        auto& filaments = static_cast<CSceneToyFilaments&>(nod);
        filaments.Update(); // the tree read, whatever its root visual
        filaments.SetupDefault();
        filaments.Update();
    }
    else if (nod.IsKindOf(CSceneToyControlPannel::ClassId))
    {
        auto& panel = static_cast<CSceneToyControlPannel&>(nod);
        panel.Build(CSceneToyControlPannel::Option_Selector | CSceneToyControlPannel::Option_Arrows, nullptr,
                    nullptr);
        panel.FillItems(nullptr, 5, 2, 0);
        panel.Update();
        panel.ScrollDown(true);
        panel.MoveSelection(CSceneToyControlPannel::Move_Next);
    }
    else if (nod.IsKindOf(CSceneToyDisplayGraph::ClassId))
    {
        auto& graph = static_cast<CSceneToyDisplayGraph&>(nod);
        const CSceneToyDisplayGraph::SGraphCurveSpec curve{CSceneToyDisplayGraph::Draw_Segment, 1.f, 0.f,
                                                           0.f};
        graph.Setup({&curve, 1}, 8, 4, {}, true);
        const f32 value = 0.5f;
        graph.AddValues({&value, 1});
        u8 column[8 * 4];
        graph.FillColumn(4, true, column);
    }
    else if (nod.IsKindOf(CSceneToyDisplayHistogram::ClassId))
    {
        auto& histogram = static_cast<CSceneToyDisplayHistogram&>(nod);
        const f32 values[2] = {0.25f, 0.75f};
        const CSceneToyDisplayHistogram::Colour colours[2] = {};
        histogram.Setup(values, colours, colours[0], 2, 0.9f);
    }
    else if (nod.IsKindOf(CSceneMobilClouds::ClassId))
    {
        auto& clouds = static_cast<CSceneMobilClouds&>(nod);
        const CMwNodRef<CHmsCamera> camera(new CHmsCamera);
        bool visible = false;
        clouds.OnCameraRender(camera.Get(), &visible);
        clouds.UpdateShading(); // in no sector: nothing
        clouds.UpdateLighting();
    }
    else if (nod.IsKindOf(CSceneExtraFlocking::ClassId))
    {
        auto& flock = static_cast<CSceneExtraFlocking&>(nod);
        flock.Start();
        flock.StepNeighbours();
        flock.UpdateBirdFrames();
        flock.Stop();
    }
    else if (nod.IsKindOf(CSceneToyBroomstick::ClassId))
    {
        auto& rider = static_cast<CSceneToyBroomstick&>(nod);
        rider.m_InputBrake = 1;
        rider.UpdateAnimation();
        rider.StepFlight();
    }
    else if (nod.IsKindOf(CSceneToyCharacter::ClassId))
    {
        auto& character = static_cast<CSceneToyCharacter&>(nod);
        character.SetActiveManager(0);
        character.UpdateTime();
        character.RemoveManager(0);
    }
    else if (nod.IsKindOf(CSceneMobilBuilding::ClassId))
    {
        // Whatever the file gave: no kit slot is null, and the building
        // regenerates, changes its units and takes and loses a kit.
        auto& mobil = static_cast<CSceneMobilBuilding&>(nod);
        if (CPlugTreeBuilding* tree = mobil.GetBuildingTree())
        {
            for (u32 k = 0; k < tree->GetKitCount(); ++k)
                if (!tree->GetKit(k))
                    __builtin_trap();
            tree->Generate(true);
            s32 w = 0, h = 0;
            tree->GetUnitSize(w, h);
            tree->SetUnitSize(w ^ 1, h);
            tree->Generate(true);
            const CMwNodRef<CPlugBuildingKit> kit(new CPlugBuildingKit);
            tree->AddKit(kit.Get());
            mobil.RemoveKit(0);
        }
    }
    else if (nod.IsKindOf(CSceneMobilFlockAttractor::ClassId))
    {
        auto& attractor = static_cast<CSceneMobilFlockAttractor&>(nod);
        (void)attractor.GetWeight(5.f, 10.f);
    }
    else if (nod.IsKindOf(CSceneToyBird::ClassId))
    {
        // The flock the file names stepped, gathered again, then dissolved.
        auto& bird = static_cast<CSceneToyBird&>(nod);
        if (CSceneToyBird* master = bird.GetFlockMaster())
            master->FlockStep();
        bird.MakeFlockMaster();
        bird.FlockStep();
        bird.LeaveFlock();
    }
    else if (nod.IsKindOf(CSceneExtraFlockingCharacters::ClassId))
    {
        auto& crowd = static_cast<CSceneExtraFlockingCharacters&>(nod);
        crowd.Start();
        crowd.StepWalkers();
        crowd.Kill();
        crowd.Stop();
    }
    else if (nod.IsKindOf(CSceneToyMotorbike::ClassId))
    {
        // The bike placed as a point body on a ground contact of the ground
        // kind 1 and a wall, stepped with gas, brake and steering, its state
        // written and read back, then taken out of the zone.
        auto& bike = static_cast<CSceneToyMotorbike&>(nod);
        const CMwNodRef<CHmsZone> zone(new CHmsZone);
        CHmsItem* item = bike.GetItem();
        item->SetDynamicType(EHmsDynamicType_Point);
        zone->AddItem(item, GmIso4Identity);
        bike.m_InputGas = 1.f;
        bike.m_InputSteer = 1.f;
        bike.m_FallCondition = CSceneToyMotorbike::FallCondition_SpeedAndAngle;
        for (u32 step = 0; step < 4; ++step)
        {
            if (CHmsCorpus* corpus = item->GetMainCorpus())
            {
                corpus->ClearContacts();
                CHmsContact ground;
                ground.m_Normal = GmVec3{0.f, 1.f, 0.f};
                ground.m_OtherSurfaceId = 0x0101;
                ground.m_Reserved = 500;
                corpus->GetContacts().Add(ground);
                CHmsContact wall;
                wall.m_Normal = GmVec3{0.f, 0.f, -1.f};
                wall.m_OtherSurfaceId = 0x0203;
                corpus->GetContacts().Add(wall);
            }
            bike.m_InputBrake = step == 1 ? 1.f : 0.f;
            bike.Simulate(10 * (step + 1), 10);
        }
        CClassicBufferMemory state;
        bike.WriteMotorbikeState(state);
        state.Rewind();
        bike.ReadStateNow(state);
        item->DetachFromZones();
    }
    else if (nod.IsKindOf(CSceneTrafficGraph::ClassId))
    {
        // Every query over whatever the file gave, and a path bound to it.
        auto& graph = static_cast<CSceneTrafficGraph&>(nod);
        const u32 edges = graph.GetEdgeCount() < 64 ? graph.GetEdgeCount() + 1 : 64;
        std::vector<u16> route;
        u16 node = 0;
        for (u32 e = 0; e < edges; ++e)
        {
            (void)graph.FindRoute(0, static_cast<u16>(e), route);
            (void)graph.SharedNode(static_cast<u16>(e), 0, node, true);
            (void)graph.FindEdge(static_cast<u16>(e), 0);
            (void)graph.IsNodeIsolated(static_cast<u16>(e));
        }
        (void)graph.FindNearestNode({1.f, 2.f, 3.f});
        const CMwNodRef<CSceneTrafficPath> path(new CSceneTrafficPath);
        path->AddEdge(0);
        path->SetGraph(&graph, true);
        (void)path->GetStartObject();
    }
    else if (nod.IsKindOf(CSceneTrafficPath::ClassId))
    {
        auto& path = static_cast<CSceneTrafficPath&>(nod);
        for (u32 i = 0; i < 7; ++i)
            (void)path.GetScenePathLength(i);
        const CMwNodRef<CSceneTrafficGraph> graph(new CSceneTrafficGraph);
        graph->AddNode({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f});
        graph->AddNode({1.f, 0.f, 0.f}, {1.f, 0.f, 0.f});
        graph->AddEdge(0, 1);
        path.SetGraph(graph.Get(), true);
        (void)path.GetStartObject();
        // A vehicle on the route, switched on and off.
        const CMwNodRef<CSceneMobilTraffic> car(new CSceneMobilTraffic);
        for (u32 kind = 0; kind < 2; ++kind)
        {
            car->m_Kind = kind;
            car->m_Speed = 2;
            car->SetTrafficPath(&path);
            car->SetTimeOffset(0.5f);
        }
        car->Refresh(false);
    }
    else if (nod.IsKindOf(CSceneMobilTraffic::ClassId))
    {
        // The vehicle on a route of the kind and speed the file gave.
        auto& car = static_cast<CSceneMobilTraffic&>(nod);
        const CMwNodRef<CSceneTrafficPath> path(new CSceneTrafficPath);
        const CMwNodRef<CScenePath> scenePath(new CScenePath);
        for (u32 slot = 0; slot < CSceneTrafficPath::ScenePathCount; slot += 2)
            path->SetScenePath(slot, scenePath.Get());
        car.SetTimeOffset(car.GetTimeOffset());
        car.SetTrafficPath(path.Get());
        car.SetTimeOffset(3.f);
        car.Refresh(true);
        car.Refresh(false);
    }
    else if (nod.IsKindOf(CSceneMotorbikeEnvMaterial::ClassId))
    {
        auto& material = static_cast<CSceneMotorbikeEnvMaterial&>(nod);
        material.AcquireSounds(); // no audio port here: nothing
        material.ReleaseSounds();
    }
    else if (nod.IsKindOf(CSceneToyTrain::ClassId))
    {
        // The cars of what the file gave placed on a short straight path,
        // stepped, interpolated; no car is missing.
        auto& train = static_cast<CSceneToyTrain&>(nod);
        const CMwNodRef<CScenePath> path(new CScenePath);
        path->SetIdName("FuzzRails");
        const CMwNodRef<CFuncKeysPath> keys(new CFuncKeysPath);
        const GmQuat q{1.f, 0.f, 0.f, 0.f};
        keys->InsertKey(0.f, GmVec3{0.f, 0.f, 0.f}, q, GmVec3{1.f, 0.f, 0.f});
        keys->InsertKey(10.f, GmVec3{100.f, 0.f, 0.f}, q, GmVec3{1.f, 0.f, 0.f});
        path->AddSegment(keys.Get(), nullptr);
        train.SetPath(path.Get());
        train.PlaceCars(5.f);
        train.StepTrain();
        train.InterpolateTrain();
        train.PushContacts();
        const CPlugTree* tree = train.GetTree();
        if ((train.GetWagon() || train.GetLoco()) &&
            (!tree || tree->GetChildCount() != train.m_NbCars || train.m_NbCars > CSceneToyTrain::MaxCars))
            __builtin_trap();
        CClassicBufferMemory state;
        train.WriteTrainState(state);
        state.Rewind();
        train.ReadStateNow(state);
    }
    else if (nod.IsKindOf(CSceneToySubway::ClassId))
    {
        // Built on loading: one child a line and a cube; then ridden.
        auto& subway = static_cast<CSceneToySubway&>(nod);
        const CPlugTree* tree = subway.GetTree();
        if (!tree || tree->GetChildCount() != subway.GetLines().GetCount() + subway.GetCubes().GetCount())
            __builtin_trap();
        subway.CreateDefaultPathFromCurrentLocation();
        subway.Behave();
        subway.m_PathPosition = 1.e6f;
        subway.Behave();
        subway.SwitchOff();
    }
    else if (nod.IsKindOf(CSceneToyLeash::ClassId))
    {
        auto& leash = static_cast<CSceneToyLeash&>(nod);
        leash.StepConstraint();
        leash.UpdateLine();
        leash.CreateLine();
        leash.UpdateTopology();
        leash.PlaceAll(GmVec3{1.f, 2.f, 3.f}, nullptr);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    CSystemEngine* engine = Engine();
    const u32 classId = s_ToyClasses[data[0] % std::size(s_ToyClasses)];
    CClassicBufferMemory stream;
    stream.Write(data + 1, static_cast<u32>(size - 1));
    CMwNod* out = nullptr;
    bool loaded = false;
    {
        CSystemNodArchive loader(engine);
        loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
        loader.SetExpectedClassId(classId);
        loaded = loader.LoadFromMemory(&stream, out);
    }
    if (loaded != (out != nullptr) || (out && !out->IsKindOf(classId)))
        __builtin_trap();
    engine->RemoveMemoryFid(&stream);
    if (out)
    {
        const CMwNodRef<CMwNod> held(out);
        Drive(*out);
    }
    return 0;
}
