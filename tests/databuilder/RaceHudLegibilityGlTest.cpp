// The in-race display of the built data as a player reads it, on the OpenGL
// backend: a race started by the game on a copy of the built data in a
// 640 x 480 window, read back through the viewport's screenshot (kept in the
// working folder with SALVORIN_KEEP_PICTURES=1). The in-game menu is not
// drawn over by the display; the message line stands on a pale backing
// whatever its colour; the gauges' needles stay inside their panels; the
// boats' labels are drawn over the boats.
#include "BuiltRace.h"
#include "HudLayout.h"
#include "RaceShotPixels.h"
#include "ViewportShot.h"

#include "game/GameControlPlayer.h"
#include "hms/HmsCamera.h"
#include "platform/GlTestHarness.h"
#include "regatta/OrqChatDock.h"
#include "regatta/OrqEfficiencyDock.h"
#include "regatta/OrqHeelDock.h"
#include "regatta/OrqHudDock.h"
#include "regatta/OrqHudMessage.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqUIEdit.h"
#include "regatta/SalvorinTestPort.h"
#include "regatta/net/NetFormOrqChat.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/boat/SceneToyBoatInfo.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

class RaceHudLegibilityGlTest : public CBuiltRaceFixture
{
protected:
    static constexpr u32 ShotWidth = 640;
    static constexpr u32 ShotHeight = 480;

    // A fleet race of two boats in a window, its frames not drawn.
    void StartDrawnRace()
    {
        std::filesystem::create_directories(m_Root.Native() + "/Shots");
        ASSERT_NO_FATAL_FAILURE(StartGameInWindow(ShotWidth, ShotHeight));
        auto* viewport = static_cast<CVisionViewportDx8*>(Game().GetViewport());
        ASSERT_NE(viewport, nullptr);
        ASSERT_NE(viewport->GetDevice(), nullptr) << "no OpenGL device";
        ASSERT_TRUE(StartRace(2));
        ASSERT_NO_FATAL_FAILURE(RunUndrawn());
    }
    SGlPicture Shoot(const char* name) { return ShootRace(name, ShotWidth, ShotHeight); }
    COrqMainPanel* MainPanel()
    {
        return static_cast<COrqMainPanel*>(Hud()->GetHudPart(COrqUIPlayer::Hud_Main));
    }
};

// In the last ten seconds the countdown is red. The in-game menu, shown then,
// stands over the race without the display: no countdown digit cuts into its
// texts; back in the race the countdown is there again.
TEST_F(RaceHudLegibilityGlTest, InGameMenuIsNotDrawnOver)
{
    GL_TEST_SYSTEM(system);
    ASSERT_NO_FATAL_FAILURE(StartDrawnRace());
    RunToSignalIn(9.6f);
    Hud()->Update();
    CSceneMobil* countdown = MainPanel()->GetCountdown();
    ASSERT_NE(countdown, nullptr);
    // The countdown is a mobil of the display's scene: its place is its own.
    countdown->GetTree()->UpdateBBox(true);
    GmBox digits;
    digits.SetTransformed(countdown->GetTree()->GetBBox(), *countdown->GetLocation(nullptr));
    const auto red = [](RaceShot::SRgb c) { return RaceShot::IsRed(c); };
    EXPECT_GT(RaceShot::Count(Shoot("HudCountdown"), digits, red), 20u) << "the countdown, red";

    Game().ShowInGameMenu();
    ASSERT_TRUE(Game().IsInGameMenuShown());
    EXPECT_EQ(RaceShot::Count(Shoot("HudUnderMenu"), digits, red), 0u) << "no countdown over the menu";

    Game().HideInGameMenu();
    EXPECT_GT(RaceShot::Count(Shoot("HudAfterMenu"), digits, red), 20u) << "the countdown back";
}

namespace
{
bool LegibilityPale(RaceShot::SRgb c)
{
    return c.r >= 200 && c.g >= 200 && c.b >= 200;
}
bool LegibilityDark(RaceShot::SRgb c)
{
    return RaceShot::Luminance(c) <= 90;
}
} // namespace

// The message line in each of its colours (dark green for the game's
// notices, red for the rules' recalls, dark red for another player's chat
// line it repeats) stands on a pale backing, with text darker or redder
// than it; with nothing to say the line shows no backing. The chat dock's
// history has a pale backing too.
TEST_F(RaceHudLegibilityGlTest, MessagesStandOnAPaleBacking)
{
    GL_TEST_SYSTEM(system);
    ASSERT_NO_FATAL_FAILURE(StartDrawnRace());
    COrqUIPlayer* hud = Hud();
    COrqUIEdit* status = MainPanel()->GetText(COrqMainPanel::El_Status);
    ASSERT_NE(status, nullptr);
    struct SMessageCase
    {
        const char* m_Name;
        COrqHudMessage::SColour m_Colour;
        bool (*m_Text)(RaceShot::SRgb);
    };
    const SMessageCase cases[] = {
        {"notice", COrqHudMessage::KindColour(0), &LegibilityDark},
        {"recall", COrqHudMessage::KindColour(1), &RaceShot::IsRed},
        {"chat", {0.1f, 0.f, 0.f}, &LegibilityDark},
    };
    for (const SMessageCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        hud->GetMessage().ShowColoured("Individual recall: you shall sail completely to the pre-start side",
                                       c.m_Colour, 1, 0);
        const SGlPicture picture = Shoot(c.m_Name);
        const GmBox line = RaceShot::FieldBox(status->GetElementTree());
        const u32 all = RaceShot::Count(picture, line, [](RaceShot::SRgb) { return true; });
        EXPECT_GT(RaceShot::Count(picture, line, &LegibilityPale), all / 2) << "a pale backing";
        EXPECT_GT(RaceShot::Count(picture, line, c.m_Text), 40u) << "the text, against it";
    }

    hud->GetMessage().Clear();
    const GmBox empty = RaceShot::FieldBox(status->GetPlaceholder());
    EXPECT_EQ(RaceShot::Count(Shoot("NoMessage"), empty, &LegibilityPale), 0u) << "no backing without a text";

    auto* chat = static_cast<COrqHudDock*>(hud->GetHudPart(COrqUIPlayer::Hud_Chat));
    ASSERT_NE(chat, nullptr);
    chat->SetState(0);
    CPlugTree* history = chat->FindElementTree("chatHistory");
    ASSERT_NE(history, nullptr);
    const GmBox lines = RaceShot::FieldBox(history);
    const SGlPicture picture = Shoot("ChatHistory");
    const u32 all = RaceShot::Count(picture, lines, [](RaceShot::SRgb) { return true; });
    EXPECT_GT(RaceShot::Count(picture, lines, &LegibilityPale), all / 2) << "the history's pale backing";
}

namespace
{
// The rows of a field box's band (its top row first) in which some pixel
// passes the test, and how many pixels pass.
struct SInk
{
    u32 m_Rows = 0;
    u32 m_Pixels = 0;
};
SInk LegibilityInk(const SGlPicture& picture, f32 x0, f32 y0, f32 x1, f32 y1,
                   const std::function<bool(RaceShot::SRgb)>& ink)
{
    std::vector<u32> rows;
    SInk found;
    RaceShot::ForEachPixel(picture, x0, y0, x1, y1,
                           [&](u32, u32 y, RaceShot::SRgb c)
                           {
                               if (!ink(c))
                                   return;
                               ++found.m_Pixels;
                               if (rows.empty() || rows.back() != y)
                                   rows.push_back(y);
                           });
    if (!rows.empty())
        found.m_Rows = rows.back() - rows.front() + 1;
    return found;
}
} // namespace

// The chat dock at 640 x 480: a player's line come through the game's chat
// and the message line's logged notice and recall, each on a history line
// whose letters stand at least 8 pixels tall, darker (or redder) than the
// line's pale backing.
TEST_F(RaceHudLegibilityGlTest, ChatLinesReadAt640x480)
{
    GL_TEST_SYSTEM(system);
    ASSERT_NO_FATAL_FAILURE(StartDrawnRace());
    COrqUIPlayer* hud = Hud();
    auto* chat = static_cast<COrqChatDock*>(hud->GetHudPart(COrqUIPlayer::Hud_Chat));
    ASSERT_NE(chat, nullptr);
    chat->SetState(0);

    // A network game of one, whose only player speaks on it. It hosts on a
    // port of its own: on the game's own port it would be refused while a
    // copy of the game hosts on this machine, and the line would be lost.
    CSalvorin& game = Game();
    ASSERT_NE(game.m_ConfigDefaultServerPort, 0u);
    ASSERT_NE(game.m_ConfigDefaultServerPort, CSalvorin::DefaultServerPort);
    game.SetNetworkEnabled(true);
    game.SetServer(true);
    CMwNodRef<CNetFormOrqChat> said = new CNetFormOrqChat;
    said->m_Kind = CNetFormOrqChat::Kind_Line;
    said->m_Sender = static_cast<u8>(game.GetMenuParticipant(0)->m_Id);
    said->m_Text = "Gybe at the mark, Tom";
    said->m_Target = 255;
    game.ShowChatLine(*said);
    game.SetNetworkEnabled(false);
    ASSERT_EQ(chat->GetEntries().size(), 1u) << "the player's line in the history";
    hud->GetMessage().Show("Flag P: Preparatory signal", 0, 0, 0);
    hud->GetMessage().Show("Individual recall: you shall sail completely", 1, 0, 0);
    hud->GetMessage().Clear();

    const SGlPicture picture = Shoot("ChatLines");
    CPlugTree* history = chat->FindElementTree("chatHistory");
    ASSERT_NE(history, nullptr);
    const GmBox lines = RaceShot::FieldBox(history);
    const GmVec3 lo = lines.GetMin();
    const GmVec3 hi = lines.GetMax();
    // Each line in its own colour: dark red, dark green, red.
    struct SLine
    {
        const char* m_Name;
        std::function<bool(RaceShot::SRgb)> m_Ink;
    };
    const SLine shown[3] = {
        {"player", [](RaceShot::SRgb c) { return RaceShot::Luminance(c) <= 110 && c.r > c.g + 8; }},
        {"notice", [](RaceShot::SRgb c) { return RaceShot::Luminance(c) <= 110 && c.g > c.r + 15; }},
        {"recall", &RaceShot::IsRed},
    };
    const u32 all = RaceShot::Count(picture, lines, [](RaceShot::SRgb) { return true; });
    EXPECT_GT(RaceShot::Count(picture, lines, &LegibilityPale), all / 2) << "a pale backing";
    for (const SLine& line : shown)
    {
        SCOPED_TRACE(line.m_Name);
        const SInk ink = LegibilityInk(picture, hi.x, hi.y, lo.x, lo.y, line.m_Ink);
        EXPECT_GT(ink.m_Pixels, 60u) << "letters against the backing";
        EXPECT_GE(ink.m_Rows, 8u) << "pixels from the letters' tops to their feet";
    }
}

// The chat dock at 640 x 480 with the recall notice, wider than the dock,
// under six short lines: the notice goes on over the next history lines,
// broken at spaces, each line showing all of its text. The letters of the
// last history line keep their tails on the pale backing (none of the dock's
// dark shows in their boxes), and the entry line's white letters stand as
// tall as the history's, tails included.
TEST_F(RaceHudLegibilityGlTest, ChatDockWrapsNoticesAndShowsWholeLetters)
{
    GL_TEST_SYSTEM(system);
    ASSERT_NO_FATAL_FAILURE(StartDrawnRace());
    COrqUIPlayer* hud = Hud();
    auto* chat = static_cast<COrqChatDock*>(hud->GetHudPart(COrqUIPlayer::Hud_Chat));
    ASSERT_NE(chat, nullptr);
    chat->SetState(0);
    for (u32 i = 0; i < 6; ++i)
        chat->AddLine("Jury rig: gybe, pay off", COrqChatDock::PlayerLineColour, false);
    const std::string notice = COrqLanguage::GetString(30);
    hud->GetMessage().Show(notice.c_str(), 1, 0, 0);
    hud->GetMessage().Clear();

    const auto& entries = chat->GetEntries();
    EXPECT_GE(entries.size(), 8u) << "the notice on two lines or more";
    std::string joined;
    for (size_t i = 6; i < entries.size(); ++i)
        joined += (i == 6 ? "" : " ") + std::string(entries[i].m_Text.GetText());
    EXPECT_EQ(joined, notice) << "the notice, broken at spaces";
    for (u32 i = 0; i < COrqChatDock::HistoryLineCount; ++i)
    {
        const COrqUIEdit* line = chat->GetHistoryLine(i);
        EXPECT_STREQ(line->GetDisplayedText().GetText(), line->GetText().GetText()) << i << ": shown whole";
    }

    COrqUIEdit* entry = chat->GetEntryLine();
    ASSERT_NE(entry->GetElementTree(), nullptr);
    static_cast<void>(entry->SetText("Jury rig, gybe", false));
    const SGlPicture picture = Shoot("ChatWrapped");

    // The dock's dark blue (its base, the entry bar) in the last line's
    // character boxes.
    const GmBox last =
        RaceShot::FieldBox(chat->GetHistoryLine(COrqChatDock::HistoryLineCount - 1)->GetElementTree());
    const auto dockDark = [](RaceShot::SRgb c) { return RaceShot::Luminance(c) <= 70 && c.b >= c.r + 8; };
    EXPECT_EQ(RaceShot::Count(picture, last, dockDark), 0u) << "the last history line over the dock's dark";

    // The entry's letters: their rows, from the tops of J and b to the tails
    // of y and g, against the history's.
    const GmBox typed = RaceShot::FieldBox(entry->GetElementTree());
    const GmVec3 lo = typed.GetMin();
    const GmVec3 hi = typed.GetMax();
    const SInk white = LegibilityInk(picture, hi.x, hi.y, lo.x, lo.y,
                                     [](RaceShot::SRgb c) { return c.r >= 170 && c.g >= 170 && c.b >= 170; });
    EXPECT_GT(white.m_Pixels, 60u) << "the typed letters";
    EXPECT_GE(white.m_Rows, 8u) << "pixels from the letters' tops to their tails";
}

namespace
{
// A dock's panel in the field as its layout table lays it out unfolded: its
// largest rectangle moved by the root place.
GmBox LegibilityPanelBox(const char* table)
{
    std::ifstream in(std::string(SALVORIN_DATA_TABLES) + "/ui/" + table, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SHudLayout layout;
    std::string error;
    EXPECT_TRUE(ParseHudLayout(text, table, layout, error)) << error;
    const SHudItem* largest = nullptr;
    const auto area = [](const SHudItem& item)
    { return std::abs((item.m_X1 - item.m_X0) * (item.m_Y1 - item.m_Y0)); };
    for (const SHudItem& item : layout.m_Items)
        if (largest == nullptr || area(item) > area(*largest))
            largest = &item;
    GmBox box;
    if (largest == nullptr)
        return box;
    box.m_Center = {0.5f * (largest->m_X0 + largest->m_X1) + layout.m_Root[0],
                    0.5f * (largest->m_Y0 + largest->m_Y1) + layout.m_Root[1], 0.f};
    box.m_HalfSize = {0.5f * std::abs(largest->m_X1 - largest->m_X0),
                      0.5f * std::abs(largest->m_Y1 - largest->m_Y0), 0.f};
    return box;
}
} // namespace

// The efficiency and heel gauges at the ends of their scales (no
// efficiency, full efficiency; heeled a quarter turn either way): each
// needle is drawn inside its panel, none of its colour around it.
TEST_F(RaceHudLegibilityGlTest, GaugeNeedlesStayInsideTheirPanels)
{
    GL_TEST_SYSTEM(system);
    ASSERT_NO_FATAL_FAILURE(StartDrawnRace());
    auto* efficiency = static_cast<COrqEfficiencyDock*>(Hud()->GetHudPart(COrqUIPlayer::Hud_Efficiency));
    auto* heel = static_cast<COrqHeelDock*>(Hud()->GetHudPart(COrqUIPlayer::Hud_Heel));
    ASSERT_TRUE(efficiency && heel);
    efficiency->SetState(0);
    heel->SetState(0);
    const GmBox efficiencyPanel = LegibilityPanelBox("UIEfficacite.tsv");
    const GmBox heelPanel = LegibilityPanelBox("UIGite.tsv");
    const auto green = [](RaceShot::SRgb c) { return c.g >= 200 && c.r <= 120 && c.b <= 120; };
    const auto orange = [](RaceShot::SRgb c) { return c.r >= 200 && c.g >= 90 && c.g <= 170 && c.b <= 80; };
    for (const f32 end : {-1.f, 1.f})
    {
        SCOPED_TRACE(end);
        efficiency->SetEfficiency(end < 0.f ? 0.f : 100.f);
        heel->SetValue(end);
        const SGlPicture picture = Shoot(end < 0.f ? "GaugesLow" : "GaugesHigh");
        struct SGauge
        {
            const char* m_Name;
            GmBox m_Panel;
            std::function<bool(RaceShot::SRgb)> m_Needle;
        };
        for (const SGauge& gauge :
             {SGauge{"efficiency", efficiencyPanel, green}, SGauge{"heel", heelPanel, orange}})
        {
            SCOPED_TRACE(gauge.m_Name);
            EXPECT_GT(RaceShot::Count(picture, gauge.m_Panel, gauge.m_Needle), 10u) << "the needle";
            // Around the panel, a needle's length out, one pixel in from its edge.
            u32 outside = 0;
            const GmVec3 lo = gauge.m_Panel.GetMin();
            const GmVec3 hi = gauge.m_Panel.GetMax();
            constexpr f32 Around = 1.f;
            constexpr f32 Edge = 0.03f;
            RaceShot::ForEachPixel(
                picture, hi.x + Around, hi.y, lo.x - Around, lo.y - Around,
                [&](u32 x, u32 y, RaceShot::SRgb c)
                {
                    const RaceShot::SPixel a =
                        RaceShot::FieldPixel(hi.x + Edge, hi.y + Edge, ShotWidth, ShotHeight);
                    const RaceShot::SPixel b =
                        RaceShot::FieldPixel(lo.x - Edge, lo.y - Edge, ShotWidth, ShotHeight);
                    const bool inside = x >= a.m_X && x <= b.m_X && y >= a.m_Y && y <= b.m_Y;
                    outside += !inside && gauge.m_Needle(c) ? 1 : 0;
                });
            EXPECT_EQ(outside, 0u) << "needle pixels outside the panel";
        }
    }
}

namespace
{
bool LegibilityDiffers(RaceShot::SRgb a, RaceShot::SRgb b, int by)
{
    return std::abs(a.r - b.r) > by || std::abs(a.g - b.g) > by || std::abs(a.b - b.b) > by;
}
} // namespace

// Another boat broadside on ahead of the local boat's camera, its label
// (name and flag) placed just behind the middle of its rig as the camera
// sees it: the label is drawn whole over the sails, as it is over the open
// sea when that boat is not drawn.
TEST_F(RaceHudLegibilityGlTest, BoatLabelsAreDrawnOverTheBoats)
{
    GL_TEST_SYSTEM(system);
    ASSERT_NO_FATAL_FAILURE(StartDrawnRace());
    RunToSignalIn(50.f);
    Shoot("LabelsSettle");
    auto* other = static_cast<COrqPlayer*>(Game().GetPlayer(1));
    CSceneToyBoatInfo* label = other->GetBoatInfo();
    ASSERT_NE(label, nullptr) << "the race shows the boats' labels";
    CSceneToyBoat* boat = other->GetBoat();
    ASSERT_NE(boat, nullptr);
    const CGameControlPlayer* control = Game().GetPlayer(0)->GetControl();
    ASSERT_NE(control->GetCamera(), nullptr);
    const GmVec3 eye = control->GetCamera()->GetHmsCamera()->GetLocation().m_Trans;

    // Ahead of the camera, beyond the local boat and a little aside.
    GmVec3 ahead = LocalBoat()->GetLocation(nullptr)->m_Trans - eye;
    ahead.y = 0.f;
    ahead = ahead * (1.f / ahead.GetLength());
    const GmVec3 aside{ahead.z, 0.f, -ahead.x};
    GmIso4 place = GmIso4Identity;
    place.m_Rot.SetFromDirUp(aside, GmVec3{0.f, 1.f, 0.f});
    place.m_Trans = GmVec3{eye.x, 0.f, eye.z} + ahead * 170.f + aside * 30.f;
    boat->SetLocation(place, nullptr);
    boat->GetTree()->UpdateBBox(true);
    GmVec3 rig;
    rig.SetTransformed(boat->GetTree()->GetBBox().m_Center, place);
    GmVec3 beyond = rig - eye;
    beyond = beyond * (1.f / beyond.GetLength());
    const GmVec3 behindRig = rig + beyond * 6.f - place.m_Trans;
    const GmVec3 offScreen{0.f, 5000.f, 0.f};

    const auto shoot = [&](const char* name, bool boatShown, bool labelShown)
    {
        boat->SetTreeVisible(boatShown);
        label->m_NameDelta = labelShown ? behindRig : offScreen;
        return Shoot(name);
    };
    const SGlPicture both = shoot("LabelOverBoat", true, true);
    const SGlPicture boatOnly = shoot("BoatWithoutLabel", true, false);
    const SGlPicture labelOnly = shoot("LabelOverSea", false, true);
    const SGlPicture neither = shoot("NeitherBoatNorLabel", false, false);

    // The label's name: its white letters, where the sea is not white; the
    // boat's sails are darker than they are.
    const auto white = [](RaceShot::SRgb c, int from) { return c.r >= from && c.g >= from && c.b >= from; };
    u32 footprint = 0, covered = 0, whole = 0;
    for (u32 y = 0; y < ShotHeight; ++y)
        for (u32 x = 0; x < ShotWidth; ++x)
        {
            if (!white(RaceShot::At(labelOnly, x, y), 220) || white(RaceShot::At(neither, x, y), 200))
                continue;
            ++footprint;
            covered +=
                LegibilityDiffers(RaceShot::At(boatOnly, x, y), RaceShot::At(neither, x, y), 30) ? 1 : 0;
            whole += white(RaceShot::At(both, x, y), 200) ? 1 : 0;
        }
    ASSERT_GT(footprint, 40u) << "the label is in view";
    ASSERT_GT(covered * 4, footprint) << "the boat stands where the label is";
    EXPECT_GE(whole * 100, footprint * 95)
        << whole << " of " << footprint << " label pixels drawn over the boat";
}
