// The in-race display built by the game for a race on a copy of the built
// data: every element its panels bind by name is found (no "Cannot find UI
// Tree " line, the line the road test watches for, which the data without
// the panel solids or with a name missing does give), and the results panel
// once the local boat has finished.
#include "BuiltRace.h"
#include "HudLayout.h"

#include "foundation/LogCapture.h"
#include "platform/Files.h"
#include "plug/solid/PlugSolid.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqResultsPanel.h"
#include "regatta/OrqUIEdit.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace
{
enum class EHudData
{
    Built,       // the data as built
    NoSolids,    // the data before the panels' solids were made
    MissingName, // the main panel laid out without its chronometer's button
};

struct SHudDataCase
{
    const char* m_Name;
    EHudData m_Data;
    const char* m_Line; // the line logged, or nullptr for none
};

void PrintTo(const SHudDataCase& c, std::ostream* out)
{
    *out << c.m_Name;
}

const SHudDataCase s_HudDataCases[] = {
    {"BuiltData", EHudData::Built, nullptr},
    {"WithoutPanelSolids", EHudData::NoSolids, "Cannot find UI Tree chronoStart"},
    {"MainPanelWithoutOneName", EHudData::MissingName, "Cannot find UI Tree chronoStart"},
};

constexpr const char* UnboundLine = "Cannot find UI Tree ";
} // namespace

class RaceHudTest : public CBuiltRaceFixture, public testing::WithParamInterface<SHudDataCase>
{
};

TEST_P(RaceHudTest, PanelsFindEveryElementTheyBind)
{
    const SHudDataCase& c = GetParam();
    const std::string solids = m_Root.Native() + "/GameData/Ui/Media/Solid";
    if (c.m_Data == EHudData::NoSolids)
        std::filesystem::remove_all(solids);
    if (c.m_Data == EHudData::MissingName)
    {
        std::ifstream in(std::string(SALVORIN_DATA_TABLES) + "/ui/UIMain.tsv", std::ios::binary);
        std::string table{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const size_t at = table.find("quad\tchronoStart\t");
        ASSERT_NE(at, std::string::npos);
        table.erase(at, table.find('\n', at) + 1 - at);
        SHudLayout layout;
        std::string error;
        ASSERT_TRUE(ParseHudLayout(table, "UIMain.tsv", layout, error)) << error;
        CMwNodRef<CPlugSolid> solid(NewHudSolid(layout));
        ASSERT_TRUE(SaveNodToFile(
            m_Engine.Path(std::string("Ui\\Media\\Solid\\") + COrqUIPlayer::MainSolid).c_str(), solid.Get(),
            nullptr, CSystemNodArchive::Option_Compressed | CSystemNodArchive::Option_RFlag, 0, false));
        m_Engine.Restart();
    }
    PlatformForgetFolderListings();

    CLogCapture log;
    ASSERT_TRUE(StartRace(3)) << log.Text();
    for (u32 i = 0; i < 10; ++i)
        RaceFrame();
    Hud()->Update();
    if (c.m_Line == nullptr)
        EXPECT_EQ(log.Text().find(UnboundLine), std::string::npos) << log.Text();
    else
        EXPECT_NE(log.Text().find(c.m_Line), std::string::npos) << log.Text();
}

INSTANTIATE_TEST_SUITE_P(Data, RaceHudTest, testing::ValuesIn(s_HudDataCases),
                         [](const testing::TestParamInfo<SHudDataCase>& info) { return info.param.m_Name; });

class RaceStartClockTest : public CBuiltRaceFixture
{
};

// The first frame of a race shows its own start procedure, on the race
// clock and on the countdown, from the first display of the race on: one,
// three or five minutes to the signal by the race page's start delay.
TEST_F(RaceStartClockTest, TheFirstFrameShowsTheRacesOwnStartProcedure)
{
    const std::pair<u32, const char*> cases[] = {{0, "-00:01:00.00"}, {1, "-00:03:00.00"}, {2, "-00:05:00.00"}};
    for (const auto& [delay, shown] : cases)
    {
        SCOPED_TRACE(shown);
        m_StartDelay = delay;
        ASSERT_TRUE(StartRace(2));
        const COrqMainPanel* panel = Hud()->GetMainPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->GetText(COrqMainPanel::El_Timer), nullptr);
        // One frame of the game: its race step runs once.
        Frame(RaceFrameMs);
        EXPECT_STREQ(panel->GetText(COrqMainPanel::El_Timer)->GetDisplayedText().GetText(), shown);
        const std::string timer = shown;
        EXPECT_EQ(std::string(panel->GetCountdownText().GetText()),
                  timer.substr(timer.size() - COrqMainPanel::CountdownLength));
        // The race goes on counting down from there.
        Frame(RaceFrameMs);
        EXPECT_STREQ(panel->GetText(COrqMainPanel::El_Timer)->GetDisplayedText().GetText(),
                     (timer.substr(0, 5) + char(timer[5] - 1) + ":59.95").c_str());
    }
}

class RaceResultsTest : public CBuiltRaceFixture
{
};

// The local boat, sailed by a computer helmsman, finishes among computer
// boats: the results panel shows, one row per finisher in the referee's
// order with its name, race time and flag, the local row red and the
// others white; the rows beyond the finishers stay hidden.
TEST_F(RaceResultsTest, LocalFinishShowsTheFinishersWithTheLocalRowRed)
{
    ASSERT_TRUE(StartRace(3));
    COrqUIPlayer* hud = Hud();
    auto* panel = static_cast<COrqResultsPanel*>(hud->GetHudPart(COrqUIPlayer::Hud_Results));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetElementTree(), nullptr) << "the results panel's solid";
    hud->Update();
    EXPECT_FALSE(panel->IsShown()) << "hidden before the local boat finishes";

    SailLocalBoat();
    ASSERT_TRUE(RunToLocalFinish(30 * 60 * 1000)) << "the local boat did not finish in 30 minutes";
    RaceFrame();
    hud->Update();
    EXPECT_TRUE(panel->IsShown());

    const auto& finishers = Game().GetReferee()->GetRulesEngine()->GetResults();
    ASSERT_GE(finishers.GetCount(), 1u);
    ASSERT_LE(finishers.GetCount(), 3u);
    u32 localRows = 0;
    for (u32 j = 0; j < COrqResultsPanel::RowCount; ++j)
    {
        SCOPED_TRACE(j);
        const COrqResultsPanel::SRow& row = panel->GetRow(j);
        ASSERT_TRUE(row.m_Name && row.m_Time && row.m_Place && row.m_Flag);
        if (j >= finishers.GetCount())
        {
            EXPECT_FALSE(row.m_Name->IsShown());
            continue;
        }
        EXPECT_TRUE(row.m_Name->IsShown());
        EXPECT_STREQ(row.m_Name->GetText().GetText(), finishers[j]->m_Name.GetText());
        EXPECT_STREQ(row.m_Time->GetText().GetText(),
                     COrqResultsPanel::FormatRaceTime(finishers[j]->m_Time).GetText());
        EXPECT_STREQ(row.m_Place->GetText().GetText(), std::to_string(j + 1).c_str());
        ASSERT_NE(row.m_ShownFlag, nullptr) << "a flag badge of the data";
        EXPECT_NE(row.m_ShownFlag->GetFid(), nullptr) << "not the checker made in code";
        const bool local = finishers[j]->m_Name.Compare(Game().GetPlayer(0)->GetName()) == 0;
        localRows += local ? 1 : 0;
        for (COrqUIEdit* text : {row.m_Place.Get(), row.m_Name.Get(), row.m_Time.Get()})
        {
            EXPECT_FLOAT_EQ(text->GetColour()[0], 1.f);
            EXPECT_FLOAT_EQ(text->GetColour()[1], local ? 0.f : 1.f);
            EXPECT_FLOAT_EQ(text->GetColour()[2], local ? 0.f : 1.f);
        }
    }
    EXPECT_EQ(localRows, 1u);
}
