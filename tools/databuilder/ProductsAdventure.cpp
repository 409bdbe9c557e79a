// The adventure's data:
// - "Adventure\Diza.Character.Knv": the walking character the application
//   gives each player, a character toy drawn as a jointed figure, colliding
//   through a sphere at its feet, with an advanced character manager whose
//   "Move" group plays "Idle", "Run", "WalkBack" and "Falling" (a jump or a
//   fall) on its bones;
// - "Adventure\Story01.Story.Knv": the story the application starts, a
//   scene with one sector (no force field: the application adds gravity), a
//   wide flat ground, a few blocks to walk around, two locations, a "Logo"
//   mobil and the path "StoryTour" that player 1's path camera flies;
// - "Modes\Adventure.Game.Knv": the application, started by "/adventure".
#include "DataProducts.h"
#include "ModeFigure.h"
#include "ModeSolids.h"

#include "anim/FuncGroup.h"
#include "anim/FuncGroupElem.h"
#include "anim/FuncKeysTransQuat.h"
#include "anim/FuncManagerCharacterAdv.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionPlayer.h"
#include "anim/MotionTrackMobilMove.h"
#include "game/modes/GameAdventureControlPlayer.h"
#include "game/modes/GameStory.h"
#include "game/modes/OldGameAdventure.h"
#include "geometry/GmQuat.h"
#include "geometry/GmSurf.h"
#include "hms/HmsItem.h"
#include "plug/func/MotionGroupPlayers.h"
#include "plug/func/MotionManagerCharacter.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene3d.h"
#include "scene/SceneLocation.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneToyCharacter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// The walker's steps come from its animations, which carry it through the
// scenery: nothing at an edge would hold it. The ground reaches far beyond
// where play goes (100 s of running straight from the middle).
constexpr f32 AdventureGroundHalfSize = 400.f;
constexpr f32 AdventureGround[4] = {0.45f, 0.6f, 0.35f, 1.f};
constexpr f32 AdventureBlock[4] = {0.6f, 0.55f, 0.5f, 1.f};
constexpr f32 AdventureDiza[4] = {0.85f, 0.45f, 0.2f, 1.f};
constexpr f32 AdventureDizaLegs[4] = {0.25f, 0.3f, 0.45f, 1.f};
constexpr f32 AdventureLogo[4] = {0.95f, 0.85f, 0.2f, 1.f};
constexpr f32 AdventureRunSpeed = 4.f;       // m/s
constexpr f32 AdventureWalkBackSpeed = 1.5f; // m/s
// The player's jump is an impulse of 800 up and 800 forward: on this mass,
// 4 m/s each way, the walker's running pace carried on through a hop of
// 0.8 m that lands 3.3 m ahead 0.8 s later.
constexpr f32 AdventureDizaMass = 200.f; // kg
// The walker's origin above its soles: its eye view, which stands a fixed
// height above the origin, looks from the figure's eyes.
constexpr f32 AdventureDizaOriginHeight = ModeFigureEyeHeight - CGameAdventureControlPlayer::EyeHeight;
// The path camera's tour: a loop round the middle of the stage, this high,
// flown at this speed.
constexpr f32 AdventureTourRadius = 14.f;
constexpr f32 AdventureTourHeight = 7.f;
constexpr f32 AdventureTourSpeed = 2.f; // m/s: its key times are seconds

GmIso4 AdventureAt(f32 x, f32 y, f32 z)
{
    GmIso4 location = GmIso4Identity;
    location.SetTranslation(x, y, z);
    return location;
}

// A mobil of one box that the characters collide with.
CSceneMobil* AdventureBox(const char* name, const GmVec3& halfSize, const f32 (&rgba)[4])
{
    auto* mobil = new CSceneMobil; // handed to the scene, which counts it
    mobil->SetIdName(name);
    mobil->SetSolid(CMwNodRef<CPlugSolid>(ModeSolid(ModeNode(name, {0.f, 0.f, 0.f}, &halfSize, rgba,
                                                             ModeShape(GmSurfType_Box, halfSize)),
                                                    1.f))
                        .Get());
    mobil->GetItem()->SetCollisionGroup(EHmsCollisionGroup_Build);
    return mobil;
}

// The move group's animation of that name carries the character along its
// own z axis at the speed (m/s), over each loop of the animation's period.
void AdventureAddSteps(CMotionManagerCharacter* manager, const char* name, f32 speed)
{
    CMotionGroupPlayers* move = manager ? manager->FindGroupPlayers(MwId::CreateFromName("Move")) : nullptr;
    const s32 index = move ? move->FindPlayer(MwId::CreateFromName(name)) : -1;
    CMotionPlayer* player = index >= 0 ? move->GetPlayer(static_cast<u32>(index)) : nullptr;
    if (player == nullptr)
        return;
    // The skeleton track gave the player its period. A carry track reads its
    // keys at the clock's phase (0 to 1 over the period): keyed over the
    // phase, the carry runs evenly through the whole period.
    const f32 seconds = static_cast<f32>(player->GetBaseCmd()->GetPeriod()) * 0.001f;
    GmQuat straight;
    straight.SetIdentity();
    const CMwNodRef<CFuncKeysTransQuat> keys(new CFuncKeysTransQuat);
    keys->AddKey(0.f, GmVec3{0.f, 0.f, 0.f}, straight);
    keys->AddKey(1.f, GmVec3{0.f, 0.f, speed * seconds}, straight);
    const CMwNodRef<CMotionTrackMobilMove> track(new CMotionTrackMobilMove);
    track->SetKeysTransQuat(keys.Get());
    player->AddTrack(track.Get());
}

CMwNod* MakeDiza(CDataBuildContext&, const SDataProduct&)
{
    // The character collides through a sphere at its feet, its origin at
    // its middle, the eye view's height below its eyes.
    SModeFigureLook look{{}, {}, false};
    std::copy(AdventureDiza, AdventureDiza + 4, look.m_Cloth);
    std::copy(AdventureDizaLegs, AdventureDizaLegs + 4, look.m_Legs);
    CPlugTree* root = ModeFigureTree("Diza", look, AdventureDizaOriginHeight);
    auto* character = new CSceneToyCharacter; // handed back without a reference of ours
    character->SetIdName("Diza");
    character->SetSolid(CMwNodRef<CPlugSolid>(ModeSolid(root, AdventureDizaMass)).Get());
    CMwNodRef<CFuncManagerCharacterAdv> func(new CFuncManagerCharacterAdv);
    CFuncGroup* move = new CFuncGroup;
    move->SetIdName("Move");
    for (const char* anim : {"Idle", "Run", "WalkBack", "Falling"})
    {
        CFuncGroupElem* elem = new CFuncGroupElem;
        elem->SetIdName(anim);
        move->AddFuncGroupElem(elem);
    }
    func->AddFuncGroup(move);
    CMotionManagerCharacter* manager = character->AddManager(func.Get());
    ModeFigureAnimate(manager ? manager->FindGroupPlayers(MwId::CreateFromName("Move")) : nullptr, false);
    AdventureAddSteps(manager, "Run", AdventureRunSpeed);
    AdventureAddSteps(manager, "WalkBack", -AdventureWalkBackSpeed);
    // In the actors' collision group from the start: the group decides the
    // character's collisions when it enters a sector.
    character->GetItem()->SetCollisionGroup(EHmsCollisionGroup_Actor);
    // The file holds the character as loading gives it back (its item's
    // contact interest, dynamics and surfaces).
    character->OnLoaded();
    return character;
}

// The path camera's tour: a closed loop round the middle of the stage,
// above the blocks, named (a path motion needs the path's id).
void AddAdventureTour(CScene3d* scene, CSceneSector* sector)
{
    constexpr u32 Points = 8;
    GmVec3 points[Points + 1];
    for (u32 i = 0; i <= Points; ++i)
    {
        const f32 angle =
            2.f * std::numbers::pi_v<f32> * static_cast<f32>(i % Points) / static_cast<f32>(Points);
        points[i] = {AdventureTourRadius * std::sin(angle), AdventureTourHeight,
                     -AdventureTourRadius * std::cos(angle)};
    }
    ModeTourPath(scene, sector, "StoryTour", points, AdventureTourSpeed);
}

CMwNod* MakeStory(CDataBuildContext&, const SDataProduct&)
{
    const CMwNodRef<CScene3d> scene(new CScene3d);
    CSceneSector* sector = scene->AddNewSector(CScene3d::SectorFlag_AmbientLight);

    const GmVec3 slab{AdventureGroundHalfSize, 1.f, AdventureGroundHalfSize};
    const CMwNodRef<CSceneMobil> ground(AdventureBox("Ground", slab, AdventureGround));
    sector->AddMobil(ground.Get(), AdventureAt(0.f, -1.f, 0.f));

    // A few blocks to walk around.
    const struct
    {
        const char* m_Name;
        GmVec3 m_HalfSize;
        GmVec3 m_At;
    } blocks[] = {{"Block1", {1.5f, 1.f, 1.5f}, {6.f, 1.f, 10.f}},
                  {"Block2", {1.f, 2.f, 1.f}, {-7.f, 2.f, 6.f}},
                  {"Block3", {3.f, 0.5f, 1.f}, {0.f, 0.5f, 16.f}}};
    for (const auto& block : blocks)
    {
        const CMwNodRef<CSceneMobil> mobil(AdventureBox(block.m_Name, block.m_HalfSize, AdventureBlock));
        sector->AddMobil(mobil.Get(), AdventureAt(block.m_At.x, block.m_At.y, block.m_At.z));
    }

    const GmVec3 logoSize{0.5f, 0.5f, 0.5f};
    const CMwNodRef<CSceneMobil> logo(new CSceneMobil);
    logo->SetIdName("Logo");
    logo->SetSolid(
        CMwNodRef<CPlugSolid>(ModeSolid(ModeNode("Logo", {0.f, 0.f, 0.f}, &logoSize, AdventureLogo), 1.f))
            .Get());
    sector->AddMobil(logo.Get(), AdventureAt(0.f, 4.f, 20.f));

    // Player 1 faces +z from the middle; player 2 starts a few steps ahead;
    // both with their soles a little above the ground.
    const f32 standing = AdventureDizaOriginHeight + 0.05f;
    sector->AddObject(CMwNodRef<CSceneLocation>(new CSceneLocation).Get(), AdventureAt(0.f, standing, 0.f));
    sector->AddObject(CMwNodRef<CSceneLocation>(new CSceneLocation).Get(), AdventureAt(3.f, standing, 4.f));

    AddAdventureTour(scene.Get(), sector);

    // The scene's mobils as loading leaves them: static for vision and
    // collision.
    for (u32 i = 0; i < scene->GetMobilCount(); ++i)
    {
        scene->GetMobil(i)->GetItem()->SetIsVisionStatic(true);
        scene->GetMobil(i)->GetItem()->SetIsCollisionStatic(true);
    }

    auto* story = new CGameStory; // handed back without a reference of ours
    story->InitProps();
    story->SetScene(scene.Get());
    return story;
}

CMwNod* MakeAdventure(CDataBuildContext&, const SDataProduct&)
{
    return new COldGameAdventure; // handed back without a reference of ours
}
} // namespace

void AddDataProductsAdventure(CDataProductList& list)
{
    AddGameDataProduct(list, EDataSave::Knv, "Adventure\\Diza.Character.Knv", CSceneToyCharacter::ClassId,
                       &MakeDiza);
    AddGameDataProduct(list, EDataSave::Knv, "Adventure\\Story01.Story.Knv", CGameStory::ClassId, &MakeStory);
    AddGameDataProduct(list, EDataSave::Knv, "Modes\\Adventure.Game.Knv", COldGameAdventure::ClassId,
                       &MakeAdventure);
}
