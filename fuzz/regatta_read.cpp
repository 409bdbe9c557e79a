// Fuzz target: a regatta file (".Regatta.Knv") read from outside bytes, then
// raced on as far as the course allows. The bytes are loaded as an engine
// file from memory; a regatta read is bound to its scene (one is made when
// the file holds none), a small site scene is merged in, the course is
// queried component by component, and the line quads are built and put on
// the sea. Every read failure must leave the load without a node; a course
// without ends, marks or mobils must be raced on without reading through
// what is missing.
#include "FuzzScheduler.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwClassInfo.h"
#include "game/GameMobil.h"
#include "geometry/GmIso4.h"
#include "platform/Clock.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqRegatta.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "scene/SceneSoundSource.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <cstddef>
#include <cstdint>

namespace
{
CSystemEngine* Engine()
{
    static CSystemEngine* s_Engine = []
    {
        CMwClassInfo::InitAll();
        return new CSystemEngine;
    }();
    return s_Engine;
}

void RaceOn(COrqRegatta& regatta, CMwCmdBufferCore& core, CPlatformClockManual& clock)
{
    CScene3d* scene = regatta.GetScene();

    CMwNodRef<CScene3d> site(new CScene3d);
    CSceneSector* siteSector = site->AddNewSector();
    CMwNodRef<CSceneMobil> island(new CSceneMobil);
    siteSector->AddMobil(island.Get(), GmIso4Identity);
    CMwNodRef<CSceneSoundSource> surf(new CSceneSoundSource);
    siteSector->AddObject(surf.Get(), GmIso4Identity);
    regatta.MergeSiteScene(site.Get());

    COrqCourseComponent* left = nullptr;
    COrqCourseComponent* right = nullptr;
    regatta.GetStartLineEnds(left, right);
    regatta.GetFinishLineEnds(left, right);
    // A file may list one component twice: the walk is bounded by the count.
    u32 steps = 0;
    for (COrqCourseComponent* mark = regatta.GetFirstMark();
         mark && steps < regatta.GetCourseComponentCount(); mark = regatta.GetNextMark(mark), ++steps)
        mark->GetPosition2D();
    for (u32 i = 0; i < regatta.GetCourseComponentCount(); ++i)
        regatta.GetCourseComponent(i)->GetPosition2D();
    regatta.IsMatchRace();

    regatta.PlaceLines(20.0f);
    regatta.InitStartSlots(4);
    GmIso4 location = GmIso4Identity;
    regatta.PlaceFleetStart(location, regatta.PickStartSlot(), 4, 10.0f);
    regatta.PlaceMatchStart(location, 1, 10.0f);
    regatta.PlayGunSound();
    regatta.SetStartLineDisplay(true, 1, nullptr);
    regatta.SetMarkIndicator(regatta.GetFirstMark(), true, nullptr);
    regatta.SetFinishIndicator(true, nullptr);
    regatta.BuildLineMobil(scene);
    regatta.BuildLineQuads();
    clock.StepMilliseconds(10);
    core.Run();
    regatta.UpdateLineQuads();
    regatta.SetScene(nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    CSystemEngine* engine = Engine();

    CPlatformClockManual clock;
    CPlatformClockScope clockScope(clock);
    CMwCmdBufferCore* core = FuzzStartScheduler();
    {
        CClassicBufferMemory stream;
        if (size > 0)
            stream.Write(data, static_cast<u32>(size));
        CMwNod* out = nullptr;
        bool ok = false;
        {
            CSystemNodArchive loader(engine);
            loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
            ok = loader.LoadFromMemoryKeepFid(&stream, out);
        }
        if (!ok && out)
            __builtin_trap();
        CMwNodRef<CMwNod> nod(out);
        if (nod && nod->IsKindOf(COrqRegatta::ClassId))
            RaceOn(*static_cast<COrqRegatta*>(nod.Get()), *core, clock);
    }
    CMwCmdBufferCore::DeleteInstance();
    return 0;
}
