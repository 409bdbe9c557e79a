// The site data on a copy of the built data folder: every name the race
// set-up composes resolves through the game's search folders at each of the
// five racing sites, the weather
// scenes hold their look and merge into a course, the swell tables grow with
// the wind and keep heights the swells can read; and the site table's checks.
#include "BuiltData.h"
#include "CourseTable.h"
#include "DataProducts.h"
#include "SiteTable.h"
#include "regatta/SalvorinGameFixture.h"

#include "SalvorinPaths.h"
#include "game/GameMenu.h"
#include "hms/HmsZone.h"
#include "light/GxLight.h"
#include "plug/base/PlugFile.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/image/PlugFileImg.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual3D.h"
#include "regatta/OrqRegatta.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "scene/Scene3d.h"
#include "scene/SceneFxOverlay.h"
#include "scene/SceneLight.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToySeaHoule.h"
#include "scene/boat/SceneToySeaHouleTable.h"
#include "scene/toys/SceneToyDisplayProgress.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>

namespace fs = std::filesystem;

namespace
{
// Reads the whole of Weathers.tsv in binary mode, so line endings reach the parser as they are in
// the file. A missing file gives the parser an empty text. A parse failure is recorded as a
// non-fatal failure carrying the parser's message, and the table is still returned with whatever
// the parser left in it.
SSiteTable ReadSiteTable()
{
    std::ifstream file(std::string(SALVORIN_DATA_TABLES) + "/Weathers.tsv", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    SSiteTable table;
    std::string error;
    EXPECT_TRUE(ParseSiteTable(text, table, error)) << error;
    return table;
}

// Same as ReadSiteTable, for Courses.tsv and ParseCourseTable.
SCourseTable ReadSiteCourses()
{
    std::ifstream file(std::string(SALVORIN_DATA_TABLES) + "/Courses.tsv", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    SCourseTable table;
    std::string error;
    EXPECT_TRUE(ParseCourseTable(text, table, error)) << error;
    return table;
}

// The folder a loaded node's file lies in, below the data folder.
bool LoadedFrom(CMwNod* nod, const char* folder)
{
    // A null node, or one with no file id, counts as loaded from no folder.
    if (nod == nullptr || nod->GetFid() == nullptr)
        return false;
    // The match is a substring search on the full path. For example, "OrqCommon" matches any path
    // that contains it anywhere, not only as the last folder.
    const CFastString path = CSystemNodArchive::GetFullName(nod->GetFid());
    return path.GetText() && std::string(path.GetText()).find(folder) != std::string::npos;
}

// Whether the product list holds a file whose path ends so (the groups of
// other data files may not be in this build yet).
bool HasProductEndingWith(const std::string& tail)
{
    // Each path's tail is compared only after the size check, because std::string::compare throws
    // when its position lies past the end of a path shorter than the tail.
    for (const SDataProduct& product : GetDataProducts())
        if (product.m_Path.size() >= tail.size() &&
            product.m_Path.compare(product.m_Path.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    return false;
}

// True only for a non-null node whose id is a name that equals name exactly, case included.
bool IsNamed(CMwNod* nod, const char* name)
{
    const MwId* id = nod != nullptr ? nod->GetMwIdPtr() : nullptr;
    return id != nullptr && id->IsName() && std::strcmp(id->GetName().GetText(), name) == 0;
}

// EXPECT_FLOAT_EQ allows only a few ULPs, so each channel must carry the table's value, not merely
// a close one.
void ExpectColor(const GmVec3& v, const SSiteColor& c)
{
    EXPECT_FLOAT_EQ(v.x, c.r);
    EXPECT_FLOAT_EQ(v.y, c.g);
    EXPECT_FLOAT_EQ(v.z, c.b);
}

// A game object on a copy of the built data, its search folders those of a
// race at site 0.
class SiteDataTest : public SalvorinGameFixture
{
protected:
    // Class infos are registered once for the whole suite, before any test loads a node by class
    // id.
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
    void SetUp() override
    {
        // Each test works on its own copy. overwrite_existing makes files already under the root
        // be replaced rather than make the copy fail.
        fs::copy(SALVORIN_BUILT_DATA, m_Root.Native(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // As the application does at start: the menus' sounds refer to ".wav" samples.
        CPlugFile::InstallFileClassHook();
        // Site 0 is set before SetupSiteFolders, which takes the search folders from the
        // description. A test that changes m_Desc->m_Site must call it again.
        m_Desc->m_Site = 0;
        Game().SetupSiteFolders();
    }
    // Drops the held references so every loaded node is released before the fixture's own
    // teardown.
    void TearDown() override { m_Loaded.clear(); }

    // The node of that name found through the search folders as that class,
    // held for the test; null when nothing of that class loads.
    template <class T = CMwNod>
    T* Load(const std::string& name, u32 classId = T::ClassId)
    {
        // Load returns null both when nothing loads and when the node is of another class.
        CMwNod* nod = nullptr;
        // A failed load or a null node returns without holding anything.
        if (!LoadNodByName(name.c_str(), nod, classId) || nod == nullptr)
            return nullptr;
        // The node is held even when the class check below fails, so it stays alive until TearDown
        // either way.
        m_Loaded.emplace_back(nod);
        return nod->IsKindOf(classId) ? static_cast<T*>(nod) : nullptr;
    }

    void ExpectResolves(const std::string& name, u32 classId)
    {
        // The class id is printed in hex to make a failed resolve identifiable in the message.
        EXPECT_NE(Load(name, classId), nullptr)
            << name << " does not resolve as class " << std::hex << classId;
    }

    // Keeps every node loaded during a test alive until TearDown.
    std::vector<CMwNodRef<CMwNod>> m_Loaded;
};

// ---------------------------------------------------------------- composed names

TEST_F(SiteDataTest, EveryComposedSiteNameResolves)
{
    // Loops over 4 weathers, 3 devices and 5 seas, which is 60 combinations of sea shader, sky
    // shader and site scene. The force stays 1 here; swell table names are checked in the next
    // loop.
    for (u32 weather = 1; weather <= 4; ++weather)
        for (u32 device = 0; device <= 2; ++device)
            for (u32 sea = 0; sea <= 4; ++sea)
            {
                const CSalvorin::SRaceSceneNames names =
                    CSalvorin::ComposeRaceSceneNames(weather, 1, device, sea);
                ExpectResolves(names.m_SeaShader.GetText(), CPlugShader::ClassId);
                ExpectResolves(names.m_SkyShader.GetText(), CPlugShader::ClassId);
                ExpectResolves(names.m_SiteScene.GetText(), CScene3d::ClassId);
            }
    // Five forces with seas 0 and 3 give 10 swell table names. These are the only two seas the
    // swell tests use.
    for (u32 force = 1; force <= 5; ++force)
        for (u32 sea : {0u, 3u})
            ExpectResolves(CSalvorin::ComposeRaceSceneNames(1, force, 0, sea).m_SwellTable.GetText(),
                           CSceneToySeaHouleTable::ClassId);
    // Fonts are resolved by file name through the search folders.
    for (const char* font : {"Arial.Font.knv", "Dredwerkz.Font.Knv", "Vevudod.Font.knv"})
        ExpectResolves(font, CPlugFont::ClassId);
    // The fourth font, "Nasa", is a built-in file: controls load it by its id.
    CMwNod* nasa = nullptr;
    // Loaded by a system file id, the archive's base ORed with 5, not by name through the search
    // folders.
    LoadSystemNod(CSystemNodArchive::SystemFidBase | 5, nasa);
    // Held like the other loads so it lives until TearDown.
    m_Loaded.emplace_back(nasa);
    EXPECT_TRUE(nasa && nasa->IsKindOf(CPlugFont::ClassId));
}

// Each racing site through the race set-up's site folders: its eight
// regattas (the wind of Courses.tsv turned by the site's turn) and its ten
// swell tables (the swells of Weathers.tsv scaled by the site's scale) come
// from the site's own folders; the menus find its miniature by the game's
// name of the site.
TEST_F(SiteDataTest, EverySiteResolvesItsCoursesSwellTablesAndMiniature)
{
    // Each table is parsed once and reused for every site.
    const SSiteTable swells = ReadSiteTable();
    const SCourseTable courses = ReadSiteCourses();
    // Fatal on a count mismatch, because s_SiteNames, GetSiteNames and the tables' per-site arrays
    // are all indexed by site below.
    ASSERT_EQ(Game().GetSiteCount(), SiteCount);
    for (u32 site = 0; site < SiteCount; ++site)
    {
        SCOPED_TRACE(s_SiteNames[site]);
        m_Desc->m_Site = site;
        // The folders are set again for each site, so every load in this iteration searches that
        // site's folders.
        Game().SetupSiteFolders();
        const CFastString& gameName = Game().GetSiteNames()[site];
        // The miniature is named "mini", then the game's site name, then ".Solid.Knv". A site name
        // X gives "miniX.Solid.Knv".
        ExpectResolves(std::string("mini") + gameName.GetText() + ".Solid.Knv", CPlugSolid::ClassId);

        for (const SCourse& course : courses.m_Courses)
        {
            // The length index is found by matching the course's length word against each index's
            // word. If no word matches, the loop stops at LengthCount and that value goes into the
            // description.
            u32 length = 0;
            while (length < SCourseTable::LengthCount && course.m_Length != GetCourseLengthWord(length))
                ++length;
            m_Desc->m_Length = length;
            m_Desc->m_FleetRace = course.m_Kind == ECourseKind::Fleet ? 1 : 0;
            // The description composes the regatta file name from the length and race kind, as the
            // race page does.
            const std::string name = m_Desc->GetRegattaFileName().GetText();
            SCOPED_TRACE(name);
            auto* regatta = Load<COrqRegatta>(name);
            ASSERT_NE(regatta, nullptr);
            EXPECT_TRUE(LoadedFrom(regatta, CSalvorin::GetSiteRegattaFolder(site)));
            ASSERT_NE(regatta->GetWind(), nullptr);
            // The site-turned wind direction is in degrees and is converted to radians. For
            // example, 90 gives pi/2.
            const f32 wind = TurnCourseForSite(course, courses.m_SiteTurns[site]).m_WindDirection *
                             std::numbers::pi_v<f32> / 180.f;
            // Cosine and sine are compared instead of the raw angles, so directions a whole turn
            // apart, such as -90 and 270 degrees, count as equal.
            const f32 read = regatta->GetWind()->GetDirectionGlobale();
            EXPECT_NEAR(std::cos(read), std::cos(wind), 1e-4f);
            EXPECT_NEAR(std::sin(read), std::sin(wind), 1e-4f);
        }

        for (u32 force = 1; force <= SiteForceCount; ++force)
            for (u32 sea : {0u, 3u})
            {
                const std::string name =
                    CSalvorin::ComposeRaceSceneNames(1, force, 0, sea).m_SwellTable.GetText();
                SCOPED_TRACE(name);
                auto* table = Load<CSceneToySeaHouleTable>(name);
                ASSERT_NE(table, nullptr);
                EXPECT_TRUE(LoadedFrom(table, CSalvorin::GetSiteSwellFolder(site)));
                // Sea 0 tables hold 2 swells and sea 3 tables hold 3. The check is fatal because
                // the amplitude loop indexes swells by i.
                ASSERT_EQ(table->GetHouleCount(), sea == 0 ? 2u : 3u);
                // Expected amplitude is swell row i's amplitude at this force times the site's
                // swell scale. Force 1 reads column 0, force 5 column 4.
                for (u32 i = 0; i < table->GetHouleCount(); ++i)
                    EXPECT_FLOAT_EQ(table->GetHoule(i)->m_Amplitude,
                                    swells.m_Swells[i].m_Amplitudes[force - 1] * swells.m_SwellScales[site]);
            }
    }
}

TEST_F(SiteDataTest, EveryMenuAndTheProgressBarResolve)
{
    // The menus are checked only when some product path ends in ".Menu.Knv".
    if (!HasProductEndingWith(".Menu.Knv"))
        GTEST_SKIP() << "the menu group is not in this build";
    // Two pages in two languages make four menu files.
    for (const char* page : {"MainMenu_", "InGame_"})
        for (const char* language : {"en", "pl"})
            ExpectResolves(std::string(page) + language + ".Menu.Knv", CGameMenu::ClassId);
    ExpectResolves("ProgressBar.Toy.Knv", CSceneToyDisplayProgress::ClassId);
}

TEST_F(SiteDataTest, WindIndicatorResolves)
{
    if (!HasProductEndingWith("WindIndicator.Solid.Knv"))
        GTEST_SKIP() << "the boat group is not in this build";
    ExpectResolves("WindIndicator.Solid.Knv", CPlugSolid::ClassId);
}

// ---------------------------------------------------------------- weather scenes

struct SSceneParts
{
    // The last mobil named "Sky", or null when there is none.
    CSceneMobil* m_Sky = nullptr;
    // The last directional light found, and m_Ambient the last plain one. The counts below tell
    // whether each kind appeared exactly once.
    CSceneLight* m_Sun = nullptr;
    CSceneLight* m_Ambient = nullptr;
    u32 m_Directional = 0;
    u32 m_Plain = 0;
};

SSceneParts PartsOf(const CScene3d& scene)
{
    SSceneParts parts;
    // When several mobils are named "Sky", the last one wins.
    for (u32 i = 0; i < scene.GetMobilCount(); ++i)
        if (IsNamed(scene.GetMobil(i), "Sky"))
            parts.m_Sky = scene.GetMobil(i);
    for (CSceneObject* object : scene.GetLights())
    {
        // Null entries and objects that are not lights are skipped. Lights of kinds other than
        // directional or plain are ignored.
        if (!object || !object->IsKindOf(CSceneLight::ClassId))
            continue;
        auto* light = static_cast<CSceneLight*>(object);
        if (light->GetLightKind() == GxLight::Kind_Directional)
        {
            parts.m_Sun = light;
            ++parts.m_Directional;
        }
        else if (light->GetLightKind() == GxLight::Kind_Plain)
        {
            parts.m_Ambient = light;
            ++parts.m_Plain;
        }
    }
    return parts;
}

TEST_F(SiteDataTest, WeatherScenesHoldTheSkyTheLightsTheFogAndTheClearColour)
{
    const SSiteTable table = ReadSiteTable();
    // Table rows are 0-based and the composer's weather is 1-based: row w is weather w + 1, so row
    // 0 is weather 1.
    for (u32 w = 0; w < SiteWeatherCount; ++w)
    {
        SCOPED_TRACE(s_SiteWeatherWords[w]);
        const SSiteWeather& look = table.m_Weathers[w];
        CScene3d* scene =
            Load<CScene3d>(CSalvorin::ComposeRaceSceneNames(w + 1, 1, 0, 0).m_SiteScene.GetText());
        ASSERT_NE(scene, nullptr);
        // Fatal unless there is exactly one sector, because sector 0's zone is read for the fog
        // below.
        ASSERT_EQ(scene->GetSectorCount(), 1u);
        const SSceneParts parts = PartsOf(*scene);
        ASSERT_NE(parts.m_Sky, nullptr) << "no mobil \"Sky\"";
        EXPECT_EQ(parts.m_Directional, 1u);
        EXPECT_EQ(parts.m_Plain, 1u);
        ASSERT_NE(parts.m_Sun, nullptr);
        ASSERT_NE(parts.m_Ambient, nullptr);
        ExpectColor(parts.m_Sun->GetGxLight()->m_Color, look.m_LightColor);
        ExpectColor(parts.m_Ambient->GetGxLight()->m_Color, look.m_Ambient);
        // The sun shines the way the table says (the light's Z axis).
        const GmIso4* sunPlace = parts.m_Sun->GetLocation();
        ASSERT_NE(sunPlace, nullptr);
        // The third rotation column is the light's Z axis, the direction the table gives for the
        // sun.
        const GmVec3 dir = sunPlace->m_Rot.GetColumn(2);
        EXPECT_NEAR(dir.x, look.m_LightDirection[0], 1e-5f);
        EXPECT_NEAR(dir.y, look.m_LightDirection[1], 1e-5f);
        EXPECT_NEAR(dir.z, look.m_LightDirection[2], 1e-5f);

        const CHmsZone* zone = scene->GetSector(0)->GetZone();
        ASSERT_NE(zone, nullptr);
        // Only the linear fog formula is accepted, since only the linear start and end are
        // compared with the table.
        EXPECT_EQ(zone->GetFogFormula(), static_cast<u32>(EHmsFogFormula_Linear));
        ExpectColor(zone->m_FogRGB, look.m_FogColor);
        EXPECT_FLOAT_EQ(zone->m_FogLinearStart, look.m_FogStart);
        EXPECT_FLOAT_EQ(zone->m_FogLinearEnd, look.m_FogEnd);
        ExpectColor(scene->m_CameraClearColor, look.m_ClearColor);

        // The dome: overhead it takes the top of the sky gradient (v 0), at
        // its lowest ring the bottom (v 1).
        CPlugTree* tree = parts.m_Sky->GetTree();
        ASSERT_NE(tree, nullptr);
        CPlugVisual* visual = tree->GetVisual();
        ASSERT_TRUE(visual && visual->IsKindOf(CPlugVisual3D::ClassId));
        auto* dome = static_cast<CPlugVisual3D*>(visual);
        ASSERT_GE(dome->GetTexCoordSetCount(), 1u);
        const GmVec2* uv = dome->GetTexCoordSet(0);
        const CPlugVertex* vertices = dome->GetVertices();
        // Both searches start at vertex 0, and ties keep the earlier vertex.
        u32 top = 0, bottom = 0;
        for (u32 i = 0; i < dome->GetVertexCount(); ++i)
        {
            if (vertices[i].m_Position.y > vertices[top].m_Position.y)
                top = i;
            if (vertices[i].m_Position.y < vertices[bottom].m_Position.y)
                bottom = i;
        }
        // The highest vertex must have v 0, the top row of the sky gradient, and the lowest v 1,
        // the bottom row.
        EXPECT_NEAR(uv[top].y, 0.f, 1e-6f);
        EXPECT_NEAR(uv[bottom].y, 1.f, 1e-6f);
        // The lowest ring must lie below y 0, so the dome reaches under the horizon.
        EXPECT_LT(vertices[bottom].m_Position.y, 0.f) << "the dome stops above the horizon";
    }
}

// The race set-up: the sky shader dresses "Sky", then the scene merges into
// the course's one-sector scene: "Sky" and the sun move over, the site's
// ambient light replaces the course's, fog and clear colour are the site's.
TEST_F(SiteDataTest, EachWeatherSceneMergesIntoACourseScene)
{
    const SSiteTable table = ReadSiteTable();
    for (u32 w = 0; w < SiteWeatherCount; ++w)
    {
        SCOPED_TRACE(s_SiteWeatherWords[w]);
        // Device 2 and sea 0 are used; only the site scene and sky shader matter here.
        const CSalvorin::SRaceSceneNames names = CSalvorin::ComposeRaceSceneNames(w + 1, 1, 2, 0);
        CScene3d* site = Load<CScene3d>(names.m_SiteScene.GetText());
        CPlugShader* skyShader = Load<CPlugShader>(names.m_SkyShader.GetText());
        ASSERT_TRUE(site && skyShader);
        const SSceneParts siteParts = PartsOf(*site);
        ASSERT_TRUE(siteParts.m_Sky && siteParts.m_Sun && siteParts.m_Ambient);
        // The shader is set on the site's sky before the merge, so the test can check that it
        // travels with the mobil.
        siteParts.m_Sky->GetTree()->SetShader(skyShader);

        // The course is a fresh scene. AddNewSector gives it one sector, whose ambient light is
        // light 0.
        CMwNodRef<CScene3d> course(new CScene3d);
        CSceneSector* sector = course->AddNewSector(); // with its own ambient light
        // The mark stands for the course's own content, which must survive the merge.
        CMwNodRef<CSceneMobil> mark(new CSceneMobil);
        sector->AddMobil(mark.Get(), GmIso4Identity);
        // The course's ambient light is held by a reference, so it can still be queried after the
        // merge takes it off the scene.
        CMwNodRef<CSceneLight> courseAmbient(static_cast<CSceneLight*>(course->GetLights()[0]));
        CMwNodRef<COrqRegatta> regatta(new COrqRegatta);
        regatta->SetScene(course.Get());

        // The merge must move "Sky" and the sun into the course's sector and swap the ambient
        // light. It must also copy the site's fog and clear colour.
        regatta->MergeSiteScene(site);
        const SSceneParts merged = PartsOf(*course);
        EXPECT_EQ(merged.m_Sky, siteParts.m_Sky);
        EXPECT_EQ(merged.m_Sky->GetSector(), sector);
        EXPECT_EQ(merged.m_Sky->GetTree()->GetShader(), skyShader);
        EXPECT_EQ(merged.m_Sun, siteParts.m_Sun);
        EXPECT_EQ(merged.m_Ambient, siteParts.m_Ambient);
        EXPECT_EQ(merged.m_Plain, 1u);
        // The replaced ambient light must belong to no scene any more.
        EXPECT_EQ(courseAmbient->GetScene(), nullptr);
        EXPECT_TRUE(course->HasMobil(mark.Get()));
        ExpectColor(sector->GetZone()->m_FogRGB, table.m_Weathers[w].m_FogColor);
        EXPECT_EQ(sector->GetZone()->GetFogFormula(), static_cast<u32>(EHmsFogFormula_Linear));
        ExpectColor(course->m_CameraClearColor, table.m_Weathers[w].m_ClearColor);
        // The scene is taken off the regatta before the references to both go out of scope at the
        // end of the iteration.
        regatta->SetScene(nullptr);
    }
}

// ---------------------------------------------------------------- shaders

// Each weather's sea has its own colour and repeating foam; each sky shader
// draws its weather's gradient, overhead at the top row.
TEST_F(SiteDataTest, SeaAndSkyShadersCarryTheirWeather)
{
    const SSiteTable table = ReadSiteTable();
    for (u32 w = 0; w < SiteWeatherCount; ++w)
        for (u32 device = 0; device <= 2; ++device)
        {
            SCOPED_TRACE(std::string(s_SiteWeatherWords[w]) + " PC" + std::to_string(device));
            const SSiteWeather& look = table.m_Weathers[w];
            // Sea 3 is used for the shaders; only the weather and device vary.
            const CSalvorin::SRaceSceneNames names = CSalvorin::ComposeRaceSceneNames(w + 1, 1, device, 3);
            auto* sea = Load<CPlugShaderApply>(names.m_SeaShader.GetText());
            ASSERT_NE(sea, nullptr);
            // The diffuse colour block is read as three floats, in red, green, blue order.
            const f32* diffuse = sea->GetColor(SPlugColorBlock::DiffuseRGB);
            EXPECT_FLOAT_EQ(diffuse[0], look.m_SeaColor.r);
            EXPECT_FLOAT_EQ(diffuse[1], look.m_SeaColor.g);
            EXPECT_FLOAT_EQ(diffuse[2], look.m_SeaColor.b);
            ASSERT_EQ(sea->GetBitmapApplyCount(), 1u);
            const CPlugBitmapApply* foam = sea->GetBitmapApply(0);
            // Both axes use wrap addressing, so the foam bitmap repeats across the sea.
            EXPECT_EQ(foam->GetTexAddressU(), static_cast<u32>(GxTexAddress_Wrap));
            EXPECT_EQ(foam->GetTexAddressV(), static_cast<u32>(GxTexAddress_Wrap));
            ASSERT_TRUE(foam->GetBitmap() && foam->GetBitmap()->GetImage() &&
                        foam->GetBitmap()->GetImage()->HasData());

            auto* sky = Load<CPlugShaderApply>(names.m_SkyShader.GetText());
            ASSERT_NE(sky, nullptr);
            ASSERT_EQ(sky->GetBitmapApplyCount(), 1u);
            const CPlugBitmap* gradient = sky->GetBitmapApply(0)->GetBitmap();
            ASSERT_TRUE(gradient && gradient->GetImage() && gradient->GetImage()->HasData());
            CPlugFileImg* image = gradient->GetImage();
            // Four components are required because pixels are read as B, G, R, A bytes: byte 2 is
            // red and byte 0 is blue. Green is not checked.
            ASSERT_EQ(image->GetNbComp(), 4u);
            // Row 0 is overhead and the last row is the horizon.
            const u8* top = image->GetPixelAddress(0, 0);
            const u8* bottom = image->GetPixelAddress(0, image->GetHeight() - 1);
            // A tolerance of 1 on the 0–255 scale: a table red of 0.5 expects 127.5, so 127 and
            // 128 both pass.
            EXPECT_NEAR(top[2], look.m_SkyTop.r * 255.f, 1.f);
            EXPECT_NEAR(top[0], look.m_SkyTop.b * 255.f, 1.f);
            EXPECT_NEAR(bottom[2], look.m_SkyHorizon.r * 255.f, 1.f);
            EXPECT_NEAR(bottom[0], look.m_SkyHorizon.b * 255.f, 1.f);
        }
}

// The weathers with rain name a screen effect: the veil of the weather's
// colour blended over the picture at its share of cover, with lighter
// streaks; the others name none.
TEST_F(SiteDataTest, RainyWeathersVeilThePictureInTheirColour)
{
    const SSiteTable table = ReadSiteTable();
    for (u32 w = 0; w < SiteWeatherCount; ++w)
    {
        SCOPED_TRACE(s_SiteWeatherWords[w]);
        const CSalvorin::SRaceSceneNames names = CSalvorin::ComposeRaceSceneNames(w + 1, 1, 0, 0);
        // Weathers without rain must compose an empty veil name.
        if (!SiteWeatherRains(w))
        {
            EXPECT_TRUE(names.m_RainVeil.IsEmpty()) << names.m_RainVeil.GetText();
            continue;
        }
        const SSiteWeather& look = table.m_Weathers[w];
        auto* veil = Load<CSceneFxOverlay>(names.m_RainVeil.GetText());
        ASSERT_NE(veil, nullptr) << names.m_RainVeil.GetText();
        // The veil comes from the common folder, not a site folder.
        EXPECT_TRUE(LoadedFrom(veil, "OrqCommon"));
        EXPECT_FALSE(veil->IsRunning()) << "the race set-up starts it";
        CPlugShader* shader = veil->GetShader();
        ASSERT_NE(shader, nullptr);
        ASSERT_TRUE(shader->IsKindOf(CPlugShaderApply::ClassId));
        auto* apply = static_cast<CPlugShaderApply*>(shader);
        // Source-alpha over inverse-source-alpha blending lays the veil over the picture in
        // proportion to each texel's alpha.
        EXPECT_EQ(apply->GetBlendSrc(), u32(GxBlend_SrcAlpha));
        EXPECT_EQ(apply->GetBlendDst(), u32(GxBlend_InvSrcAlpha));
        ASSERT_EQ(apply->GetBitmapApplyCount(), 1u);
        const CPlugBitmap* bitmap = apply->GetBitmapApply(0)->GetBitmap();
        ASSERT_TRUE(bitmap && bitmap->GetImage() && bitmap->GetImage()->HasData());
        CPlugFileImg* image = bitmap->GetImage();
        ASSERT_EQ(image->GetNbComp(), 4u);
        // Most texels are the plain veil; the streaks are lighter and denser.
        u32 plain = 0, streaks = 0;
        for (u32 y = 0; y < image->GetHeight(); ++y)
            for (u32 x = 0; x < image->GetWidth(); ++x)
            {
                const u8* t = image->GetPixelAddress(x, y);
                // The plain veil's alpha is the share times 255. A share of 0.4 gives 102, and
                // texels within 1 of that count as plain.
                const f32 alpha = look.m_VeilShare * 255.f;
                if (std::fabs(t[3] - alpha) <= 1.f)
                {
                    ++plain;
                    EXPECT_NEAR(t[2], look.m_VeilColor.r * 255.f, 1.f);
                    EXPECT_NEAR(t[1], look.m_VeilColor.g * 255.f, 1.f);
                    EXPECT_NEAR(t[0], look.m_VeilColor.b * 255.f, 1.f);
                }
                else
                {
                    ++streaks;
                    // Any other texel is a streak: more opaque than the plain veil, and at least
                    // as red, allowing 1 for rounding.
                    EXPECT_GT(t[3], alpha);
                    EXPECT_GE(t[2] + 1.f, look.m_VeilColor.r * 255.f);
                }
            }
        // Plain texels must outnumber streak texels more than eightfold, which keeps streaks under
        // one ninth (about 11%) of the image.
        EXPECT_GT(plain, 8u * streaks);
        EXPECT_GT(streaks, 0u);
    }
}

// ---------------------------------------------------------------- swells

// The highest point the table lifts over a patch of sea at time 0.
f32 HighestSwell(const CSceneToySeaHouleTable& table)
{
    // The start lies far below any height, so the first sample sets it.
    f32 highest = -1e9f;
    // The patch is sampled every 2.5 units over 200 by 200, giving 80 by 80 = 6400 heights at time
    // 0.
    for (f32 x = 0.f; x < 200.f; x += 2.5f)
        for (f32 z = 0.f; z < 200.f; z += 2.5f)
        {
            f32 height = 0.f;
            table.GetHeightAndFoam(x, z, height, 0.f);
            highest = std::max(highest, height);
        }
    return highest;
}

TEST_F(SiteDataTest, SwellTablesGrowWithTheForceOnUncompressedTextures)
{
    for (u32 sea : {0u, 3u})
    {
        // Both baselines start at 0, so force 1 must already give a positive amplitude and height.
        f32 lastAmplitude = 0.f, lastHighest = 0.f;
        for (u32 force = 1; force <= 5; ++force)
        {
            const std::string name =
                CSalvorin::ComposeRaceSceneNames(1, force, 0, sea).m_SwellTable.GetText();
            SCOPED_TRACE(name);
            auto* table = Load<CSceneToySeaHouleTable>(name);
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(table->GetHouleCount(), sea == 0 ? 2u : 3u);
            for (u32 i = 0; i < table->GetHouleCount(); ++i)
            {
                const CSceneToySeaHoule* houle = table->GetHoule(i);
                ASSERT_NE(houle, nullptr);
                const CPlugBitmap* texture = houle->GetTexture();
                ASSERT_TRUE(texture && texture->GetImage());
                const CPlugFileImg* image = texture->GetImage();
                EXPECT_TRUE(image->HasData());
                // Each swell texture must be uncompressed BGRA with four components and carry
                // data.
                EXPECT_FALSE(image->IsBlockCompressed());
                EXPECT_EQ(image->GetStoreMode(), CPlugFileImg::BGRA);
                EXPECT_EQ(image->GetNbComp(), 4u);
                EXPECT_TRUE(houle->HasHeightTable()) << "swell " << i << " reads no heights";
            }
            const f32 amplitude = table->GetTotalAmplitude();
            const f32 highest = HighestSwell(*table);
            // Both the total amplitude and the highest sampled point must rise strictly at each
            // force step from 1 to 5.
            EXPECT_GT(amplitude, lastAmplitude);
            EXPECT_GT(highest, lastHighest);
            EXPECT_GT(highest, 0.f);
            lastAmplitude = amplitude;
            lastHighest = highest;
        }
    }
}
} // namespace

// ---------------------------------------------------------------- the table

TEST(SiteTableTest, ReadsTheSiteTableAndRefusesFaultyLines)
{
    // The parse of the real table must succeed (reported inside ReadSiteTable). Only weather 0's
    // light direction is checked for unit length.
    const SSiteTable table = ReadSiteTable();
    // Directions come out unit length.
    const f32* d = table.m_Weathers[0].m_LightDirection;
    // The squared length must lie within 1e-6 of 1.
    EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.f, 1e-6f);

    std::ifstream file(std::string(SALVORIN_DATA_TABLES) + "/Weathers.tsv", std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The good table with one line replaced (or, with no match, appended).
    const auto with = [&good](const std::string& start, const std::string& line)
    {
        std::string text = good;
        // Prefixing "\n" matches start only at the beginning of a line after the first. With no
        // match, the line is appended, as for "Cloudy\tFoam2", which adds a second Cloudy Foam
        // line.
        const size_t at = text.find("\n" + start);
        if (at == std::string::npos)
            return text + line + "\n";
        // The replacement runs from just after the newline up to the next newline. When the
        // matched line ends the text with no newline, end is npos and the replacement runs to the
        // end of the text.
        const size_t end = text.find('\n', at + 1);
        return text.replace(at + 1, end - at - 1, line);
    };
    const struct
    {
        std::string m_Text;
        // Only a piece of the expected error message, looked for inside the parser's error.
        const char* m_Fault;
    } cases[] = {
        {with("Sunny\tFoam", "# no foam"), "Sunny has no Foam"},
        {with("Swell\tChop", "# no chop"), "no swell \"Chop\""},
        {with("Rainy\tSkyTop", "Rainy\tSkyTop\t0.1\t0.2"), "takes 3 numbers, not 2"},
        {with("Rainy\tSkyTop", "Rainy\tSkyTop\t0.1\t0,2\t0.3"), "\"0,2\" is not a number"},
        {with("Rainy\tSkyTop", "Rainy\tSkyTop\t0.1\t1.2\t0.3"), "in [0, 1]"},
        {with("Sunny\tLightDirection", "Sunny\tLightDirection\t0\t0.5\t1"), "travel downwards"},
        {with("Sunny\tFog", "Sunny\tFog\t0.5\t0.5\t0.5\t0.9\t0.4\t1"), "start < end"},
        {with("Windy", "Windy\tFoam\t0.1"), "unknown section \"Windy\""},
        {with("Sunny\tGlow", "Sunny\tGlow\t0.1"), "unknown key \"Glow\""},
        {with("Cloudy\tFoam2", "Cloudy\tFoam\t0.1"), "Cloudy Foam is given twice"},
        {with("Rainy\tVeil", "Rainy\tVeil\t0.5\t0.5\t0.5\t1.5"), "veil colour and share must lie in [0, 1]"},
        {with("Stormy\tVeil", "# no veil"), "Stormy has no Veil"},
        {with("Swell\tLong", "Swell\tLong\t160\t120\t9\t0\t1\t0.6\t0.9\t0.9\t1.8\t2.4"),
         "grow with the force"},
        {with("Swell\tLong", "Swell\tLong\t160\t120\t9\t0\t2\t0.6\t0.9\t1.3\t1.8\t2.4"), "0 or 1"},
        {with("Swell\tSwash", "Swell\tSwash\t1\t1\t1\t0\t1\t1\t2\t3\t4\t5"), "unknown swell \"Swash\""},
        {with("Swell\tShort", "Swell\tShort\t55\t40\t5.5\t25\t1\t0.25"), "takes 10 numbers, not 6"},
        {with("Sunny\tAmbient", "Sunny\tAmbient"), "expected a section, a key and numbers"},
        {with("Site\tPortoCervo", "# no Porto Cervo"), "no site \"PortoCervo\""},
        {with("Site\tAuckland", "Site\tAuckland\t0"), "swell scale must lie in (0, 4]"},
        {with("Site\tAuckland", "Site\tAtlantis\t1"), "unknown site \"Atlantis\""},
        {with("Site\tAuckland", "Site\tCowes\t1"), "site \"Cowes\" is given twice"},
        {with("Site\tAuckland", "Site\tAuckland\t1\t2"), "a site takes 1 number, not 2"},
    };
    // Each case must be refused, and the error must contain the case's fault text. A refusal for
    // another reason still fails the second check.
    for (const auto& c : cases)
    {
        SSiteTable out;
        std::string error;
        EXPECT_FALSE(ParseSiteTable(c.m_Text, out, error)) << c.m_Fault;
        EXPECT_NE(error.find(c.m_Fault), std::string::npos) << error;
    }
}
