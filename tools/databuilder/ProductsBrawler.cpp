// The brawler's data:
// - "Modes\Brawler.Game.Knv": the application, started by "/brawler", whose
//   stage holds a scene with one sector, a flat ground walled in on its
//   four sides, gravity, four locations and the character templates "Brennix" (the keyboard hero),
//   "Grumok", "Allié1", "Allié2" (é in Latin-1) and the enemy template, each
//   a character toy drawn as a jointed figure holding a sword, standing on
//   a sphere at its feet that collides, and a "Move" group whose players
//   play keyed skeleton animations on its bones; the allies' manager is the
//   advanced one (the standard movement set).
#include "DataProducts.h"
#include "ModeFigure.h"
#include "ModeSolids.h"

#include "anim/FuncGroup.h"
#include "anim/FuncGroupElem.h"
#include "anim/FuncManagerCharacter.h"
#include "anim/FuncManagerCharacterAdv.h"
#include "game/modes/GameVorkadel.h"
#include "game/modes/GameVorkadelStage.h"
#include "geometry/GmSurf.h"
#include "hms/HmsItem.h"
#include "plug/func/MotionGroupPlayers.h"
#include "plug/func/MotionManagerCharacter.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurfaceGeom.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene3d.h"
#include "scene/SceneField.h"
#include "scene/SceneLocation.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneToyCharacter.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr f32 BrawlerGroundHalfSize = 30.f;
// The walls along the ground's edges: higher than a fighter's hop, low
// enough for the chase camera to look over when it trails outside.
constexpr f32 BrawlerWallHeight = 1.5f;
constexpr f32 BrawlerWallHalfThickness = 0.5f;
// A fighter's jump is an impulse of 500 up (and 250 or 500 forward): on this
// mass a hop of some 0.6 m lasting 0.7 s.
constexpr f32 BrawlerFighterMass = 150.f; // kg
constexpr f32 BrawlerGround[4] = {0.35f, 0.55f, 0.3f, 1.f};
constexpr f32 BrawlerHero[4] = {0.2f, 0.4f, 0.9f, 1.f};
constexpr f32 BrawlerFriend[4] = {0.3f, 0.8f, 0.4f, 1.f};
constexpr f32 BrawlerFoe[4] = {0.85f, 0.2f, 0.15f, 1.f};
constexpr f32 BrawlerLegs[4] = {0.3f, 0.25f, 0.2f, 1.f};
constexpr f32 BrawlerWall[4] = {0.45f, 0.42f, 0.38f, 1.f};
// The animations each kind of character has: the fighters strike; the
// allies play the standard movement set (with "Falling") of the advanced
// manager, and can be hit.
const char* const BrawlerFighterAnims[] = {"Walk",       "Run",     "WalkBack", "Idle",
                                           "SlashRight", "SlashUp", "Hit",      "Death"};
const char* const BrawlerAllyAnims[] = {"Falling", "Run", "Walk", "WalkBack", "Idle", "Hit", "Death"};

// A character toy drawn as a jointed figure of the colour holding a sword,
// and a manager whose "Move" group plays the brawler's animations on its
// bones.
template <size_t N>
CSceneToyCharacter* BrawlerCharacter(const char* name, const f32 (&rgba)[4], const char* const (&anims)[N],
                                     bool advanced)
{
    // The character stands on its origin; its root at hip height holds the
    // bones and the sphere at its feet it collides through (`ModeFeetNode`).
    SModeFigureLook look{{}, {}, true};
    std::copy(rgba, rgba + 4, look.m_Cloth);
    std::copy(BrawlerLegs, BrawlerLegs + 4, look.m_Legs);
    CPlugTree* root = ModeFigureTree(name, look);
    auto* character = new CSceneToyCharacter; // handed to the scene, which counts it
    character->SetIdName(name);
    character->SetSolid(CMwNodRef<CPlugSolid>(ModeSolid(root, BrawlerFighterMass)).Get());
    CMwNodRef<CFuncManagerCharacter> func(advanced ? new CFuncManagerCharacterAdv
                                                   : new CFuncManagerCharacter);
    CFuncGroup* move = new CFuncGroup;
    move->SetIdName("Move");
    for (const char* anim : anims)
    {
        CFuncGroupElem* elem = new CFuncGroupElem;
        elem->SetIdName(anim);
        move->AddFuncGroupElem(elem);
    }
    func->AddFuncGroup(move);
    CMotionManagerCharacter* manager = character->AddManager(func.Get());
    ModeFigureAnimate(manager ? manager->FindGroupPlayers(MwId::CreateFromName("Move")) : nullptr, true);
    // The file holds the character as loading gives it back (its item's
    // contact interest, dynamics and surfaces).
    character->OnLoaded();
    return character;
}

GmIso4 BrawlerAt(f32 x, f32 y, f32 z)
{
    GmIso4 location = GmIso4Identity;
    location.SetTranslation(x, y, z);
    return location;
}

// A box mobil of the build group (the ground, a wall), the half sizes given,
// its centre at the place.
void AddBrawlerBox(CSceneSector* sector, const char* name, const GmVec3& half, const GmVec3& at,
                   const f32 (&rgba)[4])
{
    const CMwNodRef<CSceneMobil> box(new CSceneMobil);
    box->SetIdName(name);
    box->SetSolid(
        CMwNodRef<CPlugSolid>(ModeSolid(ModeNode(name, {0.f, 0.f, 0.f}, &half, rgba, ModeShape(GmSurfType_Box, half)),
                                        1.f))
            .Get());
    box->GetItem()->SetCollisionGroup(EHmsCollisionGroup_Build);
    sector->AddMobil(box.Get(), BrawlerAt(at.x, at.y, at.z));
}

CMwNod* MakeBrawler(CDataBuildContext&, const SDataProduct&)
{
    const CMwNodRef<CScene3d> scene(new CScene3d);
    CSceneSector* sector = scene->AddNewSector(CScene3d::SectorFlag_AmbientLight);

    // A slab whose top is the plane y 0, walled in along its edges: nothing
    // that walks or runs leaves it (the fight has no ground beyond).
    const GmVec3 slab{BrawlerGroundHalfSize, 1.f, BrawlerGroundHalfSize};
    AddBrawlerBox(sector, "Ground", slab, {0.f, -slab.y, 0.f}, BrawlerGround);
    const f32 edge = BrawlerGroundHalfSize - BrawlerWallHalfThickness;
    const f32 wallY = BrawlerWallHeight * 0.5f;
    const GmVec3 alongX{BrawlerGroundHalfSize, wallY, BrawlerWallHalfThickness};
    const GmVec3 alongZ{BrawlerWallHalfThickness, wallY, BrawlerGroundHalfSize};
    AddBrawlerBox(sector, "WallNorth", alongX, {0.f, wallY, edge}, BrawlerWall);
    AddBrawlerBox(sector, "WallSouth", alongX, {0.f, wallY, -edge}, BrawlerWall);
    AddBrawlerBox(sector, "WallEast", alongZ, {-edge, wallY, 0.f}, BrawlerWall);
    AddBrawlerBox(sector, "WallWest", alongZ, {edge, wallY, 0.f}, BrawlerWall);

    const CMwNodRef<CSceneField> gravity(new CSceneField);
    gravity->SetIdName("Gravity");
    sector->AddObject(gravity.Get(), GmIso4Identity);
    gravity->SwitchOn();

    // Every fighter starts standing: its origin (the bottom of the sphere it
    // collides through) on the ground, apart from the others.
    for (const GmVec3& at :
         {GmVec3{8.f, 0.f, 8.f}, GmVec3{-8.f, 0.f, 8.f}, GmVec3{8.f, 0.f, -8.f}, GmVec3{-8.f, 0.f, -8.f}})
        sector->AddObject(CMwNodRef<CSceneLocation>(new CSceneLocation).Get(), BrawlerAt(at.x, at.y, at.z));

    const struct
    {
        const char* m_Name;
        const f32 (&m_Colour)[4];
        GmVec3 m_At;
        bool m_Ally;
    } templates[] = {{"Brennix", BrawlerHero, {0.f, 0.f, 0.f}, false},
                     {"Grumok", BrawlerHero, {2.f, 0.f, 0.f}, false},
                     {CGameVorkadelStage::AllyName1, BrawlerFriend, {-2.f, 0.f, 0.f}, true},
                     {CGameVorkadelStage::AllyName2, BrawlerFriend, {-4.f, 0.f, 0.f}, true}};
    for (const auto& row : templates)
    {
        const CMwNodRef<CSceneToyCharacter> character(
            row.m_Ally ? BrawlerCharacter(row.m_Name, row.m_Colour, BrawlerAllyAnims, true)
                       : BrawlerCharacter(row.m_Name, row.m_Colour, BrawlerFighterAnims, false));
        sector->AddMobil(character.Get(), BrawlerAt(row.m_At.x, row.m_At.y, row.m_At.z));
    }

    // The scene's mobils as loading leaves them: static for vision and
    // collision until the game makes them move.
    for (u32 i = 0; i < scene->GetMobilCount(); ++i)
    {
        scene->GetMobil(i)->GetItem()->SetIsVisionStatic(true);
        scene->GetMobil(i)->GetItem()->SetIsCollisionStatic(true);
    }

    const CMwNodRef<CGameVorkadelStage> stage(new CGameVorkadelStage);
    stage->InitProps();
    stage->SetScene(scene.Get());
    stage->m_Name.Set("Brawler");
    stage->m_MaxEnnemis = 5;
    stage->m_BrennixDamage = 2.f;
    stage->m_BrennixRange = 1.5f;
    stage->m_BrennixLife = 20.f;
    stage->m_GrumokDamage = 2.f;
    stage->m_GrumokRange = 1.5f;
    stage->m_GrumokLife = 20.f;
    stage->m_FoeDamage = 1.f;
    stage->m_FoeRange = 1.2f;
    stage->m_FoeLife = 4.f;
    stage->m_AllieLife = 10.f;
    stage->SetEnnemi(
        CMwNodRef<CSceneToyCharacter>(BrawlerCharacter("Ennemi", BrawlerFoe, BrawlerFighterAnims, false))
            .Get());

    CMwNodRef<CGameVorkadel> game(new CGameVorkadel);
    game->SetStage(stage.Get());
    stage->SetGame(nullptr); // loading sets it again
    // Handed back without a reference of ours: the count drops without
    // deleting the game.
    CGameVorkadel* made = game.Detach();
    made->SetRefCount(made->GetRefCount() - 1);
    return made;
}
} // namespace

void AddDataProductsBrawler(CDataProductList& list)
{
    AddGameDataProduct(list, EDataSave::Knv, "Modes\\Brawler.Game.Knv", CGameVorkadel::ClassId, &MakeBrawler);
}
