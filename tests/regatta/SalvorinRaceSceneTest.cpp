// The game object's race world and display options: the search folders in
// their order, the site folders, the composed file names, the random weather
// and wind, the regatta set up from files written into a temporary game-data
// folder (and the start refused when its regatta cannot be had), and the
// display options applied to a stand-in viewport.
#include "game/GameMenu.h"
#include "hms/HmsCamera.h"
#include "hms/HmsZoneOverlay.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeFrustrum.h"
#include "plug/visual/PlugVisualQuads.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqRegatta.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFxOverlay.h"
#include "scene/SceneMotionAccess.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToySea.h"
#include "scene/boat/SceneToySeaHouleTable.h"
#include "scene/toys/SceneMobilSnow.h"
#include "system/SystemNodArchive.h"
#include "system/SystemWindow.h"

#include "../foundation/LogCapture.h"
#include "../hms/RecordingViewport.h"
#include "SalvorinGameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
using Strings = std::vector<std::string>;

// Fixture for the race-world tests. Each test gets scene motion access and the built-in language
// tables with English selected. Its helpers write nodes into the game-data folder under
// m_Engine.Path, and load them back through the engine's search folders. Every loaded node is kept
// in m_Held, so the pointers the helpers return stay valid until the fixture ends.
class SalvorinRaceScene : public SalvorinGameFixture
{
protected:
    SalvorinRaceScene()
    {
        // Install here is paired with Uninstall in the destructor, so each test starts and ends
        // with the same motion-access state.
        CSceneMotionAccess::Install();
        COrqLanguages::Get().BuildBuiltInTables();
        // The stormy race saves its in-game menu as InGame_en.Menu.Knv, which is the file this
        // language selection goes with.
        COrqLanguages::Get().Select("English");
    }
    ~SalvorinRaceScene() override { CSceneMotionAccess::Uninstall(); }

    // The folders the engine searches for the class, in order.
    Strings Folders(u32 classId) const
    {
        // Collects the folder texts in the order the engine walks them; a class with no folders
        // gives an empty list.
        Strings out;
        // The first call only gives a cursor, or -1 when the class has no folders. Each folder
        // text comes from a GetNextSearchFolder call.
        s32 it = m_Engine->GetFirstSearchFolder(classId);
        CFastString folder;
        while (it != -1)
        {
            // The call fills folder and moves the cursor. When it turns the cursor to -1, the walk
            // is over and nothing from that call is pushed.
            m_Engine->GetNextSearchFolder(it, folder);
            if (it != -1)
                out.push_back(folder.GetText());
        }
        return out;
    }

    void SaveData(const std::string& name, CMwNod* nod)
    {
        // No archive options, unlike the race-on-files saves. A failed ASSERT inside this void
        // helper only returns from the helper, so the calling test goes on and fails later at its
        // own checks.
        ASSERT_TRUE(SaveNodToFile(m_Engine.Path(name).c_str(), nod, nullptr, 0, 0, false)) << name;
    }

    // The node the loader gives for the name (held by the test); the game
    // loads it again from the loader's file ids, as one made from the file.
    template <class T>
    T* LoadHeld(const std::string& name)
    {
        // The EXPECT cannot be an ASSERT because the helper returns a value. On failure nod stays
        // null, and callers test for that.
        CMwNod* nod = nullptr;
        EXPECT_TRUE(LoadNodByName(name.c_str(), nod, T::ClassId)) << name;
        // The reference is pushed even for a null node. It lives until the fixture is destroyed,
        // which is what keeps every returned pointer alive.
        m_Held.push_back(CMwNodRef<CMwNod>(nod));
        // The cast is unchecked; it relies on the loader having been asked for T::ClassId.
        return static_cast<T*>(nod);
    }

    // The race description's regatta file (length 1, fleet race) of the
    // site, loaded and bound to a scene whose one sector holds what is
    // asked for (scenes are made in code: their files carry no sectors).
    struct SRegattaParts
    {
        // All three parts default to present, so {} builds a full regatta and a designated
        // initializer such as {.m_Current = false} leaves out one part.
        bool m_Sea = true;
        bool m_Wind = true;
        bool m_Current = true;
    };
    // site indexes the three-entry folders array, so only 0, 1 and 2 are valid here. The regatta
    // is saved under that site, the description and site folders are pointed at it, and it is
    // loaded back by its bare name.
    COrqRegatta* PrepareRegatta(const SRegattaParts& parts, u32 site = 0)
    {
        const std::string folders[] = {"Cowes", "Auckland", "LaTrinite"};
        CMwNodRef<COrqRegatta> saved(new COrqRegatta);
        // The saved lap count is 9, but the stormy race expects 3 after set-up (m_Laps 2 plus 1).
        // This shows the set-up replaces the file's value.
        saved->SetNombredetours(9);
        SaveData(folders[site] + "\\GameStage\\Regatta\\Medium_Fleet.Regatta.Knv", saved.Get());
        m_Desc->m_Site = site;
        // This must run before the load. The bare name is only found through the site's
        // "<site>\GameStage\Regatta\" folder, and with no site folders the regatta class has none
        // at all.
        Game().SetupSiteFolders();
        COrqRegatta* regatta = LoadHeld<COrqRegatta>("Medium_Fleet.Regatta.Knv");
        if (regatta == nullptr)
            return nullptr;
        CMwNodRef<CScene3d> scene(new CScene3d);
        // Flag 0: unlike the race-on-files scene, this sector is made without the ambient-light
        // flag.
        CSceneSector* sector = scene->AddNewSector(0);
        if (parts.m_Sea)
        {
            CMwNodRef<CSceneToySea> sea(new CSceneToySea);
            sea->CreateSurface();
            sector->AddMobil(sea.Get(), GmIso4Identity);
        }
        if (parts.m_Wind)
        {
            CMwNodRef<CSceneToyMeteo> wind(new CSceneToyMeteo);
            // The wind keeps its default meteo type. Its 0.5 intensity is one factor of the
            // force-times-intensity products the race tests check, for example 18 for force 3.
            wind->SetSiteIntensity(0.5f);
            sector->AddMobil(wind.Get(), GmIso4Identity);
        }
        if (parts.m_Current)
        {
            CMwNodRef<CSceneToyMeteo> current(new CSceneToyMeteo);
            // The current is a second meteo, told apart from the wind only by its Courant type.
            // The missing-current test relies on its absence to skip the intensity draw.
            current->SetMeteoType(CSceneToyMeteo::MeteoType_Courant);
            current->SetSiteIntensity(0.8f);
            sector->AddMobil(current.Get(), GmIso4Identity);
        }
        // The scene is bound only after it is filled. The returned regatta is owned through
        // m_Held, not by the local reference.
        regatta->SetScene(scene.Get());
        return regatta;
    }

    // The weather's site scene: one sector with a "Sky" mobil.
    CSceneMobil* PrepareSiteScene(const char* weather)
    {
        // An empty scene is written to file and the sector is added after loading. The saved name
        // is "Scene" + weather, e.g. SceneStormy.Scene3d.Knv, which is the name
        // ComposeRaceSceneNames gives for weather 2.
        CMwNodRef<CScene3d> saved(new CScene3d);
        const std::string name = std::string("Scene") + weather + ".Scene3d.Knv";
        SaveData("OrqCommon\\Scene3d\\" + name, saved.Get());
        CSalvorin::SetupSearchFolders();
        CScene3d* site = LoadHeld<CScene3d>(name);
        if (site == nullptr)
            return nullptr;
        CSceneSector* sector = site->AddNewSector(0);
        CMwNodRef<CSceneMobil> sky(new CSceneMobil);
        auto* tree = new CPlugTree; // the solid takes it
        sky->SetTree(tree);
        // A drawn tree: a visual with the default shader, which the sky's replaces.
        CMwNodRef<CPlugVisualQuads> visual(new CPlugVisualQuads);
        tree->SetVisual(visual.Get(), nullptr, false);
        *sky->GetMwIdPtr() = MwId::CreateFromName("Sky");
        sector->AddMobil(sky.Get(), GmIso4Identity);
        return sky.Get();
    }

    void SaveShader(const std::string& name)
    {
        // An empty apply shader is written to the second shader folder. The race tests compare
        // pointers, so its content does not matter.
        CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
        SaveData("OrqCommon\\Media\\Shader\\ShaderApply\\" + name, shader.Get());
    }

    void SaveSwellTable(const std::string& name, f32 clamp)
    {
        CMwNodRef<CSceneToySeaHouleTable> table(new CSceneToySeaHouleTable);
        // The clamp value makes the table recognisable. The stormy test checks that both the table
        // the sea took and the sea itself carry it.
        table->m_ClampMaxAmplitude = clamp;
        SaveData("Cowes\\SeaHouleTable\\" + name, table.Get());
    }

    void SaveRainTexture()
    {
        CMwNodRef<CPlugBitmap> bitmap(new CPlugBitmap);
        const f32 grey[4] = {0.5f, 0.5f, 0.5f, 1.f};
        // A plain grey bitmap under the rain-drop name. Without this file, the missing-files test
        // shows a rainy race gets no rain at all.
        bitmap->InitPlainImage(grey, 2, 2, 4, CPlugBitmap::Color);
        SaveData("OrqCommon\\Media\\Texture\\RainDrop.Texture.knv", bitmap.Get());
    }

    // The race description of the files above: site 0, length 1, fleet.
    CSalvorin& RaceGame(u32 weather, u32 windForce)
    {
        m_Desc->m_Site = 0;
        m_Desc->m_Length = 1;
        m_Desc->m_FleetRace = 1;
        m_Desc->m_Weather = weather;
        m_Desc->m_WindForce = windForce;
        // The laps value 2 turns into 3 laps on the regatta after SetupRaceScene.
        m_Desc->m_Laps = 2;
        CSalvorin& game = Game();
        // A fresh config; the random test shows a new config keeps Force 7 locked.
        game.SetConfig(new COrqConfig);
        return game;
    }

    // Null until SetupRaceScene succeeds, and again after SetCurrentRegatta(nullptr) or a refused
    // start.
    COrqRegatta* Regatta() const { return static_cast<COrqRegatta*>(m_Game->GetCurrentRegatta()); }

    // References to everything LoadHeld returned, released with the fixture.
    std::vector<CMwNodRef<CMwNod>> m_Held;
};

// ---- Search and site folders ----

TEST_F(SalvorinRaceScene, SearchFoldersReplaceTheOldOnesInTheirOrderThenTheDefaults)
{
    // Stale folders are added first, to show the set-up drops them. The regatta list ends empty,
    // and the shader list holds only the two game folders.
    m_Engine->AddSearchFolder(CPlugShader::ClassId, "Old\\");
    m_Engine->AddSearchFolder(COrqRegatta::ClassId, "Old\\");
    CSalvorin::SetupSearchFolders(m_Engine.Get());

    // Materials are searched before applied shaders.
    EXPECT_EQ(Folders(CPlugShader::ClassId), (Strings{"OrqCommon\\Media\\Shader\\ShaderMaterial\\",
                                                      "OrqCommon\\Media\\Shader\\ShaderApply\\"}));
    EXPECT_EQ(Folders(CPlugSolid::ClassId), (Strings{"OrqCommon\\Media\\Solid\\", "Menus\\Media\\Solid\\",
                                                     "Ui\\Media\\Solid\\", "Media\\Solid\\"}));
    EXPECT_EQ(Folders(CPlugBitmap::ClassId),
              (Strings{"OrqCommon\\Media\\Texture\\", "Menus\\Media\\Texture\\", "Ui\\Media\\Texture\\",
                       "Media\\Texture\\"}));
    EXPECT_EQ(Folders(CPlugFont::ClassId), (Strings{"Ui\\Media\\Font\\", "Media\\Font\\"}));
    EXPECT_EQ(Folders(CScene3d::ClassId), (Strings{"OrqCommon\\Scene3d\\", "Ui\\Scene3d\\"}));
    ASSERT_FALSE(Folders(CSceneFxOverlay::ClassId).empty());
    // Only the first overlay folder is pinned down; the rest of that list is not checked.
    EXPECT_EQ(Folders(CSceneFxOverlay::ClassId)[0], "OrqCommon\\Scene3d\\");
    EXPECT_EQ(Folders(CGameMenu::ClassId), (Strings{"Menus\\Menu\\"}));
    EXPECT_EQ(Folders(CSceneMobil::ClassId),
              (Strings{"RegattaCommon\\Mobil\\", "RegattaCommon\\Media\\Shader\\ShaderApply\\", "Mobil\\"}));
    // Regatta folders are left to SetupSiteFolders.
    EXPECT_EQ(Folders(COrqRegatta::ClassId), Strings{});
}

TEST_F(SalvorinRaceScene, SiteFoldersFollowTheSiteIndexAndOthersCountAsCowes)
{
    const struct
    {
        u32 m_Site;
        const char* m_Folder;
    } cases[] = {{0, "Cowes"},      {1, "Auckland"}, {2, "LaTrinite"}, {3, "SanFrancisco"},
                 {4, "PortoCervo"}, {5, "Cowes"},    {7, "Cowes"},     {0xFFFFFFFF, "Cowes"}};
    CSalvorin& game = Game();
    for (const auto& c : cases)
    {
        m_Desc->m_Site = c.m_Site;
        game.SetupSiteFolders(m_Engine.Get());
        const std::string site = c.m_Folder;
        EXPECT_EQ(Folders(COrqRegatta::ClassId), Strings{site + "\\GameStage\\Regatta\\"}) << c.m_Site;
        EXPECT_EQ(Folders(CSceneToySeaHouleTable::ClassId), Strings{site + "\\SeaHouleTable\\"}) << c.m_Site;
        // Called on a game that already has its search folders, the site set-up adds to them and
        // leaves the two shader folders in place.
        EXPECT_EQ(Folders(CPlugShader::ClassId).size(), 2u) << "the game's folders come first";
    }
}

// ---- Composed names and random choices ----

TEST_F(SalvorinRaceScene, ComposedNamesByWeatherForceDeviceKindAndSeaQuality)
{
    const struct
    {
        u32 m_Weather, m_Force, m_Device, m_Sea;
        const char *m_Scene, *m_SeaShader, *m_Sky, *m_Swell;
        f32 m_Strength;
        u32 m_Grid;
    } cases[] = {
        {1, 1, 0, 0, "SceneSunny.Scene3d.Knv", "ShaderSeaSunnyPC0.ShaderApply.Knv",
         "ShaderSkySunnyPC0.ShaderApply.Knv", "SeaHouleForce3.SeaHouleTable.Knv", 8.f, 20},
        {2, 2, 1, 1, "SceneStormy.Scene3d.Knv", "ShaderSeaStormyPC1.ShaderApply.Knv",
         "ShaderSkyStormyPC1.ShaderApply.Knv", "SeaHouleForce4.SeaHouleTable.Knv", 13.f, 40},
        {3, 3, 2, 2, "SceneRainy.Scene3d.Knv", "ShaderSeaRainyPC2.ShaderApply.Knv",
         "ShaderSkyRainyPC2.ShaderApply.Knv", "SeaHouleForce5.SeaHouleTable.Knv", 18.f, 60},
        // Qualities 3 and 4 share the "Insane" files with grids of 100 and 200.
        {4, 4, 0, 3, "SceneCloudy.Scene3d.Knv", "ShaderSeaCloudyPC0Insane.ShaderApply.Knv",
         "ShaderSkyCloudyPC0.ShaderApply.Knv", "SeaHouleForce6Insane.SeaHouleTable.Knv", 23.f, 100},
        {1, 5, 1, 4, "SceneSunny.Scene3d.Knv", "ShaderSeaSunnyPC1Insane.ShaderApply.Knv",
         "ShaderSkySunnyPC1.ShaderApply.Knv", "SeaHouleForce7Insane.SeaHouleTable.Knv", 28.f, 200},
        // A device kind of 3 or more adds no device part; a force outside the
        // table counts as 1, a sea quality above 4 as 0.
        {2, 6, 3, 0, "SceneStormy.Scene3d.Knv", "ShaderSeaStormy.ShaderApply.Knv", "ShaderSkyStormy",
         "SeaHouleForce3.SeaHouleTable.Knv", 8.f, 20},
        {4, 0, 9, 7, "SceneCloudy.Scene3d.Knv", "ShaderSeaCloudy.ShaderApply.Knv", "ShaderSkyCloudy",
         "SeaHouleForce3.SeaHouleTable.Knv", 8.f, 20},
    };
    // "Insane" is added only to the sea shader and swell names. The sky shader for the same row
    // stays plain.
    for (const auto& c : cases)
    {
        const CSalvorin::SRaceSceneNames names =
            CSalvorin::ComposeRaceSceneNames(c.m_Weather, c.m_Force, c.m_Device, c.m_Sea);
        const std::string row = std::to_string(c.m_Weather) + "/" + std::to_string(c.m_Force) + "/" +
                                std::to_string(c.m_Device) + "/" + std::to_string(c.m_Sea);
        EXPECT_STREQ(names.m_SiteScene.GetText(), c.m_Scene) << row;
        EXPECT_STREQ(names.m_SeaShader.GetText(), c.m_SeaShader) << row;
        EXPECT_STREQ(names.m_SkyShader.GetText(), c.m_Sky) << row;
        EXPECT_STREQ(names.m_SwellTable.GetText(), c.m_Swell) << row;
        EXPECT_EQ(names.m_WindStrength, c.m_Strength) << row;
        EXPECT_EQ(names.m_SeaGrid, c.m_Grid) << row;
    }
    // Only the weathers with rain veil the picture.
    const char* const veils[] = {"", "", "RainVeilStormy.SceneFx.Knv", "RainVeilRainy.SceneFx.Knv", "", ""};
    // Weathers 0, 1, 4 and 5 give an empty veil name; only 2 (Stormy) and 3 (Rainy) name a veil
    // file.
    for (u32 weather = 0; weather <= 5; ++weather)
        EXPECT_STREQ(CSalvorin::ComposeRaceSceneNames(weather, 1, 0, 0).m_RainVeil.GetText(), veils[weather])
            << weather;
}

TEST_F(SalvorinRaceScene, RandomWeatherAndForceDrawFromTheGameGenerator)
{
    CSalvorin& game = Game();
    CMwNodRef<COrqConfig> config(new COrqConfig);
    game.SetConfig(config.Get());

    // A weather in the table is kept without a draw; 0 and values outside
    // the table draw (1, 4) from the game's generator.
    for (u32 weather : {1u, 2u, 3u, 4u})
    {
        // Reseeding before each call lets the unchanged state prove no number was drawn.
        game.SetRandomState(77);
        EXPECT_EQ(game.ChooseWeather(weather), weather);
        EXPECT_EQ(game.GetRandomState(), 77u);
    }
    for (u32 weather : {0u, 5u, 7u})
    {
        // The expected value is drawn from the same seed and then the seed is restored. A match
        // means ChooseWeather drew exactly what NextRandom(1, 4) gives from that state.
        game.SetRandomState(1234 + weather);
        const u32 expected = game.NextRandom(1, 4);
        game.SetRandomState(1234 + weather);
        EXPECT_EQ(game.ChooseWeather(weather), expected) << weather;
    }

    // A random force in a single-player race never gives Force 7 until it is
    // unlocked; a chosen force is kept.
    game.SetRandomState(99);
    // A chosen force is returned as it is, and the state staying at 99 shows nothing was drawn.
    EXPECT_EQ(game.ChooseWindForce(5), 5u);
    EXPECT_EQ(game.GetRandomState(), 99u);
    std::set<u32> locked;
    std::set<u32> unlocked;
    // The 200 draws run on from state 99 without reseeding. The result is fixed by the generator,
    // and with Force 7 locked they cover exactly 1 to 4.
    for (u32 i = 0; i < 200; ++i)
        locked.insert(game.ChooseWindForce(0));
    config->m_Force7Unlocked = 1;
    for (u32 i = 0; i < 200; ++i)
        unlocked.insert(game.ChooseWindForce(0));
    EXPECT_EQ(locked, (std::set<u32>{1, 2, 3, 4}));
    EXPECT_EQ(unlocked, (std::set<u32>{1, 2, 3, 4, 5}));
    game.SetRandomState(5);
    const u32 expected = game.NextRandom(1, 5);
    game.SetRandomState(5);
    EXPECT_EQ(game.ChooseWindForce(0), expected);
}

TEST_F(SalvorinRaceScene, OnlyBareFileNamesAreRegattaNames)
{
    const struct
    {
        const char* m_Name;
        bool m_Bare;
    } cases[] = {
        {"Medium_Fleet.Regatta.Knv", true},
        {"Short_MR.Regatta.Knv", true},
        {"", false},
        {nullptr, false},
        {"Cowes\\Medium_Fleet.Regatta.Knv", false},
        {"Cowes/Medium_Fleet.Regatta.Knv", false},
        {"..", false},
        {".", false},
        {"..\\..\\Orq2.Config.Knv", false},
        {"../x.Regatta.Knv", false},
        {"x..Regatta.Knv", false},
        {"C:Medium_Fleet.Regatta.Knv", false},
        {"C:\\Medium_Fleet.Regatta.Knv", false},
        {"\\\\host\\share\\x.Regatta.Knv", false},
    };
    // A bare name rejects null and empty input, either slash, "." and "..", any ".." inside the
    // name (even x..Regatta.Knv), a drive colon and a UNC prefix.
    for (const auto& c : cases)
        EXPECT_EQ(CSalvorin::IsBareFileName(c.m_Name), c.m_Bare) << (c.m_Name ? c.m_Name : "(null)");
}

TEST_F(SalvorinRaceScene, RaceDescriptionNamesItsCourseFile)
{
    const struct
    {
        u32 m_Length, m_Fleet;
        const char* m_Name;
    } cases[] = {{0, 1, "Short_Fleet.Regatta.Knv"},
                 {1, 0, "Medium_MR.Regatta.Knv"},
                 {2, 1, "Long_Fleet.Regatta.Knv"},
                 {3, 0, "Very_Long_MR.Regatta.Knv"},
                 {7, 1, "Medium_Fleet.Regatta.Knv"}};
    // The length picks Short, Medium, Long or Very_Long for 0 to 3, and 7 falls back to Medium.
    // m_FleetRace 1 picks Fleet and 0 picks MR.
    for (const auto& c : cases)
    {
        m_Desc->m_Length = c.m_Length;
        m_Desc->m_FleetRace = c.m_Fleet;
        EXPECT_STREQ(m_Desc->GetRegattaFileName().GetText(), c.m_Name);
    }
}

// ---- The race world ----

TEST_F(SalvorinRaceScene, StormyRaceIsBuiltFromTheComposedFiles)
{
    ASSERT_NE(PrepareRegatta({}), nullptr);
    CSceneMobil* sky = PrepareSiteScene("Stormy");
    ASSERT_NE(sky, nullptr);
    // Weather 2, force 3, device kind 0 and sea quality 1 compose these names: the PC0 shaders,
    // SeaHouleForce5 (3 + 2), a 40-point grid and wind 18.
    SaveShader("ShaderSkyStormyPC0.ShaderApply.Knv");
    SaveShader("ShaderSeaStormyPC0.ShaderApply.Knv");
    SaveSwellTable("SeaHouleForce5.SeaHouleTable.Knv", 0.25f);
    SaveRainTexture();
    CMwNodRef<CGameMenu> menu(new CGameMenu);
    SaveData("Menus\\Menu\\InGame_en.Menu.Knv", menu.Get());
    // Dropping the test's reference leaves the game to get the menu from its file alone.
    menu = nullptr;

    CSalvorin& game = RaceGame(2, 3);
    game.m_MenuOptionsSeaQuality = 1;
    ASSERT_NE(game.GetViewport(), nullptr);
    game.GetViewport()->m_DeviceInfo.m_DeviceKind = 0;
    CMwNodRef<CScene2d> overlay(new CScene2d);
    CMwNodRef<CHmsZoneOverlay> zone(new CHmsZoneOverlay);
    overlay->SetOverlayZone(zone.Get());
    // The zone given through the overlay scene must end up among the viewport's overlays after
    // set-up.
    game.SetOverlayScene(overlay.Get());
    // The one draw of this race is the current's intensity.
    game.SetRandomState(4321);
    // The expected factor in [0.5, 1.0] is drawn and the state restored. SetupRaceScene's single
    // draw then repeats it, giving a current of 0.8 * factor.
    const f32 factor = game.NextRandomReal(0.5f, 1.0f);
    game.SetRandomState(4321);

    CLogCapture log;
    ASSERT_TRUE(game.SetupRaceScene()) << log.Text();
    COrqRegatta* regatta = Regatta();
    ASSERT_NE(regatta, nullptr);
    EXPECT_EQ(regatta->GetNombredetours(), 3u) << "the description's laps value + 1";
    EXPECT_EQ(game.m_GameMode, 1u);
    EXPECT_TRUE(game.IsCursorShown());
    EXPECT_EQ(game.GetCursorShader(), nullptr);
    const std::vector<CHmsZoneOverlay*> overlays = game.GetViewport()->GetOverlays();
    EXPECT_NE(std::find(overlays.begin(), overlays.end(), zone.Get()), overlays.end());

    // Wind and current.
    CSceneToyMeteo* wind = regatta->GetWind();
    ASSERT_NE(wind, nullptr);
    EXPECT_FLOAT_EQ(wind->GetForceGlobale() * wind->GetSiteIntensity(), 18.f);
    ASSERT_NE(regatta->GetCurrentField(), nullptr);
    EXPECT_FLOAT_EQ(regatta->GetCurrentField()->GetSiteIntensity(), 0.8f * factor);

    // Rain of 400 particles in the regatta's first sector.
    auto* rain = static_cast<CSceneMobilSnow*>(game.GetRain());
    ASSERT_NE(rain, nullptr);
    EXPECT_EQ(rain->GetParticleCount(), CSalvorin::RainParticleCount);
    EXPECT_EQ(rain->GetKind(), static_cast<u32>(CSceneMobilSnow::Kind_Rain));
    EXPECT_EQ(rain->GetSector(), regatta->GetScene()->GetSector(0));

    // The sky got its shader and joined the regatta's scene.
    EXPECT_TRUE(regatta->GetScene()->HasMobil(sky));
    ASSERT_NE(sky->GetTree(), nullptr);
    // Pointer equality needs the loader to hand back, for the same file, the node the game already
    // took.
    EXPECT_EQ(sky->GetTree()->GetShader(), LoadHeld<CPlugShader>("ShaderSkyStormyPC0.ShaderApply.Knv"));

    // The sea: the force's swell table, one 40 x 40 grid with its shader.
    CSceneToySea* sea = regatta->GetSea();
    ASSERT_NE(sea, nullptr);
    ASSERT_NE(sea->GetHouleTable(), nullptr);
    EXPECT_EQ(sea->GetHouleTable()->m_ClampMaxAmplitude, 0.25f);
    // The sea carries the 0.25 from its table, so it takes the clamp the table holds.
    EXPECT_EQ(sea->m_ClampMaxAmplitude, 0.25f);
    CPlugTreeFrustrum* tree = sea->GetSeaTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetNbVisualX(), 1u);
    EXPECT_EQ(tree->GetNbVisualZ(), 1u);
    EXPECT_EQ(tree->GetNbPointX(), 40u);
    EXPECT_EQ(tree->GetNbPointZ(), 40u);
    EXPECT_EQ(tree->GetShader(), LoadHeld<CPlugShader>("ShaderSeaStormyPC0.ShaderApply.Knv"));

    // The in-game menu of the language, given the game.
    ASSERT_NE(game.GetInGameMenu(), nullptr);
    EXPECT_EQ(game.GetInGameMenu()->GetGame(), &game);

    // A second race takes the first one's rain out of its scene.
    CMwNodRef<CMwNod> firstRain(game.GetRain());
    // Clearing the current regatta is the step taken before every repeat SetupRaceScene in these
    // tests.
    game.SetCurrentRegatta(nullptr);
    ASSERT_TRUE(game.SetupRaceScene());
    EXPECT_NE(game.GetRain(), firstRain.Get());
    // A null scene shows the second set-up detached the old rain rather than leaving two rains in
    // the sector.
    EXPECT_EQ(static_cast<CSceneMobil*>(firstRain.Get())->GetScene(), nullptr);
}

// A rainy race gives its scene the rain's veil, running, and the race's
// cameras draw through it once the race begins; a sunny race on the same
// course takes it away and its cameras draw as usual again.
TEST_F(SalvorinRaceScene, RainyRaceRunsTheRainsVeilAndASunnyOneHasNone)
{
    ASSERT_NE(PrepareRegatta({}), nullptr);
    {
        CMwNodRef<CSceneFxOverlay> saved(new CSceneFxOverlay);
        CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
        // The alpha blend makes the loaded veil's shader recognisable by its blend source below.
        shader->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
        saved->SetShader(shader.Get());
        SaveData("OrqCommon\\Scene3d\\RainVeilRainy.SceneFx.Knv", saved.Get());
    }
    // Weather 3 is Rainy, whose veil file, RainVeilRainy.SceneFx.Knv, was saved just above.
    CSalvorin& game = RaceGame(3, 1);
    CLogCapture log;
    ASSERT_TRUE(game.SetupRaceScene()) << log.Text();
    CScene3d* scene = Regatta()->GetScene();
    ASSERT_NE(scene, nullptr);
    CSceneFx* fx = scene->GetSceneFx();
    ASSERT_NE(fx, nullptr) << log.Text();
    ASSERT_TRUE(fx->IsKindOf(CSceneFxOverlay::ClassId));
    EXPECT_TRUE(fx->IsRunning());
    CPlugShader* shader = static_cast<CSceneFxOverlay*>(fx)->GetShader();
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsKindOf(CPlugShaderApply::ClassId));
    EXPECT_EQ(static_cast<CPlugShaderApply*>(shader)->GetBlendSrc(), u32(GxBlend_SrcAlpha));

    // The race's camera joins the scene after the set-up: the race's
    // beginning hands it to the veil, which draws it.
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    camera->GetHmsCamera()->SetViewport(game.GetViewport());
    // The camera joins after set-up, so only HookWeatherEffect can link it to the veil.
    scene->AddObject(camera.Get());
    game.HookWeatherEffect();
    EXPECT_EQ(fx->GetCameraCount(), 1u);
    EXPECT_EQ(camera->GetHmsCamera()->GetCustomDrawTarget(), fx);
    EXPECT_TRUE(camera->GetHmsCamera()->HasCustomDraw());
    // A second hook must leave the veil's camera count at 1.
    game.HookWeatherEffect();
    EXPECT_EQ(fx->GetCameraCount(), 1u) << "hooked once";

    // A sunny race: no veil, the camera drawn as usual.
    game.SetCurrentRegatta(nullptr);
    m_Desc->m_Weather = 1;
    ASSERT_TRUE(game.SetupRaceScene());
    // The reloaded regatta hands back the same scene node, so the veil and the camera added
    // earlier are on hand for the checks.
    ASSERT_EQ(Regatta()->GetScene(), scene) << "the same course";
    EXPECT_EQ(scene->GetSceneFx(), nullptr);
    // The set-up itself clears the custom draw, before any hook; a hook with no veil leaves the
    // camera plain.
    EXPECT_FALSE(camera->GetHmsCamera()->HasCustomDraw());
    game.HookWeatherEffect();
    EXPECT_FALSE(camera->GetHmsCamera()->HasCustomDraw());

    // Rainy again without the veil's file: the race goes on without it.
    ASSERT_TRUE(
        std::filesystem::remove(m_Root.Native() + "/GameData/OrqCommon/Scene3d/RainVeilRainy.SceneFx.Knv"));
    game.SetCurrentRegatta(nullptr);
    m_Desc->m_Weather = 3;
    ASSERT_TRUE(game.SetupRaceScene());
    EXPECT_EQ(scene->GetSceneFx(), nullptr);
    EXPECT_NE(log.Text().find("without the rain's veil RainVeilRainy.SceneFx.Knv"), std::string::npos);
    // The test's camera is taken out of the shared scene before the test ends.
    scene->RemoveObject(camera.Get());
}

TEST_F(SalvorinRaceScene, MissingSiteSceneShadersSwellRainAndCurrentLeaveARace)
{
    ASSERT_NE(PrepareRegatta({.m_Current = false}), nullptr);
    // Weather 3 and force 5 give wind 8 + 5 * 4 = 28. No site scene, shaders, swell table, rain
    // texture or menu is saved, so each of these goes missing.
    CSalvorin& game = RaceGame(3, 5);
    game.m_MenuOptionsSeaQuality = 9; // from an old file: counts as 0
    game.SetRandomState(55);
    CLogCapture log;
    ASSERT_TRUE(game.SetupRaceScene());

    COrqRegatta* regatta = Regatta();
    ASSERT_NE(regatta, nullptr);
    EXPECT_EQ(game.GetRandomState(), 55u) << "no current field: no intensity draw";
    EXPECT_EQ(game.GetRain(), nullptr) << "no rain texture: no rain";
    EXPECT_FLOAT_EQ(regatta->GetWind()->GetForceGlobale() * regatta->GetWind()->GetSiteIntensity(), 28.f);
    EXPECT_NE(log.Text().find("without its site scene SceneRainy.Scene3d.Knv"), std::string::npos);
    CPlugTreeFrustrum* tree = regatta->GetSea()->GetSeaTree();
    ASSERT_NE(tree, nullptr);
    // Quality 9 falls to 0, giving a 20-point grid; with no shader file the sea has no shader.
    EXPECT_EQ(tree->GetNbPointX(), 20u);
    EXPECT_EQ(tree->GetShader(), nullptr);
    EXPECT_EQ(game.GetInGameMenu(), nullptr);
}

TEST_F(SalvorinRaceScene, RegattaThatCannotBeHadStopsTheStart)
{
    // Auckland lacks a sea and LaTrinite lacks a wind. Cowes, site 0, has no regatta file at all.
    ASSERT_NE(PrepareRegatta({.m_Sea = false}, 1), nullptr);
    ASSERT_NE(PrepareRegatta({.m_Wind = false}, 2), nullptr);
    const struct
    {
        u32 m_Site;
        const char* m_Log;
    } cases[] = {
        {0, "cannot load the regatta Medium_Fleet.Regatta.Knv"},
        {1, "no sea or no wind in the regatta Medium_Fleet.Regatta.Knv"},
        {2, "no sea or no wind in the regatta Medium_Fleet.Regatta.Knv"},
    };
    CSalvorin& game = RaceGame(1, 1);
    for (const auto& c : cases)
    {
        m_Desc->m_Site = c.m_Site;
        CLogCapture log;
        // Each refusal leaves no current regatta behind, and the loop reuses the same game across
        // all three sites.
        EXPECT_FALSE(game.SetupRaceScene()) << c.m_Site;
        EXPECT_EQ(game.GetCurrentRegatta(), nullptr);
        EXPECT_NE(log.Text().find(c.m_Log), std::string::npos) << log.Text();
    }
}

// ---- Display settings ----

class SalvorinDisplaySettings : public SalvorinRaceScene
{
protected:
    // A window and a recording viewport take the place of the game's own. Two antialias names mean
    // the largest multisample index is 1.
    SalvorinDisplaySettings() : m_Window(new CSystemWindow), m_View(new CHmsRecordingViewport)
    {
        m_View->Init(m_Window.Get());
        m_View->GetAntialiasNames().Clear();
        m_View->GetAntialiasNames().AddCount(2);
    }

    // A mode with the depths it offers.
    void AddMode(u32 width, u32 height, bool has16 = true, bool has32 = true)
    {
        // One AddMode call is one mode index in the checks, whichever depths it offers. The depth
        // test shows this: its second call is index 1.
        if (has16)
            m_View->AddDisplayMode(width, height, false, 60);
        if (has32)
            m_View->AddDisplayMode(width, height, true, 60);
    }
    void Options(u32 resolution, u32 depth, u32 antialiasing)
    {
        CSalvorin& game = Game();
        game.m_MenuOptionsResolution = resolution;
        game.m_MenuOptionsColorDepth = depth;
        game.m_MenuOptionsAntialiasing = antialiasing;
    }
    void Apply()
    {
        // Clearing the log first means Screen() and Count() see only this Apply.
        m_View->ClearLog();
        Game().ApplyDisplaySettingsTo(*m_View);
    }
    // The full-screen calls, each start with its mode and depth.
    Strings Screen() const
    {
        Strings out;
        for (const SHmsRecordedCall& call : m_View->GetLog())
        {
            if (call.m_Op == "StopFullscreen")
                out.push_back("stop");
            else if (call.m_Op == "StartFullscreen")
                out.push_back("start " + std::to_string(static_cast<u32>(call.m_Values[0])) + " " +
                              (call.m_Values[1] != 0.f ? "32" : "16"));
        }
        return out;
    }

    CMwNodRef<CSystemWindow> m_Window;
    CMwNodRef<CHmsRecordingViewport> m_View;
};

TEST_F(SalvorinDisplaySettings, NearestModeByTheAsymmetricCost)
{
    const struct
    {
        std::vector<std::pair<u32, u32>> m_Modes;
        s32 m_Expected;
    } cases[] = {
        // Oversize width weighs 3: 80 under beats 40 over.
        {{{640, 480}, {1320, 960}, {1200, 960}, {1600, 1200}}, 2},
        // Oversize height weighs 2: 50 under beats 30 over.
        {{{1280, 990}, {1280, 910}}, 1},
        // Equal costs: the first wins.
        {{{1300, 960}, {1220, 960}, {1340, 940}}, 0},
        {{{800, 600}, {1280, 1024}}, 1},
        // Nothing at 100000 or more is taken.
        {{{40000, 40000}}, -1},
        {{}, -1},
    };
    for (const auto& c : cases)
    {
        CExactArray<CHmsDisplayMode> modes;
        for (const auto& [w, h] : c.m_Modes)
        {
            modes.AddCount(1);
            modes[modes.GetCount() - 1].m_Width = w;
            modes[modes.GetCount() - 1].m_Height = h;
        }
        // In the fourth case 800x600 costs 480 + 360 = 840 and 1280x1024 costs 64 * 2 = 128, so
        // index 1 wins.
        EXPECT_EQ(CSalvorin::FindNearestDisplayMode(modes, 1280, 960), c.m_Expected) << c.m_Modes.size();
    }
}

TEST_F(SalvorinDisplaySettings, FullScreenTakesTheNearestModeDepthAndMultisample)
{
    AddMode(640, 480);
    AddMode(1320, 960);
    AddMode(1200, 960);
    m_Window->m_IsFullScreen = 1;
    CSalvorin& game = Game();
    game.m_MenuOptionsTexturesQuality = 1;
    game.m_MenuOptionsShaderQuality = 2;
    Options(3, 1, 5);
    Apply();

    EXPECT_EQ(m_View->m_DeviceInfo.m_DeviceKind, 2u);
    EXPECT_EQ(m_View->m_BitmapQuality, 1u);
    // Index 2 is 1200x960, the same pick FindNearestDisplayMode makes for 1280x960 over these
    // sizes.
    EXPECT_EQ(m_View->m_FullScreenModeIndex, 2u);
    EXPECT_TRUE(m_View->IsFullScreen32Bit());
    // Antialiasing 5 is past the two names and is held at index 1.
    EXPECT_EQ(m_View->m_FullScreenMultiSampleIndex, 1u) << "the last of the two types";
    EXPECT_EQ(Screen(), (Strings{"stop", "start 2 32"}));
    const SHmsRecordedCall* start = m_View->Find("StartFullscreen");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->m_Values[3], -1.f) << "the default refresh rate";

    // The same options again change nothing: no restart.
    Apply();
    EXPECT_EQ(Screen(), Strings{});
    EXPECT_EQ(m_View->Count("SetBitmapQuality"), 0u) << "the quality is already right";
    // Unlike the bitmap quality, the device kind is sent again even when unchanged.
    EXPECT_EQ(m_View->Count("SetDeviceKind"), 1u);

    // Windowed, the choice is kept without a restart.
    m_Window->m_IsFullScreen = 0;
    Options(0, 0, 0);
    Apply();
    EXPECT_EQ(m_View->m_FullScreenModeIndex, 0u);
    EXPECT_FALSE(m_View->IsFullScreen32Bit());
    EXPECT_EQ(m_View->m_FullScreenMultiSampleIndex, 0u);
    // Windowed, the viewport fields are updated without any stop or start.
    EXPECT_EQ(Screen(), Strings{});
}

TEST_F(SalvorinDisplaySettings, DepthFallsBackToWhatTheModeOffers)
{
    AddMode(640, 480, true, false);  // 16 bits only
    AddMode(1024, 768, false, true); // 32 bits only
    Options(0, 1, 0);
    Apply();
    EXPECT_EQ(m_View->m_FullScreenModeIndex, 0u);
    // Depth 1 asked, but mode 0 offers 16 bits only.
    EXPECT_FALSE(m_View->IsFullScreen32Bit()) << "no 32-bit rates: 16 bits";

    Options(2, 0, 0);
    Apply();
    EXPECT_EQ(m_View->m_FullScreenModeIndex, 1u);
    EXPECT_TRUE(m_View->IsFullScreen32Bit()) << "no 16-bit rates: 32 bits";
}

TEST_F(SalvorinDisplaySettings, RefusedFullScreenModeIsRetriedOnceWithThePreviousOne)
{
    AddMode(640, 480);
    AddMode(1600, 1200);
    m_Window->m_IsFullScreen = 1;
    Options(0, 0, 0);
    Apply();
    ASSERT_EQ(m_View->m_FullScreenModeIndex, 0u);

    // The new mode is refused; the previous mode and depth come back.
    m_View->m_StartFullscreenAnswers = {0, 1};
    Options(4, 1, 0);
    CLogCapture log;
    Apply();
    // Answers {0, 1}: the 1600x1200 32-bit start is refused. One retry with the previous mode 0 at
    // 16 bits is accepted.
    EXPECT_EQ(Screen(), (Strings{"stop", "start 1 32", "stop", "start 0 16"}));
    EXPECT_EQ(m_View->m_FullScreenModeIndex, 0u);
    EXPECT_FALSE(m_View->IsFullScreen32Bit());
    EXPECT_NE(log.Text().find("Display mode 1600x1200 refused"), std::string::npos);

    // Both refused: no third try.
    m_Window->m_IsFullScreen = 1;
    m_View->m_StartFullscreenAnswers = {0, 0};
    // The same options try 1600x1200 again. Both refused gives exactly two starts.
    Apply();
    EXPECT_EQ(Screen(), (Strings{"stop", "start 1 32", "stop", "start 0 16"}));
}

TEST_F(SalvorinDisplaySettings, OptionsOutOfRangeAreClampedAndNoModesSkipTheResolution)
{
    CSalvorin& game = Game();
    game.m_MenuOptionsTexturesQuality = 3;
    game.m_MenuOptionsShaderQuality = 7;
    Options(9, 4, 1);
    m_View->m_FullScreenModeIndex = 5;
    m_Window->m_IsFullScreen = 1;
    m_View->GetAntialiasNames().Clear();
    // Every out-of-range option is reset to 0. With no modes and no antialias names, both indexes
    // fall to 0, overwriting the 5 set above.
    Apply();
    EXPECT_EQ(game.m_MenuOptionsTexturesQuality, 0u);
    EXPECT_EQ(game.m_MenuOptionsShaderQuality, 0u);
    EXPECT_EQ(game.m_MenuOptionsResolution, 0u);
    EXPECT_EQ(game.m_MenuOptionsColorDepth, 0u);
    EXPECT_EQ(m_View->m_FullScreenModeIndex, 0u) << "no display modes";
    EXPECT_EQ(m_View->m_FullScreenMultiSampleIndex, 0u) << "no multisample types";
    // Texture option 0 gives bitmap quality 2 and shader option 0 gives device kind 0.
    EXPECT_EQ(m_View->m_BitmapQuality, 2u);
    EXPECT_EQ(m_View->m_DeviceInfo.m_DeviceKind, 0u);

    // A device kind the viewport refuses leaves its own.
    m_View->m_MaxDeviceKind = 1;
    // Shader quality 2 asks for kind 2, above the viewport's maximum of 1.
    game.m_MenuOptionsShaderQuality = 2;
    Apply();
    EXPECT_EQ(m_View->m_DeviceInfo.m_DeviceKind, 0u);
    EXPECT_EQ(m_View->Count("SetDeviceKind"), 0u);
}

TEST_F(SalvorinDisplaySettings, ActionAppliesToTheGamesViewport)
{
    CSalvorin& game = Game();
    ASSERT_NE(game.GetViewport(), nullptr);
    // Resolution 12 reset to 0 is the sign that the no-argument call reached the game's viewport.
    game.m_MenuOptionsResolution = 12;
    game.ApplyDisplaySettings();
    EXPECT_EQ(game.m_MenuOptionsResolution, 0u);
}
} // namespace
