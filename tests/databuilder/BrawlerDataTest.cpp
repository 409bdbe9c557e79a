// The brawler's data on a copy of the built data folder: the game file
// loads as the brawler with its stage, which holds each character template
// by name, the enemy template and four locations; started as "/brawler" it
// spawns the fighters, fights a while, resets and exits.
#include "DataProducts.h"
#include "regatta/SalvorinGameFixture.h"

#include "SalvorinPaths.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwId.h"
#include "game/GameEngine.h"
#include "game/modes/GameModes.h"
#include "game/modes/GameVorkadel.h"
#include "game/modes/GameVorkadelPlayer.h"
#include "game/modes/GameVorkadelStage.h"
#include "plug/solid/PlugSurface.h"
#include "scene/Scene3d.h"
#include "scene/toys/SceneToyCharacter.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <filesystem>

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
    }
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
    static_cast<CGameVorkadel*>(loaded)->SetStage(nullptr);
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
    game->Reset();
    EXPECT_EQ(game->GetPlayerCount(), 9u);
    for (u32 i = 0; i < 10; ++i)
        Frame(50);
    game->Exit();
    EXPECT_EQ(game->GetPlayerCount(), 0u);
}
} // namespace
