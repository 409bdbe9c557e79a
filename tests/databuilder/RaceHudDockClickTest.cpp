// The race display's docks and main panel under the mouse, on a copy of the
// built data: the game's viewport draws every frame (on the recording
// backend, so that the cursor's picking runs as it does on screen), a
// scripted mouse points at a dock's handle or a button of the main panel and
// its left button goes down and up through the game's input port. The dock,
// folded at the start, unfolds to the pose its solid gives it; a second
// click folds it again. Each button of the main panel does its work.
#include "BuiltWindowGame.h"
#include "HudLayout.h"

#include "geometry/GmMath.h"
#include "hms/HmsPicker.h"
#include "input/InputEngine.h"
#include "platform/InputDevicesScripted.h"
#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderProfile.h"
#include "platform/render/RenderStartup.h"
#include "regatta/OrqHudDock.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqUIButton.h"
#include "system/SystemMouse.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace
{
struct SDockClickCase
{
    const char* m_Name;
    u32 m_Part;          // the dock's part of the in-race display
    const char* m_Table; // its layout table
};

void PrintTo(const SDockClickCase& c, std::ostream* out)
{
    *out << c.m_Name;
}

const SDockClickCase s_DockClickCases[] = {
    {"Rules", COrqUIPlayer::Hud_Rules, "UIISAFNew.tsv"},
    {"Chat", COrqUIPlayer::Hud_Chat, "UIChat.tsv"},
    {"Radar", COrqUIPlayer::Hud_Radar, "UIRadarNew.tsv"},
    {"Compass", COrqUIPlayer::Hud_Compass, "UICompas.tsv"},
    {"Heel", COrqUIPlayer::Hud_Heel, "UIGite.tsv"},
    {"Efficiency", COrqUIPlayer::Hud_Efficiency, "UIEfficacite.tsv"},
};

// The mouse's left button: the first button of the scripted mouse.
constexpr u32 DockClickButtonOffset = 12;

// The display's field, 11 x 8.25 units, fills the window: x = 5.5 at the
// left edge, y = 4.125 at the top.
constexpr f32 FieldHalfWidth = 5.5f;
constexpr f32 FieldHalfHeight = 4.125f;
} // namespace

class RaceHudDockClickTest : public CBuiltWindowGameFixture,
                             public testing::WithParamInterface<SDockClickCase>
{
protected:
    // The race goes before the game (which the base lets go of).
    ~RaceHudDockClickTest() override
    {
        m_Helmsman = nullptr;
        if (m_Game)
            m_Game->TeardownRace();
        COrqReferee::SetCurrent(nullptr);
    }

    // The game on its window and device, the picker attached as the menus'
    // start does, and the mouse.
    void MakeGame()
    {
        MakeWindowGame();
        if (HasFatalFailure())
            return;
        m_Game->AttachPicker();
        AttachMouse();
    }

    // The mouse over a point of the display's field.
    void PointAt(const GmVec3& field)
    {
        m_Mouse->m_CoordX = 0.5f * (1.f - field.x / FieldHalfWidth);
        m_Mouse->m_CoordY = 0.5f * (1.f + field.y / FieldHalfHeight);
    }

    // The middle of a tree's box in the display's field.
    static GmVec3 FieldCentre(CPlugTree* tree)
    {
        tree->UpdateBBox(true);
        GmIso4 global;
        tree->GetGlobalLocation(global, false);
        GmBox box;
        box.SetTransformed(tree->GetBBox(), global);
        return box.m_Center;
    }

    // A left click through the input port: down, a frame, up; then the
    // frames of a whole fold or unfold and a little more.
    void Click()
    {
        m_Script.Send(CPlatformInputScript::MouseSlot, DockClickButtonOffset, 0x80);
        RaceFrame();
        m_Script.Send(CPlatformInputScript::MouseSlot, DockClickButtonOffset, 0);
        for (u32 ms = 0; ms < COrqHudDock::AnimationMs + 4 * RaceFrameMs; ms += RaceFrameMs)
            RaceFrame();
    }
};

namespace
{
// Whether a rotation is within 1e-5 of another, entry by entry.
::testing::AssertionResult DockSameRotation(const GmMat3& actual, const GmMat3& expected)
{
    for (u32 i = 0; i < 9; ++i)
        if (std::fabs(actual.m[i] - expected.m[i]) > 1e-5f)
            return ::testing::AssertionFailure()
                   << "entry " << i << ": " << actual.m[i] << " instead of " << expected.m[i];
    return ::testing::AssertionSuccess();
}
} // namespace

TEST_P(RaceHudDockClickTest, ClickOnTheHandleUnfoldsAndASecondOneFolds)
{
    const SDockClickCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    ASSERT_TRUE(StartRace(2));
    ASSERT_TRUE(Game().GetRaceInputCommand()->IsInstalled());
    auto* dock = static_cast<COrqHudDock*>(Hud()->GetHudPart(c.m_Part));
    ASSERT_NE(dock, nullptr);
    ASSERT_NE(dock->GetHandle(), nullptr);
    CPlugTree* handle = dock->GetHandle()->GetElementTree();
    CPlugTree* panel = dock->GetElementTree();
    ASSERT_NE(handle, nullptr) << "the handle " << dock->GetHandleName().GetText();
    ASSERT_NE(panel, nullptr);

    // The solid places the panel by a translation alone: unfolded, it has no
    // turn; folded, a quarter turn about X one way or the other.
    std::ifstream in(std::string(SALVORIN_DATA_TABLES) + "/ui/" + c.m_Table, std::ios::binary);
    const std::string table{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SHudLayout layout;
    std::string error;
    ASSERT_TRUE(ParseHudLayout(table, c.m_Table, layout, error)) << error;
    ASSERT_TRUE(layout.m_HasRoot);
    const GmVec3 place{layout.m_Root[0], layout.m_Root[1], layout.m_Root[2]};
    GmMat3 unfolded;
    unfolded.SetIdentity();
    const GmMat3 folded =
        COrqHudDock::TurnedAboutX(GmIso4Identity, dock->GetSide() ? -GmPi / 2 : GmPi / 2).m_Rot;

    // Folded at the start, as the settings' first "shown" value puts it.
    EXPECT_EQ(dock->GetState(), 1u);
    EXPECT_TRUE(DockSameRotation(panel->GetLocation().m_Rot, folded));

    // The handle stays on the fold line whatever the pose: the same point
    // catches both clicks.
    PointAt(FieldCentre(handle));
    for (u32 i = 0; i < 3; ++i)
        RaceFrame();
    EXPECT_EQ(Game().GetPicker().m_TreePicked, handle) << "the cursor picks the handle";
    EXPECT_EQ(dock->GetFocusedElement(), dock->GetHandle());

    Click();
    EXPECT_EQ(dock->GetState(), 0u) << "unfolded";
    EXPECT_FALSE(dock->IsAnimating());
    EXPECT_TRUE(DockSameRotation(panel->GetLocation().m_Rot, unfolded));
    EXPECT_NEAR((panel->GetLocation().m_Trans - place).GetLength(), 0.f, 1e-5f);

    Click();
    EXPECT_EQ(dock->GetState(), 1u) << "folded again";
    EXPECT_FALSE(dock->IsAnimating());
    EXPECT_TRUE(DockSameRotation(panel->GetLocation().m_Rot, folded));
    EXPECT_NEAR((panel->GetLocation().m_Trans - place).GetLength(), 0.f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Docks, RaceHudDockClickTest, testing::ValuesIn(s_DockClickCases),
                         [](const testing::TestParamInfo<SDockClickCase>& info)
                         { return info.param.m_Name; });

// The main panel's buttons under the mouse: the cursor over each button's
// tree picks it (the panel lies inside the display camera's view, not on its
// near plane) and a left click through the input port does the button's
// work on the local boat or on the chronometer.
class RaceHudMainPanelClickTest : public RaceHudDockClickTest
{
};

TEST_F(RaceHudMainPanelClickTest, EveryButtonTakesAClick)
{
    ASSERT_NO_FATAL_FAILURE(MakeGame());
    ASSERT_TRUE(StartRace(2));
    auto* panel = static_cast<COrqMainPanel*>(Hud()->GetHudPart(COrqUIPlayer::Hud_Main));
    ASSERT_NE(panel, nullptr);
    CSceneToyBoat* boat = LocalBoat();
    ASSERT_NE(boat, nullptr);
    // The sail buttons: one sail the boat has besides the one it carries.
    u32 otherSail = 0;
    for (u32 sail = 1; sail <= 4 && otherSail == 0; ++sail)
        if (boat->HasSail(sail) && boat->m_eVoile != sail)
            otherSail = sail;
    ASSERT_NE(otherSail, 0u) << "a boat with two sail sets";
    u32 otherButton = COrqMainPanel::El_VoileButton1;
    while (COrqMainPanel::SailOfElement(otherButton) != otherSail)
        ++otherButton;

    struct SPanelClick
    {
        const char* m_Name;
        u32 m_Element;
        std::function<void()> m_Before;
        std::function<bool()> m_Done;
    };
    constexpr f32 Sentinel = 0.123f;
    const SPanelClick clicks[] = {
        {"chronoStart", COrqMainPanel::El_ChronoStart, [] {}, [&] { return panel->IsChronoRunning(); }},
        {"chronoReset", COrqMainPanel::El_ChronoReset, [] {}, [&] { return panel->IsChronoFrozen(); }},
        {"barreLeft", COrqMainPanel::El_BarreLeft, [&] { boat->SetTargetAngleBarre(0.f); },
         [&] { return boat->m_fTargetAngleBarre > 0.f; }},
        {"barreRight", COrqMainPanel::El_BarreRight, [&] { boat->SetTargetAngleBarre(0.f); },
         [&] { return boat->m_fTargetAngleBarre < 0.f; }},
        {"barreReset", COrqMainPanel::El_BarreReset, [&] { boat->SetTargetAngleBarre(Sentinel); },
         [&] { return boat->m_fTargetAngleBarre == 0.f; }},
        {"barre", COrqMainPanel::El_Barre, [&] { boat->SetTargetAngleBarre(Sentinel); },
         [&] { return boat->m_fTargetAngleBarre != Sentinel; }},
        {"choquer", COrqMainPanel::El_Choquer, [&] { boat->SetSailStateBorder(); },
         [&] { return boat->m_eSailState == 1u; }},
        {"border", COrqMainPanel::El_Border, [&] { boat->SetSailStateChoquer(); },
         [&] { return boat->m_eSailState == 0u; }},
        {"voile", COrqMainPanel::El_Voile, [&] { boat->m_fSheetLetOut = -Sentinel; },
         [&] { return boat->m_fSheetLetOut != -Sentinel; }},
        {"sail set", otherButton, [] {}, [&] { return panel->GetSelectedSail() == otherSail; }},
    };
    for (const SPanelClick& click : clicks)
    {
        SCOPED_TRACE(click.m_Name);
        COrqUIBase* element = panel->GetElement(click.m_Element);
        ASSERT_NE(element, nullptr);
        CPlugTree* tree = element->GetElementTree();
        ASSERT_NE(tree, nullptr);
        // The helm bar's indicators stand over its middle: it is pointed at
        // a quarter of its length.
        GmVec3 point = FieldCentre(tree);
        if (click.m_Element == COrqMainPanel::El_Barre)
        {
            tree->UpdateBBox(true);
            GmIso4 global;
            tree->GetGlobalLocation(global, false);
            GmBox box;
            box.SetTransformed(tree->GetBBox(), global);
            point.x += 0.5f * box.m_HalfSize.x;
        }
        PointAt(point);
        for (u32 i = 0; i < 3; ++i)
            RaceFrame();
        EXPECT_EQ(Game().GetPicker().m_TreePicked, tree) << "the cursor picks the button";
        EXPECT_EQ(panel->GetFocusedElement(), element);
        click.m_Before();
        m_Script.Send(CPlatformInputScript::MouseSlot, DockClickButtonOffset, 0x80);
        RaceFrame();
        m_Script.Send(CPlatformInputScript::MouseSlot, DockClickButtonOffset, 0);
        for (u32 i = 0; i < 3; ++i)
            RaceFrame();
        EXPECT_TRUE(click.m_Done()) << "the click did the button's work";
    }
}
