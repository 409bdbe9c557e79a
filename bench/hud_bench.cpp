// The race HUD's per-frame work: one main panel update with a boat whose
// values do not change, beside a baseline measured in the same run: the
// FormatTime and FormatNumber calls the update makes, alone. The ratio
// (update_vs_format) is the update's time over the baseline's: it stays small
// only while the panel leaves the texts that did not change alone.
#include "BenchSchedulerClock.h"
#include "SameRunRatio.h"

#include "geometry/GmMath.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "regatta/OrqMainPanel.h"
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
    CPlugVisualIndexedTriangles* visual = new CPlugVisualIndexedTriangles;
    visual->SetVertexCount(3);
    CPlugVertex* v = visual->GetVertices();
    v[0] = CPlugVertex{{x0, y0, 0.f}, {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
    v[1] = CPlugVertex{{x1, y1, 0.f}, {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
    v[2] = CPlugVertex{{x1, y0, 0.f}, {0.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
    CPlugTree* tree = new CPlugTree;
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
        std::string pattern = (std::filesystem::temp_directory_path() / "salvorin_hud_XXXXXX").string();
        m_Folder = mkdtemp(pattern.data()) ? pattern : std::string();
        std::filesystem::create_directories(m_Folder + "/GameData/Media/Solid");
        std::filesystem::create_directories(m_Folder + "/GameData/Media/Font");
        std::string win = m_Folder;
        for (char& c : win)
            if (c == '/')
                c = '\\';
        m_Engine.GetFileSystem()->SetGameDataFolder((win + "\\GameData").c_str());
        m_Engine.SetSystemMediaPath((win + "\\Resource\\Media").c_str());
        CPlugSolid::AddSearchFolder(m_Engine);
        m_Engine.AddSearchFolder(CPlugFont::ClassId, "Media\\Font\\");

        std::vector<SPlugGlyph> glyphs;
        for (u32 c = 32; c < 127; ++c)
            glyphs.push_back(SPlugGlyph{static_cast<u8>(c), {}, 0.f, 0.f, 1.f, 1.f, 16});
        CMwNodRef<CPlugFontBitmap> font = new CPlugFontBitmap;
        font->SetMetrics(32, 24);
        font->SetGlyphs(glyphs.data(), static_cast<u32>(glyphs.size()));
        for (const char* name : {"Vevudod.Font.knv", "Dredwerkz.Font.Knv", "Arial.Font.Knv"})
            SaveNodToFile((win + "\\GameData\\Media\\Font\\" + name).c_str(), font.Get(), nullptr, 8, 0,
                          false);

        CMwNodRef<CPlugSolid> solid = new CPlugSolid;
        CPlugTree* root = new CPlugTree;
        const char* texts[] = {"chrono", "timer", "heel",  "heading", "bspd",
                               "tgspd",  "pospd", "twspd", "twagl",   "status"};
        f32 y = 4.f;
        for (const char* name : texts)
        {
            root->AddChild(NamedRect(name, -2.f, y - 0.3f, 2.f, y));
            y -= 0.5f;
        }
        for (const char* name :
             {"barreIndicatorCurrent", "barreIndicatorGoal", "voileIndicatorCurrent", "voileIndicatorGoal",
              "chronoStart", "voileButton1", "voileButton2", "voileButton3", "voileButton4"})
            root->AddChild(NamedRect(name, 3.f, 0.f, 3.1f, 0.1f));
        solid->SetTree(root);
        SaveNodToFile((win + "\\GameData\\Media\\Solid\\UIMain.Solid.knv").c_str(), solid.Get(), nullptr, 8,
                      0, false);

        m_Panel = new COrqMainPanel;
        m_Panel->Setup("UIMain.Solid.knv", nullptr);
        m_Panel->BuildVisual();
        m_Boat = new CSceneToyBoat;
        m_Boat->m_fGite = 0.2f;
        m_Boat->m_fHeading = 1.1f;
        m_Boat->m_fSpeed = 4.2f;
        m_Boat->m_fVmgSpeed = 3.1f;
        m_Boat->m_fVentIntense = 12.5f;
        m_Boat->m_fIncidentWindDir = 0.7f;
        m_Boat->m_fAngleBarre = 0.1f;
        m_Boat->m_ePhase = 4;
        m_Panel->Update(m_Boat.Get());
    }
    ~CHudWorld()
    {
        m_Panel.Reset();
        m_Boat.Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_Folder, ec);
    }

    CBenchSchedulerClock m_Clock;
    CSystemEngine m_Engine;
    std::string m_Folder;
    CMwNodRef<COrqMainPanel> m_Panel;
    CMwNodRef<CSceneToyBoat> m_Boat;
};

CHudWorld& World()
{
    static CHudWorld s_World;
    return s_World;
}

double s_FormatSecondsPerFrame = 0.0;

// The texts of one update, made and dropped: the race time and the seven
// gauges.
void BM_HudFormatAlone(benchmark::State& state)
{
    CSceneToyBoat& boat = *World().m_Boat;
    const f32 degrees = 180.f / GmPi;
    u64 frames = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        CFastString time;
        FormatTime(time, 0);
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
    s_FormatSecondsPerFrame = clock.SecondsPer(static_cast<double>(frames));
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}
BENCHMARK(BM_HudFormatAlone);

void BM_MainPanelUpdateUnchanged(benchmark::State& state)
{
    CHudWorld& world = World();
    const u32 builds = world.m_Panel->GetText(COrqMainPanel::El_Heel)->GetBuildCount();
    u64 frames = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        world.m_Panel->Update(world.m_Boat.Get());
        ++frames;
    }
    const double seconds = clock.SecondsPer(static_cast<double>(frames));
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["update_vs_format"] = RatioCounter(seconds, s_FormatSecondsPerFrame);
    state.counters["rebuilds"] =
        benchmark::Counter(world.m_Panel->GetText(COrqMainPanel::El_Heel)->GetBuildCount() - builds);
}
BENCHMARK(BM_MainPanelUpdateUnchanged);
} // namespace
