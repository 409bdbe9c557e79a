// The race HUD's per-frame work: one main panel update with a boat whose
// values do not change, beside a baseline measured in the same run: the
// FormatTime and FormatNumber calls the update makes, alone. The ratio
// (update_vs_format) is the update's time over the baseline's: it stays small
// only while the panel leaves the texts that did not change alone. The rules
// dock's and the radar's updates of an unchanged race (four boats) report
// their time over the main panel's (vs_main_panel), with the texts they
// rebuilt and the flags they put again (both 0 when nothing changed).
#include "BenchSchedulerClock.h"
#include "SameRunRatio.h"

#include "game/GameMobil.h"
#include "geometry/GmMath.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqIsafDock.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqRadarDock.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqUIEdit.h"
#include "scene/boat/SceneToyBoat.h"
#include "system/SystemEngine.h"
#include "system/SystemFileSystem.h"
#include "system/SystemNodArchive.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// A named rectangle of the panel solid.
CPlugTree* NamedRect(const char* name, f32 x0, f32 y0, f32 x1, f32 y1)
{
    // Three vertices make one triangle whose corners are two opposite corners of the rectangle and
    // (x1, y0). All three face +z and are white.
    CPlugVisualIndexedTriangles* visual = new CPlugVisualIndexedTriangles;
    visual->SetVertexCount(3);
    CPlugVertex* v = visual->GetVertices();
    v[0] = CPlugVertex{{x0, y0, 0.f}, {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
    v[1] = CPlugVertex{{x1, y1, 0.f}, {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
    v[2] = CPlugVertex{{x1, y0, 0.f}, {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
    CPlugTree* tree = new CPlugTree;
    // The id name is what ties this node to a panel element. Every name passed in below is
    // distinct, so each element gets its own rectangle.
    tree->SetIdName(name);
    tree->SetVisual(visual, nullptr, false);
    return tree;
}

// The scheduler, a data folder holding the main panel's solid and fonts, the
// panel built from them and a boat sailing steadily.
struct CHudWorld
{
    CHudWorld()
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the buffer must be writable and the
        // six X's must end the string. On success, pattern holds the created folder's path. On
        // failure, m_Folder is left empty.
        std::string pattern = (std::filesystem::temp_directory_path() / "salvorin_hud_XXXXXX").string();
        m_Folder = mkdtemp(pattern.data()) ? pattern : std::string();
        std::filesystem::create_directories(m_Folder + "/GameData/Media/Solid");
        std::filesystem::create_directories(m_Folder + "/GameData/Media/Font");
        // The engine paths below are written with backslash separators, so each '/' of the native
        // path is swapped. For example, "/tmp/salvorin_hud_ab12cd" becomes
        // "\tmp\salvorin_hud_ab12cd".
        std::string win = m_Folder;
        for (char& c : win)
            if (c == '/')
                c = '\\';
        m_Engine.GetFileSystem()->SetGameDataFolder((win + "\\GameData").c_str());
        m_Engine.SetSystemMediaPath((win + "\\Resource\\Media").c_str());
        // These search folders are what let the bare file names given to Setup later, and the
        // fonts saved below, be found inside this temporary folder.
        CPlugSolid::AddSearchFolder(m_Engine);
        m_Engine.AddSearchFolder(CPlugFont::ClassId, "Media\\Font\\");

        // Gives 95 glyphs, codes 32 to 126, all with the same box and advance. That covers every
        // digit, sign and letter the formatted texts can hold.
        std::vector<SPlugGlyph> glyphs;
        for (u32 c = 32; c < 127; ++c)
            glyphs.push_back(SPlugGlyph{static_cast<u8>(c), {}, 0.f, 0.f, 1.f, 1.f, 16});
        CMwNodRef<CPlugFontBitmap> font = new CPlugFontBitmap;
        font->SetMetrics(32, 24);
        font->SetGlyphs(glyphs.data(), static_cast<u32>(glyphs.size()));
        // One bitmap font is saved under three file names, so any of those names loads these same
        // glyphs.
        for (const char* name : {"Vevudod.Font.knv", "Dredwerkz.Font.Knv", "Arial.Font.Knv"})
            SaveNodToFile((win + "\\GameData\\Media\\Font\\" + name).c_str(), font.Get(), nullptr, 8, 0,
                          false);

        // The main panel's solid holds ten text rectangles stacked 0.5 apart and nine indicator
        // and button rectangles.
        CMwNodRef<CPlugSolid> solid = new CPlugSolid;
        CPlugTree* root = new CPlugTree;
        const char* texts[] = {"chrono", "timer", "heel",  "heading", "bspd",
                               "tgspd",  "pospd", "twspd", "twagl",   "status"};
        // Trace: "chrono" spans y 3.7 to 4, "timer" spans 3.2 to 3.5, and so on down to "status"
        // at -0.8 to -0.5.
        f32 y = 4.f;
        for (const char* name : texts)
        {
            root->AddChild(NamedRect(name, -2.f, y - 0.3f, 2.f, y));
            y -= 0.5f;
        }
        // The nine indicator and button names all share one small rectangle at x 3 to 3.1.
        for (const char* name :
             {"barreIndicatorCurrent", "barreIndicatorGoal", "voileIndicatorCurrent", "voileIndicatorGoal",
              "chronoStart", "voileButton1", "voileButton2", "voileButton3", "voileButton4"})
            root->AddChild(NamedRect(name, 3.f, 0.f, 3.1f, 0.1f));
        solid->SetTree(root);
        SaveNodToFile((win + "\\GameData\\Media\\Solid\\UIMain.Solid.knv").c_str(), solid.Get(), nullptr, 8,
                      0, false);
        // The rules and radar solids must be on disk before StartRace sets the docks up from them.
        SaveRulesAndRadarSolids(win);

        // Setup loads the solid by name, then BuildVisual runs on the loaded panel. The single
        // Update afterwards fills every text once, so the timed loops start from texts that
        // already hold this boat's values.
        m_Panel = new COrqMainPanel;
        m_Panel->Setup("UIMain.Solid.knv", nullptr);
        m_Panel->BuildVisual();
        m_Boat = new CSceneToyBoat;
        // These values are never changed afterwards, so every later Update sees the same inputs.
        m_Boat->m_fGite = 0.2f;
        m_Boat->m_fHeading = 1.1f;
        m_Boat->m_fSpeed = 4.2f;
        m_Boat->m_fVmgSpeed = 3.1f;
        m_Boat->m_fVentIntense = 12.5f;
        m_Boat->m_fIncidentWindDir = 0.7f;
        m_Boat->m_fAngleBarre = 0.1f;
        m_Boat->m_ePhase = 4;
        m_Panel->Update(m_Boat.Get());
        // StartRace needs m_Boat, which becomes the first player's mobil, and the dock solids
        // saved above.
        StartRace();
    }
    ~CHudWorld()
    {
        // The docks go first, then the referee; the current referee is cleared once this world no
        // longer holds it. After that come the players and infos, the regatta, the panel and the
        // boat.
        m_Dock.Reset();
        m_Radar.Reset();
        m_Referee.Reset();
        COrqReferee::SetCurrent(nullptr);
        m_Players.clear();
        m_Infos.clear();
        m_Regatta.Reset();
        m_Panel.Reset();
        m_Boat.Reset();
        // With an error_code, remove_all reports a failure instead of throwing; the folder is then
        // simply left behind.
        std::error_code ec;
        std::filesystem::remove_all(m_Folder, ec);
    }

    // The rules dock's seven rows and the radar's markers, area and buttons.
    static void SaveRulesAndRadarSolids(const std::string& win)
    {
        CMwNodRef<CPlugSolid> rules = new CPlugSolid;
        CPlugTree* root = new CPlugTree;
        // Each row holds ten rectangles, 0.4 wide, at x -5, -4.5, … up to -0.5, and row i sits at
        // y = 3 - 0.5 i. Row 2, for example, spans y 2 to 2.4.
        for (u32 i = 0; i < COrqIsafDock::RowCount; ++i)
        {
            const std::string n = std::to_string(i);
            const f32 y = 3.f - 0.5f * static_cast<f32>(i);
            f32 x = -5.f;
            // The row index goes after a "0" in most names, but before the penalty index in the
            // Penalty names. Row 3 gives "NPriority03", "NLimit03", "name03", "flag03",
            // "Penalty30" to "Penalty34" and "Near03".
            for (const std::string& name : {"NPriority0" + n, "NLimit0" + n, "name0" + n, "flag0" + n,
                                            "Penalty" + n + "0", "Penalty" + n + "1", "Penalty" + n + "2",
                                            "Penalty" + n + "3", "Penalty" + n + "4", "Near0" + n})
            {
                root->AddChild(NamedRect(name.c_str(), x, y, x + 0.4f, y + 0.4f));
                x += 0.5f;
            }
        }
        // One wide surface below all the rows.
        root->AddChild(NamedRect("polySurface34", -5.f, -4.f, 0.f, -3.f));
        rules->SetTree(root);
        SaveNodToFile((win + "\\GameData\\Media\\Solid\\UIISAFNew.Solid.knv").c_str(), rules.Get(), nullptr,
                      8, 0, false);

        CMwNodRef<CPlugSolid> radar = new CPlugSolid;
        root = new CPlugTree;
        // A 4 x 4 radar area centred on the origin, with one boat marker and one buoy marker for
        // each k. For example, k = 2 gives "Boat02" and "Bouee02", both 0.1 wide at the origin.
        root->AddChild(NamedRect("radar", -2.f, -2.f, 2.f, 2.f));
        for (u32 k = 0; k < COrqRadarDock::MarkerCount; ++k)
        {
            root->AddChild(NamedRect(("Boat0" + std::to_string(k)).c_str(), -0.05f, -0.05f, 0.05f, 0.05f));
            root->AddChild(NamedRect(("Bouee0" + std::to_string(k)).c_str(), -0.05f, -0.05f, 0.05f, 0.05f));
        }
        // Buttons are numbered from 1, so names run from "radarButton1" to "radarButton" followed
        // by ButtonCount.
        for (u32 b = 1; b <= COrqRadarDock::ButtonCount; ++b)
            root->AddChild(NamedRect(("radarButton" + std::to_string(b)).c_str(), 2.5f, 0.f, 3.f, 0.5f));
        radar->SetTree(root);
        SaveNodToFile((win + "\\GameData\\Media\\Solid\\UIRadarNew.Solid.knv").c_str(), radar.Get(), nullptr,
                      8, 0, false);
    }

    // A fleet course, the local boat and three others racing, one keeping
    // clear of the local boat under rule 10 with a penalty; both docks built.
    void StartRace()
    {
        m_Regatta = new COrqRegatta;
        const f32 course[7][2] = {{50.f, 0.f},    {-50.f, 0.f},  {0.f, 400.f},  {30.f, 600.f},
                                  {-30.f, 800.f}, {50.f, 100.f}, {-50.f, 100.f}};
        // Components 0 and 1 are the start, 2 to 4 are in-course, and 5 and 6 are the end. Sides
        // alternate, left for even i and right for odd i. Each component gets its own mobil placed
        // at (x, 0, z) from the table; component 2, for example, sits at (0, 0, 400).
        for (u32 i = 0; i < 7; ++i)
        {
            COrqCourseComponent* component = m_Regatta->AddCourseComponent();
            component->SetType(i < 2   ? EOrqCourseComponentType_Start
                               : i < 5 ? EOrqCourseComponentType_In
                                       : EOrqCourseComponentType_End);
            component->SetSide(i % 2 == 0 ? EOrqCourseComponentSide_Left : EOrqCourseComponentSide_Right);
            CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
            // The mobil must be registered before FindCourseMobil can look it up to set its saved
            // location.
            m_Regatta->FindOrAddCourseMobil(mobil.Get());
            GmIso4 at = GmIso4Identity;
            at.SetTranslation(course[i][0], 0.f, course[i][1]);
            m_Regatta->FindCourseMobil(mobil.Get())->m_SavedLocation = at;
            m_Regatta->AttachCourseMobil(mobil.Get(), component);
        }
        m_Referee = new COrqReferee;
        m_Referee->SetRace(m_Regatta.Get(), nullptr);
        m_Referee->m_HullLength = 10.f;
        m_Referee->m_RaceClock = -100.f;
        std::vector<COrqCompetitor*> competitors;
        // Four competitors, all racing toward component 2. Their positions are (0, 100), (20,
        // 100), (40, 100) and (60, 100), and their places are 1 to 4. Only k = 0 gets the toy boat
        // as its mobil and 1 as AddCompetitor's second argument.
        for (u32 k = 0; k < 4; ++k)
        {
            CMwNodRef<COrqPlayer> player(new COrqPlayer);
            player->SetName(("Boat " + std::to_string(k)).c_str());
            CMwNodRef<COrqPlayerInfo> info(new COrqPlayerInfo);
            // Each player gets a different flag index.
            info->m_Flag = k;
            player->SetPlayerInfo(info.Get());
            if (k == 0)
                MwStoreRef(player->m_Mobil, static_cast<CSceneMobil*>(m_Boat.Get()));
            COrqCompetitor* competitor = m_Referee->AddCompetitor(player.Get(), k == 0 ? 1 : 0);
            competitor->SetStatus(COrqReferee::Status_Racing);
            competitor->SetMark(m_Regatta->GetCourseComponent(2));
            competitor->SetPosition(GmVec2{20.f * static_cast<f32>(k), 100.f});
            competitor->SetPlace(k + 1);
            competitors.push_back(competitor);
            // The world's vectors hold the players and infos until the destructor clears them.
            m_Players.push_back(player);
            m_Infos.push_back(info);
        }
        competitors[1]->AddKeepClear(competitors[0], 10);
        CMwNodRef<COrqIncident> penalty(new COrqIncident(OrqIncident_Penalty, 0, 10));
        competitors[1]->AddIncident(penalty.Get());

        // Both docks are built after the race exists. Each gets one Update, so the timed loops
        // start with rows and markers already showing this race.
        m_Dock = new COrqIsafDock;
        m_Dock->Setup("UIISAFNew.Solid.knv", nullptr);
        m_Dock->BuildVisual();
        m_Radar = new COrqRadarDock;
        m_Radar->Setup("UIRadarNew.Solid.knv", nullptr, nullptr);
        m_Radar->BuildVisual();
        m_Dock->Update(m_Boat.Get());
        m_Radar->Update(m_Boat.Get());
    }

    // The text builds of the rules dock's rows so far.
    u32 DockTextBuilds() const
    {
        // Adds up the build counts of the four text fields in every row; a row field that is null
        // adds 0. Taking this sum before and after a loop gives the number of rebuilds.
        u32 builds = 0;
        for (u32 i = 0; i < COrqIsafDock::RowCount; ++i)
        {
            const COrqIsafDock::SRow& row = m_Dock->GetRow(i);
            for (const COrqUIEdit* text :
                 {row.m_Priority.Get(), row.m_Limit.Get(), row.m_Name.Get(), row.m_Count.Get()})
                builds += text ? text->GetBuildCount() : 0;
        }
        return builds;
    }

    // Declared first, so it is built before the engine and destroyed after every other member.
    CBenchSchedulerClock m_Clock;
    CSystemEngine m_Engine;
    std::string m_Folder;
    CMwNodRef<COrqMainPanel> m_Panel;
    CMwNodRef<CSceneToyBoat> m_Boat;
    CMwNodRef<COrqRegatta> m_Regatta;
    CMwNodRef<COrqReferee> m_Referee;
    std::vector<CMwNodRef<COrqPlayer>> m_Players;
    std::vector<CMwNodRef<COrqPlayerInfo>> m_Infos;
    CMwNodRef<COrqIsafDock> m_Dock;
    CMwNodRef<COrqRadarDock> m_Radar;
};

// A function-local static: built on the first call and destroyed at exit. Each benchmark calls
// World() before starting its clock, so setup is never timed.
CHudWorld& World()
{
    static CHudWorld s_World;
    return s_World;
}

// Baselines are written by one benchmark and read by later ones. Registration order therefore
// matters: format alone, then the main panel, then the rules dock and the radar. A benchmark that
// does not run leaves its baseline at 0.0.
double s_FormatSecondsPerFrame = 0.0;
double s_MainPanelSecondsPerFrame = 0.0;

// The texts of one update, made and dropped: the race time and the seven
// gauges.
void BM_HudFormatAlone(benchmark::State& state)
{
    CSceneToyBoat& boat = *World().m_Boat;
    // Angles are turned from radians to degrees. For example, heel 0.2 rad becomes about 11.46
    // degrees and is formatted with 0 decimals.
    const f32 degrees = 180.f / GmPi;
    u64 frames = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        CFastString time;
        FormatTime(time, 0);
        // DoNotOptimize keeps the formatted text, and so the formatting itself, from being
        // optimised away.
        benchmark::DoNotOptimize(time.GetText());
        const f32 values[] = {boat.m_fGite * degrees,           boat.m_fHeading * degrees,
                              boat.m_fSpeed * 1.667f,           boat.m_fVmgSpeed * 1.667f,
                              boat.GetDisplayPolarSpeed(),      boat.m_fVentIntense,
                              boat.m_fIncidentWindDir * degrees};
        const u32 decimals[] = {0, 0, 1, 1, 1, 1, 0};
        for (u32 i = 0; i < 7; ++i)
        {
            CFastString text;
            FormatNumber(text, values[i], decimals[i]);
            benchmark::DoNotOptimize(text.GetText());
        }
        ++frames;
    }
    // Seconds per frame over the whole loop; the main panel's ratio divides by this.
    s_FormatSecondsPerFrame = clock.SecondsPer(static_cast<double>(frames));
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}
BENCHMARK(BM_HudFormatAlone);

void BM_MainPanelUpdateUnchanged(benchmark::State& state)
{
    CHudWorld& world = World();
    // Only the heel text's build count is sampled; the rebuild counter is its change across the
    // loop, which is 0 when the unchanged boat causes no rebuild.
    const u32 builds = world.m_Panel->GetText(COrqMainPanel::El_Heel)->GetBuildCount();
    u64 frames = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        world.m_Panel->Update(world.m_Boat.Get());
        ++frames;
    }
    const double seconds = clock.SecondsPer(static_cast<double>(frames));
    s_MainPanelSecondsPerFrame = seconds;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    // For example, 2 µs per update over 1 µs of formatting gives 2.
    state.counters["update_vs_format"] = RatioCounter(seconds, s_FormatSecondsPerFrame);
    state.counters["rebuilds"] =
        benchmark::Counter(world.m_Panel->GetText(COrqMainPanel::El_Heel)->GetBuildCount() - builds);
}
BENCHMARK(BM_MainPanelUpdateUnchanged);

void BM_RulesDockUpdateUnchanged(benchmark::State& state)
{
    CHudWorld& world = World();
    const u32 builds = world.DockTextBuilds();
    // Sampled before the loop, so flag_reloads counts only the flags put during the timed updates.
    const u32 flags = world.m_Dock->GetFlagAddressCount();
    u64 frames = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        world.m_Dock->Update(world.m_Boat.Get());
        ++frames;
    }
    const double seconds = clock.SecondsPer(static_cast<double>(frames));
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["vs_main_panel"] = RatioCounter(seconds, s_MainPanelSecondsPerFrame);
    state.counters["rebuilds"] = benchmark::Counter(world.DockTextBuilds() - builds);
    state.counters["flag_reloads"] = benchmark::Counter(world.m_Dock->GetFlagAddressCount() - flags);
}
BENCHMARK(BM_RulesDockUpdateUnchanged);

void BM_RadarUpdateUnchanged(benchmark::State& state)
{
    CHudWorld& world = World();
    u64 frames = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // The radar reports no rebuild count, only its time against the main panel.
        world.m_Radar->Update(world.m_Boat.Get());
        ++frames;
    }
    const double seconds = clock.SecondsPer(static_cast<double>(frames));
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["vs_main_panel"] = RatioCounter(seconds, s_MainPanelSecondsPerFrame);
}
BENCHMARK(BM_RadarUpdateUnchanged);
} // namespace
