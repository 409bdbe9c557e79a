// The brawler's data:
// - "Modes\Brawler.Game.Knv": the application, started by "/brawler", whose
//   stage holds a scene with one sector, a flat ground, gravity, four
//   locations and the character templates "Brennix" (the keyboard hero),
//   "Grumok", "Allié1", "Allié2" (é in Latin-1) and the enemy template, each
//   a character toy with a box body holding a sword, standing on a sphere at
//   its feet that collides, and a "Move" group whose
//   players play keyed skeleton animations on the two; the allies' manager
//   is the advanced one (the standard movement set).
#include "DataProducts.h"
#include "ModeSolids.h"

#include "anim/FuncGroup.h"
#include "anim/FuncGroupElem.h"
#include "anim/FuncKeysSkel.h"
#include "anim/FuncManagerCharacter.h"
#include "anim/FuncManagerCharacterAdv.h"
#include "anim/FuncSkel.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionPlayer.h"
#include "game/modes/GameVorkadel.h"
#include "game/modes/GameVorkadelStage.h"
#include "geometry/GmSurf.h"
#include "hms/HmsItem.h"
#include "plug/func/MotionGroupPlayers.h"
#include "plug/func/MotionManagerCharacter.h"
#include "plug/func/MotionSkel.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurfaceGeom.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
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
constexpr f32 BrawlerGround[4] = {0.35f, 0.55f, 0.3f, 1.f};
constexpr f32 BrawlerHero[4] = {0.2f, 0.4f, 0.9f, 1.f};
constexpr f32 BrawlerFriend[4] = {0.3f, 0.8f, 0.4f, 1.f};
constexpr f32 BrawlerFoe[4] = {0.85f, 0.2f, 0.15f, 1.f};
constexpr f32 BrawlerSteel[4] = {0.75f, 0.75f, 0.8f, 1.f};

// One key of a brawler animation: the body lifted and pitched (about x,
// leaning forward when positive), the sword turned about the shoulder
// (yaw about y, then pitch about x: positive points the blade down).
struct SBrawlerKey
{
    f32 m_Time; // seconds
    f32 m_BodyLift;
    f32 m_BodyPitch;
    f32 m_SwordYaw;
    f32 m_SwordPitch;
};

struct SBrawlerAnim
{
    const char* m_Name;
    bool m_Once; // plays once and stops on its last pose; else loops
    std::vector<SBrawlerKey> m_Keys;
};

// The animations of the "Move" group: walking cycles sway the sword and bob
// the body; the blows swing the sword (a blow keeps the fighter busy for its
// length); a hit rocks the body back; death lays it down.
const std::vector<SBrawlerAnim>& BrawlerAnims()
{
    static const std::vector<SBrawlerAnim> anims = {
        {"Idle",
         false,
         {{0.f, 0.f, 0.f, 0.f, 0.3f}, {0.6f, 0.02f, 0.f, 0.f, 0.35f}, {1.2f, 0.f, 0.f, 0.f, 0.3f}}},
        {"Walk",
         false,
         {{0.f, 0.f, 0.05f, 0.15f, 0.3f},
          {0.25f, 0.05f, 0.05f, 0.f, 0.3f},
          {0.5f, 0.f, 0.05f, -0.15f, 0.3f},
          {0.75f, 0.05f, 0.05f, 0.f, 0.3f},
          {1.f, 0.f, 0.05f, 0.15f, 0.3f}}},
        {"Run",
         false,
         {{0.f, 0.f, 0.15f, 0.3f, 0.5f},
          {0.15f, 0.08f, 0.15f, 0.f, 0.5f},
          {0.3f, 0.f, 0.15f, -0.3f, 0.5f},
          {0.45f, 0.08f, 0.15f, 0.f, 0.5f},
          {0.6f, 0.f, 0.15f, 0.3f, 0.5f}}},
        {"WalkBack",
         false,
         {{0.f, 0.f, -0.05f, 0.f, 0.2f}, {0.3f, 0.04f, -0.05f, 0.f, 0.2f}, {0.6f, 0.f, -0.05f, 0.f, 0.2f}}},
        {"SlashRight",
         false,
         {{0.f, 0.f, 0.f, 1.3f, 0.f}, {0.25f, 0.f, 0.1f, -1.3f, 0.1f}, {0.4f, 0.f, 0.f, 1.3f, 0.f}}},
        {"SlashUp",
         false,
         {{0.f, 0.f, 0.1f, 0.f, 1.2f}, {0.35f, 0.06f, -0.1f, 0.f, -1.4f}, {0.6f, 0.f, 0.1f, 0.f, 1.2f}}},
        {"Hit",
         true,
         {{0.f, 0.f, 0.f, 0.f, 0.3f}, {0.1f, 0.f, -0.35f, 0.4f, -0.3f}, {0.3f, 0.f, 0.f, 0.f, 0.3f}}},
        {"Death",
         true,
         {{0.f, 0.f, 0.f, 0.f, 0.3f}, {0.7f, -0.5f, -1.5f, 0.8f, 0.f}, {1.f, -0.5f, -1.5f, 0.8f, 0.f}}},
        {"Falling", false, {{0.f, 0.05f, -0.1f, 0.f, -0.5f}, {0.5f, 0.05f, -0.1f, 0.f, -0.5f}}},
    };
    return anims;
}

// The animations each kind of character has: the fighters strike; the
// allies play the standard movement set (with "Falling") of the advanced
// manager, and can be hit.
const char* const BrawlerFighterAnims[] = {"Walk",       "Run",     "WalkBack", "Idle",
                                           "SlashRight", "SlashUp", "Hit",      "Death"};
const char* const BrawlerAllyAnims[] = {"Falling", "Run", "Walk", "WalkBack", "Idle", "Hit", "Death"};

const GmVec3 BrawlerShoulder{0.45f, 0.25f, 0.f}; // the sword's pivot, from the body's centre

// The keys of the animation on the skeleton "Body", "Sword".
CFuncKeysSkel* BrawlerKeys(const SBrawlerAnim& anim, CFuncSkel* skel)
{
    auto* keys = new CFuncKeysSkel; // handed to the track, which counts it
    keys->SetIdName(anim.m_Name);
    keys->SetSkel(skel);
    const GmVec3 axisX{1.f, 0.f, 0.f};
    const GmVec3 axisY{0.f, 1.f, 0.f};
    for (const SBrawlerKey& key : anim.m_Keys)
    {
        CExactArray<TransQuat> pose;
        pose.SetCount(2);
        pose[0].m_Quat.SetAxisAngle(key.m_BodyPitch, axisX);
        pose[0].m_Trans = {0.f, key.m_BodyLift, 0.f};
        GmQuat yaw;
        GmQuat pitch;
        yaw.SetAxisAngle(key.m_SwordYaw, axisY);
        pitch.SetAxisAngle(key.m_SwordPitch, axisX);
        pose[1].m_Quat.SetProduct(yaw, pitch);
        pose[1].m_Trans = BrawlerShoulder;
        keys->AddKey(key.m_Time, pose);
    }
    return keys;
}

// Gives each player of the character's "Move" group the keyed track of its
// animation, its length as the period and, for a hit or a death, one play.
void BrawlerAnimate(CSceneToyCharacter* character)
{
    CMotionManagerCharacter* manager = character->GetManager(0);
    CMotionGroupPlayers* move = manager ? manager->FindGroupPlayers(MwId::CreateFromName("Move")) : nullptr;
    if (!move)
        return;
    const CMwNodRef<CFuncSkel> skel(new CFuncSkel);
    CExactArray<MwId>& bones = skel->GetBoneIds();
    bones.SetCount(2);
    bones[0] = MwId::CreateFromName("Body");
    bones[1] = MwId::CreateFromName("Sword");
    for (const SBrawlerAnim& anim : BrawlerAnims())
    {
        const s32 index = move->FindPlayer(MwId::CreateFromName(anim.m_Name));
        CMotionPlayer* player = index >= 0 ? move->GetPlayer(static_cast<u32>(index)) : nullptr;
        if (!player)
            continue;
        const CMwNodRef<CFuncKeysSkel> keys(BrawlerKeys(anim, skel.Get()));
        const CMwNodRef<CMotionTrack> track(CMotionSkel::MakeForKeys(keys.Get()));
        player->AddTrack(track.Get());
        f32 seconds = 0.f;
        if (track->GetDuration(seconds))
            player->GetBaseCmd()->SetPeriod(static_cast<u32>(seconds * 1000.f + 0.5f));
        player->GetBaseCmd()->SetOnce(anim.m_Once);
    }
}

// A character toy with a box body of the colour holding a sword, and a
// manager whose "Move" group plays the brawler's animations on them.
template <size_t N>
CSceneToyCharacter* BrawlerCharacter(const char* name, const f32 (&rgba)[4], const char* const (&anims)[N],
                                     bool advanced)
{
    const GmVec3 body{0.3f, 0.9f, 0.3f};
    const GmVec3 blade{0.06f, 0.06f, 0.5f};
    // The character stands on its origin: the root is its body's centre,
    // 0.9 m up. It collides through a sphere at its feet, its bottom at the
    // origin (`ModeFeetNode`). The body and the sword are
    // bones the animations move; they and the blade are placed by their
    // locations (the animations write the bones').
    CPlugTree* root = ModeNode(name, {0.f, body.y, 0.f}, nullptr, rgba);
    CPlugTree* feet = ModeFeetNode(body.y, rgba);
    CPlugTree* bodyNode = ModeNode("Body", {0.f, 0.f, 0.f}, &body, rgba);
    CPlugTree* sword = ModeNode("Sword", BrawlerShoulder, nullptr, BrawlerSteel);
    CPlugTree* bladeNode = ModeNode("Blade", {0.f, 0.f, 0.5f}, &blade, BrawlerSteel);
    for (CPlugTree* node : {root, feet, bodyNode, sword, bladeNode})
        node->SetUseLocation(true);
    root->AddChild(feet);
    sword->AddChild(bladeNode);
    root->AddChild(bodyNode);
    root->AddChild(sword);
    auto* character = new CSceneToyCharacter; // handed to the scene, which counts it
    character->SetIdName(name);
    character->SetSolid(CMwNodRef<CPlugSolid>(ModeSolid(root, 70.f)).Get());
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
    character->AddManager(func.Get());
    BrawlerAnimate(character);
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

CMwNod* MakeBrawler(CDataBuildContext&, const SDataProduct&)
{
    const CMwNodRef<CScene3d> scene(new CScene3d);
    CSceneSector* sector = scene->AddNewSector(CScene3d::SectorFlag_AmbientLight);

    // A slab whose top is the plane y 0.
    const GmVec3 slab{BrawlerGroundHalfSize, 1.f, BrawlerGroundHalfSize};
    CPlugTree* slabNode =
        ModeNode("Ground", {0.f, -slab.y, 0.f}, &slab, BrawlerGround, ModeShape(GmSurfType_Box, slab));
    slabNode->SetUseLocation(true);
    const CMwNodRef<CSceneMobil> ground(new CSceneMobil);
    ground->SetIdName("Ground");
    ground->SetSolid(CMwNodRef<CPlugSolid>(ModeSolid(slabNode, 1.f)).Get());
    ground->GetItem()->SetCollisionGroup(EHmsCollisionGroup_Build);
    sector->AddMobil(ground.Get(), GmIso4Identity);

    const CMwNodRef<CSceneField> gravity(new CSceneField);
    gravity->SetIdName("Gravity");
    sector->AddObject(gravity.Get(), GmIso4Identity);
    gravity->SwitchOn();

    for (const GmVec3& at :
         {GmVec3{8.f, 0.5f, 8.f}, GmVec3{-8.f, 0.5f, 8.f}, GmVec3{8.f, 0.5f, -8.f}, GmVec3{-8.f, 0.5f, -8.f}})
        sector->AddObject(CMwNodRef<CSceneLocation>(new CSceneLocation).Get(), BrawlerAt(at.x, at.y, at.z));

    const struct
    {
        const char* m_Name;
        const f32 (&m_Colour)[4];
        GmVec3 m_At;
        bool m_Ally;
    } templates[] = {{"Brennix", BrawlerHero, {0.f, 0.5f, 0.f}, false},
                     {"Grumok", BrawlerHero, {2.f, 0.5f, 0.f}, false},
                     {CGameVorkadelStage::AllyName1, BrawlerFriend, {-2.f, 0.5f, 0.f}, true},
                     {CGameVorkadelStage::AllyName2, BrawlerFriend, {-4.f, 0.5f, 0.f}, true}};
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
