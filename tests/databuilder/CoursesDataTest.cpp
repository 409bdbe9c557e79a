// The eight regattas of Cowes as the game finds them: loaded by name through
// the game's search folders from a copy of the built data, then checked for
// what the race set-up, the referee and the helmsmen read: the scene, the
// fields, the course and its geometry. Also the course table's checks.
#include "BuiltData.h"
#include "CourseTable.h"
#include "DataEngines.h"
#include "DataProducts.h"
#include "foundation/LogCapture.h"
#include <cstdlib>

#include "SalvorinPaths.h"
#include "game/GameMobil.h"
#include "geometry/GmIso4.h"
#include "geometry/GmTestAngles.h"
#include "light/GxLight.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqRegatta.h"
#include "regatta/Salvorin.h"
#include "scene/Scene3d.h"
#include "scene/SceneLight.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToySea.h"
#include "scene/boat/SceneToySeaHoule.h"
#include "scene/boat/SceneToySeaHouleTable.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <string>

namespace fs = std::filesystem;

namespace
{
const char* const s_Lengths[] = {"Short", "Medium", "Long", "Very_Long"};

std::string MobilName(const CSceneMobil* mobil)
{
    const MwId* id = mobil ? const_cast<CSceneMobil*>(mobil)->GetMwIdPtr() : nullptr;
    return id && id->IsName() ? std::string(id->GetName().GetText()) : std::string();
}

GmVec2 Middle(const GmVec2& a, const GmVec2& b)
{
    return {0.5f * (a.x + b.x), 0.5f * (a.y + b.y)};
}

f32 Distance(const GmVec2& a, const GmVec2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

f32 Cross(const GmVec2& a, const GmVec2& b)
{
    return a.x * b.y - a.y * b.x;
}

GmVec2 Sub(const GmVec2& a, const GmVec2& b)
{
    return {a.x - b.x, a.y - b.y};
}

u32 CountVisuals(const CPlugTree* tree)
{
    u32 count = tree->GetVisual() ? 1u : 0u;
    for (const CPlugTree* child : tree->GetChilds())
        count += CountVisuals(child);
    return count;
}

// The mobil draws an instance of the solid file: its tree takes its
// resources from that file's solid, which gives it something to draw.
void ExpectDrawsSolidFile(CSceneMobil* mobil, const char* file)
{
    SCOPED_TRACE(file);
    ASSERT_NE(mobil, nullptr);
    const CPlugTree* tree = mobil->GetTree();
    ASSERT_NE(tree, nullptr);
    const CPlugSolid* model = tree->GetModel();
    ASSERT_TRUE(model && model->GetFid());
    const std::string path = CSystemNodArchive::GetFullName(model->GetFid()).GetText();
    EXPECT_NE(path.find(file), std::string::npos) << path;
    EXPECT_GT(CountVisuals(tree), 0u);
}

// Whether the segments p0-p1 and q0-q1 cross (strictly).
bool SegmentsCross(const GmVec2& p0, const GmVec2& p1, const GmVec2& q0, const GmVec2& q1)
{
    const f32 a = Cross(Sub(p1, p0), Sub(q0, p0));
    const f32 b = Cross(Sub(p1, p0), Sub(q1, p0));
    const f32 c = Cross(Sub(q1, q0), Sub(p0, q0));
    const f32 d = Cross(Sub(q1, q0), Sub(p1, q0));
    return a * b < 0.f && c * d < 0.f;
}

// The built data copied once for the suite; each test brings the engines up
// on it and registers the game's search folders with the site folders of
// Cowes, as the race set-up does.
class CoursesDataTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_Root = CopyBuiltData("courses_data"); }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    void SetUp() override
    {
        m_OldFolder = fs::current_path();
        fs::current_path(s_Root);
        ASSERT_TRUE(m_Engines.StartUp());
        m_System = MwGetGlobalEngine<CSystemEngine>();
        ASSERT_NE(m_System, nullptr);
        CSalvorin::SetupSearchFolders(m_System);
        m_System->AddSearchFolder(COrqRegatta::ClassId, CSalvorin::GetSiteRegattaFolder(0));
    }
    void TearDown() override
    {
        m_Loaded.clear();
        m_Engines.ShutDown();
        fs::current_path(m_OldFolder);
    }

    COrqRegatta* LoadRegatta(const std::string& name)
    {
        CMwNod* nod = nullptr;
        if (!LoadNodByName(name.c_str(), nod, COrqRegatta::ClassId) || !nod ||
            !nod->IsKindOf(COrqRegatta::ClassId))
        {
            CMwNodRef<CMwNod> dropped(nod);
            return nullptr;
        }
        m_Loaded.emplace_back(nod);
        return static_cast<COrqRegatta*>(nod);
    }

    inline static fs::path s_Root;
    fs::path m_OldFolder;
    CDataEngines m_Engines;
    CSystemEngine* m_System = nullptr;
    std::vector<CMwNodRef<CMwNod>> m_Loaded;
};

struct SCourseFacts
{
    f32 m_Beat = 0.f;   // start line's middle to the first mark
    f32 m_Course = 0.f; // one lap: line's middle, every mark, back to the last
};

// Every file, as the game loads it: its scene, fields and course, and the
// course geometry the referee and the helmsmen rely on.
TEST_F(CoursesDataTest, EveryRegattaHoldsItsSceneFieldsAndCourse)
{
    std::map<std::string, SCourseFacts> facts;
    for (const char* length : s_Lengths)
        for (const char* kind : {"_Fleet", "_MR"})
        {
            const std::string name = std::string(length) + kind + ".Regatta.Knv";
            SCOPED_TRACE(name);
            CLogCapture log;
            COrqRegatta* regatta = LoadRegatta(name);
            ASSERT_NE(regatta, nullptr);

            // One scene of one sector, with an ambient light of its own.
            CScene3d* scene = static_cast<CGameStage*>(regatta)->GetScene();
            ASSERT_NE(scene, nullptr) << "the file holds no scene";
            ASSERT_EQ(scene->GetSectorCount(), 1u);
            u32 ambient = 0;
            for (CSceneObject* object : scene->GetLights())
                ambient += object && object->IsKindOf(CSceneLight::ClassId) &&
                           static_cast<CSceneLight*>(object)->GetLightKind() == GxLight::Kind_Plain;
            EXPECT_EQ(ambient, 1u);

            // A sea with swells, the wind "Vent" and a weak current "Courant".
            CSceneToySea* sea = regatta->GetSea();
            ASSERT_NE(sea, nullptr);
            ASSERT_NE(sea->GetHouleTable(), nullptr);
            ASSERT_GT(sea->GetHouleTable()->GetHouleCount(), 0u);
            EXPECT_TRUE(sea->GetHouleTable()->GetHoule(0)->HasHeightTable());
            EXPECT_NE(sea->GetSeaTree(), nullptr);
            CSceneToyMeteo* wind = regatta->GetWind();
            CSceneToyMeteo* current = regatta->GetCurrentField();
            ASSERT_NE(wind, nullptr);
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(MobilName(wind), "Vent");
            EXPECT_EQ(MobilName(current), "Courant");
            EXPECT_EQ(sea->GetMeteo(), wind);
            u32 seas = 0, winds = 0, currents = 0;
            for (u32 i = 0; i < scene->GetMobilCount(); ++i)
            {
                const CSceneMobil* mobil = scene->GetMobil(i);
                seas += mobil->IsKindOf(CSceneToySea::ClassId);
                if (mobil->IsKindOf(CSceneToyMeteo::ClassId))
                {
                    const u32 type = static_cast<const CSceneToyMeteo*>(mobil)->GetMeteoType();
                    winds += type == CSceneToyMeteo::MeteoType_Vent;
                    currents += type == CSceneToyMeteo::MeteoType_Courant;
                }
            }
            EXPECT_EQ(seas, 1u);
            EXPECT_EQ(winds, 1u);
            EXPECT_EQ(currents, 1u);
            const f32 drift = current->GetForceGlobale() * current->GetSiteIntensity();
            EXPECT_GT(drift, 0.f);
            EXPECT_LE(drift, 1.f);
            EXPECT_GT(wind->GetSiteIntensity(), 0.f);

            // The course: Start Left and Right, the marks, End Left and Right,
            // each on a game mobil wrapping a mobil of the scene.
            const u32 count = regatta->GetCourseComponentCount();
            ASSERT_GE(count, 6u);
            EXPECT_EQ(regatta->IsMatchRace(), std::string(kind) == "_MR");
            for (u32 i = 0; i < count; ++i)
            {
                SCOPED_TRACE(i);
                const COrqCourseComponent* component = regatta->GetCourseComponent(i);
                const u32 type = i < 2            ? EOrqCourseComponentType_Start
                                 : i + 2 >= count ? EOrqCourseComponentType_End
                                                  : EOrqCourseComponentType_In;
                EXPECT_EQ(component->GetType(), type);
                if (type != EOrqCourseComponentType_In)
                {
                    EXPECT_EQ(component->GetSide(), i == 0 || i + 2 == count ? EOrqCourseComponentSide_Left
                                                                             : EOrqCourseComponentSide_Right);
                }
                const CGameMobil* entry = component->GetGameMobil();
                ASSERT_TRUE(entry && entry->GetMobil());
                EXPECT_EQ(entry->GetMobil()->GetScene(), scene);
                const std::string mobil = MobilName(entry->GetMobil());
                if (i == 1)
                {
                    EXPECT_EQ(mobil, "Comite");
                    ExpectDrawsSolidFile(entry->GetMobil(), "Comite.Solid.Knv");
                }
                else
                {
                    EXPECT_EQ(mobil.rfind("Bouee", 0), 0u) << mobil;
                    ExpectDrawsSolidFile(entry->GetMobil(), "Bouee.Solid.Knv");
                }
            }
            ExpectDrawsSolidFile(regatta->GetLeftPassingIndicator(), "PassingIndicatorLeft.Solid.Knv");
            ExpectDrawsSolidFile(regatta->GetRightPassingIndicator(), "PassingIndicatorRight.Solid.Knv");
            ExpectDrawsSolidFile(regatta->GetStartEndLineIndicator(), "FinishIndicator.Solid.Knv");
            EXPECT_NE(regatta->GetStartLineShader(), nullptr);
            EXPECT_NE(regatta->GetEndLineShader(), nullptr);

            // The referee's queries find both lines and walk the marks.
            COrqCourseComponent *startLeft, *startRight, *endLeft, *endRight;
            regatta->GetStartLineEnds(startLeft, startRight);
            regatta->GetFinishLineEnds(endLeft, endRight);
            ASSERT_TRUE(startLeft && startRight && endLeft && endRight);
            std::vector<GmVec2> marks;
            for (COrqCourseComponent* mark = regatta->GetFirstMark(); mark; mark = regatta->GetNextMark(mark))
                marks.push_back(mark->GetPosition2D());
            ASSERT_EQ(marks.size(), count - 4);

            // With the oscillation off, a boat at the start line's middle
            // heading for the first mark is head to wind.
            const GmVec2 middle = Middle(startLeft->GetPosition2D(), startRight->GetPosition2D());
            wind->m_bUseOscillation = 0;
            f32 direction = 0.f, speed = 0.f, unshadowed = 0.f;
            wind->GetFlowAt(GmVec3{middle.x, 0.f, middle.y}, direction, speed, unshadowed, nullptr);
            const f32 heading = std::atan2(-(marks[0].x - middle.x), marks[0].y - middle.y);
            const CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
            boat->UpdateWindAngles(direction, heading, speed);
            EXPECT_NEAR(boat->m_fIncidentWindDir, 0.f, 5.f * Pi / 180.f);

            // Sailing up the wind from the start line, the Left end is to
            // port: (cos d, 0, sin d) for a heading d, whose cross product
            // with the heading (x, z) is -1.
            const GmVec2 up = Sub(marks[0], middle);
            EXPECT_LT(Cross(up, Sub(startLeft->GetPosition2D(), middle)), 0.f);
            // On the last lap the boats head from the last mark but one to
            // the last mark: that leg crosses the finish line.
            EXPECT_TRUE(SegmentsCross(marks[marks.size() - 2], marks.back(), endLeft->GetPosition2D(),
                                      endRight->GetPosition2D()));

            SCourseFacts& f = facts[name];
            f.m_Beat = Distance(middle, marks[0]);
            f.m_Course = f.m_Beat;
            for (size_t m = 1; m < marks.size(); ++m)
                f.m_Course += Distance(marks[m - 1], marks[m]);

            // The race set-up: the lines laid out for six boats of 12 by 4,
            // the line quads (every line end has its mobil), and the start
            // places, all behind the start line.
            regatta->PlaceLines(12.f * (12.f + 4.f));
            regatta->BuildLineMobil(scene);
            EXPECT_NE(regatta->GetLineMobil(), nullptr);
            regatta->InitStartSlots(6);
            std::vector<GmIso4> starts(2);
            if (regatta->IsMatchRace())
            {
                regatta->PlaceMatchStart(starts[0], 1, 12.f);
                regatta->PlaceMatchStart(starts[1], 0, 12.f);
            }
            else
            {
                regatta->PlaceFleetStart(starts[0], 0, 6, 12.f);
                regatta->PlaceFleetStart(starts[1], 1, 6, 12.f);
            }
            for (const GmIso4& start : starts)
            {
                const GmVec2 place{start.m_Trans.x, start.m_Trans.z};
                EXPECT_LT(Sub(place, middle).x * up.x + Sub(place, middle).y * up.y, 0.f);
            }
            EXPECT_EQ(log.Text().find("Not all the"), std::string::npos) << log.Text();
            EXPECT_EQ(log.Text().find("Regatta:"), std::string::npos) << log.Text();
        }

    // Legs grow from "Short" to "Very_Long" in both race kinds.
    for (const char* kind : {"_Fleet", "_MR"})
        for (u32 i = 1; i < std::size(s_Lengths); ++i)
        {
            const SCourseFacts& shorter = facts[std::string(s_Lengths[i - 1]) + kind + ".Regatta.Knv"];
            const SCourseFacts& longer = facts[std::string(s_Lengths[i]) + kind + ".Regatta.Knv"];
            EXPECT_LT(shorter.m_Beat, longer.m_Beat) << s_Lengths[i] << kind;
            EXPECT_LT(shorter.m_Course, longer.m_Course) << s_Lengths[i] << kind;
        }
}

// A weather scene (one sector, a "Sky" mobil, a directional and an ambient
// light) merges into every course scene: the sky and the sun move over, and
// the weather's ambient light takes the place of the course's own.
TEST_F(CoursesDataTest, AWeatherSceneMergesIntoEveryCourse)
{
    for (const char* length : s_Lengths)
        for (const char* kind : {"_Fleet", "_MR"})
        {
            const std::string name = std::string(length) + kind + ".Regatta.Knv";
            SCOPED_TRACE(name);
            COrqRegatta* regatta = LoadRegatta(name);
            ASSERT_NE(regatta, nullptr);
            CScene3d* scene = static_cast<CGameStage*>(regatta)->GetScene();
            ASSERT_NE(scene, nullptr);
            const u32 mobils = scene->GetMobilCount();

            const CMwNodRef<CScene3d> site(new CScene3d);
            CSceneSector* sector = site->AddNewSector(0);
            const CMwNodRef<CSceneMobil> sky(new CSceneMobil);
            sky->SetIdName("Sky");
            sector->AddMobil(sky.Get(), GmIso4Identity);
            const CMwNodRef<CSceneLight> sun(new CSceneLight);
            sun->CreateDirectional({1.f, 0.95f, 0.8f});
            sector->AddObject(sun.Get(), GmIso4Identity);
            const CMwNodRef<CSceneLight> ambient(new CSceneLight);
            ambient->CreateAmbient({0.4f, 0.4f, 0.45f});
            sector->AddObject(ambient.Get(), GmIso4Identity);

            regatta->MergeSiteScene(site.Get());
            EXPECT_EQ(sky->GetScene(), scene);
            EXPECT_EQ(sun->GetScene(), scene);
            EXPECT_EQ(ambient->GetScene(), scene);
            EXPECT_EQ(scene->GetMobilCount(), mobils + 1);
            u32 ambients = 0;
            for (CSceneObject* object : scene->GetLights())
                ambients += object && object->IsKindOf(CSceneLight::ClassId) &&
                            static_cast<CSceneLight*>(object)->GetLightKind() == GxLight::Kind_Plain;
            EXPECT_EQ(ambients, 1u)
                << "the course's ambient light is replaced, not kept beside the weather's";
        }
}
} // namespace

// The table as committed parses; each fault names itself.
TEST(CourseTableTest, ReadsTheCommittedTableAndRefusesFaultyOnes)
{
    std::ifstream file(std::string(SALVORIN_DATA_TABLES) + "/Courses.tsv", std::ios::binary);
    const std::string committed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    SCourseTable table;
    std::string error;
    ASSERT_TRUE(ParseCourseTable(committed, table, error)) << error;
    EXPECT_EQ(table.m_Courses.size(), 8u);

    auto replace = [&](const std::string& from, const std::string& to)
    {
        std::string text = committed;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const struct
    {
        std::string m_Table;
        const char* m_Fault;
    } cases[] = {
        {replace("course\tShort\tFleet\t20\t300", "course\tShort\tFleet\t20\t3x0"),
         "expected course, length"},
        {replace("course\tShort\tFleet", "course\tTiny\tFleet"), "is not Short, Medium"},
        {replace("course\tShort\tFleet", "course\tShort\tSolo"), "is not Fleet or MR"},
        {replace("course\tShort\tFleet", "course\tMedium\tFleet"), "given twice"},
        {replace("course\tMedium\tMR\t100\t500", "course\tMedium\tMR\t100\t250"), "is not longer than"},
        {replace("course\tShort\tFleet\t20", "course\tShort\tFleet\t360"), "degrees from 0 up to 360"},
        {replace("0.4\t110\t0.3", "0.4\t110\t2"), "weak current"},
        {replace("course\tShort\tFleet\t20\t300\t200", "course\tShort\tFleet\t20\t300\t0"), "above 0"},
        {replace("mark\tMR\tLeft\t0\t0\t36\n", ""), "exactly two marks"},
        {replace("mark\tFleet\tLeft\t60\t1\t-12\n", ""), "at least three marks"},
        {replace("mark\tFleet\tLeft\t0\t1\t0", "mark\tFleet\tLeft\t90\t1\t0"), "first mark of Short_Fleet"},
        {replace("mark\tMR\tLeft\t0\t0\t36", "mark\tMR\tLeft\t0\t0.5\t0"), "finish line of Short_MR"},
        {replace("mark\tMR\tLeft\t0\t0\t36", "mark\tMR\tAhead\t0\t0\t36"), "is not Left or Right"},
        {replace("mark\tMR\tLeft\t0\t0\t36", "mark\tMR\tLeft\t0\t0"), "expected mark, kind"},
        {replace("# Match race", "buoy\n# Match race"), "starts with course, mark or site"},
        {replace("site\tAuckland\t95", "site\tAuckland\t360"), "turn is degrees from 0 up to 360"},
        {replace("site\tAuckland\t95", "site\tAtlantis\t95"), "\"Atlantis\" is not a racing site"},
        {replace("site\tAuckland\t95", "site\tCowes\t95"), "site Cowes given twice"},
        {replace("site\tAuckland\t95", "site\tAuckland"), "expected site, name and turn"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(ParseCourseTable(c.m_Table, table, error)) << c.m_Fault;
        EXPECT_NE(error.find(c.m_Fault), std::string::npos) << error;
    }
    std::string missing = committed;
    missing.erase(missing.find("course\tLong\tMR"), missing.find('\n', missing.find("course\tLong\tMR")) -
                                                        missing.find("course\tLong\tMR") + 1);
    EXPECT_FALSE(ParseCourseTable(missing, table, error));
    EXPECT_NE(error.find("no course Long_MR"), std::string::npos) << error;
    EXPECT_FALSE(ParseCourseTable(replace("site\tPortoCervo\t300\n", ""), table, error));
    EXPECT_NE(error.find("no site PortoCervo"), std::string::npos) << error;
}
