// The boats of the built data: the tables' checks, the catalogue's boats as
// the game loads them (assembly, hull size, wind indicator), their class
// polars and a boat of each class sailing on the manual clock.
#include "BoatCrew.h"
#include "BoatTables.h"
#include "BuiltData.h"
#include "DataEngines.h"
#include "foundation/LogCapture.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "regatta/SalvorinTestPort.h"

#include "SalvorinPaths.h"
#include "anim/FuncKeysSkel.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "geometry/GmTestAngles.h"
#include "hms/HmsItem.h"
#include "platform/Files.h"
#include "plug/func/FuncPathMesh.h"
#include "plug/func/FuncPathMeshLocation.h"
#include "plug/func/MotionTeamManager.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/image/PlugFileTga.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFileText.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual.h"
#include "regatta/Salvorin.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "scene/Scene3d.h"
#include "scene/SceneMotionAccess.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyStem.h"
#include "system/SystemFid.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace fs = std::filesystem;

namespace
{
constexpr f32 Degree = Pi / 180.f;

std::string ReadSourceTable(const char* name)
{
    std::ifstream file(std::string(SALVORIN_DATA_TABLES) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

GmIso4 BoatAt(f32 heading)
{
    GmIso4 location;
    location.SetIdentity();
    location.m_Rot.RotateY(-heading); // heading h faces (-sin h, 0, cos h)
    return location;
}

// The engines on a fresh copy of the built data, the game's search folders
// and a scheduler on the manual clock.
class BoatsDataTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Copy = CopyBuiltData("boats_data");
        std::string error;
        s_TablesRead = ReadBoatTables(SALVORIN_DATA_TABLES, s_Tables, error);
        EXPECT_TRUE(s_TablesRead) << error;
    }
    static void TearDownTestSuite() { fs::remove_all(s_Copy); }

    void SetUp() override
    {
        ASSERT_TRUE(s_TablesRead);
        m_OldFolder = fs::current_path();
        fs::current_path(s_Copy);
        ASSERT_TRUE(m_Engines.StartUp());
        CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
        ASSERT_NE(core, nullptr);
        core->SetRunSwitch(true);
        core->StartTime(true);
        CSceneMotionAccess::Install();
        m_Scene = new CScene3d;
        m_Sector = m_Scene->AddNewSector(0);
    }
    void TearDown() override
    {
        for (const CMwNodRef<CSceneToyBoat>& boat : m_InScene)
            m_Sector->RemoveMobil(boat.Get());
        m_InScene.clear();
        m_Boats.clear();
        m_Scene = nullptr;
        CSceneMotionAccess::Uninstall();
        m_Engines.ShutDown();
        fs::current_path(m_OldFolder);
    }

    CSceneToyBoat* LoadBoat(const std::string& name)
    {
        CMwNod* nod = nullptr;
        const bool found = LoadNodByName((name + ".Boat.Knv").c_str(), nod, CSceneToyBoat::ClassId);
        CMwNodRef<CMwNod> held(nod);
        if (!found || !nod || !nod->IsKindOf(CSceneToyBoat::ClassId))
            return nullptr;
        m_Boats.emplace_back(static_cast<CSceneToyBoat*>(nod));
        return m_Boats.back().Get();
    }
    void AddToScene(CSceneToyBoat* boat, f32 heading)
    {
        m_Sector->AddMobil(boat, BoatAt(heading));
        m_InScene.emplace_back(boat);
    }
    void Frame(u32 ms)
    {
        m_Clock.StepMilliseconds(ms);
        CMwCmdBufferCore::GetInstance()->Run();
    }

    inline static fs::path s_Copy;
    inline static SBoatTables s_Tables;
    inline static bool s_TablesRead = false;

    CPlatformClockManual m_Clock;
    CPlatformClockScope m_ClockScope{m_Clock};
    fs::path m_OldFolder;
    CDataEngines m_Engines;
    CMwNodRef<CScene3d> m_Scene;
    CSceneSector* m_Sector = nullptr;
    std::vector<CMwNodRef<CSceneToyBoat>> m_Boats;
    std::vector<CMwNodRef<CSceneToyBoat>> m_InScene;
};
} // namespace

TEST(BoatTablesTest, SourceTablesReadAndBadTablesAreRefusedWithTheirLine)
{
    SBoatClassSpec classes[SBoatCatalogue::ClassCount];
    std::string error;
    ASSERT_TRUE(ParseBoatClasses(ReadSourceTable("BoatClasses.tsv"), classes, error)) << error;
    EXPECT_EQ(classes[1].m_Word, "Open60");

    const std::string good = ReadSourceTable("BoatClasses.tsv");
    struct SCase
    {
        const char* m_Name;
        std::string m_Table;
        const char* m_Reason;
    };
    const SCase cases[] = {
        {"unknown key", good + "Speedy\t1\t2\t3\t4\n", "unknown key \"Speedy\""},
        {"repeated key", good + "Beam\t1\t2\t3\t4\n", "\"Beam\" is given twice"},
        {"short row", good + "Extra\t1\t2\n", "5 fields"},
        {"not a number", "Length\t24\tlong\t7\t15\n", "\"long\" is not a positive number"},
        {"negative", "Length\t24\t-3\t7\t15\n", "is not a positive number"},
        {"comma decimal", "Length\t24\t18,3\t7\t15\n", "is not a positive number"},
        {"unsafe word", "Word\tAcc\tOpen 60\tMelges24\tOffshore\n", "not a word of letters and digits"},
        {"missing keys", "Word\tA\tB\tC\tD\n", "is missing"},
    };
    for (const SCase& c : cases)
    {
        error.clear();
        EXPECT_FALSE(ParseBoatClasses(c.m_Table, classes, error)) << c.m_Name;
        EXPECT_NE(error.find(c.m_Reason), std::string::npos) << c.m_Name << ": " << error;
    }
    // A dead angle the polar cannot turn into the right best angles.
    std::string wide = good;
    wide.replace(wide.find("DeadAngle\t30"), 12, "DeadAngle\t55");
    EXPECT_FALSE(ParseBoatClasses(wide, classes, error));
    EXPECT_NE(error.find("DeadAngle of class 0"), std::string::npos) << error;

    std::map<std::string, SBoatColours> colours;
    ASSERT_TRUE(ParseBoatColours("# c\nAcc_A\t1F4E9A\tffffff\n", colours, error)) << error;
    EXPECT_FLOAT_EQ(colours["Acc_A"].m_Hull[2], 0x9A / 255.f);
    EXPECT_FLOAT_EQ(colours["Acc_A"].m_Sails[0], 1.f);
    EXPECT_FALSE(ParseBoatColours("Acc_A\t1F4E9\tFFFFFF\n", colours, error));
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    EXPECT_FALSE(ParseBoatColours("Acc_A\t000000\tFFFFFF\nAcc_A\t000000\tFFFFFF\n", colours, error));
    EXPECT_NE(error.find("line 2: \"Acc_A\" is given twice"), std::string::npos) << error;
}

// The game object reads eight boats a class from the built list; each loads
// by name as the race does, binds every sail tree and its hull points, has
// the hull of its class's size and hangs its wind indicator on entering a
// scene.
TEST_F(BoatsDataTest, EveryCatalogueBoatLoadsAndAssembles)
{
    CMwNodRef<CSalvorin> game = WithTestServerPort(new CSalvorin);
    for (s32 c = 0; c < static_cast<s32>(CSalvorin::BoatClassCount); ++c)
        game->GetBoatList(c).SetCount(0);
    game->LoadBoatList();
    const char* const required[] = {"GrandVoile Tree Ok",       "VoileAvant Tree Ok",
                                    "VoileAvant TreeNeutre Ok", "VoileSpi Tree Ok",
                                    "VoileSpi TreeNeutre Ok",   "VoileSpi TreeGonfle Ok"};
    for (u32 c = 0; c < SBoatCatalogue::ClassCount; ++c)
    {
        ASSERT_EQ(game->GetBoatCount(c), SBoatCatalogue::BoatsPerClass) << "class " << c;
        const SBoatClassSpec& spec = s_Tables.m_Classes[c];
        for (u32 i = 0; i < SBoatCatalogue::BoatsPerClass; ++i)
        {
            const std::string name = game->GetBoatList(static_cast<s32>(c))[i].m_Name.GetText();
            SCOPED_TRACE(name);
            // Loading sets the solid before the sail table is read: the boat
            // binds its sails from the solid's trees by name.
            CLogCapture loading;
            CSceneToyBoat* boat = LoadBoat(name);
            ASSERT_NE(boat, nullptr);
            for (const char* line : required)
                EXPECT_NE(loading.Text().find(line), std::string::npos) << line << "\n" << loading.Text();
            EXPECT_EQ(loading.Text().find("not found"), std::string::npos) << loading.Text();
            EXPECT_EQ(loading.Text().find("Bad Gite file format !"), std::string::npos);
            EXPECT_EQ(boat->GetSailCount(), 3u);
            EXPECT_TRUE(boat->HasSail(1) && boat->HasSail(2));
            EXPECT_GE(boat->m_HullPoints.GetCount(), 3u);
            EXPECT_NEAR(boat->m_RealBoatLength, spec.m_Length, 0.1f * spec.m_Length);
            EXPECT_NEAR(boat->m_RealBoatWidth, spec.m_Beam, 0.1f * spec.m_Beam);
            ASSERT_NE(boat->GetVppFile(), nullptr);
            ASSERT_NE(boat->GetGiteFile(), nullptr);

            CLogCapture entering;
            AddToScene(boat, 0.f);
            EXPECT_NE(boat->GetWindIndicatorTree(), nullptr);
            EXPECT_EQ(entering.Text().find("Wind Indicator file not found !"), std::string::npos);
        }
    }
}

// The base boats of the add-on rule wear textures named after the skin
// slots the game replaces by file name; every boat tints them with its own
// hull colour.
TEST_F(BoatsDataTest, BaseBoatsWearTheSkinSlotTexturesInTheirOwnColours)
{
    struct SCase
    {
        u32 m_Class, m_Index;
        const char* m_Hull;
        const char* m_Sails;
    };
    const SCase cases[] = {
        {0, 0, "pont-blue.texture.knv", "gdvoile_blue.texture.knv"},
        {1, 2, "coque_terranueva.Texture.Knv", "voiles_terranueva.Texture.knv"},
        {2, 0, "coque_mandrag.texture.knv", "voiles_mandrag.texture.knv"},
        {3, 0, "coque_blackcat.texture.knv", "voiles_blackcat.texture.knv"},
    };
    for (const SCase& c : cases)
    {
        const std::string& name = s_Tables.m_Catalogue.m_Classes[c.m_Class][c.m_Index].m_Name;
        SCOPED_TRACE(name);
        CSceneToyBoat* boat = LoadBoat(name);
        ASSERT_NE(boat, nullptr);
        CPlugSolid* solid = boat->GetItem()->GetSolid();
        ASSERT_NE(solid, nullptr);
        for (const auto& [tree, texture] :
             {std::pair<const char*, const char*>{"coque", c.m_Hull}, {"GrandVoile", c.m_Sails}})
        {
            const CPlugTree* part = solid->FindTreeById(MwId::CreateFromName(tree));
            ASSERT_NE(part, nullptr) << tree;
            CPlugShader* shader = part->GetShader();
            ASSERT_TRUE(shader && shader->GetBitmapAddressCount() > 0) << tree;
            CPlugBitmap* bitmap = shader->GetBitmapAddress(0)->GetBitmap();
            ASSERT_TRUE(bitmap && bitmap->GetFid() && bitmap->GetFid()->GetFileNamePtr()) << tree;
            EXPECT_STREQ(bitmap->GetFid()->GetFileNamePtr()->GetText(), texture);
        }
        // A neighbour of the same class shares the texture, not the colour.
        CSceneToyBoat* other = LoadBoat(s_Tables.m_Catalogue.m_Classes[c.m_Class][c.m_Index ^ 1].m_Name);
        ASSERT_NE(other, nullptr);
        f32 colours[2][4] = {};
        CSceneToyBoat* const boats[2] = {boat, other};
        for (u32 b = 0; b < 2; ++b)
        {
            const CPlugTree* hull =
                boats[b]->GetItem()->GetSolid()->FindTreeById(MwId::CreateFromName("coque"));
            ASSERT_TRUE(hull && hull->GetShader() &&
                        hull->GetShader()->IsKindOf(CPlugShaderGeneric::ClassId));
            bool ambient = false, diffuse = false;
            ASSERT_TRUE(
                static_cast<CPlugShaderGeneric*>(hull->GetShader())->GetColors(colours[b], ambient, diffuse));
            const std::string& boatName =
                s_Tables.m_Catalogue.m_Classes[c.m_Class][b ? c.m_Index ^ 1 : c.m_Index].m_Name;
            EXPECT_NEAR(colours[b][0], s_Tables.m_Colours.at(boatName).m_Hull[0], 1e-5f) << boatName;
            EXPECT_NEAR(colours[b][2], s_Tables.m_Colours.at(boatName).m_Hull[2], 1e-5f) << boatName;
        }
        EXPECT_FALSE(colours[0][0] == colours[1][0] && colours[0][1] == colours[1][1] &&
                     colours[0][2] == colours[1][2]);
    }
}

// Every curve of every table: symmetric about pi, still head to wind, slow
// within the dead angle, best angles upwind 30 to 60 degrees and downwind 120
// to 180 for the game's wind strengths; and the class's heel curve.
TEST_F(BoatsDataTest, PolarsAreSymmetricWithBestAnglesInRangeAndHeelCurvesRead)
{
    for (u32 c = 0; c < SBoatCatalogue::ClassCount; ++c)
    {
        const SBoatClassSpec& spec = s_Tables.m_Classes[c];
        CSceneToyBoat* boat = LoadBoat(s_Tables.m_Catalogue.m_Classes[c][0].m_Name);
        ASSERT_NE(boat, nullptr);
        for (u32 set = 1; set <= 4; ++set)
        {
            CBoatPolar& polar = boat->GetPolar(set);
            ASSERT_EQ(polar.GetCurveCount(), std::size(BoatPolarWinds)) << spec.m_Word << " set " << set;
            for (f32 wind : {8.f, 13.f, 18.f, 23.f, 28.f})
            {
                SCOPED_TRACE(spec.m_Word + " set " + std::to_string(set) + " wind " + std::to_string(wind));
                EXPECT_EQ(polar.GetBoatSpeed(0.f, wind), 0.f);
                // Inside the dead angle only a little way on, never nothing
                // (a boat at no speed cannot turn out of it).
                const f32 past = polar.GetBoatSpeed((spec.m_DeadAngle + 6.f) * Degree, wind);
                for (f32 inside :
                     {(spec.m_DeadAngle - 1.f) * Degree, 2.f * Pi - (spec.m_DeadAngle - 1.f) * Degree})
                {
                    EXPECT_GT(polar.GetBoatSpeed(inside, wind), 0.f);
                    EXPECT_LT(polar.GetBoatSpeed(inside, wind), past);
                }
                f32 top = 0.f;
                for (f32 a = 0.5f * Degree; a < Pi; a += 7.3f * Degree)
                {
                    const f32 starboard = polar.GetBoatSpeed(a, wind);
                    const f32 port = polar.GetBoatSpeed(2.f * Pi - a, wind);
                    EXPECT_NEAR(port, starboard, 1e-3f + 1e-4f * starboard) << a / Degree << " degrees";
                    top = std::fmax(top, starboard);
                }
                EXPECT_GT(top, 1.f);
                const f32 up = polar.GetBestUpwindAngle(wind, true) / Degree;
                const f32 down = polar.GetBestDownwindAngle(wind, true) / Degree;
                EXPECT_TRUE(up >= 30.f && up <= 60.f) << up;
                EXPECT_TRUE(down >= 120.f && down <= 180.f) << down;
            }
        }
        // The class's heel curve, not the built-in one: its largest heel 40
        // degrees off the wind.
        f32 heel = 0.f;
        u32 key = 0;
        boat->GetGiteCurve().GetValue(40.f * Degree, heel, key);
        EXPECT_NEAR(heel, spec.m_MaxHeel * Degree, 1e-4f) << spec.m_Word;
    }
}

// A boat of each class sails close-hauled (50 degrees off a steady wind of
// 13) for ten seconds on the manual clock: an empty or unreadable polar
// would leave it crawling at 0.01.
TEST_F(BoatsDataTest, BoatOfEachClassSailsCloseHauled)
{
    constexpr f32 Knot = 1.f / CSceneToyBoat::DisplaySpeedScale;
    for (u32 c = 0; c < SBoatCatalogue::ClassCount; ++c)
    {
        SCOPED_TRACE(s_Tables.m_Classes[c].m_Word);
        CSceneToyBoat* boat = LoadBoat(s_Tables.m_Catalogue.m_Classes[c][0].m_Name);
        ASSERT_NE(boat, nullptr);
        boat->m_fVentDir = 0.f;
        boat->m_fVentIntense = 13.f;
        AddToScene(boat, 50.f * Degree);
    }
    for (u32 frame = 0; frame < 200; ++frame)
        Frame(50);
    for (const CMwNodRef<CSceneToyBoat>& boat : m_InScene)
    {
        EXPECT_NEAR(std::fabs(boat->m_fIncidentWindDir), 50.f * Degree, 5.f * Degree);
        EXPECT_GT(boat->m_fSpeed, Knot)
            << "display speed " << boat->m_fSpeed * CSceneToyBoat::DisplaySpeedScale;
        EXPECT_GT(boat->m_fDisplacementSinceStart, 5.f);
    }
}

// Every catalogue boat has its own icon for the pickers: the game finds it
// by the boat's name, not the icon of the class's first boat it falls back
// to.
TEST_F(BoatsDataTest, EveryCatalogueBoatHasItsIcon)
{
    CMwNodRef<CSalvorin> game = WithTestServerPort(new CSalvorin);
    for (s32 c = 0; c < static_cast<s32>(CSalvorin::BoatClassCount); ++c)
        game->GetBoatList(c).SetCount(0);
    game->LoadBoatList();
    for (u32 c = 0; c < SBoatCatalogue::ClassCount; ++c)
    {
        ASSERT_EQ(game->GetBoatCount(c), SBoatCatalogue::BoatsPerClass) << "class " << c;
        for (u32 i = 0; i < SBoatCatalogue::BoatsPerClass; ++i)
        {
            const std::string name = game->GetBoatList(static_cast<s32>(c))[i].m_Name.GetText();
            SCOPED_TRACE(name);
            CMwNodRef<CPlugBitmap> icon = game->GetBoatIcon(c, i);
            ASSERT_TRUE(icon);
            ASSERT_NE(icon->GetFid(), nullptr);
            const std::string file = CSystemNodArchive::GetFullName(icon->GetFid()).GetText();
            const std::string expected = "\\Icon" + name + ".Texture.Knv";
            ASSERT_GE(file.size(), expected.size());
            EXPECT_EQ(file.substr(file.size() - expected.size()), expected);
        }
    }
}

// The add-on rule on the built data: a folder "Custom\MELGE_Test\" holding
// "coque.tga" joins the Melges 24 class as a boat made from the class's base
// boat, its hull wearing the add-on's image, its sails still the base
// boat's texture.
TEST_F(BoatsDataTest, AddOnBoatWearsItsHullImageOverTheBaseBoat)
{
    const fs::path custom = s_Copy / "GameData" / "Custom";
    const fs::path folder = custom / "MELGE_Test";
    fs::create_directories(folder);
    {
        // 2 x 2 texels, 24-bit, uncompressed, red.
        std::ofstream out(folder / "coque.tga", std::ios::binary);
        const u8 header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        for (u32 i = 0; i < 4; ++i)
            out.write("\x00\x00\xFF", 3);
    }
    PlatformForgetFolderListings();

    CMwNodRef<COrqNetServerDesc> desc(new COrqNetServerDesc);
    desc->SetBoatType(2);
    CMwNodRef<CSalvorin> game = WithTestServerPort(new CSalvorin);
    game->SetRaceDesc(desc.Get());
    for (s32 c = 0; c < static_cast<s32>(CSalvorin::BoatClassCount); ++c)
        game->GetBoatList(c).SetCount(0);
    game->LoadBoatList();
    ASSERT_EQ(game->GetBoatCount(2), SBoatCatalogue::BoatsPerClass + 1);
    u32 isCustom = 0;
    EXPECT_STREQ(game->GetBoatName(SBoatCatalogue::BoatsPerClass, &isCustom).GetText(), "MELGE_Test");
    EXPECT_EQ(isCustom, 1u);

    CSceneToyBoat* boat = game->LoadBoats(SBoatCatalogue::BoatsPerClass);
    ASSERT_NE(boat, nullptr);
    CPlugSolid* solid = boat->GetItem()->GetSolid();
    ASSERT_NE(solid, nullptr);
    auto firstBitmap = [&](const char* tree) -> CPlugBitmap*
    {
        const CPlugTree* part = solid->FindTreeById(MwId::CreateFromName(tree));
        CPlugShader* shader = part ? part->GetShader() : nullptr;
        return shader && shader->GetBitmapAddressCount() > 0 ? shader->GetBitmapAddress(0)->GetBitmap()
                                                             : nullptr;
    };
    CPlugBitmap* hull = firstBitmap("coque");
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->GetFid(), nullptr) << "a bitmap of the add-on, not the base boat's texture";
    ASSERT_NE(hull->GetImage(), nullptr);
    EXPECT_TRUE(hull->GetImage()->IsKindOf(CPlugFileTga::ClassId)) << "the add-on's image";
    CPlugBitmap* sails = firstBitmap("GrandVoile");
    ASSERT_TRUE(sails && sails->GetFid() && sails->GetFid()->GetFileNamePtr());
    EXPECT_STREQ(sails->GetFid()->GetFileNamePtr()->GetText(), "voiles_mandrag.texture.knv")
        << "the base boat's";

    game->ReleaseBoats();
    game = nullptr;
    fs::remove_all(custom);
    PlatformForgetFolderListings();
}

// Every catalogue boat carries its class's crew on its deck, a bow spray
// and a shadow: the deck's path mesh is built from the solid's "Path" (its
// spots reachable from one another), the crew track holds one member per
// crew tree with a player per animation, and the manoeuvre table's tack,
// gybe, hoisting, lowering and winch entries play the crew manoeuvres.
TEST_F(BoatsDataTest, EveryBoatCarriesItsCrewOnItsDeckABowSprayAndAShadow)
{
    for (u32 c = 0; c < SBoatCatalogue::ClassCount; ++c)
    {
        const SBoatClassSpec& spec = s_Tables.m_Classes[c];
        const std::vector<std::string> names = CrewNames(spec);
        for (u32 i = 0; i < SBoatCatalogue::BoatsPerClass; ++i)
        {
            const std::string name = s_Tables.m_Catalogue.m_Classes[c][i].m_Name;
            SCOPED_TRACE(name);
            CLogCapture loading;
            CSceneToyBoat* boat = LoadBoat(name);
            ASSERT_NE(boat, nullptr);
            EXPECT_NE(loading.Text().find("FuncPathMesh Initialized"), std::string::npos) << loading.Text();
            EXPECT_EQ(boat->GetItem()->GetCountShadowTexCasted(), 1u);
            u32 stems = 0;
            for (u32 l = 0; l < boat->GetObjectLinkCount(); ++l)
            {
                CSceneObjectLink* link = boat->GetObjectLink(l);
                stems += link && link->GetObject() && link->GetObject()->IsKindOf(CSceneToyStem::ClassId);
            }
            EXPECT_EQ(stems, 1u) << boat->GetObjectLinkCount() << loading.Text();

            CMotionTeamManager* crew = boat->m_TeamManager;
            ASSERT_NE(crew, nullptr);
            ASSERT_EQ(crew->GetTeamTreeCount(), names.size());
            for (u32 m = 0; m < names.size(); ++m)
            {
                CFastString id;
                crew->GetTeamTree(m)->GetId().GetNameInto(id);
                EXPECT_STREQ(id.GetText(), names[m].c_str());
                // A jointed figure: its bones are nodes of their own under
                // it, named after it, each limb drawn by itself.
                CPlugTree* member = crew->GetTeamTree(m);
                EXPECT_EQ(member->GetVisual(), nullptr);
                for (const char* bone : {"Spine", "UpperArmL", "LowerArmR", "UpperLegR", "LowerLegL"})
                {
                    CPlugTree* node = member->FindById(MwId::CreateFromName((names[m] + bone).c_str()));
                    ASSERT_NE(node, nullptr) << bone;
                    EXPECT_NE(node->GetVisual(), nullptr) << bone;
                }
                EXPECT_EQ(crew->GetTeamMate(m)->m_AnimPlayers.GetCount(), u32(ECrewAnim::Count));
            }
            ASSERT_NE(crew->GetAnimList(), nullptr);
            EXPECT_EQ(crew->GetAnimNames().GetCount(), u32(ECrewAnim::Count));
            for (u32 a = 0; a < crew->GetAnimList()->GetCount(); ++a)
                EXPECT_TRUE(crew->GetAnimList()->GetAt(a)->IsKindOf(CFuncKeysSkel::ClassId))
                    << CrewAnimName(static_cast<ECrewAnim>(a)) << ": a keyed skeleton animation";
            EXPECT_EQ(crew->GetWalkAnimIndex(), u32(ECrewAnim::Walk));
            ASSERT_EQ(crew->GetActionCount(), u32(ECrewAction::Count));
            for (u32 a = 0; a < crew->GetActionCount(); ++a)
            {
                CFastString id;
                crew->GetAction(a)->GetMwIdPtr()->GetNameInto(id);
                EXPECT_STREQ(id.GetText(), CrewActionName(static_cast<ECrewAction>(a)));
            }
            const struct
            {
                u32 m_Entry;
                ECrewAction m_Action;
            } entries[] = {{CSceneToyBoat::Manoeuvre_PresBabord, ECrewAction::TackToPort},
                           {CSceneToyBoat::Manoeuvre_PresTribord, ECrewAction::TackToStarboard},
                           {CSceneToyBoat::Manoeuvre_PortantBabord, ECrewAction::GybeToPort},
                           {CSceneToyBoat::Manoeuvre_PortantTribord, ECrewAction::GybeToStarboard},
                           {CSceneToyBoat::Manoeuvre_UseWinch, ECrewAction::Trim},
                           {CSceneToyBoat::Manoeuvre_StopUseWinch, ECrewAction::StopTrim},
                           {0, ECrewAction::Hoist},
                           {5, ECrewAction::Lower}};
            for (const auto& entry : entries)
                EXPECT_EQ(boat->GetManoeuvre(entry.m_Entry)->m_ActionIndex, u32(entry.m_Action))
                    << entry.m_Entry;
            EXPECT_EQ(boat->GetManoeuvre(2)->m_ActionIndex, CManoeuvre::NoAction);

            // The deck: every spot lies on it and is reachable from the
            // helm's starboard spot.
            CFuncPathMesh* deck = crew->GetFuncPathMesh();
            ASSERT_NE(deck, nullptr);
            ASSERT_GT(deck->GetTriangles().GetCount(), 0u);
            EXPECT_EQ(crew->GetLocationNames().GetCount(), deck->GetLocations().GetCount());
            const GmVec3 from = deck->GetLocations()[0]->GetLocation().m_Trans;
            const u32 start = deck->GetTriangleId(from);
            for (u32 l = 0; l < deck->GetLocations().GetCount(); ++l)
            {
                const GmVec3 to = deck->GetLocations()[l]->GetLocation().m_Trans;
                CFastBuffer<PathMeshWaypoint> way;
                EXPECT_TRUE(deck->FindPath(way, start, from, to))
                    << deck->GetLocations()[l]->GetName().GetText();
                EXPECT_NEAR(to.y, spec.m_Freeboard, 1e-4f);
            }
        }
    }
}
