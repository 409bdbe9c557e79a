// The brawler's data on a copy of the built data folder: the game file
// loads as the brawler with its stage, which holds each character template
// by name, the enemy template and four locations; started as "/brawler" it
// spawns the fighters, fights a while, resets and exits.
#include "../game/modes/GalevinTestUtil.h"
#include "DataProducts.h"
#include "regatta/SalvorinGameFixture.h"

#include "SalvorinPaths.h"
#include "anim/FuncKeysSkel.h"
#include "anim/FuncSkel.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionPlayer.h"
#include "foundation/LogCapture.h"
#include "foundation/base/MwRandom.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwId.h"
#include "game/GameEngine.h"
#include "game/modes/GameModes.h"
#include "game/modes/GameVorkadel.h"
#include "game/modes/GameVorkadelCPInput.h"
#include "game/modes/GameVorkadelPlayer.h"
#include "game/modes/GameVorkadelStage.h"
#include "hms/HmsItem.h"
#include "plug/func/MotionGroupPlayers.h"
#include "plug/func/MotionManagerCharacterAdv.h"
#include "plug/func/MotionSkel.h"
#include "plug/solid/PlugSurface.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene3d.h"
#include "scene/SceneMotionAccess.h"
#include "scene/toys/SceneToyCharacter.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
class BrawlerDataTest : public SalvorinGameFixture
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
    void SetUp() override
    {
        std::filesystem::copy(SALVORIN_BUILT_DATA, m_Root.Native(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        m_Engines->AddEngine(CGameEngine::EngineId, new CGameEngine);
        // The animations reach their characters' bones as the scene engine
        // lets them in the program.
        CSceneMotionAccess::Install();
    }
    void TearDown() override { CSceneMotionAccess::Uninstall(); }
};

// The figure's bones, in skeleton order.
const char* const FigureBones[] = {"Pelvis",    "Spine",     "Head",      "UpperArmL",
                                   "LowerArmL", "UpperArmR", "LowerArmR", "UpperLegL",
                                   "LowerLegL", "UpperLegR", "LowerLegR", "Sword"};

CPlugTree* FigureNode(CSceneMobil* mobil, const char* name)
{
    return mobil->GetTree() ? mobil->GetTree()->FindById(MwId::CreateFromName(name)) : nullptr;
}

// A point given in a node's own axes, in the character's frame (its origin
// at its feet, facing +z, its left +x).
GmVec3 FigurePoint(CSceneMobil* mobil, const char* node, const GmVec3& local)
{
    GmIso4 at;
    FigureNode(mobil, node)->GetGlobalLocation(at, true);
    GmVec3 point;
    point.SetTransformed(local, at);
    return point;
}

CSceneMobil* FindBrawlerTemplate(CScene3d* scene, const char* name)
{
    const MwId id = MwId::CreateFromName(name);
    for (u32 i = 0; i < scene->GetMobilCount(); ++i)
        if (const MwId* own = scene->GetMobil(i)->GetMwIdPtr(); own && *own == id)
            return scene->GetMobil(i);
    return nullptr;
}

TEST_F(BrawlerDataTest, GameFileHoldsTheStageAndTemplates)
{
    GetSystemEngine()->AddSearchFolder(CGameApp::ClassId, ""); // as the mode start does
    CMwNod* loaded = nullptr;
    ASSERT_TRUE(LoadNodByName("Modes\\Brawler.Game.Knv", loaded, CGameApp::ClassId));
    const CMwNodRef<CMwNod> held(loaded);
    ASSERT_TRUE(loaded->IsKindOf(CGameVorkadel::ClassId));
    CGameVorkadelStage* stage = static_cast<CGameVorkadel*>(loaded)->GetStage();
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(stage->GetScene(), nullptr);
    EXPECT_EQ(stage->GetScene()->GetSectorCount(), 1u);
    EXPECT_EQ(stage->GetScene()->GetLocations().GetCount(), 4u);
    for (const char* name :
         {"Brennix", "Grumok", CGameVorkadelStage::AllyName1, CGameVorkadelStage::AllyName2})
    {
        CSceneMobil* model = FindBrawlerTemplate(stage->GetScene(), name);
        ASSERT_NE(model, nullptr) << name;
        EXPECT_TRUE(model->IsKindOf(CSceneToyCharacter::ClassId)) << name;
    }
    EXPECT_NE(stage->GetEnnemi(), nullptr);
    EXPECT_EQ(stage->m_MaxEnnemis, 5u);

    // Every animation of a fighter is a keyed skeleton track on the bones of
    // its jointed figure, as long as its keys; a hit and a death play once.
    const struct
    {
        const char* m_Name;
        u32 m_Length;
        bool m_Once;
    } anims[] = {{"Idle", 1200, false},    {"Walk", 1000, false},      {"Run", 600, false},
                 {"WalkBack", 600, false}, {"SlashRight", 400, false}, {"SlashUp", 600, false},
                 {"Hit", 300, true},       {"Death", 1000, true}};
    for (CSceneToyCharacter* character :
         {static_cast<CSceneToyCharacter*>(FindBrawlerTemplate(stage->GetScene(), "Brennix")),
          stage->GetEnnemi()})
    {
        CMotionManagerCharacter* manager = character->GetManager(0);
        ASSERT_NE(manager, nullptr);
        EXPECT_FALSE(manager->IsKindOf(CMotionManagerCharacterAdv::ClassId));
        CMotionGroupPlayers* move = manager->FindGroupPlayers(MwId::CreateFromName("Move"));
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->GetPlayerCount(), 8u);
        for (const auto& anim : anims)
        {
            SCOPED_TRACE(anim.m_Name);
            const s32 index = move->FindPlayer(MwId::CreateFromName(anim.m_Name));
            ASSERT_GE(index, 0);
            CMotionPlayer* player = move->GetPlayer(static_cast<u32>(index));
            ASSERT_EQ(player->GetTrackCount(), 1u);
            ASSERT_TRUE(player->GetTrack(0)->IsKindOf(CMotionSkel::ClassId));
            CFuncKeysSkel* keys = static_cast<CMotionSkel*>(player->GetTrack(0))->GetKeysSkel();
            ASSERT_NE(keys, nullptr);
            EXPECT_GE(keys->GetKeyCount(), 2u);
            ASSERT_NE(keys->GetSkel(), nullptr);
            ASSERT_EQ(keys->GetSkel()->GetBoneCount(), std::size(FigureBones));
            for (u32 bone = 0; bone < std::size(FigureBones); ++bone)
            {
                EXPECT_EQ(keys->GetSkel()->FindBone(MwId::CreateFromName(FigureBones[bone])),
                          static_cast<s32>(bone));
                EXPECT_NE(FigureNode(character, FigureBones[bone]), nullptr) << FigureBones[bone];
            }
            EXPECT_EQ(player->GetBaseCmd()->GetPeriod(), anim.m_Length);
            EXPECT_EQ(player->GetBaseCmd()->IsOnce(), anim.m_Once);
        }
        // The bones are jointed: the sword in the right hand, the hand on
        // the arm, the arm on the spine, the spine on the pelvis.
        CPlugTree* node = FigureNode(character, "Sword");
        for (const char* parent : {"LowerArmR", "UpperArmR", "Spine", "Pelvis"})
        {
            ASSERT_NE(node, nullptr) << parent;
            node = node->GetParent();
            ASSERT_NE(node, nullptr) << parent;
            EXPECT_EQ(node->GetId(), MwId::CreateFromName(parent));
        }
        EXPECT_EQ(FigureNode(character, "LowerLegL")->GetParent(), FigureNode(character, "UpperLegL"));
        // It still collides only through the sphere at its feet.
        EXPECT_NE(FigureNode(character, "Feet"), nullptr);
    }
    // The allies' manager has the standard movement set.
    for (const char* name : {CGameVorkadelStage::AllyName1, CGameVorkadelStage::AllyName2})
    {
        SCOPED_TRACE(name);
        auto* ally = static_cast<CSceneToyCharacter*>(FindBrawlerTemplate(stage->GetScene(), name));
        CMotionManagerCharacter* manager = ally->GetManager(0);
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(manager->IsKindOf(CMotionManagerCharacterAdv::ClassId));
        auto* adv = static_cast<CMotionManagerCharacterAdv*>(manager);
        adv->BindStandardAnims();
        for (u32 anim :
             {CMotionManagerCharacterAdv::EStandardAnim_Falling,
              CMotionManagerCharacterAdv::EStandardAnim_Run, CMotionManagerCharacterAdv::EStandardAnim_Walk,
              CMotionManagerCharacterAdv::EStandardAnim_WalkBack,
              CMotionManagerCharacterAdv::EStandardAnim_Idle})
            EXPECT_GE(adv->GetStandardIndex(static_cast<CMotionManagerCharacterAdv::EStandardAnim>(anim)), 0)
                << anim;
    }
    static_cast<CGameVorkadel*>(loaded)->SetStage(nullptr);

    // The built file, a whole fight's scene, seeds the game-mode chunk target.
    std::ifstream file(std::filesystem::path(SALVORIN_BUILT_DATA) / "GameData" / "Modes" / "Brawler.Game.Knv",
                       std::ios::binary);
    const std::vector<u8> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    WriteGameModeSeed("vorkadel-built-game", "CGameVorkadel::ClassId", bytes);
}

TEST_F(BrawlerDataTest, ModeStartsFightsResetsAndExits)
{
    CPlugSurface::InitPairTables(); // as the program's start-up does
    CMwNodRef<CGameApp> app = StartGameMode("/brawler", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(app.Get(), nullptr);
    ASSERT_EQ(app->GetClassId(), CGameVorkadel::ClassId);
    auto* game = static_cast<CGameVorkadel*>(app.Get());
    EXPECT_EQ(game->GetPlayerCount(), 9u); // two heroes, two allies, five enemies
    for (u32 i = 0; i < 40; ++i)
        Frame(50);
    // A blow keeps the hero busy for its animation's length, while the
    // animation sweeps the arm and the sword from his right to his left.
    auto* hero = static_cast<CGameVorkadelPlayer*>(game->GetPlayer(0));
    ASSERT_STREQ(hero->GetName().GetText(), "Brennix");
    CSceneMobil* mobil = hero->GetMobil();
    ASSERT_NE(FigureNode(mobil, "Blade"), nullptr);
    hero->m_Attack = 1;
    for (u32 i = 0; i < 50 && hero->m_Combo == 0; ++i)
        Frame(10);
    ASSERT_EQ(hero->m_Combo, 1u);
    EXPECT_TRUE(hero->IsPlaying(CGameVorkadelPlayer::Anim_SlashRight));
    EXPECT_EQ(hero->m_BusyUntil + CGameVorkadelPlayer::BlowDelay, hero->m_BlowTime + 400);
    f32 left = 0.f;
    f32 right = 0.f;
    f32 farthest = 0.f;
    for (u32 i = 0; i < 40; ++i)
    {
        Frame(10);
        const GmVec3 tip = FigurePoint(mobil, "Blade", {0.f, 0.f, 0.95f});
        left = std::max(left, tip.x);
        right = std::min(right, tip.x);
        const GmVec3 chest = FigurePoint(mobil, "Spine", {0.f, 0.3f, 0.f});
        farthest = std::max(farthest, (tip - chest).GetLength());
    }
    // The blade is held out at arm's length, beyond the body.
    EXPECT_GT(farthest, 1.f);
    EXPECT_GT(left, 0.6f);
    EXPECT_LT(right, -0.8f);
    game->Reset();
    EXPECT_EQ(game->GetPlayerCount(), 9u);
    for (u32 i = 0; i < 10; ++i)
        Frame(50);
    game->Exit();
    EXPECT_EQ(game->GetPlayerCount(), 0u);
}
// As the program starts it: the scheduler's game time stands still until the
// mode's start. The fighters are copies of templates the file stores static;
// the copies must move, so the keyboard's turn key turns the hero.
TEST_F(BrawlerDataTest, ProgramStartLetsTheHeroTurnByKey)
{
    CPlugSurface::InitPairTables();
    m_Core->StopTime();
    CMwNodRef<CGameApp> app = StartGameMode("/brawler", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(app.Get(), nullptr);
    auto* game = static_cast<CGameVorkadel*>(app.Get());
    EXPECT_TRUE(m_Core->IsTimeRunning());
    for (u32 i = 0; i < game->GetPlayerCount(); ++i)
    {
        CHmsItem* item = game->GetPlayer(i)->GetMobil()->GetItem();
        SCOPED_TRACE(game->GetPlayer(i)->GetName().GetText());
        EXPECT_FALSE(item->GetIsCollisionStatic());
        EXPECT_FALSE(item->GetIsVisionStatic());
    }
    auto* hero = static_cast<CGameVorkadelPlayer*>(game->GetPlayer(0));
    ASSERT_TRUE(hero->GetControl()->IsKindOf(CGameVorkadelCPInput::ClassId));
    auto* keys = static_cast<CGameVorkadelCPInput*>(hero->GetControl());
    // Without a window there is no input port: the actions are made unbound.
    keys->BindInputs(nullptr, 0);
    CSceneMobil* mobil = hero->GetMobil();
    Frame(50);
    const GmVec3 before = mobil->GetLocation(mobil->GetSector())->m_Rot.GetColumn(2);
    keys->OnInputAction(keys->GetAction(CGameVorkadelCPInput::Action_Left), 1, 1.f);
    for (u32 i = 0; i < 10; ++i)
        Frame(50);
    keys->OnInputAction(keys->GetAction(CGameVorkadelCPInput::Action_Left), 0, 0.f);
    const GmVec3 after = mobil->GetLocation(mobil->GetSector())->m_Rot.GetColumn(2);
    // Half a second at 0.9 pi radians a second, give or take a step.
    const f32 turned = std::acos(std::clamp(before.Dot(after), -1.f, 1.f));
    EXPECT_GT(turned, 0.3f * 3.14159265f);
    EXPECT_LT(turned, 0.6f * 3.14159265f);
    game->Exit();
}

// The ground's top is the plane y 0; each fighter's origin is at its feet.
// Dropped from its spawn point, every fighter lands and stays on the ground;
// the forward key runs the hero along his facing without leaving it.
TEST_F(BrawlerDataTest, FightersStandOnTheGroundAndTheHeroRunsOnIt)
{
    CPlugSurface::InitPairTables();
    CMwNodRef<CGameApp> app = StartGameMode("/brawler", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(app.Get(), nullptr);
    auto* game = static_cast<CGameVorkadel*>(app.Get());
    ASSERT_EQ(game->GetPlayerCount(), 9u);
    auto fighter = [game](u32 i) { return static_cast<CGameVorkadelPlayer*>(game->GetPlayer(i)); };
    auto height = [&fighter](u32 i)
    {
        CSceneMobil* mobil = fighter(i)->GetMobil();
        return mobil->GetLocation(mobil->GetSector())->m_Trans.y;
    };
    // The computer's fighters jump at random: their jumps are made hops in
    // place, so that standing is what is seen.
    for (u32 i = 1; i < game->GetPlayerCount(); ++i)
        fighter(i)->m_JumpImpulse = 0.f;
    for (u32 i = 0; i < 100; ++i)
        Frame(10);
    EXPECT_EQ(fighter(0)->m_Airborne, 0u);
    std::vector<bool> stood(game->GetPlayerCount(), false);
    for (u32 frame = 0; frame < 25; ++frame)
    {
        for (u32 i = 0; i < game->GetPlayerCount(); ++i)
        {
            SCOPED_TRACE(fighter(i)->GetName().GetText());
            const f32 y = height(i);
            EXPECT_GT(y, -0.05f) << frame;
            EXPECT_LT(y, 0.1f) << frame;
            if (fighter(i)->m_Airborne == 0)
                stood[i] = true;
        }
        Frame(10);
    }
    for (u32 i = 0; i < game->GetPlayerCount(); ++i)
        EXPECT_TRUE(stood[i]) << fighter(i)->GetName().GetText();

    auto* hero = fighter(0);
    auto* keys = static_cast<CGameVorkadelCPInput*>(hero->GetControl());
    keys->BindInputs(nullptr, 0);
    CSceneMobil* mobil = hero->GetMobil();
    const GmIso4 start = *mobil->GetLocation(mobil->GetSector());
    const GmVec3 facing = start.m_Rot.GetColumn(2);
    keys->OnInputAction(keys->GetAction(CGameVorkadelCPInput::Action_Forward), 1, 1.f);
    for (u32 i = 0; i < 100; ++i)
    {
        Frame(10);
        EXPECT_GT(height(0), -0.05f) << i;
        EXPECT_LT(height(0), 0.1f) << i;
    }
    EXPECT_EQ(hero->m_Airborne, 0u);
    EXPECT_TRUE(hero->IsPlaying(CGameVorkadelPlayer::Anim_Run));
    keys->OnInputAction(keys->GetAction(CGameVorkadelCPInput::Action_Forward), 0, 0.f);
    const GmVec3 moved = mobil->GetLocation(mobil->GetSector())->m_Trans - start.m_Trans;
    // A second at the run's speed, a little lost to starting.
    EXPECT_GT(moved.Dot(facing), 2.f);
    EXPECT_LT(moved.Dot(facing), 4.f);
    EXPECT_LT((moved - facing * moved.Dot(facing)).GetLength(), 0.5f);
    game->Exit();
}

// The fighters' motions go through their bones: every fighter's bones are
// found and posed; the run swings the legs and arms against each other, the
// idle keeps the feet still, and a death lays the fighter down.
TEST_F(BrawlerDataTest, AnimationsMoveTheFightersLimbs)
{
    CPlugSurface::InitPairTables();
    CLogCapture log;
    CMwNodRef<CGameApp> app = StartGameMode("/brawler", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(app.Get(), nullptr);
    auto* game = static_cast<CGameVorkadel*>(app.Get());
    ASSERT_EQ(game->GetPlayerCount(), 9u);
    auto fighter = [game](u32 i) { return static_cast<CGameVorkadelPlayer*>(game->GetPlayer(i)); };
    for (u32 i = 1; i < game->GetPlayerCount(); ++i)
    {
        fighter(i)->m_JumpImpulse = 0.f;
        fighter(i)->GetControl()->Stop(); // they stand idle
        fighter(i)->ResetInput();
    }
    for (u32 i = 0; i < 100; ++i)
        Frame(10);
    EXPECT_EQ(log.Text().find("Bone not found"), std::string::npos);
    // Every fighter's spine is posed by its animation: over a whole idle
    // cycle (1.2 s) it leans a little, the strongest lean taken (at one
    // moment of the cycle it may stand straight).
    std::vector<f32> upright(game->GetPlayerCount(), 1.f);
    for (u32 frame = 0; frame < 130; ++frame)
    {
        Frame(10);
        for (u32 i = 0; i < game->GetPlayerCount(); ++i)
        {
            GmIso4 at;
            FigureNode(fighter(i)->GetMobil(), "Spine")->GetGlobalLocation(at, true);
            upright[i] = std::min(upright[i], at.m_Rot.GetColumn(1).y);
        }
    }
    for (u32 i = 0; i < game->GetPlayerCount(); ++i)
        EXPECT_LT(upright[i], 0.9995f) << fighter(i)->GetName().GetText();

    auto* hero = fighter(0);
    CSceneMobil* mobil = hero->GetMobil();
    // Samples the feet and the left elbow, in the hero's frame, over frames.
    struct SLimbs
    {
        f32 m_FootL;
        f32 m_FootR;
        f32 m_ElbowL;
    };
    auto sample = [&](u32 frames)
    {
        std::vector<SLimbs> samples;
        for (u32 i = 0; i < frames; ++i)
        {
            Frame(10);
            samples.push_back({FigurePoint(mobil, "FootL", {}).z, FigurePoint(mobil, "FootR", {}).z,
                               FigurePoint(mobil, "LowerArmL", {}).z});
        }
        return samples;
    };
    auto range = [](const std::vector<SLimbs>& samples, f32 SLimbs::*limb)
    {
        f32 lo = samples[0].*limb;
        f32 hi = lo;
        for (const SLimbs& s : samples)
        {
            lo = std::min(lo, s.*limb);
            hi = std::max(hi, s.*limb);
        }
        return hi - lo;
    };
    ASSERT_TRUE(hero->IsPlaying(CGameVorkadelPlayer::Anim_Idle));
    const std::vector<SLimbs> idle = sample(60);
    EXPECT_LT(range(idle, &SLimbs::m_FootL), 0.05f);

    hero->m_Run = 1;
    for (u32 i = 0; i < 30; ++i) // through the cross-fade
        Frame(10);
    ASSERT_TRUE(hero->IsPlaying(CGameVorkadelPlayer::Anim_Run));
    const std::vector<SLimbs> run = sample(60);
    EXPECT_GT(range(run, &SLimbs::m_FootL), 0.6f);
    EXPECT_GT(range(run, &SLimbs::m_FootR), 0.6f);
    EXPECT_GT(range(run, &SLimbs::m_ElbowL), 0.25f);
    // The legs stride in turn, the left arm against the left leg.
    const auto ahead = std::max_element(
        run.begin(), run.end(), [](const SLimbs& a, const SLimbs& b) { return a.m_FootL < b.m_FootL; });
    EXPECT_LT(ahead->m_FootR, ahead->m_FootL - 0.5f);
    EXPECT_LT(ahead->m_ElbowL, -0.1f);
    hero->m_Run = 0;

    // A death lays the fighter on his back; his pelvis comes down.
    const f32 standing = FigurePoint(mobil, "Pelvis", {}).y;
    EXPECT_GT(standing, 0.8f);
    hero->TakeHit(1000.f);
    ASSERT_TRUE(hero->IsPlaying(CGameVorkadelPlayer::Anim_Death));
    for (u32 i = 0; i < 120; ++i)
        Frame(10);
    EXPECT_LT(FigurePoint(mobil, "Pelvis", {}).y, 0.3f);
    EXPECT_LT(FigurePoint(mobil, "Head", {}).y, 0.4f);
    game->Exit();
}
// The ground is walled in: the hero held running straight on for longer
// than it takes to cross the ground stops at its wall, on the ground.
TEST_F(BrawlerDataTest, HeroHeldRunningStaysOnTheWalledGround)
{
    CPlugSurface::InitPairTables();
    CMwNodRef<CGameApp> app = StartGameMode("/brawler", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(app.Get(), nullptr);
    auto* game = static_cast<CGameVorkadel*>(app.Get());
    ASSERT_EQ(game->GetPlayerCount(), 9u);
    for (u32 i = 1; i < game->GetPlayerCount(); ++i) // nobody else in the way
    {
        auto* other = static_cast<CGameVorkadelPlayer*>(game->GetPlayer(i));
        other->GetControl()->Stop();
        other->ResetInput();
    }
    auto* hero = static_cast<CGameVorkadelPlayer*>(game->GetPlayer(0));
    auto* keys = static_cast<CGameVorkadelCPInput*>(hero->GetControl());
    keys->BindInputs(nullptr, 0);
    CSceneMobil* mobil = hero->GetMobil();
    auto at = [mobil]() { return mobil->GetLocation(mobil->GetSector())->m_Trans; };
    for (u32 i = 0; i < 50; ++i)
        Frame(10);
    keys->OnInputAction(keys->GetAction(CGameVorkadelCPInput::Action_Forward), 1, 1.f);
    f32 farthest = 0.f;
    for (u32 i = 0; i < 1500; ++i) // 15 s at 3.45 m/s: over 50 m
    {
        Frame(10);
        const GmVec3 p = at();
        ASSERT_GT(p.y, -0.05f) << "left the ground after " << i * 10 << " ms at " << p.x << ", " << p.z;
        ASSERT_LT(p.y, 0.1f) << i * 10 << " ms";
        farthest = std::max({farthest, std::abs(p.x), std::abs(p.z)});
    }
    EXPECT_GT(hero->m_Life, 0.f);
    EXPECT_EQ(hero->m_Airborne, 0u);
    EXPECT_TRUE(hero->IsPlaying(CGameVorkadelPlayer::Anim_Run));
    // Stopped by the wall, inside the ground's 30 m half size.
    EXPECT_GT(farthest, 25.f);
    EXPECT_LT(farthest, 30.f);
    game->Exit();
}

// At the start and after each restart every fighter stands on the ground,
// the heroes and allies apart; with the computer's random decisions kept
// (jumps included), nobody rises much: a fighter's jump is a hop.
TEST_F(BrawlerDataTest, FightersStartStandingAndJumpsAreHops)
{
    CPlugSurface::InitPairTables();
    GetMwRandom().Seed(1);
    CMwNodRef<CGameApp> app = StartGameMode("/brawler", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(app.Get(), nullptr);
    auto* game = static_cast<CGameVorkadel*>(app.Get());
    auto fighter = [game](u32 i) { return static_cast<CGameVorkadelPlayer*>(game->GetPlayer(i)); };
    auto at = [&fighter](u32 i)
    {
        CSceneMobil* mobil = fighter(i)->GetMobil();
        return mobil->GetLocation(mobil->GetSector())->m_Trans;
    };
    u32 hops = 0;
    for (u32 round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round == 0 ? "start" : "restart " + std::to_string(round));
        ASSERT_EQ(game->GetPlayerCount(), 9u);
        for (u32 i = 0; i < game->GetPlayerCount(); ++i)
            EXPECT_NEAR(at(i).y, 0.f, 0.02f) << fighter(i)->GetName().GetText();
        // The heroes and the allies: their spheres (0.3 m) well apart.
        for (u32 i = 0; i < 4; ++i)
            for (u32 j = i + 1; j < 4; ++j)
                EXPECT_GT((at(i) - at(j)).GetLength(), 1.f) << i << ", " << j;
        std::vector<f32> top(game->GetPlayerCount(), 0.f);
        for (u32 frame = 0; frame < 200; ++frame)
        {
            Frame(10);
            for (u32 i = 0; i < game->GetPlayerCount(); ++i)
                top[i] = std::max(top[i], at(i).y);
        }
        for (u32 i = 0; i < game->GetPlayerCount(); ++i)
        {
            EXPECT_LT(top[i], 1.f) << fighter(i)->GetName().GetText();
            hops += top[i] > 0.2f ? 1 : 0;
        }
        game->Reset();
    }
    // Some of them jumped: the heights above are those of jumps.
    EXPECT_GT(hops, 0u);
    game->Exit();
}
} // namespace
