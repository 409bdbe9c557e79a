// Recording a race and watching the recording from the in-game menu, on a
// copy of the built data, as the game's own periods sample it: "Record the
// race" goes back to the race and records the boats; "Stop recording" ends
// it; "Watch the recording" plays it back on its own clock while the race
// stands still (its clock, its rules and its messages), the display's race
// time being the recording's; at the end the boats are back where the race
// left them, the in-game menu says the recording was played, and "Resume"
// races on from there; the recording waits while the in-game menu is shown
// over it. The display's replay indicator (a red light and the
// time recorded, a green one and the time played) and the in-game menu's
// line say at each step what the replay is doing.
#include "BuiltRace.h"
#include "MenuFind.h"

#include "control/ControlButton.h"
#include "foundation/LogCapture.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "game/GameReplay.h"
#include "regatta/OrqChatDock.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqUIEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

class RaceReplayTest : public CBuiltRaceFixture
{
protected:
    // The in-game menu shown and one of its buttons pressed.
    void Press(const char* name)
    {
        Game().ShowInGameMenu();
        CGameMenu* menu = Game().GetInGameMenu();
        ASSERT_NE(menu, nullptr);
        CControlButton* button = MenuFindOf<CControlButton>(menu->GetMainFrame(), name);
        ASSERT_NE(button, nullptr) << name;
        button->DoAction();
    }
    f32 RaceClock() { return Game().GetRaceRegatta()->GetRemainingTime(); }
    // The in-game menu's replay line shown (only one at a time), or "none".
    std::string MenuLine()
    {
        std::string shown = "none";
        for (const char* name : CSalvorin::ReplayStateLineNames)
        {
            CControl* line = MenuFind(Game().GetInGameMenu()->GetMainFrame(), name);
            EXPECT_NE(line, nullptr) << name;
            if (line != nullptr && line->IsVisible())
                shown = shown == "none" ? name : shown + "+" + name;
        }
        return shown;
    }
    // The display's replay indicator: "hidden", or its light's colour and
    // its time.
    std::string Indicator()
    {
        Hud()->Update();
        auto* panel = static_cast<COrqMainPanel*>(Hud()->GetHudPart(COrqUIPlayer::Hud_Main));
        const COrqUIBase* light = panel->GetElement(COrqMainPanel::El_ReplayLight);
        const COrqUIEdit* time = panel->GetText(COrqMainPanel::El_ReplayTime);
        CPlugTree* back = panel->FindElementTree(COrqMainPanel::ReplayBackName);
        // The time's placeholder box is never drawn: the backing stands
        // behind the time while it is shown.
        if (time->GetPlaceholder() == nullptr || time->GetPlaceholder()->IsVisible())
            return "placeholder shown";
        if (!light->IsShown() && !time->IsShown() && !back->IsVisible())
            return "hidden";
        const f32* c = light->GetColour();
        const char* colour = c[0] == 1.f && c[1] == 0.f   ? "red"
                             : c[0] == 0.f && c[1] == 1.f ? "green"
                                                          : "other";
        return std::string(colour) + " " + time->GetText().GetText() +
               (back->IsVisible() ? "" : " (no backing)");
    }
    // The messages the display has logged: their count and the last one.
    std::string Messages()
    {
        const auto& entries = Hud()->GetChatDock()->GetEntries();
        return std::to_string(entries.size()) + ":" +
               (entries.empty() ? "" : entries.back().m_Text.GetText());
    }
};

namespace
{
f32 ReplayGap(const GmVec3& a, const GmVec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The least, over shifts of up to three frames either way, of the worst
// distance between the played and the sailed values (one sample a frame:
// the played values may lag or lead by where the frames fall in the sample
// periods).
template <class T, class F>
f32 ReplayBestFit(const std::vector<T>& played, const std::vector<T>& sailed, F distance)
{
    f32 best = 1e9f;
    for (s32 shift = -3; shift <= 3; ++shift)
    {
        f32 worst = 0.f;
        for (u32 i = 3; i + 3 < sailed.size() && i < played.size(); ++i)
            worst =
                std::max(worst, distance(played[i], sailed[static_cast<u32>(static_cast<s32>(i) + shift)]));
        best = std::min(best, worst);
    }
    return best;
}
} // namespace

TEST_F(RaceReplayTest, WatchedOnItsOwnClockWhileTheRaceStandsStill)
{
    // The game's periods: one sample a period, measured in the same period.
    m_Core->SetPeriods(g_MwGamePeriods);
    CLogCapture log;
    ASSERT_TRUE(StartRace(3)) << log.Text();
    CSalvorin& game = Game();
    SailLocalBoat();
    for (int i = 0; i < 20; ++i)
        RaceFrame();

    game.ShowInGameMenu();
    EXPECT_EQ(MenuLine(), "none") << "nothing recorded yet";
    EXPECT_EQ(Indicator(), "hidden");
    ASSERT_NO_FATAL_FAILURE(Press("RecordReplay"));
    EXPECT_FALSE(game.IsInGameMenuShown()) << "back to the race";
    CGameReplay* replay = game.GetReplay();
    ASSERT_NE(replay, nullptr);
    EXPECT_TRUE(replay->IsRunning());
    constexpr u32 Frames = 240;
    std::vector<GmVec3> sailed;
    std::vector<f32> sailedClock;
    for (u32 i = 0; i < Frames; ++i)
    {
        RaceFrame();
        sailed.push_back(LocalBoat()->GetLocation()->m_Trans);
        sailedClock.push_back(RaceClock());
    }
    // Recording: the display's red light and the time recorded, the
    // menu's line.
    EXPECT_EQ(Indicator(),
              "red " + std::string(COrqMainPanel::FormatReplayTime(replay->GetDuration()).GetText()));
    EXPECT_GE(replay->GetDuration(), 11000u);
    game.ShowInGameMenu();
    EXPECT_EQ(MenuLine(), "ReplayRecording");
    ASSERT_NO_FATAL_FAILURE(Press("StopRecord"));
    EXPECT_FALSE(replay->IsRunning());
    EXPECT_TRUE(game.IsInGameMenuShown());
    EXPECT_EQ(MenuLine(), "ReplayStopped") << "the menu says the recording stopped";
    EXPECT_EQ(Indicator(), "hidden");
    CControlButton* resume = MenuFindOf<CControlButton>(game.GetInGameMenu()->GetMainFrame(), "Resume");
    ASSERT_NE(resume, nullptr);
    resume->DoAction();
    for (u32 i = 0; i < 200; ++i)
        RaceFrame();

    // Watched from where the race stands now.
    game.ShowInGameMenu();
    const GmVec3 left = LocalBoat()->GetLocation()->m_Trans;
    const f32 leftClock = RaceClock();
    const u32 leftTime = GameTime();
    const std::string leftMessages = Messages();
    ASSERT_GT(ReplayGap(left, sailed[0]), 2.f) << "the boat did not move";
    ASSERT_NO_FATAL_FAILURE(Press("WatchReplay"));
    EXPECT_FALSE(game.IsInGameMenuShown()) << "back to the race to watch";
    EXPECT_TRUE(LocalBoat()->IsZombie());

    std::vector<GmVec3> played;
    std::vector<f32> playedClock;
    u32 waitedAt = 0;
    for (u32 i = 0; i < Frames + 20 && LocalBoat()->IsZombie(); ++i)
    {
        RaceFrame();
        Hud()->Update();
        EXPECT_EQ(GameTime(), leftTime) << "the race's clock stands still";
        played.push_back(LocalBoat()->GetLocation()->m_Trans);
        playedClock.push_back(RaceClock());
        if (i == 40 && LocalBoat()->IsZombie())
        {
            // The green light and the time played of the time recorded.
            const std::string total = COrqMainPanel::FormatReplayTime(replay->GetDuration()).GetText();
            EXPECT_EQ(Indicator(),
                      "green " +
                          std::string(COrqMainPanel::FormatReplayTime(game.GetReplayPlayedMs()).GetText()) +
                          "/" + total);
            EXPECT_EQ(game.GetReplayPlayedMs(), 41u * RaceFrameMs);
        }
        if (i == 60 && LocalBoat()->IsZombie())
        {
            // Escape while watching: the recording waits under the in-game
            // menu, which says it is being watched, and goes on after it.
            const u32 at = game.GetReplayPlayedMs();
            game.ShowInGameMenu();
            EXPECT_EQ(MenuLine(), "ReplayPlaying");
            for (u32 k = 0; k < 30; ++k)
                RaceFrame();
            EXPECT_EQ(game.GetReplayPlayedMs(), at) << "the recording waits under the menu";
            EXPECT_TRUE(LocalBoat()->IsZombie());
            EXPECT_EQ(GameTime(), leftTime);
            game.HideInGameMenu();
            waitedAt = at;
        }
        if (i == 61)
        {
            EXPECT_EQ(game.GetReplayPlayedMs(), waitedAt + RaceFrameMs) << "and goes on after it";
        }
    }
    ASSERT_GT(ReplayGap(sailed[3], sailed[Frames - 4]), 2.f) << "a recording of a boat under way";
    EXPECT_LT(ReplayBestFit(played, sailed, &ReplayGap), 0.3f) << "the boat sails the recorded track";
    EXPECT_LT(ReplayBestFit(playedClock, sailedClock, [](f32 a, f32 b) { return std::fabs(a - b); }), 0.11f)
        << "the race time shown is the recording's";
    EXPECT_EQ(Messages(), leftMessages) << "no rule or recall message while watching";
    EXPECT_GE(played.size(), Frames - 2) << "the whole recording";
    EXPECT_LE(played.size(), Frames + 2);

    // Over: the boats back where the race left them, the menu up.
    EXPECT_FALSE(LocalBoat()->IsZombie());
    EXPECT_LT(ReplayGap(LocalBoat()->GetLocation()->m_Trans, left), 0.01f);
    EXPECT_FLOAT_EQ(RaceClock(), leftClock);
    EXPECT_TRUE(game.IsInGameMenuShown());
    EXPECT_EQ(MenuLine(), "ReplayPlayed");
    EXPECT_EQ(Indicator(), "hidden");
    resume = MenuFindOf<CControlButton>(game.GetInGameMenu()->GetMainFrame(), "Resume");
    ASSERT_NE(resume, nullptr);
    resume->DoAction();
    for (u32 i = 0; i < 100; ++i)
        RaceFrame();
    EXPECT_GT(GameTime(), leftTime) << "the race goes on";
    EXPECT_GT(ReplayGap(LocalBoat()->GetLocation()->m_Trans, left), 2.f) << "the boat sails on from there";
    m_Core->SetPeriods(nullptr);
    EXPECT_EQ(log.Text().find("Replay buffer overrun!"), std::string::npos);
}
