// The second racing mode's data on a copy of the built data folder: every
// file the mode loads by name resolves through the mode's own search
// folders as the class it asks for; the yacht, the race and the font hold
// what the mode needs; and the mode's game file, started as "/galevin"
// starts it, runs a race of the default level with one yacht, a reset and
// the exit.
#include "DataProducts.h"
#include "game/modes/GalevinTestPort.h"
#include "regatta/SalvorinGameFixture.h"

#include "SalvorinPaths.h"
#include "audio/PlugFileSnd.h"
#include "audio/PlugSound.h"
#include "audio/SoundSample.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwId.h"
#include "game/GameEngine.h"
#include "game/GamePlayer.h"
#include "game/GameStageTriggers.h"
#include "game/GameTriggerGroup.h"
#include "game/modes/Galevin.h"
#include "game/modes/GalevinBonus.h"
#include "game/modes/GalevinCheckPoint.h"
#include "game/modes/GalevinControlPlayer.h"
#include "game/modes/GalevinRace.h"
#include "game/modes/GameModes.h"
#include "hms/HmsCamera.h"
#include "hms/HmsItem.h"
#include "plug/base/PlugFile.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurface.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/ScenePath.h"
#include "scene/toys/SceneToySandYacht.h"
#include "scene/toys/SceneToyVehicleTuning.h"
#include "scene/toys/SceneToyWindIndicator.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <numbers>
#include <vector>

namespace
{
class GalevinDataTest : public SalvorinGameFixture
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
    void SetUp() override
    {
        std::filesystem::copy(SALVORIN_BUILT_DATA, m_Root.Native(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        m_Engines->AddEngine(CGameEngine::EngineId, new CGameEngine);
        // As the program's start-up does: sample files (the sounds' WAVs) get their class from their extension.
        CPlugFile::InstallFileClassHook();
    }

    // Loads the file by name as the class, as the mode does; held for the test.
    CMwNod* Resolve(const char* name, u32 classId)
    {
        CMwNod* nod = nullptr;
        if (!LoadNodByName(name, nod, classId) || nod == nullptr)
            return nullptr;
        m_Loaded.emplace_back(nod);
        return nod->IsKindOf(classId) ? nod : nullptr;
    }

    std::vector<CMwNodRef<CMwNod>> m_Loaded;
};

u32 CountGalevinTriggers(CGameStageTriggers* triggers, u32 classId)
{
    u32 count = 0;
    for (u32 i = 0; i < triggers->GetTriggerCount(); ++i)
        if (triggers->GetTrigger(i) != nullptr && triggers->GetTrigger(i)->GetClassId() == classId)
            ++count;
    return count;
}

// The files through the mode's search folders; the ones this build does not
// make (music, HUD sounds) leave the fields empty.
TEST_F(GalevinDataTest, FilesResolveThroughTheModeFolders)
{
    CMwNodRef<CGalevin> game(WithTestGalevinPort(new CGalevin)); // registers the folders
    EXPECT_NE(Resolve(CGalevin::YachtFile, CSceneToySandYacht::ClassId), nullptr);
    EXPECT_NE(Resolve(CGalevin::DefaultRaceFile, CGalevinRace::ClassId), nullptr);
    EXPECT_NE(Resolve(CGalevin::FontFile, CPlugFont::ClassId), nullptr);
    EXPECT_NE(game->GetFont(), nullptr);
    EXPECT_EQ(game->GetDemoMusic(), nullptr);
    EXPECT_EQ(game->GetHudSound(CGalevin::HudSound_Swing), nullptr);
    for (u32 i = 0; i < CGalevin::HudSolid_Count; ++i)
        EXPECT_NE(game->GetHudSolid(i), nullptr) << CGalevin::HudSolidFiles[i];
    // The menus' models, the logo, the wind indicator's arrow and the sun,
    // each with a tree to draw; the indicator and the sun colour their
    // root's own shader.
    std::vector<const char*> names(std::begin(CGalevin::MenuSolidFiles), std::end(CGalevin::MenuSolidFiles));
    names.insert(names.end(), {CGalevin::LogoFile, CSceneToyWindIndicator::ModelFile,
                               CGalevinControlPlayer::SunFlareFile});
    for (const char* name : names)
    {
        auto* solid = static_cast<CPlugSolid*>(Resolve(name, CPlugSolid::ClassId));
        ASSERT_NE(solid, nullptr) << name;
        EXPECT_NE(solid->GetTree(), nullptr) << name;
    }
    for (const char* name : {CSceneToyWindIndicator::ModelFile, CGalevinControlPlayer::SunFlareFile})
        EXPECT_TRUE(static_cast<CPlugSolid*>(Resolve(name, CPlugSolid::ClassId))
                        ->GetTree()
                        ->GetShader()
                        ->IsKindOf(CPlugShaderGeneric::ClassId))
            << name;

    // The game engine makes the application from its class id.
    CGameEngine engine;
    CMwNodRef<CMwNod> made(engine.CreateNodByClassId(CGalevin::ClassId, nullptr));
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetClassId(), CGalevin::ClassId);
}

// The yacht: the three wheels, the mast with its sail, a hull that collides,
// and a polar of its own.
TEST_F(GalevinDataTest, YachtHoldsItsWheelsMastSailAndPolar)
{
    CMwNodRef<CGalevin> game(WithTestGalevinPort(new CGalevin));
    auto* yacht = static_cast<CSceneToySandYacht*>(Resolve(CGalevin::YachtFile, CSceneToySandYacht::ClassId));
    ASSERT_NE(yacht, nullptr);
    CPlugTree* root = yacht->GetTree();
    ASSERT_NE(root, nullptr);
    for (const char* name : {"FrontWheel", "LeftWheel", "RightWheel", "Mast", "Sail", "Hull"})
        EXPECT_NE(root->FindById(MwId::CreateFromName(name)), nullptr) << name;
    EXPECT_GE(yacht->GetPolar().GetCurveCount(), 2u);
    EXPECT_NE(yacht->GetSailTree(), nullptr);
    // Its body turns with the inertia of its own mass, not of a 1 kg cube.
    const CSceneToyVehicleTuning* tuning = yacht->GetCurrentTuning();
    ASSERT_NE(tuning, nullptr);
    EXPECT_EQ(tuning->m_InertiaMass, tuning->m_Mass);
    EXPECT_GE(tuning->m_InertiaHalfDiag.x, 1.f);
    EXPECT_GE(tuning->m_InertiaHalfDiag.z, 1.f);
}

// The yacht's rolling sound resolves through the mode's sound folder, and a
// yacht loaded by the mode holds it: a loop of 16-bit mono samples, neither
// silent nor clipped, whose end runs on into its start.
TEST_F(GalevinDataTest, YachtFindsItsSandSound)
{
    CMwNodRef<CGalevin> game(WithTestGalevinPort(new CGalevin));
    auto* sound = static_cast<CPlugSound*>(Resolve(CSceneToySandYacht::SandSoundFile, CPlugSound::ClassId));
    ASSERT_NE(sound, nullptr);
    auto* yacht = static_cast<CSceneToySandYacht*>(Resolve(CGalevin::YachtFile, CSceneToySandYacht::ClassId));
    ASSERT_NE(yacht, nullptr);
    EXPECT_EQ(yacht->GetSandSound(), sound);

    CPlugFileSnd* file = sound->GetSampleFile();
    ASSERT_NE(file, nullptr);
    CSoundSample* sample = file->GetData();
    ASSERT_NE(sample, nullptr);
    const SSoundWaveFormat* format = sample->GetFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->m_Channels, 1u);
    EXPECT_EQ(format->m_BitsPerSample, 16u);
    sample->LoadAll();
    const u32 frames = sample->GetBlockSize() / 2;
    ASSERT_GT(frames, format->m_SamplesPerSec / 2);
    const u8* bytes = sample->GetBytes();
    ASSERT_NE(bytes, nullptr);
    auto at = [&](u32 i) { return int(s16(u16(bytes[2 * i] | bytes[2 * i + 1] << 8))); };
    int peak = 0, steepest = 0;
    for (u32 i = 0; i < frames; ++i)
    {
        peak = std::max(peak, std::abs(at(i)));
        if (i > 0)
            steepest = std::max(steepest, std::abs(at(i) - at(i - 1)));
    }
    EXPECT_GT(peak, 32768 / 4) << "silent";
    EXPECT_LT(peak, 32767) << "clipped";
    EXPECT_LE(std::abs(at(0) - at(frames - 1)), steepest) << "the loop jumps where it joins";
}

// The default race: a scene with two start locations and a sand ground;
// three checkpoints, and the three bonuses in their group.
TEST_F(GalevinDataTest, DefaultRaceHoldsItsCourse)
{
    CMwNodRef<CGalevin> game(WithTestGalevinPort(new CGalevin));
    auto* race = static_cast<CGalevinRace*>(Resolve(CGalevin::DefaultRaceFile, CGalevinRace::ClassId));
    ASSERT_NE(race, nullptr);
    ASSERT_NE(race->GetScene(), nullptr);
    EXPECT_EQ(race->GetScene()->GetLocations().GetCount(), 2u);
    auto* triggers = static_cast<CGameStageTriggers*>(race->FindProp(CGameStageTriggers::ClassId));
    ASSERT_NE(triggers, nullptr);
    EXPECT_EQ(CountGalevinTriggers(triggers, CGalevinCheckPoint::ClassId), 3u);
    CGameTrigger* group = triggers->FindTrigger(MwId::CreateFromName(CGalevin::BonusGroupName));
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->IsKindOf(CGameTriggerGroup::ClassId));
    // The bonuses are the group's members.
    auto* bonuses = static_cast<CGameTriggerGroup*>(group);
    ASSERT_EQ(bonuses->GetTriggerCount(), 3u);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(bonuses->GetTrigger(i)->GetClassId(), CGalevinBonus::ClassId);

    // The menu's preview flies the scene's first path: a closed loop above
    // the sand that passes by every checkpoint.
    CScene3d* scene = race->GetScene();
    ASSERT_GE(scene->GetPathCount(), 1u);
    ASSERT_TRUE(scene->GetPath(0)->IsKindOf(CScenePath::ClassId));
    auto* path = static_cast<CScenePath*>(scene->GetPath(0));
    ASSERT_NE(path->GetMwIdPtr(), nullptr);
    EXPECT_FALSE(path->GetMwIdPtr()->IsUnassigned()) << "a path without id gives no motion";
    const f32 length = path->GetLength();
    ASSERT_GT(length, 100.f);
    u32 hint = 0;
    GmVec3 first, last;
    path->EvaluatePosition(0.f, first, hint);
    path->EvaluatePosition(length, last, hint);
    EXPECT_LT((last - first).GetLength(), 0.01f);
    for (const char* name : {"CheckPointA", "CheckPointB", "CheckPointC"})
    {
        CSceneMobil* gate = nullptr;
        for (u32 i = 0; i < scene->GetMobilCount(); ++i)
            if (scene->GetMobil(i)->GetMwIdPtr() &&
                *scene->GetMobil(i)->GetMwIdPtr() == MwId::CreateFromName(name))
                gate = scene->GetMobil(i);
        ASSERT_NE(gate, nullptr) << name;
        f32 nearest = 1e9f, lowest = 1e9f;
        for (f32 t = 0.f; t <= length; t += 1.f)
        {
            GmVec3 at;
            path->EvaluatePosition(t, at, hint);
            nearest = std::min(nearest, (at - gate->GetLocation()->m_Trans).GetLength());
            lowest = std::min(lowest, at.y);
        }
        EXPECT_LT(nearest, 10.f) << name;
        EXPECT_GT(lowest, 1.f);
    }
}

// "/galevin": the mode starts from its game file, its menu starts the
// default race with one yacht on the first start place; the yacht sails
// away under its automatic sail; a reset puts it back; the exit ends the
// race and runs the exit command.
TEST_F(GalevinDataTest, ModeStartsRacesResetsAndExits)
{
    struct CExitCounter : CMwNod
    {
        u32 m_Count = 0;
        void Count() { ++m_Count; }
    };
    CMwNodRef<CExitCounter> counter(new CExitCounter);
    CMwNodRef<CMwCmdFastCall> exitCommand(new CMwCmdFastCall(counter.Get(), &CExitCounter::Count));
    CPlugSurface::InitPairTables(); // as the program's start-up does
    CMwNodRef<CGameApp> app = StartGameMode("/galevin", nullptr, nullptr, nullptr, exitCommand.Get());
    ASSERT_NE(app.Get(), nullptr);
    ASSERT_EQ(app->GetClassId(), CGalevin::ClassId);
    auto* game = static_cast<CGalevin*>(app.Get());
    EXPECT_EQ(counter->m_Count, 0u);
    // The mode opens on its main menu with every menu model loaded; the
    // loading page then starts the race.
    EXPECT_FALSE(game->IsInRace());
    EXPECT_EQ(game->GetMenuPage(), CGalevin::MenuPage_Main);
    for (u32 i = 0; i < CGalevin::MenuSolid_Count; ++i)
        EXPECT_NE(game->GetMenuSolid(i), nullptr) << CGalevin::MenuSolidFiles[i];
    game->StartRace();
    EXPECT_TRUE(game->IsInRace());
    ASSERT_NE(game->GetRace(), nullptr);
    ASSERT_EQ(game->GetPlayerCount(), 1u);
    CSceneToySandYacht* yacht = game->GetYacht(0);
    ASSERT_NE(yacht, nullptr);
    EXPECT_TRUE(yacht->IsSailAutomatic());
    EXPECT_EQ(yacht->GetSector(), game->GetRaceScene()->GetSector(0));
    const GmVec3 start = yacht->GetLocation()->m_Trans;
    EXPECT_NEAR(start.x, -20.f, 1e-3f);
    EXPECT_NEAR(start.z, -64.f, 1e-3f);
    ASSERT_NE(game->GetRace()->GetMainCheckPoint(), nullptr);
    EXPECT_TRUE(game->GetRace()->GetMainCheckPoint()->IsActive());
    // The pilot's wind indicator and sun flare are each drawn through their
    // own camera test, which passes for the pilot's camera and no other (the
    // menu's).
    CGalevinControlPlayer* control = game->GetControl(0);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->GetCamera(), nullptr);
    ASSERT_NE(game->GetMenuSceneCamera(), nullptr);
    for (CSceneMobil* own : {static_cast<CSceneMobil*>(control->GetWindIndicator()), control->GetSunFlare()})
    {
        ASSERT_NE(own, nullptr);
        CHmsItem* item = own->GetItem();
        ASSERT_NE(item->m_RenderCallback, nullptr);
        EXPECT_EQ(own->GetCameraCount(), 1u);
        bool visible = false;
        item->m_RenderCallback(item->GetCallbackContext(), control->GetCamera()->GetHmsCamera(), &visible);
        EXPECT_TRUE(visible);
        item->m_RenderCallback(item->GetCallbackContext(), game->GetMenuSceneCamera()->GetHmsCamera(),
                               &visible);
        EXPECT_FALSE(visible);
    }

    // The chase camera starts behind the yacht, 15.0 above it on its plane
    // and half way through its band of 15.0 to 50.0, aimed at the yacht.
    const auto expectCameraBehind = [&](const char* when)
    {
        const GmIso4* eye = control->GetCamera()->GetLocation();
        ASSERT_NE(eye, nullptr) << when;
        const GmIso4& at = *yacht->GetLocation();
        const GmVec3 offset = eye->m_Trans - at.m_Trans;
        EXPECT_NEAR(offset.Dot(at.m_Rot.GetColumn(2)), -32.5f, 0.1f) << when;
        EXPECT_NEAR(offset.y, 15.f, 0.1f) << when;
        EXPECT_GT(eye->m_Rot.GetColumn(2).Dot((at.m_Trans - eye->m_Trans).GetNormalized()), 0.95f) << when;
    };
    expectCameraBehind("at the start");

    // Some seconds of racing with the gas held and the steering centred: on
    // its wheels, the yacht sails away across the wind under its automatic
    // sail, straight along +x, its heading kept.
    control->m_GasSpring.m_Target = 1.f;
    for (u32 i = 0; i < 300; ++i)
        Frame(16);
    EXPECT_GT(yacht->GetSailDrive(), 0.f);
    EXPECT_TRUE(yacht->HasWheelContact());
    const GmVec3 moved = yacht->GetLocation()->m_Trans;
    EXPECT_GT(moved.x - start.x, 5.f);
    EXPECT_NEAR(moved.z, start.z, 0.1f);
    // The heading (about the vertical, in degrees) of a yacht that faced +x.
    const auto turned = [](const GmIso4& location)
    {
        const GmVec3 forward = location.m_Rot.GetColumn(2);
        return std::atan2(forward.z, forward.x) * 180.f / std::numbers::pi_v<f32>;
    };
    EXPECT_NEAR(turned(*yacht->GetLocation()), 0.f, 0.1f);

    // Back on its place with the gas let go, it stays there.
    control->m_GasSpring.m_Target = 0.f;
    for (u32 i = 0; i < 100; ++i)
        Frame(16);
    game->Reset();
    const GmVec3 back = yacht->GetLocation()->m_Trans;
    EXPECT_NEAR(back.x, -20.f, 1e-3f);
    EXPECT_NEAR(back.z, -64.f, 1e-3f);
    expectCameraBehind("after the reset");
    for (u32 i = 0; i < 300; ++i)
        Frame(16);
    const GmIso4& still = *yacht->GetLocation();
    EXPECT_NEAR(still.m_Trans.x, -20.f, 0.02f);
    EXPECT_NEAR(still.m_Trans.z, -64.f, 0.02f);
    EXPECT_NEAR(turned(still), 0.f, 0.1f);

    game->Exit();
    EXPECT_EQ(counter->m_Count, 1u);
    EXPECT_EQ(game->GetRace(), nullptr);
    game->RemoveAllPlayers();
}

// The race's yacht steers as a land yacht: under way, a tap of 0.3 s on the
// steering turns it by a few degrees, and held on full lock it runs round a
// circle of a few of its own lengths, turning less than half round in 1.8 s
// (with a turning radius of 1 m, as a tuning's default, the tap made a
// quarter turn and the hold a whole one).
TEST_F(GalevinDataTest, YachtTurnsOnALandYachtsCircle)
{
    CPlugSurface::InitPairTables();
    CMwNodRef<CGameApp> app = StartGameMode("/galevin", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(app.Get(), nullptr);
    auto* game = static_cast<CGalevin*>(app.Get());
    game->StartRace();
    CSceneToySandYacht* yacht = game->GetYacht(0);
    CGalevinControlPlayer* control = game->GetControl(0);
    ASSERT_NE(yacht, nullptr);
    ASSERT_NE(control, nullptr);
    // Runs ms of 10 ms frames; answers the heading's change about the
    // vertical (radians, summed frame by frame: more than a turn shows).
    const auto run = [this, yacht](u32 ms)
    {
        const auto heading = [yacht]
        {
            const GmVec3 forward = yacht->GetLocation()->m_Rot.GetColumn(2);
            return std::atan2(forward.z, forward.x);
        };
        f32 turned = 0.f;
        for (u32 t = 0; t < ms; t += 10)
        {
            const f32 from = heading();
            Frame(10);
            turned += std::remainder(heading() - from, 2.f * std::numbers::pi_v<f32>);
        }
        return turned;
    };
    // Under way: 6 s with the gas held.
    control->m_GasSpring.m_Target = 1.f;
    run(6000);
    const f32 speed = yacht->m_LastFrontSpeed;
    ASSERT_GT(speed, 2.f) << "the yacht is not under way";

    // A tap: the steering to the left for 0.3 s (as a held key gives it),
    // then half a second to let it come back.
    control->m_Steering.SetTarget(CGalevinSteering::Target_Left);
    f32 turned = run(300);
    control->m_Steering.SetTarget(CGalevinSteering::Target_Centre);
    const f32 tap = std::fabs(turned + run(500));
    EXPECT_GT(tap, 0.01f) << "a tap does not steer, at " << speed << " m/s";
    EXPECT_LT(tap, 0.35f) << "a tap of 0.3 s turns the yacht by " << tap << " rad at " << speed << " m/s";

    // Full lock held for 1.8 s: less than half a turn; the circle it runs on
    // (speed over turning rate, on the last second) a land yacht's.
    control->m_Steering.SetTarget(CGalevinSteering::Target_Left);
    turned = run(800);
    const f32 lastSecond = std::fabs(run(1000));
    const f32 held = std::fabs(turned) + lastSecond;
    const f32 radius = yacht->m_LastFrontSpeed / std::max(1e-3f, lastSecond);
    control->m_Steering.SetTarget(CGalevinSteering::Target_Centre);
    EXPECT_GT(held, 0.1f) << "full lock does not turn the yacht";
    EXPECT_LT(held, 3.1415927f) << "1.8 s of full lock turns the yacht by " << held << " rad";
    EXPECT_GT(radius, 6.f) << "the yacht turns on a circle of " << radius << " m";

    game->Exit();
    game->RemoveAllPlayers();
}

// A yacht that fell off the course is put back on its start place, and its
// chase camera comes back with it within two frames: behind it, in its band,
// looking at it (it stayed where the fall had left it, far off, looking
// back, until the yacht drove past).
TEST_F(GalevinDataTest, AYachtPutBackAtTheStartBringsItsCameraAlong)
{
    CPlugSurface::InitPairTables();
    CMwNodRef<CGameApp> app = StartGameMode("/galevin", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(app.Get(), nullptr);
    auto* game = static_cast<CGalevin*>(app.Get());
    game->StartRace();
    CSceneToySandYacht* yacht = game->GetYacht(0);
    CGalevinControlPlayer* control = game->GetControl(0);
    ASSERT_NE(yacht, nullptr);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->GetCamera(), nullptr);
    const GmIso4 start = *yacht->GetLocation();
    const auto cameraTo = [&]
    {
        const GmIso4* eye = control->GetCamera()->GetLocation();
        return eye ? yacht->GetLocation()->m_Trans - eye->m_Trans : GmVec3{1e6f, 1e6f, 1e6f};
    };

    // Far down the course, then below the sand: the camera has followed it.
    GmIso4 away = start;
    away.m_Trans += start.m_Rot.GetColumn(2) * 200.f;
    yacht->GetItem()->ResetDynamics();
    yacht->SetLocation(away);
    for (u32 i = 0; i < 5; ++i)
        Frame(16);
    const GmVec3 followed = cameraTo();
    ASSERT_LT(followed.GetLength(), 60.f) << "the camera did not follow the yacht down the course";
    away.m_Trans.y = game->m_SeaLevelBase - CGalevin::FallOutDepth - 5.f;
    yacht->GetItem()->ResetDynamics();
    yacht->SetLocation(away);

    for (u32 i = 0; i < 2; ++i)
        Frame(16);
    ASSERT_LT((yacht->GetLocation()->m_Trans - start.m_Trans).GetLength(), 1.f) << "not put back";
    const GmVec3 toYacht = cameraTo();
    EXPECT_LT(toYacht.GetLength(), 55.f) << "the camera stayed " << toYacht.GetLength() << " m away";
    EXPECT_GT(toYacht.Dot(start.m_Rot.GetColumn(2)), 10.f) << "the camera is not behind the yacht";
    const GmIso4* eye = control->GetCamera()->GetLocation();
    ASSERT_NE(eye, nullptr);
    EXPECT_GT(eye->m_Rot.GetColumn(2).Dot(toYacht.GetNormalized()), 0.9f)
        << "the camera does not look at the yacht";

    game->Exit();
    game->RemoveAllPlayers();
}
} // namespace
