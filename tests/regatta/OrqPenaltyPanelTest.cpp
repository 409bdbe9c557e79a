// The race HUD's penalty and start panel, results panel and boat information
// panel: the start flags and the gun at each step of the sequence, the
// recall and penalty icons with their rule texts on the rules dock, the lap
// and place texts, the finishing order shown once the local player has
// finished, and the boat's numbers and needles.
#include "regatta/OrqPenaltyPanel.h"
#include "regatta/OrqBoatInfoPanel.h"
#include "regatta/OrqHudNeedle.h"
#include "regatta/OrqIsafDock.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqRadarDock.h"
#include "regatta/OrqResultsPanel.h"
#include "regatta/OrqUIEdit.h"

#include "OrqHudRaceTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Builds a quad that runs from (x, y) to (x + 0.4, y + 0.4) under the given name, so each panel
// element gets its own small square in the solid.
SHudQuad Quad(const std::string& name, f32 x, f32 y)
{
    return NamedQuad(name, x, y, x + 0.4f, y + 0.4f);
}

// "Penal1" to "Penal10", each its own colour (and its own shader).
std::vector<SHudQuad> PenaltyQuads()
{
    std::vector<SHudQuad> quads;
    // Icons are laid out 0.5 apart from x = -5, so "Penal1" sits at -5, "Penal2" at -4.5 and
    // "Penal10" at -0.5, all at y = 2.
    for (u32 k = 0; k < COrqPenaltyPanel::IconCount; ++k)
    {
        SHudQuad quad = Quad("Penal" + std::to_string(k + 1), -5.f + 0.5f * static_cast<f32>(k), 2.f);
        // Only the red channel changes with the index: "Penal4" (k = 3) gets 0.3 and "Penal10"
        // gets 0.9.
        quad.m_Rgb[0] = 0.1f * static_cast<f32>(k);
        quads.push_back(quad);
    }
    return quads;
}

// Gives each results row four quads (place, name, time, flag), with rows stacked 0.5 apart
// downwards from y = 3.
std::vector<SHudQuad> ResultsQuads()
{
    std::vector<SHudQuad> quads;
    for (u32 i = 0; i < COrqResultsPanel::RowCount; ++i)
    {
        // The suffix is "0" followed by the row index, so row 3 is named "position03", "AName03",
        // "time03" and "Aflag03".
        const std::string n = std::to_string(i);
        const f32 y = 3.f - 0.5f * static_cast<f32>(i);
        quads.push_back(Quad("position0" + n, -5.f, y));
        quads.push_back(Quad("AName0" + n, -4.f, y));
        quads.push_back(Quad("time0" + n, -3.f, y));
        quads.push_back(Quad("Aflag0" + n, -2.f, y));
    }
    return quads;
}

// Places the ten boat information elements in one line at y = 0, 0.5 apart from x = -5.
std::vector<SHudQuad> BoatInfoQuads()
{
    std::vector<SHudQuad> quads;
    f32 x = -5.f;
    for (const char* name : {"Vit_Reel", "Vit_Cib", "Vit_Pol", "Vit_VR", "Vit_VA", "Dir_Barre", "Dir_Gite",
                             "Compas", "Dir_VR", "Dir_VA"})
    {
        quads.push_back(Quad(name, x, 0.f));
        x += 0.5f;
    }
    return quads;
}
} // namespace

// Fixture for the penalty panel and the rules dock that shows its rule texts. m_Dock is set only
// by NewPanel.
class OrqPenaltyPanelTest : public COrqHudRaceTest
{
protected:
    // The penalty panel and, linked to it, the rules dock (its solid empty
    // but for the rule text panel).
    COrqPenaltyPanel* NewPanel()
    {
        // The common files and all four panel solids are written before the data is restarted and
        // the race is started, and only then is any panel made.
        WriteCommonFiles();
        WriteColouredSolid(COrqUIPlayer::PenaltySolid, PenaltyQuads());
        WriteColouredSolid(COrqUIPlayer::RulesSolid, {Quad("polySurface34", 0.f, 0.f)});
        WriteColouredSolid(COrqUIPlayer::ResultsSolid, ResultsQuads());
        WriteColouredSolid(COrqUIPlayer::BoatInfoSolid, BoatInfoQuads());
        RestartData();
        StartRace();
        // The rules dock is made first, so the panel made next is linked to it on creation; the
        // last test checks the opposite order.
        m_Dock = m_UI->CreateRulesDock(0);
        COrqPenaltyPanel* panel = m_UI->CreatePenaltyPanel();
        EXPECT_EQ(panel->GetRulesDock(), m_Dock) << "linked by the UI player";
        return panel;
    }

    // The referee's clock at h and one update.
    void At(COrqPenaltyPanel* panel, f32 h)
    {
        // Before the start the race clock counts down in seconds and is negative after it, so 300
        // means five minutes to go and -10 means ten seconds into the race.
        m_Referee->m_RaceClock = h;
        panel->Update(m_Boat);
    }

    static std::string Text(const COrqUIEdit* text) { return text ? text->GetText().GetText() : "<none>"; }
    std::string RuleText() const { return Text(m_Dock->GetRuleText()); }
    // The expected rule text comes from COrqIncident::GetRuleText itself, so the tests follow the
    // rule table rather than fixed strings.
    static std::string RuleTextOf(u32 rule)
    {
        CFastString text;
        COrqIncident::GetRuleText(rule, text);
        return text.GetText();
    }

    COrqIsafDock* m_Dock = nullptr;
};

TEST_F(OrqPenaltyPanelTest, TheStartSequenceFiresTheGunOnceAtEachStep)
{
    COrqPenaltyPanel* panel = NewPanel();
    m_Referee->GetRulesEngine()->m_PavillonI = 1;
    const CPlugShader* classFlag = panel->GetFlagShader(COrqPenaltyPanel::Flag_Class);
    const CPlugShader* flagP = panel->GetFlagShader(COrqPenaltyPanel::Flag_P);
    const CPlugShader* flagI = panel->GetFlagShader(COrqPenaltyPanel::Flag_I);
    ASSERT_NE(classFlag, nullptr);
    EXPECT_EQ(classFlag, panel->GetIcon(4)->GetShader()) << "taken from icon 4";
    EXPECT_EQ(flagI, panel->GetIcon(1)->GetShader());
    EXPECT_FALSE(Shown(panel->GetLapText())) << "hidden until the sequence";
    // The gun state is read once here, so each later call reports only a gun fired by that step's
    // update.
    GunFired();

    struct SStep
    {
        f32 m_Clock;
        u32 m_Phase;
        bool m_Gun;
        bool m_Icons[3];
    };
    // The gun fires only on the first update of each phase (300, 240, 60 and 0). Updates at 260,
    // 100 and -0.5 stay in their phase without a gun. Icon 0 alone shows in phases 1 and 3, three
    // icons in phase 2, and none before 300 or from 0 on.
    const SStep steps[] = {
        {400.f, 0, false, {false, false, false}}, {300.f, 1, true, {true, false, false}},
        {260.f, 1, false, {true, false, false}},  {240.f, 2, true, {true, true, true}},
        {100.f, 2, false, {true, true, true}},    {60.f, 3, true, {true, false, false}},
        {0.f, 4, true, {false, false, false}},    {-0.5f, 4, false, {false, false, false}},
    };
    for (const SStep& step : steps)
    {
        At(panel, step.m_Clock);
        EXPECT_EQ(panel->GetStartPhase(), step.m_Phase) << step.m_Clock;
        EXPECT_EQ(GunFired(), step.m_Gun) << step.m_Clock;
        for (u32 k = 0; k < 3; ++k)
            EXPECT_EQ(Shown(panel->GetIcon(k)), step.m_Icons[k]) << step.m_Clock << " icon " << k;
        if (step.m_Phase == 2)
        {
            EXPECT_EQ(panel->GetIcon(0)->GetShader(), classFlag);
            EXPECT_EQ(panel->GetIcon(1)->GetShader(), flagP);
            EXPECT_EQ(panel->GetIcon(2)->GetShader(), flagI) << "rule 30.1 announced";
        }
        // The lap text appears from 300 s down and stays shown after the start.
        EXPECT_EQ(Shown(panel->GetLapText()), step.m_Clock <= 300.f) << step.m_Clock;
    }
    // The clock is now -0.5. Icon 1 still carries flag I, which it took at the 60 s step, not flag
    // P from phase 2.
    EXPECT_EQ(panel->GetIcon(1)->GetShader(), flagI) << "the last minute turns icon 1 to flag I";
}

TEST_F(OrqPenaltyPanelTest, JoiningTwoHundredSecondsBeforeTheStartEntersStepTwoAtOnce)
{
    COrqPenaltyPanel* panel = NewPanel();
    m_Referee->GetRulesEngine()->m_PavillonI = 0;
    GunFired();
    // Joining at 200 s skips phases 0 and 1. The panel goes straight to phase 2 and fires the gun
    // once for it.
    At(panel, 200.f);
    EXPECT_EQ(panel->GetStartPhase(), 2u);
    EXPECT_TRUE(GunFired());
    EXPECT_TRUE(Shown(panel->GetIcon(0)));
    EXPECT_TRUE(Shown(panel->GetIcon(1)));
    EXPECT_FALSE(Shown(panel->GetIcon(2))) << "no flag I without rule 30.1";
    At(panel, 199.f);
    EXPECT_FALSE(GunFired()) << "one gun";
}

TEST_F(OrqPenaltyPanelTest, SevenPenaltiesShowFiveIconsAndThreeX)
{
    COrqPenaltyPanel* panel = NewPanel();
    // Seven penalties, one more than the icons can show one by one.
    const u32 rules[7] = {OrqRule_10, OrqRule_11, OrqRule_12,  OrqRule_13,
                          OrqRule_14, OrqRule_15, OrqRule_16_1};
    for (u32 rule : rules)
        AddIncident(m_Local, OrqIncident_Penalty, rule);
    // At 400 s the start sequence has not begun, so only the penalty icons and the count show.
    At(panel, 400.f);
    for (u32 k = COrqPenaltyPanel::FirstPenaltyIcon; k < COrqPenaltyPanel::IconCount; ++k)
    {
        EXPECT_TRUE(Shown(panel->GetIcon(k))) << k;
        // All five penalty icons are black until the boat is racing.
        EXPECT_EQ(Emissive(panel->GetIcon(k)), Rgb(0, 0, 0)) << "black before the rules apply";
    }
    EXPECT_EQ(panel->GetShownPenaltyCount(), 5u);
    // Icons 5 to 8 take the first four penalties and icon 9 stands for the other three, which
    // gives "3x".
    EXPECT_EQ(Text(panel->GetCountText()), "3x");
    EXPECT_TRUE(Shown(panel->GetCountText()));
    EXPECT_FALSE(Shown(panel->GetLapText())) << "nothing else above 300 s";

    // Racing away from its mark in a penalty turn.
    m_Local->SetStatus(COrqReferee::Status_Racing);
    m_Local->SetMark(m_Regatta->GetCourseComponent(2));
    m_Local->m_PenaltyTurn.m_Active = 1;
    At(panel, -10.f);
    // While racing in a penalty turn, icon 5 turns (0.75, 0.5, 0.75) and the last icon turns
    // white.
    EXPECT_EQ(Emissive(panel->GetIcon(5)), Rgb(0.75f, 0.5f, 0.75f));
    EXPECT_EQ(Emissive(panel->GetIcon(9)), Rgb(1, 1, 1)) << "the last one white";

    // Icons 5 to 8 speak for their own penalties, icon 9 for the last one.
    panel->OnElementPress(panel->GetIcon(6));
    // Icon 6 is the second penalty icon, so it shows the second penalty's rule, OrqRule_11.
    EXPECT_EQ(RuleText(), RuleTextOf(OrqRule_11));
    panel->OnElementRelease(panel->GetIcon(6));
    EXPECT_FALSE(m_Dock->IsRuleTextShown());
    panel->OnElementPress(panel->GetIcon(9));
    EXPECT_EQ(RuleText(), RuleTextOf(OrqRule_16_1)) << "the last penalty, as its tooltip";
    panel->OnElementRelease(panel->GetIcon(9));
    // Focusing an icon shows the incident's own text in the UI message, while pressing it shows
    // the rule text. Icon 9 uses the seventh incident, index 6.
    panel->SetFocusedElement(panel->GetIcon(9));
    CFastString last;
    m_Local->m_Incidents[6]->GetText(last);
    EXPECT_STREQ(m_UI->GetMessage().GetText().GetText(), last.GetText());
}

TEST_F(OrqPenaltyPanelTest, TheRecallFlagShowsRule301DuringFlagIElse291)
{
    COrqPenaltyPanel* panel = NewPanel();
    m_Referee->GetRulesEngine()->m_PavillonI = 1;
    AddIncident(m_Local, OrqIncident_RecallFlagI, OrqRule_30_1);
    At(panel, 30.f);
    COrqUIBase* recall = panel->GetIcon(COrqPenaltyPanel::RecallIcon);
    EXPECT_TRUE(Shown(recall));
    // The recall icon uses the flag X shader, and focusing it shows the SlotFlagX language string.
    EXPECT_EQ(recall->GetShader(), panel->GetFlagShader(COrqPenaltyPanel::Flag_X));
    panel->SetFocusedElement(recall);
    EXPECT_STREQ(m_UI->GetMessage().GetText().GetText(),
                 COrqLanguage::GetString(COrqPenaltyPanel::SlotFlagX));

    struct SCase
    {
        f32 m_Clock;
        u32 m_PavillonI;
        u32 m_Rule;
    };
    const SCase cases[] = {
        {30.f, 1, OrqRule_30_1},  // the last minute under flag I
        {-10.f, 1, OrqRule_29_1}, // after the start
        {120.f, 1, OrqRule_29_1}, // before the last minute
        {30.f, 0, OrqRule_29_1},  // without the rule
    };
    for (const SCase& c : cases)
    {
        m_Referee->GetRulesEngine()->m_PavillonI = c.m_PavillonI;
        // The clock is set without an update: the press itself reads the clock and the flag state
        // to choose the rule.
        m_Referee->m_RaceClock = c.m_Clock;
        panel->OnElementPress(recall);
        EXPECT_TRUE(m_Dock->IsRuleTextShown());
        EXPECT_EQ(RuleText(), RuleTextOf(c.m_Rule)) << c.m_Clock << " " << c.m_PavillonI;
        panel->OnElementRelease(recall);
        EXPECT_FALSE(m_Dock->IsRuleTextShown());
    }
    // Checks that the two rule texts differ, so the cases above can tell the two rules apart.
    ASSERT_NE(RuleTextOf(OrqRule_30_1), RuleTextOf(OrqRule_29_1));
}

TEST_F(OrqPenaltyPanelTest, LapAndPlaceTexts)
{
    COrqPenaltyPanel* panel = NewPanel();
    // Three laps, plus a second boat, so the place reads out of 2 boats.
    m_Referee->SetLapCount(3);
    AddOther("Bert");
    At(panel, 100.f);
    // Before the start the lap count is 0. From the start it reads lap 1, and the place stays
    // hidden until the boat has a place.
    EXPECT_EQ(Text(panel->GetLapText()), "Lap: 0/3");
    EXPECT_TRUE(Shown(panel->GetLapText()));
    EXPECT_FALSE(Shown(panel->GetPlaceText()));
    At(panel, -5.f);
    EXPECT_EQ(Text(panel->GetLapText()), "Lap: 1/3");
    EXPECT_FALSE(Shown(panel->GetPlaceText())) << "no place yet";
    // Place 2 and one added lap give "Lap: 2/3" and "Pos: 2/2" on the next update.
    m_Local->SetPlace(2);
    m_Local->AddLap();
    At(panel, -6.f);
    EXPECT_EQ(Text(panel->GetLapText()), "Lap: 2/3");
    EXPECT_EQ(Text(panel->GetPlaceText()), "Pos: 2/2");
    EXPECT_TRUE(Shown(panel->GetPlaceText()));
    // The lap text is drawn yellow (1, 1, 0).
    const f32* yellow = panel->GetLapText()->GetColorRGB();
    EXPECT_EQ((std::vector<f32>{yellow[0], yellow[1], yellow[2]}), Rgb(1, 1, 0));
    // The lap text is placed at the panel's LapPosition height, and the count text at
    // CountPosition's x.
    EXPECT_EQ(panel->GetLapText()->GetElementTree()->GetLocation().m_Trans.y,
              COrqPenaltyPanel::LapPosition.y);
    EXPECT_EQ(panel->GetCountText()->GetElementTree()->GetLocation().m_Trans.x,
              COrqPenaltyPanel::CountPosition.x);
}

TEST_F(OrqPenaltyPanelTest, ResultsAppearOnceTheLocalPlayerHasFinished)
{
    NewPanel();
    COrqResultsPanel* results = m_UI->CreateResultsPanel();
    EXPECT_FALSE(results->IsShown());
    // Place texts are filled when the panel is made: row index 3 reads "4".
    EXPECT_STREQ(results->GetRow(3).m_Place->GetText().GetText(), "4");
    COrqISAFRuleEngine* engine = m_Referee->GetRulesEngine();
    COrqCompetitor* bert = AddOther("Bert", 0.f, 0.f, 0.f, 5);
    // The finish time is the negative race clock. -60 becomes "00:01:00.00" in the row.
    engine->FinishBoat(bert, -60.f);
    results->Update(m_Boat);
    EXPECT_FALSE(results->IsShown()) << "others finished, not the local player";

    // The panel appears only once the local player's own finish is in the results.
    engine->FinishBoat(m_Local, -65.37f);
    results->Update(m_Boat);
    EXPECT_TRUE(results->IsShown());
    const COrqResultsPanel::SRow& first = results->GetRow(0);
    const COrqResultsPanel::SRow& second = results->GetRow(1);
    // Rows follow the order of finishing: Bert at -60 before Local at -65.37.
    EXPECT_STREQ(first.m_Name->GetText().GetText(), "Bert");
    EXPECT_STREQ(second.m_Name->GetText().GetText(), "Local");
    EXPECT_STREQ(second.m_Time->GetText().GetText(), "00:01:05.37");
    EXPECT_STREQ(first.m_Time->GetText().GetText(), "00:01:00.00");
    // A green channel of 0 marks the local row red. Other rows keep green at 1.
    EXPECT_EQ(second.m_Time->GetColorRGB()[1], 0.f) << "the local row red";
    EXPECT_EQ(first.m_Time->GetColorRGB()[1], 1.f);
    EXPECT_TRUE(Shown(second.m_Flag.Get()));
    // Row 2 is hidden because there are only two finishers.
    EXPECT_FALSE(Shown(results->GetRow(2).m_Name.Get()));
    // The two finishers give two cached flags.
    EXPECT_EQ(results->GetCachedFlagCount(), 2u) << "one per flag code";
    const u32 addresses = results->GetFlagAddressCount();
    results->Update(m_Boat);
    EXPECT_EQ(results->GetCachedFlagCount(), 2u);
    // A second update with unchanged results puts no flag address again.
    EXPECT_EQ(results->GetFlagAddressCount(), addresses) << "unchanged flags are not put again";

    // Nine finishers (one over the rows): eight rows, nothing overruns.
    for (u32 k = 0; k < 7; ++k)
        engine->FinishBoat(AddOther(("Boat" + std::to_string(k)).c_str(), 0.f, 0.f, 0.f, 5), -70.f - k);
    // Nine results, one more than RowCount. All eight rows are filled, and the ninth result gets
    // no row beyond them.
    ASSERT_EQ(engine->GetResults().GetCount(), 9u);
    results->Update(m_Boat);
    for (u32 i = 0; i < COrqResultsPanel::RowCount; ++i)
        EXPECT_TRUE(Shown(results->GetRow(i).m_Name.Get())) << i;
    // The seven added boats add no cache entry, so their flag code is already cached.
    EXPECT_EQ(results->GetCachedFlagCount(), 2u);
}

// A boat that leaves the race before it finished (a guest gone from a
// network race) keeps a row after the finishers: no place, its name and
// "Retired", never in the local player's red; a boat that leaves after its
// finish keeps its place.
TEST_F(OrqPenaltyPanelTest, ABoatThatLeftUnfinishedIsListedAsRetiredAfterTheFinishers)
{
    NewPanel();
    COrqResultsPanel* results = m_UI->CreateResultsPanel();
    COrqISAFRuleEngine* engine = m_Referee->GetRulesEngine();
    COrqCompetitor* cleo = AddOther("Cleo", 0.f, 0.f, 0.f, 5);
    COrqCompetitor* dave = AddOther("Dave", 0.f, 0.f, 0.f, 5);
    // Cleo finishes and then leaves, while Dave leaves without finishing.
    engine->FinishBoat(cleo, -60.f);
    m_Referee->RemoveCompetitor(cleo->GetPlayer());
    m_Referee->RemoveCompetitor(dave->GetPlayer());
    results->Update(m_Boat);
    EXPECT_FALSE(results->IsShown()) << "the local player still sails";

    engine->FinishBoat(m_Local, -65.f);
    results->Update(m_Boat);
    ASSERT_TRUE(results->IsShown());
    struct SRowText
    {
        const char* m_Place;
        const char* m_Name;
        const char* m_Time;
        f32 m_Green;
    };
    // The retired boat comes after the finishers with place "-" and time "Retired". Its time is
    // not red even though the local player is above it.
    const SRowText expected[] = {
        {"1", "Cleo", "00:01:00.00", 1.f}, {"2", "Local", "00:01:05.00", 0.f}, {"-", "Dave", "Retired", 1.f}};
    for (u32 i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const COrqResultsPanel::SRow& row = results->GetRow(i);
        EXPECT_TRUE(Shown(row.m_Name.Get()));
        EXPECT_STREQ(row.m_Place->GetText().GetText(), expected[i].m_Place);
        EXPECT_STREQ(row.m_Name->GetText().GetText(), expected[i].m_Name);
        EXPECT_STREQ(row.m_Time->GetText().GetText(), expected[i].m_Time);
        EXPECT_EQ(row.m_Time->GetColorRGB()[1], expected[i].m_Green);
    }
    EXPECT_FALSE(Shown(results->GetRow(3).m_Name.Get()));

    // A later finisher takes the row before the retired one, which moves on.
    engine->FinishBoat(AddOther("Emma", 0.f, 0.f, 0.f, 5), -70.f);
    results->Update(m_Boat);
    EXPECT_STREQ(results->GetRow(2).m_Place->GetText().GetText(), "3");
    EXPECT_STREQ(results->GetRow(2).m_Name->GetText().GetText(), "Emma");
    EXPECT_STREQ(results->GetRow(3).m_Place->GetText().GetText(), "-");
    EXPECT_STREQ(results->GetRow(3).m_Time->GetText().GetText(), "Retired");
}

// Two copies of the game both start with the default player name: a finish
// of another player who has the local player's name is not the local one.
TEST_F(OrqPenaltyPanelTest, AnotherPlayerOfTheSameNameIsNotTheLocalOne)
{
    NewPanel();
    // Every player of a race has its information (its flag, boat, kind).
    CMwNodRef<COrqPlayerInfo> localInfo(new COrqPlayerInfo);
    m_Player->SetPlayerInfo(localInfo.Get());
    COrqResultsPanel* results = m_UI->CreateResultsPanel();
    COrqISAFRuleEngine* engine = m_Referee->GetRulesEngine();
    COrqCompetitor* namesake = AddOther("Local", 0.f, 0.f, 0.f, 5);
    engine->FinishBoat(namesake, -60.f);
    results->Update(m_Boat);
    EXPECT_FALSE(results->IsShown()) << "the namesake finished, not the local player";

    engine->FinishBoat(m_Local, -65.f);
    results->Update(m_Boat);
    ASSERT_TRUE(results->IsShown());
    EXPECT_STREQ(results->GetRow(0).m_Name->GetText().GetText(), "Local");
    // Both rows are named "Local", but only the second row, the local player's own finish, is red.
    EXPECT_STREQ(results->GetRow(1).m_Name->GetText().GetText(), "Local");
    EXPECT_EQ(results->GetRow(0).m_Time->GetColorRGB()[1], 1.f);
    EXPECT_EQ(results->GetRow(1).m_Time->GetColorRGB()[1], 0.f) << "the local row red";

    // Without player information on either side the name decides.
    CMwNodRef<COrqPairRecord> anonymous(new COrqPairRecord);
    anonymous->m_Name = "Local";
    CMwNodRef<COrqPlayerInfo> info(new COrqPlayerInfo);
    // A record without information matches on the name alone, even when local information is
    // given.
    EXPECT_TRUE(COrqResultsPanel::IsLocalResult(*anonymous, CFastString("Local"), info.Get()));
    // Different names with no information on either side do not match.
    EXPECT_FALSE(COrqResultsPanel::IsLocalResult(*anonymous, CFastString("Other"), nullptr));
    anonymous->m_PlayerInfo = info.Get();
    // When the record's information is the local information, it matches even under another name.
    EXPECT_TRUE(COrqResultsPanel::IsLocalResult(*anonymous, CFastString("Other"), info.Get()));
    // With no local information, the name decides again.
    EXPECT_TRUE(COrqResultsPanel::IsLocalResult(*anonymous, CFastString("Local"), nullptr));
    // Leaves the player without the information this test made.
    m_Player->SetPlayerInfo(nullptr);
}

TEST_F(OrqPenaltyPanelTest, RaceTimesOfTheResults)
{
    // FormatRaceTime writes the clock's magnitude as hh:mm:ss.cc. For example, -3725.5 s is 1 h, 2
    // min and 5.5 s, which gives "01:02:05.50".
    const struct
    {
        f32 m_Time;
        const char* m_Text;
    } cases[] = {
        {-65.37f, "00:01:05.37"},
        {-3725.5f, "01:02:05.50"},
        {-0.25f, "00:00:00.25"},
        {-59.f, "00:00:59.00"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(COrqResultsPanel::FormatRaceTime(c.m_Time).GetText(), c.m_Text) << c.m_Time;
}

TEST_F(OrqPenaltyPanelTest, BoatInformation)
{
    NewPanel();
    COrqBoatInfoPanel* info = m_UI->CreateBoatInfoPanel();
    m_Boat->m_fSpeed = 6.f;
    m_Boat->m_fVmgSpeed = 3.f;
    m_Boat->m_fVentIntense = 12.34f;
    m_Boat->m_fApparantWindIntensity = 15.06f;
    m_Boat->m_fGite = 0.2f;
    m_Boat->m_fIncidentWindDir = 0.5f;
    m_Boat->m_fApparentWindDir = -0.25f;
    // The UI player's update drives the info panel; no panel update is called directly.
    m_UI->Update();
    const struct
    {
        u32 m_Text;
        const char* m_Value;
    } texts[] = {
        {COrqBoatInfoPanel::Text_Speed, "10.0"},
        {COrqBoatInfoPanel::Text_MadeGood, "5.0"},
        {COrqBoatInfoPanel::Text_TrueWind, "12.3"},
        {COrqBoatInfoPanel::Text_ApparentWind, "15.1"},
    };
    for (const auto& t : texts)
        EXPECT_STREQ(info->GetText(t.m_Text)->GetText().GetText(), t.m_Value) << t.m_Text;
    const struct
    {
        u32 m_Needle;
        f32 m_Angle;
    } needles[] = {
        {COrqBoatInfoPanel::Needle_Heel, 0.2f},           {COrqBoatInfoPanel::Needle_TrueWind, 0.5f},
        {COrqBoatInfoPanel::Needle_ApparentWind, -0.25f}, {COrqBoatInfoPanel::Needle_Helm, 0.f},
        {COrqBoatInfoPanel::Needle_Compass, 0.f},
    };
    for (const auto& n : needles)
    {
        const COrqHudNeedle* needle = info->GetNeedle(n.m_Needle);
        ASSERT_NE(needle->GetElementTree(), nullptr) << n.m_Needle;
        GmIso4 expected = needle->GetAuthoredLocation();
        expected.RotateZ(n.m_Angle);
        const GmIso4& actual = needle->GetElementTree()->GetLocation();
        // Compares all nine entries of the 3 by 3 rotation within 1e-6.
        for (u32 i = 0; i < 9; ++i)
            EXPECT_NEAR(actual.m_Rot.m[i], expected.m_Rot.m[i], 1e-6f) << n.m_Needle;
    }
}

TEST_F(OrqPenaltyPanelTest, TheUIPlayerMakesEveryPanelAndRunsItsUpdate)
{
    NewPanel();
    m_UI->CreateResultsPanel();
    m_UI->CreateRadarDock(0);
    m_UI->CreateCompassDock(0);
    m_UI->CreateBoatInfoPanel();
    const struct
    {
        u32 m_Part;
        bool m_Made;
    } parts[] = {
        {COrqUIPlayer::Hud_Rules,
         dynamic_cast<COrqIsafDock*>(m_UI->GetHudPart(COrqUIPlayer::Hud_Rules)) != nullptr},
        {COrqUIPlayer::Hud_Penalty,
         dynamic_cast<COrqPenaltyPanel*>(m_UI->GetHudPart(COrqUIPlayer::Hud_Penalty)) != nullptr},
        {COrqUIPlayer::Hud_Results,
         dynamic_cast<COrqResultsPanel*>(m_UI->GetHudPart(COrqUIPlayer::Hud_Results)) != nullptr},
        {COrqUIPlayer::Hud_BoatInfo,
         dynamic_cast<COrqBoatInfoPanel*>(m_UI->GetHudPart(COrqUIPlayer::Hud_BoatInfo)) != nullptr},
    };
    for (const auto& p : parts)
        EXPECT_TRUE(p.m_Made) << p.m_Part;
    // The radar dock is stored under Panel_Radar with the handle "dockRadar".
    EXPECT_STREQ(m_UI->GetPanelDock(COrqUIPlayer::Panel_Radar)->GetHandleName().GetText(), "dockRadar");

    // A penalty panel made before its rules dock is linked to it as well.
    auto* penalty = static_cast<COrqPenaltyPanel*>(m_UI->GetHudPart(COrqUIPlayer::Hud_Penalty));
    CMwNodRef<COrqUIPlayer> other(new COrqUIPlayer);
    m_Player->SetUI(other.Get());
    other->Init(nullptr, GmVec3{0.f, 0.f, 0.f});
    COrqPenaltyPanel* first = other->CreatePenaltyPanel();
    // The panel starts unlinked, and making the dock afterwards links it.
    EXPECT_EQ(first->GetRulesDock(), nullptr);
    COrqIsafDock* dock = other->CreateRulesDock(1);
    EXPECT_EQ(first->GetRulesDock(), dock);
    m_Player->SetUI(m_UI.Get());

    // The UI player's frame reaches the panels.
    m_Referee->m_RaceClock = 250.f;
    m_UI->Update();
    EXPECT_EQ(penalty->GetStartPhase(), 1u);
}
