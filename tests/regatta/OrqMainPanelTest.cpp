// The race HUD's main panel: its elements and shared button shaders, the
// chronometer's states, the race time and the countdown, the gauges, the
// helm and trim indicators, the sail buttons' highlight and tooltips, and the
// helm and sail clicks.
#include "regatta/OrqMainPanel.h"

#include "geometry/GmMath.h"
#include "regatta/OrqHudSlider.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqUIEdit.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/boat/BoatParam.h"
#include "scene/boat/Voile.h"

#include "OrqHudTestUtil.h"
#include "foundation/MwMemberTestUtil.h"
#include "regatta/OrqHeelDock.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using P = COrqMainPanel;

// The panel: buttons as unit squares in a row, the bars, the text
// placeholders and the indicators.
const std::vector<SHudRect> MainRects = {
    {"chronoStart", -5, 3, -4.5f, 3.5f},
    {"chronoReset", -4, 3, -3.5f, 3.5f},
    {"chrono", -3, 3, 0, 3.5f},
    {"timer", 0.5f, 3, 3.5f, 3.5f},
    {"heel", -5, 2, -4, 2.5f},
    {"heading", -3.5f, 2, -2.5f, 2.5f},
    {"bspd", -2, 2, -1, 2.5f},
    {"tgspd", -0.5f, 2, 0.5f, 2.5f},
    {"pospd", 1, 2, 2, 2.5f},
    {"twspd", 2.5f, 2, 3.5f, 2.5f},
    {"twagl", 4, 2, 5, 2.5f},
    {"barreIndicatorCurrent", 0, -3, 0.1f, -2.9f},
    {"barreIndicatorGoal", 0, -3.2f, 0.1f, -3.1f},
    {"barreReset", -5, 1, -4.5f, 1.5f},
    {"barreLeft", -4, 1, -3.5f, 1.5f},
    {"barreRight", -3, 1, -2.5f, 1.5f},
    // Right edge at x = 3.
    {"barre", -1, -3.5f, 3, -3.3f},
    {"voileIndicatorCurrent", 4, -4, 4.1f, -3.9f},
    {"voileIndicatorGoal", 4.2f, -4, 4.3f, -3.9f},
    {"border", -2, 1, -1.5f, 1.5f},
    {"choquer", -1, 1, -0.5f, 1.5f},
    // From y = -4 to y = -2.
    {"voile", 4.5f, -4, 5, -2},
    {"voileButton1", 0, 0, 0.5f, 0.5f},
    {"voileButton2", 1, 0, 1.5f, 0.5f},
    {"voileButton3", 2, 0, 2.5f, 0.5f},
    {"voileButton4", 3, 0, 3.5f, 0.5f},
    {"status", -5, -1, 5, -0.5f},
    {"replayLight", -5, 3.6f, -4.8f, 3.8f},
    {"replayTime", -4.7f, 3.6f, -3.5f, 3.8f},
};

std::string Shown(const P& panel, u32 element)
{
    return panel.GetText(element)->GetDisplayedText().GetText();
}

f32 SliderOffset(const P& panel, u32 element, u32 axis)
{
    const COrqHudSlider* slider = panel.GetSlider(element);
    const GmVec3& now = slider->GetElementTree()->GetLocation().m_Trans;
    const GmVec3& authored = slider->GetAuthoredLocation().m_Trans;
    return axis == 0 ? now.x - authored.x : now.y - authored.y;
}
} // namespace

class OrqMainPanelTest : public COrqHudTest
{
protected:
    OrqMainPanelTest()
    {
        WriteCommonFiles();
        WriteSolid("UIMain.Solid.knv", MainRects);
        RestartData();
    }

    P* NewPanel()
    {
        NewHud();
        return m_UI->CreateMainPanel();
    }

    void Click(P* panel, u32 element) { panel->OnElementAction(panel->GetElement(element)); }

    // A regatta as the game's current one, `remaining` seconds before the start.
    void SetRemaining(f32 remaining)
    {
        if (!m_Regatta)
        {
            m_Regatta = new COrqRegatta;
            Game().SetCurrentRegatta(m_Regatta.Get());
        }
        m_Regatta->SetRemainingTime(remaining);
    }

    // Genoa and code 0 carried, no spinnaker nor staysail.
    void GiveSails()
    {
        for (u32 kind : {CSceneToyBoat::Sail_VoileAvant, CSceneToyBoat::Sail_Code0})
        {
            m_Sails.emplace_back(new CVoile);
            m_Sails.back()->m_eSailType = kind;
        }
        std::vector<CVoile*> raw;
        for (auto& sail : m_Sails)
            raw.push_back(sail.Get());
        m_Boat->SetSails(raw.data(), static_cast<u32>(raw.size()));
    }

    std::string Line() const { return m_UI->GetMessage().GetText().GetText(); }

    CMwNodRef<COrqRegatta> m_Regatta;
    std::vector<CMwNodRef<CVoile>> m_Sails;
};

TEST_F(OrqMainPanelTest, ElementsAndSharedShaders)
{
    P* panel = NewPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(m_UI->GetMainPanel(), panel);
    for (u32 i = 0; i < P::ElementCount; ++i)
        EXPECT_NE(panel->GetElement(i)->GetElementTree(), nullptr) << i;

    // Texts: lines x characters, style flags and fonts of their table row.
    // The message line: two lines broken between words.
    struct SText
    {
        u32 m_Element;
        u32 m_Lines;
        u32 m_Chars;
        u32 m_Flags;
    };
    for (const SText& t : {SText{P::El_Chrono, 1, 11, 0x41400000}, SText{P::El_Timer, 1, 12, 0x41400000},
                           SText{P::El_Heel, 1, 3, 0x41600000}, SText{P::El_BoatSpeed, 1, 5, 0x41600000},
                           SText{P::El_WindAngle, 1, 4, 0x41600000}, SText{P::El_Status, 2, 62, 0x43400000},
                           SText{P::El_ReplayTime, 1, 11, 0x41400000}})
    {
        const COrqUIEdit* text = panel->GetText(t.m_Element);
        EXPECT_EQ(text->GetMaxLines(), t.m_Lines) << t.m_Element;
        EXPECT_EQ(text->GetCharsPerLine(), t.m_Chars) << t.m_Element;
        EXPECT_EQ(text->GetStyleFlags(), t.m_Flags) << t.m_Element;
    }
    EXPECT_EQ(Shown(*panel, P::El_Chrono), "00:00:00.00");
    EXPECT_FALSE(panel->GetText(P::El_Status)->GetPlaceholder()->IsVisible())
        << "the status placeholder hides";
    EXPECT_TRUE(panel->GetText(P::El_Timer)->GetPlaceholder()->IsVisible());
    EXPECT_FLOAT_EQ(panel->GetText(P::El_Status)->GetCharRatio(), 1.2f);
    EXPECT_NE(panel->GetText(P::El_Chrono)->GetFont(), panel->GetText(P::El_Heading)->GetFont())
        << "the digits' own font on chrono, the panel's on heading";

    // The four shaders loaded once, shared by a second panel, released with
    // the last one.
    CPlugShader* focus = P::GetButtonShader(P::Shader_Focus);
    for (u32 s = 0; s < P::ShaderCount; ++s)
        ASSERT_NE(P::GetButtonShader(s), nullptr) << s;
    {
        CMwNodRef<P> second = new P;
        EXPECT_EQ(P::GetButtonShader(P::Shader_Focus), focus);
    }
    EXPECT_EQ(P::GetButtonShader(P::Shader_Focus), focus) << "the first panel still holds them";

    // The genoa's button starts selected and takes no hover highlight.
    EXPECT_EQ(panel->GetSelectedSail(), 1u);
    EXPECT_EQ(panel->GetSelectedButton(), panel->GetElement(P::El_VoileButton2));
    EXPECT_EQ(panel->GetElement(P::El_VoileButton2)->GetElementTree()->GetShader(),
              P::GetButtonShader(P::Shader_Selected));
    EXPECT_EQ(panel->GetHoverShader(1), nullptr);
    EXPECT_EQ(panel->GetHoverShader(0), focus);

    m_UI = nullptr;
    m_Players.clear();
    EXPECT_EQ(P::GetButtonShader(P::Shader_Focus), nullptr) << "released with the last panel";
}

TEST_F(OrqMainPanelTest, ChronometerStatesAndTransitions)
{
    P* panel = NewPanel();
    auto state = [&]
    {
        return std::string(panel->IsChronoRunning()  ? "running"
                           : panel->IsChronoFrozen() ? "frozen"
                                                     : "stopped");
    };

    Frame(1000);
    Click(panel, P::El_ChronoStart); // stopped -> running from zero
    EXPECT_EQ(state(), "running");
    Frame(1500);
    panel->Update(nullptr);
    EXPECT_EQ(Shown(*panel, P::El_Chrono), "00:00:01.50");

    Click(panel, P::El_ChronoReset); // running -> frozen
    EXPECT_EQ(state(), "frozen");
    // Frozen: the display blinks at 1 Hz while the time runs underneath.
    Frame(100); // 1600 ms since the start
    panel->Update(nullptr);
    EXPECT_EQ(Shown(*panel, P::El_Chrono), "00:00:01.50") << "the display is frozen";
    EXPECT_TRUE(panel->GetText(P::El_Chrono)->GetElementTree()->IsVisible());
    Frame(400); // 2000 ms: mod 1000 = 0
    panel->Update(nullptr);
    EXPECT_FALSE(panel->GetText(P::El_Chrono)->GetElementTree()->IsVisible());

    Click(panel, P::El_ChronoReset); // frozen -> running, same start
    EXPECT_EQ(state(), "running");
    Frame(250);
    panel->Update(nullptr);
    EXPECT_EQ(Shown(*panel, P::El_Chrono), "00:00:02.25") << "the time counted from the old start";
    EXPECT_TRUE(panel->GetText(P::El_Chrono)->GetElementTree()->IsVisible());

    Click(panel, P::El_ChronoStart); // running -> stopped, the last time kept
    EXPECT_EQ(state(), "stopped");
    Frame(700);
    panel->Update(nullptr);
    EXPECT_EQ(Shown(*panel, P::El_Chrono), "00:00:02.25");

    Click(panel, P::El_ChronoReset); // stopped -> stopped at zero
    EXPECT_EQ(state(), "stopped");
    EXPECT_EQ(Shown(*panel, P::El_Chrono), "00:00:00.00");
    EXPECT_EQ(panel->GetChronoStart(), GameTime());

    Click(panel, P::El_ChronoStart);
    Frame(300);
    Click(panel, P::El_ChronoReset);
    Frame(300);
    panel->Update(nullptr);
    Click(panel, P::El_ChronoStart); // frozen -> stopped at zero
    EXPECT_EQ(state(), "stopped");
    EXPECT_EQ(Shown(*panel, P::El_Chrono), "00:00:00.00");
    EXPECT_EQ(panel->GetChronoStart(), GameTime());
}

TEST_F(OrqMainPanelTest, RaceTimeAndCountdown)
{
    P* panel = NewPanel();
    CMwNodRef<CSceneMobil> countdown = panel->GetCountdown();
    ASSERT_NE(countdown.Get(), nullptr) << "made when the panel entered the HUD scene";
    EXPECT_EQ(countdown->GetScene(), m_UI->GetHudScene());
    ASSERT_NE(countdown->GetTree(), nullptr);
    // Centred horizontally, 2 units below the middle.
    const GmBox& box = countdown->GetTree()->GetBBox();
    const GmIso4& where = *countdown->GetLocation();
    EXPECT_NEAR(where.m_Trans.x + box.m_Center.x, 0.f, 1e-5f);
    EXPECT_NEAR(where.m_Trans.y + box.m_Center.y, -2.f, 1e-5f);

    SetRemaining(65.37f);
    panel->Update(nullptr);
    EXPECT_EQ(Shown(*panel, P::El_Timer), "-00:01:05.37");
    EXPECT_EQ(std::string(panel->GetCountdownText().GetText()), "1:05.37");
    EXPECT_FLOAT_EQ(panel->GetCountdownColour()[1], 1.f) << "white";

    // The last ten seconds: red on even quarters of a second.
    struct SCase
    {
        f32 m_Remaining;
        bool m_Red;
    };
    for (const SCase& c : {SCase{12.0f, false}, SCase{9.9f, false}, SCase{9.7f, true}, SCase{9.45f, false},
                           SCase{9.2f, true}, SCase{0.1f, true}})
    {
        SetRemaining(c.m_Remaining);
        panel->Update(nullptr);
        const f32* colour = panel->GetCountdownColour();
        EXPECT_FLOAT_EQ(colour[0], 1.f) << c.m_Remaining;
        EXPECT_FLOAT_EQ(colour[1], c.m_Red ? 0.f : 1.f) << c.m_Remaining;
        EXPECT_FLOAT_EQ(colour[2], c.m_Red ? 0.f : 1.f) << c.m_Remaining;
        // Drawn in that colour: the visual shows its vertices' colour.
        const CPlugVisual* visual = countdown->GetTree()->GetVisual();
        ASSERT_NE(visual, nullptr);
        EXPECT_TRUE(visual->HasFlag(CPlugVisual::Flag_UseColorVertex)) << c.m_Remaining;
    }
    EXPECT_EQ(std::string(panel->GetCountdownText().GetText()), "0:00.10");

    // The start: the countdown goes, the race time counts up.
    SetRemaining(-0.5f);
    panel->Update(nullptr);
    EXPECT_EQ(panel->GetCountdown(), nullptr);
    EXPECT_EQ(Shown(*panel, P::El_Timer), "00:00:00.50");
    EXPECT_EQ(countdown->GetScene(), nullptr) << "out of the HUD scene";
}

TEST_F(OrqMainPanelTest, GaugesAndIndicators)
{
    P* panel = NewPanel();
    m_Boat->m_fGite = GmPi / 6.0f;
    m_Boat->m_fHeading = GmPi / 2.0f;
    m_Boat->m_fSpeed = 6.0f;
    m_Boat->m_fVmgSpeed = -1.5f;
    m_Boat->m_fVentIntense = 12.34f;
    m_Boat->m_fIncidentWindDir = -GmPi / 4.0f;
    m_Boat->m_fAngleBarre = 1.2f;               // beyond a quarter of pi: clamped to 1
    m_Boat->m_fTargetAngleBarre = -GmPi / 8.0f; // -0.5
    const CBoatParam* param = m_Boat->GetBoatParam();
    m_Boat->m_fSheetLetOut = (param->m_MaxBorder + param->m_MaxChoquer) * 0.5f; // half eased
    m_UI->Update();

    EXPECT_EQ(Shown(*panel, P::El_Heel), "30");
    EXPECT_EQ(Shown(*panel, P::El_Heading), "90");
    EXPECT_EQ(Shown(*panel, P::El_BoatSpeed), "10.0") << "x 1.667";
    EXPECT_EQ(Shown(*panel, P::El_MadeGood), "-2.6") << "x 1.667, floored";
    EXPECT_EQ(Shown(*panel, P::El_WindSpeed), "12.3") << "unconverted";
    EXPECT_EQ(Shown(*panel, P::El_WindAngle), "-45");
    CFastString polar;
    FormatNumber(polar, m_Boat->GetDisplayPolarSpeed(), 1);
    EXPECT_EQ(Shown(*panel, P::El_PolarSpeed), polar.GetText());

    EXPECT_NEAR(SliderOffset(*panel, P::El_BarreIndicatorCurrent, 0), 5.23f, 1e-5f);
    EXPECT_NEAR(SliderOffset(*panel, P::El_BarreIndicatorGoal, 0), -2.615f, 1e-5f);
    EXPECT_NEAR(SliderOffset(*panel, P::El_VoileIndicatorCurrent, 1), 3.135f, 1e-5f);

    // Direct setters: helm values clamped, trim target unclamped.
    panel->SetHelmTarget(-7.f);
    EXPECT_NEAR(SliderOffset(*panel, P::El_BarreIndicatorGoal, 0), -5.23f, 1e-5f);
    panel->SetSailTarget(2.f);
    EXPECT_NEAR(SliderOffset(*panel, P::El_VoileIndicatorGoal, 1), 9.405f, 1e-4f);
}

TEST_F(OrqMainPanelTest, SailButtonsHighlightTooltipsAndClicks)
{
    P* panel = NewPanel();
    GiveSails();
    CPlugShader* focus = P::GetButtonShader(P::Shader_Focus);
    CPlugShader* selected = P::GetButtonShader(P::Shader_Selected);
    CPlugShader* normal = P::GetButtonShader(P::Shader_Normal);

    // Tooltips on the message line, not logged.
    struct SCase
    {
        u32 m_Element;
        const char* m_Tooltip;
    };
    for (const SCase& c :
         {SCase{P::El_VoileButton1, "Sail not available on this ship"},
          SCase{P::El_VoileButton2, "Genoa/Solent  (Current Sail)"},
          SCase{P::El_VoileButton3, "Hoist  Code 0/Gennaker"}, SCase{P::El_ChronoStart, "Timer Start"},
          SCase{P::El_Heel, "Heel"}, SCase{P::El_Barre, ""}})
    {
        m_UI->GetMessage().Show("x", 0, 1, 0);
        panel->SetPickedItem(panel->GetElement(c.m_Element)->GetElementTree());
        EXPECT_EQ(Line(), c.m_Tooltip) << c.m_Element;
    }
    EXPECT_TRUE(m_UI->GetMessage().GetHistory().empty());
    // A text is found by its placeholder too.
    panel->SetPickedItem(panel->GetText(P::El_Timer)->GetPlaceholder());
    EXPECT_EQ(panel->GetFocusedElement(), panel->GetElement(P::El_Timer));

    // Hover highlights: the focus shader on a chronometer button, removed on
    // leaving; none on the selected sail's button.
    CPlugTree* start = panel->GetElement(P::El_ChronoStart)->GetElementTree();
    panel->SetPickedItem(start);
    EXPECT_EQ(start->GetShaderOverride(), focus);
    panel->SetPickedItem(nullptr);
    EXPECT_EQ(start->GetShaderOverride(), nullptr);
    EXPECT_EQ(panel->GetFocusedElement(), nullptr);
    EXPECT_EQ(Line(), "") << "leaving shows an empty tooltip";
    CPlugTree* genoa = panel->GetElement(P::El_VoileButton2)->GetElementTree();
    panel->SetPickedItem(genoa);
    EXPECT_EQ(genoa->GetShaderOverride(), nullptr);

    // A click on the current sail, or on a sail the boat lacks, does nothing.
    Click(panel, P::El_VoileButton2);
    Click(panel, P::El_VoileButton1);
    EXPECT_EQ(m_Boat->m_bManoeuvre, 0u);
    EXPECT_EQ(panel->GetSelectedSail(), 1u);

    // Hoisting code 0: its button selected, the genoa's back to normal.
    CPlugTree* code0 = panel->GetElement(P::El_VoileButton3)->GetElementTree();
    panel->SetPickedItem(code0);
    EXPECT_EQ(code0->GetShaderOverride(), focus);
    Click(panel, P::El_VoileButton3);
    EXPECT_EQ(m_Boat->m_eVoileWanted, CSceneToyBoat::Sail_Code0);
    EXPECT_EQ(panel->GetSelectedSail(), 3u);
    EXPECT_EQ(code0->GetShader(), selected);
    EXPECT_EQ(code0->GetShaderOverride(), nullptr) << "the hover highlight dropped";
    EXPECT_EQ(genoa->GetShader(), normal);
    EXPECT_EQ(panel->GetHoverShader(2), nullptr);
    EXPECT_EQ(panel->GetHoverShader(1), focus);

    // The boat's steady manoeuvre states select the button; others do not.
    m_Boat->m_ePhase = 4; // genoa set
    panel->Update(m_Boat);
    EXPECT_EQ(panel->GetSelectedSail(), 1u);
    m_Boat->m_ePhase = 6; // a change under way
    panel->Update(m_Boat);
    EXPECT_EQ(panel->GetSelectedSail(), 1u);
    m_Boat->m_ePhase = 0; // spinnaker set
    panel->Update(m_Boat);
    EXPECT_EQ(panel->GetSelectedSail(), 2u);
    EXPECT_EQ(panel->GetElement(P::El_VoileButton1)->GetElementTree()->GetShader(), selected);
}

TEST_F(OrqMainPanelTest, HelmAndTrimClicks)
{
    P* panel = NewPanel();
    const f32 quarter = GmPi / 4.0f;
    Click(panel, P::El_BarreLeft);
    EXPECT_FLOAT_EQ(m_Boat->m_fTargetAngleBarre,
                    std::min(quarter, m_Boat->GetBoatParam()->m_fMaxRudderAngle));
    Click(panel, P::El_BarreRight);
    EXPECT_FLOAT_EQ(m_Boat->m_fTargetAngleBarre,
                    -std::min(quarter, m_Boat->GetBoatParam()->m_fMaxRudderAngle));
    Click(panel, P::El_BarreReset);
    EXPECT_FLOAT_EQ(m_Boat->m_fTargetAngleBarre, 0.f);

    // The bar's right edge is at x = 3: the cursor at 0.2 (1.1 units) asks
    // 1.1 / 3 of a quarter turn.
    Game().SetCursorPosition(GmVec2{0.2f, 0.f});
    Click(panel, P::El_Barre);
    EXPECT_NEAR(m_Boat->m_fTargetAngleBarre, 1.1f / 3.f * quarter, 1e-5f);

    Click(panel, P::El_Choquer);
    EXPECT_EQ(m_Boat->m_eSailState, 1u);
    Click(panel, P::El_Border);
    EXPECT_EQ(m_Boat->m_eSailState, 0u);

    // The trim bar from y = -4 to -2: the cursor at -0.6 (-2.475 units) is
    // 0.7625 of the way up.
    const CBoatParam* param = m_Boat->GetBoatParam();
    Game().SetCursorPosition(GmVec2{0.f, -0.6f});
    Click(panel, P::El_Voile);
    EXPECT_NEAR(m_Boat->m_fSheetLetOut, param->m_MaxBorder * 0.2375f + param->m_MaxChoquer * 0.7625f, 1e-5f);
}

// After the ease button a click on the trim bar sets the sheet, which the
// boat's sheet step keeps (eased sheets would be let fly again over it).
TEST_F(OrqMainPanelTest, TrimBarClickActsAfterTheEaseButton)
{
    P* panel = NewPanel();
    const CBoatParam* param = m_Boat->GetBoatParam();
    m_Boat->m_bAutoTrim = 0;
    m_Boat->m_fIncidentWindDir = 1.5f;
    m_Boat->m_bStarboardWind = 1;
    Game().SetCursorPosition(GmVec2{0.f, -2.f / 4.125f}); // the bar's top edge
    Click(panel, P::El_Voile);
    Click(panel, P::El_Choquer);
    m_Boat->UpdateSheets();
    ASSERT_EQ(m_Boat->m_eSailState, 1u);
    EXPECT_EQ(Line(), "Sails Eased Off"); // the boat is about to stop: say why

    // The bar's bottom edge: sheeted right in.
    Game().SetCursorPosition(GmVec2{0.f, -4.f / 4.125f});
    Click(panel, P::El_Voile);
    m_Boat->UpdateSheets();
    EXPECT_EQ(m_Boat->m_eSailState, 0u);
    EXPECT_NEAR(m_Boat->m_fSheetLetOut, param->m_MaxBorder, 1e-5f);
    EXPECT_NEAR(m_Boat->m_fMainSheet, -param->m_MaxBorder, 1e-5f);

    Click(panel, P::El_Choquer);
    Click(panel, P::El_Border);
    EXPECT_EQ(m_Boat->m_eSailState, 0u);
    EXPECT_EQ(Line(), "Sails Trimmed On");
}

// The panel and its elements reach the game through the player that owns
// them, not the process's game object: a player without a game leaves the
// bar where it is.
TEST_F(OrqMainPanelTest, ThePanelReachesTheGameThroughItsPlayer)
{
    P* panel = NewPanel();
    CSalvorin* game = &Game();
    EXPECT_EQ(panel->GetSalvorin(), game);
    EXPECT_EQ(panel->GetElement(P::El_Barre)->GetSalvorin(), game) << "an element through its parents";

    game->SetCursorPosition(GmVec2{0.2f, 0.f});
    m_Player->SetGame(nullptr);
    EXPECT_EQ(panel->GetSalvorin(), nullptr);
    m_Boat->m_fTargetAngleBarre = 0.f;
    Click(panel, P::El_Barre);
    EXPECT_EQ(m_Boat->m_fTargetAngleBarre, 0.f);

    m_Player->SetGame(game);
    Click(panel, P::El_Barre);
    EXPECT_GT(m_Boat->m_fTargetAngleBarre, 0.f);
}

TEST_F(OrqMainPanelTest, GameTestMembersDriveTheFirstPlayersIndicators)
{
    P* panel = NewPanel();
    m_UI->CreateHeelDock(0);
    CSalvorin& game = Game();
    game.AddPlayer(m_Player);
    const f32 half = 0.5f;
    ASSERT_EQ(MemberSet(game, CSalvorin::Member_TestBarreIndicatorCurrent, &half), 0u);
    EXPECT_NEAR(SliderOffset(*panel, P::El_BarreIndicatorCurrent, 0), 2.615f, 1e-5f);
    ASSERT_EQ(MemberSet(game, CSalvorin::Member_TestVoileIndicatorGoal, &half), 0u);
    EXPECT_NEAR(SliderOffset(*panel, P::El_VoileIndicatorGoal, 1), 4.7025f, 1e-4f);
    const f32 heelValue = 1.0f;
    EXPECT_EQ(MemberSet(game, CSalvorin::Member_TestGite, &heelValue), 0u) << "a heel dock without its solid";
    game.RemoveAllPlayers();
}
