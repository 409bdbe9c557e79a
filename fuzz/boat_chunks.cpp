// Fuzz target: a boat file (".Boat.Knv": the boat with its parameters,
// sails, manoeuvres, sounds and stem) or one of its parts, or the sea with
// its swell tables, read from outside bytes (NodFileFuzz.h: the first byte
// chooses the class of the list below, the rest is the .Knv file). What
// loads is worked once: a boat is put in a 3D sector on a calm sea and
// stepped a few frames with a sail change and a tack between them; a sea is
// put in a sector and sampled, a swell or a swell table sampled at a few
// points and times with a change of wind; a stem started on a flat height
// source, emitting and stepped.
#include "FuzzScheduler.h"
#include "NodFileFuzz.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "geometry/GmIso4.h"
#include "platform/Clock.h"
#include "scene/Scene3d.h"
#include "scene/SceneSector.h"
#include "scene/boat/BoatParam.h"
#include "scene/boat/BoatSounds.h"
#include "scene/boat/Manoeuvre.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToySea.h"
#include "scene/boat/SceneToySeaHoule.h"
#include "scene/boat/SceneToySeaHouleTable.h"
#include "scene/boat/SceneToyStem.h"
#include "scene/boat/Voile.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace
{
// Later boat and sea classes add their classes here (and seeds whose first byte is the index).
constexpr u32 s_BoatClasses[] = {
    CSceneToyBoat::ClassId, CBoatParam::ClassId,        CVoile::ClassId,
    CManoeuvre::ClassId,    CBoatSounds::ClassId,       CSceneToyStem::ClassId,
    CSceneToySea::ClassId,  CSceneToySeaHoule::ClassId, CSceneToySeaHouleTable::ClassId};

constexpr f32 s_Points[][2] = {{0.f, 0.f}, {12.5f, -3.f}, {-1.e4f, 1.e4f}, {3.e6f, -7.f}};

void Step(CMwCmdBufferCore& core, CPlatformClockManual& clock, u32 ms)
{
    clock.StepMilliseconds(ms);
    core.Run();
}

void SailBoat(CSceneToyBoat& boat, CMwCmdBufferCore& core, CPlatformClockManual& clock)
{
    const CMwNodRef<CScene3d> scene(new CScene3d);
    CSceneSector* sector = scene->AddNewSector();
    const CMwNodRef<CSceneToySea> sea(new CSceneToySea);
    sector->AddMobil(sea.Get(), GmIso4Identity);
    sector->AddMobil(&boat, GmIso4Identity);
    boat.SetSea(sea.Get());
    for (u32 frame = 0; frame < 6; ++frame)
    {
        Step(core, clock, 50);
        boat.Update();
        if (frame == 2)
            boat.ChangeSailForCourse();
        if (frame == 3)
        {
            boat.SetTargetAngleBarre(0.6f);
            boat.ToggleSailState();
        }
    }
    (void)boat.GetBestUpwindAngle(5.f, 0);
    (void)boat.GetBestDownwindAngle(25.f, 1);
    boat.SetSea(nullptr);
    sector->RemoveMobil(&boat);
    sector->RemoveMobil(sea.Get());
}

void SampleSea(CSceneToySea& sea)
{
    const CMwNodRef<CScene3d> scene(new CScene3d);
    CSceneSector* sector = scene->AddNewSector();
    sector->AddMobil(&sea, GmIso4Identity);
    for (const auto& p : s_Points)
    {
        f32 height = 0.f;
        (void)sea.GetHeight(p[0], p[1], height);
    }
    sector->RemoveMobil(&sea);
}

void SampleHoule(CSceneToySeaHoule& houle)
{
    houle.SetWind(1.f, 8.f);
    for (const auto& p : s_Points)
        for (f32 t : {0.f, 2.5f, 1.e5f})
        {
            f32 height = 0.f;
            f32 foam = 0.f;
            houle.GetHeight(p[0], p[1], height, t);
            houle.GetHeightAndFoam(p[0], p[1], height, foam, t);
        }
}

void SampleTable(CSceneToySeaHouleTable& table)
{
    table.SetWind(-2.f, 30.f);
    (void)table.GetTotalAmplitude();
    for (const auto& p : s_Points)
        for (f32 t : {0.f, 7.f})
        {
            f32 height = 0.f;
            (void)table.GetHeight(p[0], p[1], height, t);
            (void)table.GetHeightAndFoam(p[0], p[1], height, t);
        }
    const CMwNodRef<CSceneToySea> sea(new CSceneToySea);
    sea->SetHouleTable(&table);
    f32 height = 0.f;
    (void)sea->GetHeight(1.f, 2.f, height);
    sea->SetHouleTable(nullptr);
}

u32 FlatSea(const void*, f32, f32, f32& height)
{
    height = 0.f;
    return 1;
}

void RunStem(CSceneToyStem& stem, CMwCmdBufferCore& core, CPlatformClockManual& clock)
{
    stem.SetHeightSource(nullptr, &FlatSea);
    stem.Start();
    for (u32 frame = 0; frame < 4; ++frame)
    {
        Step(core, clock, 40);
        stem.Emit();
        stem.UpdateRibbon(0.04f);
    }
    stem.Stop();
}

void Work(CMwNod& nod, CMwCmdBufferCore& core, CPlatformClockManual& clock)
{
    if (nod.IsKindOf(CSceneToyBoat::ClassId))
        SailBoat(static_cast<CSceneToyBoat&>(nod), core, clock);
    else if (nod.IsKindOf(CSceneToySea::ClassId))
        SampleSea(static_cast<CSceneToySea&>(nod));
    else if (nod.IsKindOf(CSceneToySeaHoule::ClassId))
        SampleHoule(static_cast<CSceneToySeaHoule&>(nod));
    else if (nod.IsKindOf(CSceneToySeaHouleTable::ClassId))
        SampleTable(static_cast<CSceneToySeaHouleTable&>(nod));
    else if (nod.IsKindOf(CSceneToyStem::ClassId))
        RunStem(static_cast<CSceneToyStem&>(nod), core, clock);
    else if (nod.IsKindOf(CBoatParam::ClassId) || nod.IsKindOf(CBoatSounds::ClassId) ||
             nod.IsKindOf(CVoile::ClassId) || nod.IsKindOf(CManoeuvre::ClassId))
    {
        // A part of a boat given to a new boat, which then sails.
        const CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
        if (nod.IsKindOf(CBoatParam::ClassId))
            boat->SetBoatParam(static_cast<CBoatParam*>(&nod));
        else if (nod.IsKindOf(CBoatSounds::ClassId))
            boat->SetBoatSounds(static_cast<CBoatSounds*>(&nod));
        else if (nod.IsKindOf(CVoile::ClassId))
        {
            CVoile* sail = static_cast<CVoile*>(&nod);
            boat->SetSails(&sail, 1);
        }
        else
        {
            CManoeuvre* manoeuvre = static_cast<CManoeuvre*>(&nod);
            boat->SetManoeuvres(&manoeuvre, 1);
        }
        SailBoat(*boat, core, clock);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    const u32 classId = s_BoatClasses[data[0] % std::size(s_BoatClasses)];
    CPlatformClockManual clock;
    CPlatformClockScope clockScope(clock);
    CMwCmdBufferCore* core = FuzzStartScheduler();
    {
        const CMwNodRef<CMwNod> nod = NodFileFuzzLoad(data + 1, size - 1, classId);
        if (nod)
            Work(*nod.Get(), *core, clock);
    }
    CMwCmdBufferCore::DeleteInstance();
    return 0;
}
