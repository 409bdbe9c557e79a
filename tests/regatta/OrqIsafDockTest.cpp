// The race HUD's rules dock: one row per other boat, the priority and limit
// rules in the colour of the boat they bind, the penalties, the rule text
// while a rule is pressed, the tooltips and the flags.
#include "regatta/OrqIsafDock.h"

#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqUIEdit.h"

#include "OrqHudRaceTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The rules dock's solid: seven rows of texts, flag, penalty icons, count
// and near mark, the rule text panel and the three buttons.
std::vector<SHudQuad> IsafDockQuads()
{
    // Static so that the c_str() pointers stored in the quads stay valid after return. Cleared
    // first so each call rebuilds the list instead of appending.
    static std::vector<std::string> names;
    names.clear();
    std::vector<std::pair<std::string, f32>> columns;
    // Ten names per row (priority, limit, name, flag, five penalty icons, near mark), then the
    // five shared elements.
    for (u32 i = 0; i < COrqIsafDock::RowCount; ++i)
    {
        const std::string n = std::to_string(i);
        for (const std::string& name : {"NPriority0" + n, "NLimit0" + n, "name0" + n, "flag0" + n,
                                        "Penalty" + n + "0", "Penalty" + n + "1", "Penalty" + n + "2",
                                        "Penalty" + n + "3", "Penalty" + n + "4", "Near0" + n})
            names.push_back(name);
    }
    for (const char* name : {"polySurface34", "upIsaf", "downIsaf", "sideIsaf", "dockIsaf"})
        names.push_back(name);
    std::vector<SHudQuad> quads;
    for (u32 k = 0; k < names.size(); ++k)
    {
        // Lays the quads on a grid ten columns wide, 0.5 apart and 0.4 in size. For example, k =
        // 23 gives x = -3.5, y = 2.0. With ten names per row, each dock row fills one grid row.
        const f32 x = -5.f + 0.5f * static_cast<f32>(k % 10);
        const f32 y = 3.f - 0.5f * static_cast<f32>(k / 10);
        quads.push_back({names[k].c_str(), x, y, x + 0.4f, y + 0.4f, {0.5f, 0.5f, 0.5f}});
    }
    return quads;
}
} // namespace

class OrqIsafDockTest : public COrqHudRaceTest
{
protected:
    COrqIsafDock* NewDock()
    {
        // The files and the solid must be written before RestartData loads them. The race must be
        // running before the dock for player 0 is created.
        WriteCommonFiles();
        WriteColouredSolid(COrqUIPlayer::RulesSolid, IsafDockQuads());
        RestartData();
        StartRace();
        COrqIsafDock* dock = m_UI->CreateRulesDock(0);
        EXPECT_STREQ(dock->GetHandleName().GetText(), COrqIsafDock::HandleName);
        return dock;
    }

    static std::string Text(const COrqUIEdit* text) { return text ? text->GetText().GetText() : "<none>"; }
    static std::vector<f32> Colour(const COrqUIEdit* text)
    {
        const f32* c = text->GetColorRGB();
        return {c[0], c[1], c[2]};
    }
    // The dock's tooltips go to the UI message line.
    std::string Tooltip() const { return m_UI->GetMessage().GetText().GetText(); }
};

TEST_F(OrqIsafDockTest, TwoBoatsShowOneRowAndAtMostSevenRowsAreFilled)
{
    COrqIsafDock* dock = NewDock();
    ASSERT_NE(dock->GetRow(0).m_Priority.Get(), nullptr);
    ASSERT_NE(dock->GetRow(0).m_Priority->GetElementTree(), nullptr) << "built on its placeholder";
    EXPECT_EQ(dock->GetSide(), 1u);
    COrqCompetitor* other = AddOther("Bert");
    other->SetPlace(2);
    dock->Update(m_Boat);
    // The name is "place. name". A place of 0 drops the number.
    EXPECT_EQ(Text(dock->GetRow(0).m_Name.Get()), "2. Bert");
    EXPECT_TRUE(Shown(dock->GetRow(0).m_Name.Get()));
    for (u32 i = 1; i < COrqIsafDock::RowCount; ++i)
    {
        EXPECT_FALSE(Shown(dock->GetRow(i).m_Name.Get())) << i;
        EXPECT_FALSE(Shown(dock->GetRow(i).m_Priority.Get())) << i;
        EXPECT_FALSE(Shown(dock->GetRow(i).m_Flag.Get())) << i;
    }
    other->SetPlace(0);
    dock->Update(m_Boat);
    EXPECT_EQ(Text(dock->GetRow(0).m_Name.Get()), "Bert") << "no place, no number";

    // Nine other boats: the first seven fill the rows, the rest are left out.
    for (u32 k = 0; k < 8; ++k)
        AddOther(("Boat" + std::to_string(k)).c_str());
    dock->Update(m_Boat);
    for (u32 i = 0; i < COrqIsafDock::RowCount; ++i)
        EXPECT_TRUE(Shown(dock->GetRow(i).m_Name.Get())) << i;
    // Bert keeps row 0 and Boat0 to Boat5 take rows 1 to 6, so Boat6 and Boat7 get no row.
    EXPECT_EQ(Text(dock->GetRow(6).m_Name.Get()), "Boat5");
}

TEST_F(OrqIsafDockTest, PriorityAndLimitTakeTheColourOfTheBoatTheyBind)
{
    COrqIsafDock* dock = NewDock();
    COrqCompetitor* other = AddOther("Bert");
    const COrqUIEdit* priority = dock->GetRow(0).m_Priority.Get();
    const COrqUIEdit* limit = dock->GetRow(0).m_Limit.Get();

    dock->Update(m_Boat);
    EXPECT_EQ(Text(priority), "");
    // With no record the rule text is empty and blue. Red means the local boat must keep clear;
    // green means the other boat is bound.
    EXPECT_EQ(Colour(priority), Rgb(0, 0, 1)) << "no record: blue";

    m_Local->AddKeepClear(other, OrqRule_10);
    other->AddRestriction(m_Local, OrqRule_16_1);
    dock->Update(m_Boat);
    EXPECT_EQ(Text(priority), "R10");
    EXPECT_EQ(Colour(priority), Rgb(1, 0, 0)) << "the local boat keeps clear: red";
    EXPECT_EQ(Text(limit), "R16.1");
    EXPECT_EQ(Colour(limit), Rgb(0, 1, 0)) << "the other boat is limited: green";

    // Emptying the local boat's keep-clear list leaves only the other boat's record to bind.
    m_Local->m_KeepClear.SetCount(0);
    other->AddKeepClear(m_Local, OrqRule_10);
    dock->Update(m_Boat);
    EXPECT_EQ(Text(priority), "R10");
    EXPECT_EQ(Colour(priority), Rgb(0, 1, 0));

    // A live situation under the same rule pulses, the pulse rising by 0.1
    // a frame and starting again at 0.2 above 1 (eight steps of 0.1 from 0.2
    // pass 1 in single precision).
    COrqCompetitor::NewRecord(other->m_KeepClearSituations)->Set(0.f, 0.f, m_Local, 1);
    other->m_KeepClearSituations[0]->SetCodeRule(1, OrqRule_11);
    dock->Update(m_Boat);
    // A live situation under a different rule leaves the colour steady.
    EXPECT_EQ(Colour(priority), Rgb(0, 1, 0)) << "another rule: steady";
    other->m_KeepClearSituations[0]->SetCodeRule(1, OrqRule_10);
    std::vector<f32> greens;
    for (u32 frame = 0; frame < 10; ++frame)
    {
        dock->Update(m_Boat);
        greens.push_back(Colour(priority)[1]);
    }
    const std::vector<f32> expected = {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.2f, 0.3f};
    for (u32 frame = 0; frame < expected.size(); ++frame)
        EXPECT_NEAR(greens[frame], expected[frame], 1e-5f) << frame;
    // Only the priority pulse moved; the limit pulse is still at PulseStart.
    EXPECT_NEAR(dock->GetLimitPulse(), COrqIsafDock::PulseStart, 1e-6f) << "the limit pulse is its own";
}

TEST_F(OrqIsafDockTest, PenaltiesShowThreeIconsAndTheCountOfTheRest)
{
    COrqIsafDock* dock = NewDock();
    COrqCompetitor* other = AddOther("Bert");
    const COrqIsafDock::SRow& row = dock->GetRow(0);
    AddIncident(other, OrqIncident_Recall, OrqRule_29_1);
    for (u32 rule : {OrqRule_10, OrqRule_11, OrqRule_12, OrqRule_13, OrqRule_14})
        AddIncident(other, OrqIncident_Penalty, rule);
    // A race clock above 0 is before the start, and the icons are black. A clock of -100 below is
    // after the start.
    m_Referee->m_RaceClock = 100.f; // before the start: the rules do not apply yet
    dock->Update(m_Boat);
    for (u32 j = 0; j < COrqIsafDock::IconCount; ++j)
        EXPECT_TRUE(Shown(row.m_Icons[j].Get())) << j;
    // Six incidents (one recall, five penalties): every icon shows and the count reads "x3".
    EXPECT_EQ(Text(row.m_Count.Get()), "x3") << "five penalties";
    EXPECT_TRUE(Shown(row.m_Count.Get()));
    EXPECT_EQ(Emissive(row.m_Icons[1].Get()), Rgb(0, 0, 0)) << "black while the rules do not apply";

    // Racing far from its mark, taking a penalty turn: the penalty colour,
    // the last icon white.
    other->SetStatus(COrqReferee::Status_Racing);
    other->SetMark(m_Regatta->GetCourseComponent(2));
    m_Referee->m_RaceClock = -100.f;
    other->m_PenaltyTurn.m_Active = 1;
    dock->Update(m_Boat);
    EXPECT_EQ(Emissive(row.m_Icons[1].Get()), Rgb(0.75f, 0, 0));
    EXPECT_EQ(Emissive(row.m_Icons[3].Get()), Rgb(1, 1, 1));

    // Three penalties: no count.
    other->m_Incidents.SetCount(3);
    dock->Update(m_Boat);
    // With three incidents the count and icon 3 are hidden.
    EXPECT_FALSE(Shown(row.m_Count.Get()));
    EXPECT_FALSE(Shown(row.m_Icons[3].Get()));

    // The tooltips: the recall's as the message line words it for its rule
    // (over the line at the signal; back round an end under flag I), and the
    // chosen penalty's text.
    dock->SetFocusedElement(row.m_Icons[0].Get());
    EXPECT_EQ(Tooltip(), "Individual recall: you shall sail completely to the pre-start side of the line before "
                         "starting");
    other->m_Incidents[0]->m_Kind = OrqIncident_RecallFlagI;
    // Focus moves off and back, so the tooltip is set again for the changed recall kind.
    dock->SetFocusedElement(row.m_Icons[1].Get());
    dock->SetFocusedElement(row.m_Icons[0].Get());
    EXPECT_EQ(Tooltip(), "Individual recall: you shall sail to the pre-start side of the line around either end "
                         "before starting.");
    dock->SetFocusedElement(row.m_Icons[2].Get());
    CFastString second;
    // A penalty icon's tooltip is its incident's own GetText; icon 2 shows incident 2.
    other->m_Incidents[2]->GetText(second);
    EXPECT_EQ(Tooltip(), second.GetText());
}

TEST_F(OrqIsafDockTest, APressedRuleShowsItsTextUntilTheButtonIsReleased)
{
    COrqIsafDock* dock = NewDock();
    COrqCompetitor* other = AddOther("Bert");
    m_Local->AddKeepClear(other, OrqRule_18_2_a);
    dock->Update(m_Boat);
    const COrqIsafDock::SRow& row = dock->GetRow(0);
    ASSERT_EQ(Text(row.m_Priority.Get()), "R18.2.a");
    EXPECT_FALSE(Shown(dock->GetRuleText())) << "no text before a press";

    dock->OnElementPress(row.m_Priority.Get());
    CFastString rule;
    COrqIncident::GetRuleText(OrqRule_18_2_a, rule);
    // Asserting a non-empty text keeps the comparison below from passing on two empty strings.
    ASSERT_NE(rule.GetLength(), 0u);
    EXPECT_TRUE(dock->IsRuleTextShown());
    EXPECT_EQ(Text(dock->GetRuleText()), rule.GetText());
    EXPECT_TRUE(Shown(dock->GetRuleText()));
    EXPECT_FALSE(Shown(row.m_Priority.Get()));
    EXPECT_FALSE(Shown(row.m_Name.Get()));
    // The rows are not updated meanwhile.
    other->SetPlace(1);
    // While the rule text is shown, Update leaves the rows alone, so the new place appears only
    // after the release.
    dock->Update(m_Boat);
    EXPECT_EQ(Text(row.m_Name.Get()), "Bert");

    dock->OnElementRelease(row.m_Priority.Get());
    EXPECT_FALSE(dock->IsRuleTextShown());
    EXPECT_FALSE(Shown(dock->GetRuleText()));
    EXPECT_TRUE(Shown(row.m_Priority.Get()));
    EXPECT_TRUE(Shown(row.m_Name.Get()));
    dock->Update(m_Boat);
    EXPECT_EQ(Text(row.m_Name.Get()), "1. Bert");

    // A penalty icon shows its penalty's rule; sideIsaf takes the text away.
    AddIncident(other, OrqIncident_Penalty, OrqRule_11);
    dock->Update(m_Boat);
    dock->OnElementPress(row.m_Icons[1].Get());
    COrqIncident::GetRuleText(OrqRule_11, rule);
    EXPECT_EQ(Text(dock->GetRuleText()), rule.GetText());
    // Pressing the side button also takes the rule text away.
    dock->OnElementPress(dock->GetSideButton());
    EXPECT_FALSE(dock->IsRuleTextShown());
}

TEST_F(OrqIsafDockTest, TooltipsOfThePriorityAndLimitTexts)
{
    COrqIsafDock* dock = NewDock();
    COrqCompetitor* other = AddOther("Bert");
    dock->Update(m_Boat);
    const COrqIsafDock::SRow& row = dock->GetRow(0);
    // A message set first shows that focusing an element overwrites it, even with an empty
    // tooltip.
    m_UI->GetMessage().Show("before", 0, 1, 0);
    dock->SetFocusedElement(row.m_Priority.Get());
    EXPECT_EQ(Tooltip(), "") << "an empty priority text: an empty tooltip";
    dock->SetFocusedElement(row.m_Limit.Get());
    EXPECT_EQ(Tooltip(), "Limit : ") << "the limit's prefix stands alone";

    m_Local->AddKeepClear(other, OrqRule_10);
    dock->Update(m_Boat);
    // Picking the placeholder focuses the element built on it.
    dock->SetPickedItem(row.m_Priority->GetPlaceholder());
    EXPECT_EQ(dock->GetFocusedElement(), row.m_Priority.Get()) << "picked by its placeholder";
    EXPECT_EQ(Tooltip(), "Priority : R10");
}

TEST_F(OrqIsafDockTest, AChangedCompetitorCountReloadsEveryFlag)
{
    COrqIsafDock* dock = NewDock();
    AddOther("Bert");
    dock->Update(m_Boat);
    const CPlugBitmap* first = dock->GetRow(0).m_FlagTexture.Get();
    ASSERT_NE(first, nullptr);
    const CPlugShader* shader = dock->GetRow(0).m_Flag->GetShader();
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shader->GetMap(0), nullptr);
    // The row's flag texture is bound to the first map of the flag's shader.
    EXPECT_EQ(shader->GetMap(0)->GetBitmap(), first) << "the flag on the shader's first map";
    const u32 addresses = dock->GetFlagAddressCount();

    dock->Update(m_Boat);
    EXPECT_EQ(dock->GetRow(0).m_FlagTexture.Get(), first) << "kept while the count stays";
    EXPECT_EQ(dock->GetFlagAddressCount(), addresses);

    AddOther("Cleo");
    dock->Update(m_Boat);
    // Adding a competitor reloads every row's flag; the reload of the two filled rows adds two
    // flag addresses.
    EXPECT_NE(dock->GetRow(0).m_FlagTexture.Get(), first) << "reloaded";
    EXPECT_NE(dock->GetRow(1).m_FlagTexture.Get(), nullptr);
    EXPECT_EQ(dock->GetFlagAddressCount(), addresses + 2);
}
