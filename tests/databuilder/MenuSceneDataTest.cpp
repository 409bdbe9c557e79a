// The menus' 3D background as the builder made it, on a copy of the built
// data: the scene file's sea, sky, lights and boat and where its camera
// looks; the main menu's pages holding it and the game's menu camera in it,
// page after page; the switch "/nomenubg" leaving every page without it.
#include "foundation/LogCapture.h"
#include "regatta/SalvorinGameFixture.h"

#include "SalvorinPaths.h"
#include "foundation/nod/MwClassInfo.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "plug/base/PlugFile.h"
#include "plug/shader/PlugShader.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeFrustrum.h"
#include "regatta/OrqLanguages.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToySea.h"
#include "scene/boat/SceneToySeaHouleTable.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
constexpr const char* BackgroundFile = "MenuBackground.Scene3d.Knv";

// The file a node was loaded from, "" for a node of no file.
std::string BackgroundFileOf(const CMwNod* nod)
{
    if (nod == nullptr || nod->GetFid() == nullptr)
        return "";
    const CFastString name = CSystemNodArchive::GetFullName(nod->GetFid());
    return name.GetText() ? name.GetText() : "";
}

bool BackgroundEndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

CSceneMobil* BackgroundMobil(CScene3d& scene, const char* name)
{
    for (u32 i = 0; i < scene.GetMobilCount(); ++i)
    {
        CSceneMobil* mobil = scene.GetMobil(i);
        const MwId* id = mobil ? mobil->GetMwIdPtr() : nullptr;
        if (id && id->IsName() && std::strcmp(id->GetName().GetText(), name) == 0)
            return mobil;
    }
    return nullptr;
}
} // namespace

class MenuSceneDataTest : public SalvorinGameFixture
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    MenuSceneDataTest()
    {
        std::filesystem::copy(SALVORIN_BUILT_DATA, m_Root.Native(), std::filesystem::copy_options::recursive);
        // As the application does at start: the menus' sounds refer to ".wav" samples.
        CPlugFile::InstallFileClassHook();
        m_Engine.Restart();
        COrqLanguages::Get().BuildBuiltInTables();
        COrqLanguages::Get().Select("English");
    }
    ~MenuSceneDataTest() override
    {
        m_Game = nullptr;
        COrqLanguages::Get().Clear();
    }

    CSalvorin& MenuGame()
    {
        CSalvorin& game = Game();
        game.SetupSearchFolders(m_Engine.Get());
        return game;
    }
};

// The scene file: the sea as a race lays it, the dressed sky dome, the site's
// lights and colours, the first catalogue boat, and a camera that sees it.
TEST_F(MenuSceneDataTest, BackgroundHoldsSeaSkyLightsAndABoatInView)
{
    CSalvorin& game = MenuGame();
    CLogCapture log;
    CMwNod* nod = nullptr;
    ASSERT_TRUE(LoadNodByName(BackgroundFile, nod, CScene3d::ClassId)) << log.Text();
    const CMwNodRef<CScene3d> scene(static_cast<CScene3d*>(nod));
    ASSERT_GE(scene->GetSectorCount(), 1u);
    EXPECT_EQ(log.Text().find("Ref error"), std::string::npos) << log.Text();

    // The sea: the force 3 swells of Cowes and a sea shader on its grid.
    CSceneMobil* mer = BackgroundMobil(*scene, "Mer");
    ASSERT_NE(mer, nullptr);
    ASSERT_TRUE(mer->IsKindOf(CSceneToySea::ClassId));
    auto* sea = static_cast<CSceneToySea*>(mer);
    ASSERT_NE(sea->GetHouleTable(), nullptr);
    EXPECT_TRUE(BackgroundEndsWith(BackgroundFileOf(sea->GetHouleTable()),
                                   "Cowes\\SeaHouleTable\\SeaHouleForce3.SeaHouleTable.Knv"))
        << BackgroundFileOf(sea->GetHouleTable());
    EXPECT_GT(sea->GetHouleTable()->GetTotalAmplitude(), 0.f);
    ASSERT_NE(sea->GetSeaTree(), nullptr);
    EXPECT_TRUE(BackgroundEndsWith(BackgroundFileOf(sea->GetSeaTree()->GetShader()),
                                   "ShaderSeaSunnyPC0.ShaderApply.Knv"))
        << BackgroundFileOf(sea->GetSeaTree()->GetShader());

    // The sky dome with the sky shader; the sun and the ambient light.
    CSceneMobil* sky = BackgroundMobil(*scene, "Sky");
    ASSERT_NE(sky, nullptr);
    ASSERT_NE(sky->GetTree(), nullptr);
    EXPECT_TRUE(BackgroundEndsWith(BackgroundFileOf(sky->GetTree()->GetShader()),
                                   "ShaderSkySunnyPC0.ShaderApply.Knv"))
        << BackgroundFileOf(sky->GetTree()->GetShader());
    EXPECT_GE(scene->GetLights().GetCount(), 2u);
    const GmVec3& clear = scene->m_CameraClearColor;
    EXPECT_GT(clear.x + clear.y + clear.z, 0.5f) << "a sky-coloured clear, not black";

    // The boat draws an instance of the first catalogue boat's preview solid.
    CSceneMobil* boat = BackgroundMobil(*scene, "Boat");
    ASSERT_NE(boat, nullptr);
    ASSERT_NE(boat->GetTree(), nullptr);
    const std::string boatName = game.GetBoatList(0)[0].m_Name.GetText();
    const std::string model = BackgroundFileOf(boat->GetTree()->GetModel());
    EXPECT_TRUE(BackgroundEndsWith(model, "Menus\\Media\\Solid\\" + boatName + ".Solid.Knv")) << model;

    // The camera, a few metres over the water, looks about level (the
    // horizon on screen) towards the boat, which lies ahead and off to one
    // side of the middle.
    const GmIso4& camera = scene->m_CameraLocation;
    EXPECT_GT(camera.m_Trans.y, 1.f);
    EXPECT_LT(camera.m_Trans.y, 20.f);
    const GmVec3 forward = camera.m_Rot.GetColumn(2);
    EXPECT_LT(std::fabs(forward.y), 0.2f);
    GmIso4 inverse;
    inverse.SetInverse(camera);
    GmVec3 seen;
    seen.SetTransformed(GmVec3{0.f, 5.f, 0.f}, inverse);
    EXPECT_GT(seen.z, 0.f) << "the boat is behind the camera";
    EXPECT_LT(std::fabs(seen.x), seen.z) << "the boat is out of the view";
    EXPECT_GT(std::fabs(seen.x), 0.2f * seen.z) << "the boat stands in the middle, behind the texts";
}

// Every page of the main menu shows the one background (the camera stays in
// it from page to page); the in-game menu shows none; with "/nomenubg" no
// page has one and the camera shows the empty default scene, while every
// page still shows.
TEST_F(MenuSceneDataTest, MainMenuPagesShowTheBackgroundUnlessSwitchedOff)
{
    for (const u32 noBackground : {0u, 1u})
    {
        SCOPED_TRACE(noBackground ? "/nomenubg" : "with the background");
        CLogCapture log;
        CSalvorin& game = MenuGame();
        game.m_ConfigNoBackgroundMenuScene = noBackground;
        game.ShowMenus();
        CGameMenu* menu = game.GetMainMenu();
        ASSERT_NE(menu, nullptr) << log.Text();
        ASSERT_GT(menu->GetFrameCount(), 1u);

        CScene3d* background = menu->GetFrame(0)->GetFrameScene();
        if (noBackground)
        {
            EXPECT_EQ(background, nullptr);
        }
        else
        {
            ASSERT_NE(background, nullptr);
            std::string expected("OrqCommon\\Scene3d\\");
            expected.append(BackgroundFile);
            EXPECT_TRUE(BackgroundEndsWith(BackgroundFileOf(background), expected)) << BackgroundFileOf(background);
        }
        CScene3d* const shown = noBackground ? game.GetMenuScene3d() : background;
        for (u32 f = 0; f < menu->GetFrameCount(); ++f)
        {
            CGameMenuFrame* frame = menu->GetFrame(f);
            SCOPED_TRACE(f);
            EXPECT_EQ(frame->GetFrameScene(), background);
            if (f > 0)
                frame->Show();
            EXPECT_EQ(menu->GetTopFrame(), frame);
            EXPECT_EQ(menu->GetScene(), shown);
            EXPECT_EQ(game.GetFocusedMenuScene(), shown);
            ASSERT_NE(game.GetMenuCamera(), nullptr);
            ASSERT_GE(shown->GetSectorCount(), 1u);
            EXPECT_EQ(game.GetMenuCamera()->GetSector(), shown->GetSector(0));
        }
        if (noBackground)
        {
            EXPECT_EQ(BackgroundMobil(*shown, "Mer"), nullptr) << "the default scene has no sea";
        }

        // Over a race, the in-game menu keeps the race in view.
        game.ReleaseMenus();
        CMwNod* nod = nullptr;
        ASSERT_TRUE(LoadNodByName(CSalvorin::GetMenuFileName(CSalvorin::InGameMenuPrefix).GetText(), nod,
                                  CGameMenu::ClassId));
        const CMwNodRef<CGameMenu> inGame(static_cast<CGameMenu*>(nod));
        for (u32 f = 0; f < inGame->GetFrameCount(); ++f)
            EXPECT_EQ(inGame->GetFrame(f)->GetFrameScene(), nullptr) << f;
        for (const char* line : {"Ref error", "Cannot load Orq2 menu.", "FocusMenuScene: no menu is shown."})
            EXPECT_EQ(log.Text().find(line), std::string::npos) << line << "\n" << log.Text();
        m_Game = nullptr;
    }
}
