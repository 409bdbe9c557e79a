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

    // Every animation of a fighter is a keyed skeleton track on its body and
    // sword, as long as its keys; a hit and a death play once.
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
            EXPECT_EQ(keys->GetSkel()->FindBone(MwId::CreateFromName("Body")), 0);
            EXPECT_EQ(keys->GetSkel()->FindBone(MwId::CreateFromName("Sword")), 1);
            EXPECT_EQ(player->GetBaseCmd()->GetPeriod(), anim.m_Length);
            EXPECT_EQ(player->GetBaseCmd()->IsOnce(), anim.m_Once);
        }
        ASSERT_NE(character->GetTree()->GetChildById(MwId::CreateFromName("Sword")), nullptr);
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
    // animation swings the sword from one side to the other.
    auto* hero = static_cast<CGameVorkadelPlayer*>(game->GetPlayer(0));
    ASSERT_STREQ(hero->GetName().GetText(), "Brennix");
    CPlugTree* sword = hero->GetMobil()->GetTree()->GetChildById(MwId::CreateFromName("Sword"));
    ASSERT_NE(sword, nullptr);
    hero->m_Attack = 1;
    for (u32 i = 0; i < 50 && hero->m_Combo == 0; ++i)
        Frame(10);
    ASSERT_EQ(hero->m_Combo, 1u);
    EXPECT_TRUE(hero->IsPlaying(CGameVorkadelPlayer::Anim_SlashRight));
    EXPECT_EQ(hero->m_BusyUntil + CGameVorkadelPlayer::BlowDelay, hero->m_BlowTime + 400);
    f32 left = 0.f;
    f32 right = 0.f;
    for (u32 i = 0; i < 40; ++i)
    {
        Frame(10);
        const f32 x = sword->GetLocation().m_Rot.GetColumn(2).x;
        left = std::max(left, x);
        right = std::min(right, x);
    }
    // The blade is held out at the sword's shoulder, beside the body.
    GmIso4 blade;
    sword->GetChildById(MwId::CreateFromName("Blade"))->GetGlobalLocation(blade, true);
    GmIso4 body;
    hero->GetMobil()->GetTree()->GetChildById(MwId::CreateFromName("Body"))->GetGlobalLocation(body, true);
    EXPECT_GT((blade.m_Trans - body.m_Trans).GetLength(), 0.4f);
    EXPECT_GT(left, 0.8f);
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
} // namespace
