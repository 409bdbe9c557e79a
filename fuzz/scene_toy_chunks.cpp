// Fuzz target: a node of a registered scene-toy class read from outside
// bytes. The first byte chooses the class (modulo the list below); the rest
// is a binary .Knv file in memory whose main node must be of that class. A
// load must succeed with a node of the class or fail with none; what loads
// is driven once (the gauge at a progress, the weather particles set up and
// updated) and released.
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "hms/HmsCamera.h"
#include "scene/toys/SceneExtraFlocking.h"
#include "scene/toys/SceneMobilFlockAttractor.h"
#include "scene/toys/SceneMobilSnow.h"
#include "scene/toys/SceneToyBroomstick.h"
#include "scene/toys/SceneToyCharacter.h"
#include "scene/toys/SceneToyDisplayProgress.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace
{
// Later toys add their classes here (and seeds whose first byte is the index).
constexpr u32 s_ToyClasses[] = {CSceneToyDisplayProgress::ClassId,  CSceneMobilSnow::ClassId,
                                CSceneMobilFlockAttractor::ClassId, CSceneToyCharacter::ClassId,
                                CSceneToyBroomstick::ClassId,       CSceneExtraFlocking::ClassId};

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
    else if (nod.IsKindOf(CSceneMobilFlockAttractor::ClassId))
    {
        auto& attractor = static_cast<CSceneMobilFlockAttractor&>(nod);
        (void)attractor.GetWeight(5.f, 10.f);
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
