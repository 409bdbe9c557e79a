// A race on files: the regatta (its scene with the sea, the wind and current
// fields and the marks), the boat, the site scene and the swell table are
// written into a temporary game-data folder and the game's own loading path
// builds a single-player race against computer helmsmen from them, counts
// down, runs it under the referee for a minute after the signal and leaves
// it back to the menus.
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameMobil.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqControlPlayerIA.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqIncident.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/SalvorinTestPort.h"
#include "scene/Scene3d.h"
#include "scene/SceneLight.h"
#include "scene/SceneMotionAccess.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToyMeteoElements.h"
#include "scene/boat/SceneToySea.h"
#include "scene/boat/SceneToySeaHouleTable.h"
#include "system/SystemNodArchive.h"

#include "RegattaTestUtil.h"
#include "SalvorinGameFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Where the files go and the names the race looks for (site Cowes, a
// medium fleet race, sunny, wind force 1).
constexpr const char* RegattaFile = "Cowes\\GameStage\\Regatta\\Medium_Fleet.Regatta.Knv";
constexpr const char* SiteSceneFile = "OrqCommon\\Scene3d\\SceneSunny.Scene3d.Knv";
constexpr const char* SwellFile = "Cowes\\SeaHouleTable\\SeaHouleForce3.SeaHouleTable.Knv";
constexpr const char* BoatFile = "OrqCommon\\Mobil\\Toy\\Boat\\Acc_Tern.Boat.Knv";
// One boat in the first class, none in the others.
constexpr const char* BoatList = "2.000000\r\n1\r\nAcc_Tern\r\n1\r\n0\r\n0\r\n0\r\n";

// The course: the start line from (0, 0) to (100, 0), one mark at (50, 200),
// the finish line from (0, 300) to (60, 300).
struct SCoursePoint
{
    u32 m_Type;
    u32 m_Side;
    f32 m_X;
    f32 m_Z;
};
const SCoursePoint s_Course[] = {
    {EOrqCourseComponentType_Start, EOrqCourseComponentSide_Left, 0.f, 0.f},
    {EOrqCourseComponentType_Start, EOrqCourseComponentSide_Right, 100.f, 0.f},
    {EOrqCourseComponentType_In, EOrqCourseComponentSide_Right, 50.f, 200.f},
    {EOrqCourseComponentType_End, EOrqCourseComponentSide_Left, 0.f, 300.f},
    {EOrqCourseComponentType_End, EOrqCourseComponentSide_Right, 60.f, 300.f},
};
constexpr u32 CoursePointCount = sizeof(s_Course) / sizeof(s_Course[0]);

// A tree of that name whose visual holds the positions.
CPlugTree* Named(const char* name, const std::vector<GmVec3>& positions)
{
    auto* visual = new CPlugVisualIndexedTriangles;
    visual->SetVertexCount(static_cast<u32>(positions.size()));
    CPlugVertex* v = visual->GetVertices();
    for (size_t i = 0; i < positions.size(); ++i)
        v[i] = CPlugVertex{positions[i], {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
    auto* tree = new CPlugTree;
    tree->SetIdName(name);
    tree->SetVisual(visual, nullptr, false);
    return tree;
}

// A regatta over a new scene: one sector with a sea, a wind and a current,
// and a mark mobil at every course point.
CMwNodRef<COrqRegatta> MakeFilesRegatta()
{
    CMwNodRef<COrqRegatta> regatta(new COrqRegatta);
    CMwNodRef<CScene3d> scene(new CScene3d);
    CSceneSector* sector = scene->AddNewSector(CScene3d::SectorFlag_AmbientLight);
    CMwNodRef<CSceneToySea> sea(new CSceneToySea);
    sea->CreateSurface();
    sector->AddMobil(sea.Get(), GmIso4Identity);
    CMwNodRef<CSceneToyMeteo> wind(new CSceneToyMeteo);
    wind->SetMeteoType(CSceneToyMeteo::MeteoType_Vent);
    wind->SetDirectionGlobale(0.3f);
    wind->SetSiteIntensity(0.5f);
    sector->AddMobil(wind.Get(), GmIso4Identity);
    CMwNodRef<CSceneToyMeteo> current(new CSceneToyMeteo);
    current->SetMeteoType(CSceneToyMeteo::MeteoType_Courant);
    current->SetSiteIntensity(0.8f);
    sector->AddMobil(current.Get(), GmIso4Identity);
    for (const SCoursePoint& point : s_Course)
    {
        COrqCourseComponent* component = regatta->AddCourseComponent();
        component->SetType(point.m_Type);
        component->SetSide(point.m_Side);
        CMwNodRef<CSceneMobil> mark(new CSceneMobil);
        auto* root = new CPlugTree; // the solid takes it
        root->AddChild(Named("Buoy", {{-1.f, 0.f, -1.f}, {1.f, 0.f, -1.f}, {0.f, 2.f, 1.f}}));
        mark->SetTree(root);
        regatta->FindOrAddCourseMobil(mark.Get());
        regatta->AttachCourseMobil(mark.Get(), component);
        GmIso4 at = GmIso4Identity;
        at.SetTranslation(point.m_X, 0.f, point.m_Z);
        component->GetGameMobil()->m_SavedLocation = at;
    }
    regatta->SetNombredetours(1);
    regatta->SetScene(scene.Get());
    return regatta;
}

// A boat whose hull "coque" is 10 long and 3 wide, with its three sails.
CMwNodRef<CSceneToyBoat> MakeBoat()
{
    CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
    auto* root = new CPlugTree;
    root->AddChild(Named("coque", {{-1.5f, 0.f, -5.f}, {1.5f, 0.f, -5.f}, {0.f, 1.f, 5.f}}));
    root->AddChild(Named("GrandVoile", {{0.f, 0.f, 3.f}, {0.f, 10.f, -1.f}, {0.f, 0.f, -1.f}}));
    root->AddChild(Named("VoileAvant", {{0.f, 0.f, 4.5f}, {0.f, 9.f, 4.5f}, {0.f, 0.f, 3.f}}));
    root->AddChild(Named("VoileSpi", {{0.f, 0.f, 5.f}, {0.f, 9.f, 5.f}, {1.f, 0.f, 7.f}}));
    CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    solid->SetTree(root);
    boat->m_ShowWindIndicator = 0;
    boat->SetSolid(solid.Get());
    return boat;
}

// The weather's site scene: one sector with its ambient light and a "Sky".
CMwNodRef<CScene3d> MakeSiteScene()
{
    CMwNodRef<CScene3d> site(new CScene3d);
    CSceneSector* sector = site->AddNewSector(CScene3d::SectorFlag_AmbientLight);
    CMwNodRef<CSceneMobil> sky(new CSceneMobil);
    auto* root = new CPlugTree;
    root->AddChild(Named("Dome", {{-500.f, 0.f, -500.f}, {500.f, 0.f, -500.f}, {0.f, 300.f, 500.f}}));
    sky->SetTree(root);
    sky->SetIdName("Sky");
    sector->AddMobil(sky.Get(), GmIso4Identity);
    site->m_CameraClearColor = GmVec3{0.5f, 0.6f, 0.7f};
    return site;
}

// The game's own race set-up and boats; only the menus are counted.
class CFilesGame : public CSalvorin
{
public:
    void ShowMenus() override { ++m_MenusShown; }
    u32 m_MenusShown = 0;
};

CSceneToyBoat* FilesBoatOf(const CGamePlayer* player)
{
    CSceneMobil* mobil = player->GetMobil();
    return mobil != nullptr && mobil->IsKindOf(CSceneToyBoat::ClassId) ? static_cast<CSceneToyBoat*>(mobil)
                                                                       : nullptr;
}

CSceneMobil* FindNamed(CScene3d* scene, const char* name)
{
    for (u32 i = 0; i < scene->GetMobilCount(); ++i)
    {
        const MwId* id = scene->GetMobil(i)->GetMwIdPtr();
        if (id && id->IsName() && std::strcmp(id->GetName().GetText(), name) == 0)
            return scene->GetMobil(i);
    }
    return nullptr;
}
} // namespace

class SalvorinRaceOnFiles : public SalvorinGameFixture
{
protected:
    SalvorinRaceOnFiles()
    {
        CSceneMotionAccess::Install();
        COrqLanguages::Get().BuildBuiltInTables();
        COrqLanguages::Get().Select("English");
    }
    ~SalvorinRaceOnFiles() override
    {
        if (m_Files)
            m_Files->TeardownRace();
        m_Files = nullptr;
        m_Game = nullptr;
        CSceneMotionAccess::Uninstall();
        COrqLanguages::Get().BuildBuiltInTables();
    }

    void SaveData(const char* name, CMwNod* nod)
    {
        ASSERT_TRUE(SaveNodToFile(m_Engine.Path(name).c_str(), nod, nullptr,
                                  CSystemNodArchive::Option_Compressed | CSystemNodArchive::Option_RFlag, 0,
                                  false))
            << name;
    }

    // Every file of the race, each node let go once saved: the race has
    // only the files.
    void WriteRaceFiles()
    {
        WriteBoatList(BoatList);
        SaveData(BoatFile, MakeBoat().Get());
        SaveData(RegattaFile, MakeFilesRegatta().Get());
        SaveData(SiteSceneFile, MakeSiteScene().Get());
        CMwNodRef<CSceneToySeaHouleTable> swell(new CSceneToySeaHouleTable);
        SaveData(SwellFile, swell.Get());
    }

    // The game over the files, with the race description of a sunny medium
    // fleet race at Cowes, wind force 1, no start delay, and the number of
    // boats (the first a human, the others computers).
    CFilesGame& FilesGame(u32 boats)
    {
        m_Engine.Restart(); // nothing of the files known before the game
        m_Desc->m_Site = 0;
        m_Desc->m_Length = 1;
        m_Desc->m_FleetRace = 1;
        m_Desc->m_Weather = 1;
        m_Desc->m_WindForce = 1;
        m_Desc->m_Laps = 0;
        m_Desc->m_StartDelay = 0;
        m_Desc->SetLevel(1);
        SetBoatClass(0);
        m_Files = WithTestServerPort(new CFilesGame);
        m_Game = m_Files.Get();
        m_Files->Init(nullptr, nullptr);
        m_Files->SetRaceDesc(m_Desc.Get());
        m_Files->SetConfig(m_Config.Get());
        ReloadCatalogues();
        m_Files->m_MenuConcurrents = boats - 2;
        m_Files->BuildRaceParticipants();
        return *m_Files;
    }

    CTempConfigFolder m_ConfigFolder;
    CMwNodRef<COrqConfig> m_Config{new COrqConfig};
    CMwNodRef<CFilesGame> m_Files;
};

// A regatta file keeps its scene: one sector holding the sea, the wind and
// current fields and a mark at every course point, each placed once.
TEST_F(SalvorinRaceOnFiles, RegattaFileKeepsItsSceneAndMarks)
{
    WriteRaceFiles();
    m_Engine->AddSearchFolder(COrqRegatta::ClassId, "Cowes\\GameStage\\Regatta\\");
    CMwNod* nod = nullptr;
    ASSERT_TRUE(LoadNodByName("Medium_Fleet.Regatta.Knv", nod, COrqRegatta::ClassId));
    CMwNodRef<COrqRegatta> regatta(static_cast<COrqRegatta*>(nod));

    CScene3d* scene = regatta->GetScene();
    ASSERT_EQ(scene->GetSectorCount(), 1u);
    CSceneSector* sector = scene->GetSector(0);
    EXPECT_EQ(scene->GetLights().GetCount(), 1u) << "the sector's ambient light";
    ASSERT_NE(regatta->GetSea(), nullptr);
    ASSERT_NE(regatta->GetWind(), nullptr);
    ASSERT_NE(regatta->GetCurrentField(), nullptr);
    EXPECT_EQ(regatta->GetSea()->GetSector(), sector);
    EXPECT_EQ(regatta->GetWind()->GetSector(), sector);
    EXPECT_EQ(regatta->GetCurrentField()->GetSector(), sector);
    EXPECT_FLOAT_EQ(regatta->GetWind()->GetSiteIntensity(), 0.5f);
    EXPECT_FLOAT_EQ(regatta->GetCurrentField()->GetSiteIntensity(), 0.8f);

    // The sea, the wind with the gusts it places, the current, the marks.
    ASSERT_EQ(scene->GetMobilCount(), 4u + CoursePointCount);
    ASSERT_NE(regatta->GetWind()->GetMeteoElements(), nullptr);
    EXPECT_TRUE(scene->HasMobil(static_cast<CSceneMobil*>(regatta->GetWind()->GetMeteoElements())));
    for (u32 i = 0; i < scene->GetMobilCount(); ++i)
        EXPECT_EQ(scene->GetMobil(i)->GetItem()->GetCorpusCount(), 1u) << "placed once: " << i;
    ASSERT_EQ(regatta->GetCourseComponentCount(), CoursePointCount);
    for (u32 i = 0; i < CoursePointCount; ++i)
    {
        const COrqCourseComponent* component = regatta->GetCourseComponent(i);
        EXPECT_EQ(component->GetType(), s_Course[i].m_Type) << i;
        ASSERT_NE(component->GetGameMobil(), nullptr) << i;
        CSceneMobil* mark = component->GetGameMobil()->GetMobil();
        ASSERT_NE(mark, nullptr) << i;
        EXPECT_TRUE(scene->HasMobil(mark)) << i;
        const GmIso4* at = mark->GetLocation(nullptr);
        ASSERT_NE(at, nullptr) << i;
        EXPECT_EQ(at->m_Trans, (GmVec3{s_Course[i].m_X, 0.f, s_Course[i].m_Z})) << i;
    }
}

// The whole race from the files: built by the single-player start, counted
// down, a minute under the referee after the signal, then left.
TEST_F(SalvorinRaceOnFiles, SinglePlayerRaceFromFilesRunsPastTheSignalAndIsLeft)
{
    WriteRaceFiles();
    CFilesGame& game = FilesGame(4);
    game.StartSinglePlayer();

    COrqRegatta* regatta = game.GetRaceRegatta();
    ASSERT_NE(regatta, nullptr) << "the regatta file loaded";
    ASSERT_EQ(game.GetPlayerCount(), 4u);
    CScene3d* scene = regatta->GetScene();
    ASSERT_EQ(scene->GetSectorCount(), 1u);
    ASSERT_NE(regatta->GetSea(), nullptr);
    ASSERT_NE(regatta->GetWind(), nullptr);
    EXPECT_NE(regatta->GetSea()->GetHouleTable(), nullptr) << "the swell table file";
    EXPECT_NE(FindNamed(scene, "Sky"), nullptr) << "the site scene merged";
    EXPECT_EQ(scene->m_CameraClearColor, (GmVec3{0.5f, 0.6f, 0.7f}));
    EXPECT_FLOAT_EQ(regatta->GetWind()->GetForceGlobale() * regatta->GetWind()->GetSiteIntensity(), 8.f);
    for (u32 k = 0; k < 4; ++k)
    {
        CSceneToyBoat* boat = FilesBoatOf(game.GetPlayer(k));
        ASSERT_NE(boat, nullptr) << k;
        EXPECT_FLOAT_EQ(boat->m_RealBoatLength, 10.f) << "the boat file's hull " << k;
        EXPECT_EQ(boat->GetSector(), scene->GetSector(0)) << k;
        EXPECT_EQ(game.GetPlayer(k)->GetControl()->IsKindOf(COrqControlPlayerIA::ClassId), k > 0) << k;
    }
    ASSERT_NE(game.GetReferee(), nullptr);
    ASSERT_EQ(game.GetReferee()->GetCompetitorCount(), 4u);

    const u32 start = regatta->GetStartTime();
    u32 frames = 0;
    while (*CMwCmdBufferCore::GetInstance()->GetClock().GetTime() < start + 60000 && frames < 2000)
    {
        Frame(100);
        game.RaceStep();
        ++frames;
    }
    EXPECT_LT(frames, 2000u);
    EXPECT_LE(game.GetReferee()->m_RaceClock, -59.f);
    // At the signal the referee decided for every boat: started, or recalled
    // for being over the line (these boats sail, unlike stand-ins).
    for (u32 k = 0; k < game.GetReferee()->GetCompetitorCount(); ++k)
    {
        const COrqCompetitor* competitor = game.GetReferee()->GetCompetitor(k);
        const bool recalled = competitor->FindIncident(OrqIncident_Recall) != nullptr ||
                              competitor->FindIncident(OrqIncident_RecallFlagI) != nullptr;
        EXPECT_TRUE(competitor->GetStatus() >= u32(COrqReferee::Status_SignalGiven) ||
                    (recalled && competitor->GetStatus() == u32(COrqReferee::Status_BeforeStart)))
            << k << " status " << competitor->GetStatus();
    }

    const u32 shown = game.m_MenusShown;
    game.OnEndRace();
    EXPECT_EQ(game.GetPlayerCount(), 0u);
    EXPECT_EQ(game.GetReferee(), nullptr);
    EXPECT_EQ(game.GetRaceRegatta(), nullptr);
    EXPECT_EQ(game.m_MenusShown, shown + 1);
}
