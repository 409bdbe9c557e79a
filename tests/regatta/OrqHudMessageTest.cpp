// The HUD message line: colours, the hold, the chat history, the 15 s
// timeout on the game clock and the status line showing the chat's last line.
#include "regatta/OrqHudMessage.h"
#include "regatta/OrqChatDock.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqUIEdit.h"
#include "regatta/OrqUIPlayer.h"

#include "OrqRaceControlFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Returns the line's text as a std::string, so EXPECT_EQ compares the characters and not the
// pointers.
std::string Text(const COrqHudMessage& line)
{
    return line.GetText().GetText();
}

// Each channel is checked with EXPECT_FLOAT_EQ. The helper serves both the line's current colour
// and the colours stored in history entries.
void ExpectColour(const COrqHudMessage::SColour& c, f32 r, f32 g, f32 b)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
}
} // namespace

class OrqHudMessageTest : public COrqRaceControlFixture
{
};

// As the calls here use it, Show takes the text, the kind (which picks the colour), a no-log flag
// and a hold value; a nonzero hold keeps the text against later Shows.
TEST_F(OrqHudMessageTest, KindsHoldAndHistory)
{
    COrqHudMessage line;
    ExpectColour(COrqHudMessage::KindColour(0), 0.1f, 0.2f, 0.0f);
    ExpectColour(COrqHudMessage::KindColour(1), 1.0f, 0.0f, 0.0f);

    line.Show("Recall", 1, 0, 0);
    EXPECT_EQ(Text(line), "Recall");
    ExpectColour(line.GetColour(), 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(line.IsShown());

    // The no-log flag is set, so this line is shown and held but never added to the history.
    line.Show("Chat Mode Active", 1, 1, 1);
    EXPECT_EQ(line.GetHeld(), 1u);
    line.Show("Penalty", 0, 0, 0);
    EXPECT_EQ(Text(line), "Chat Mode Active") << "a held line is not replaced";
    // Tooltip is neither shown (the line is held) nor logged (no-log flag), yet its hold of 7
    // still replaces the held value of 1.
    line.Show("Tooltip", 0, 1, 7);
    EXPECT_EQ(Text(line), "Chat Mode Active");
    EXPECT_EQ(line.GetHeld(), 7u) << "a hold value replaces the held one";

    ASSERT_EQ(line.GetHistory().size(), 2u) << "no-log lines never reach the history";
    EXPECT_STREQ(line.GetHistory()[0].GetText(), "Recall");
    EXPECT_STREQ(line.GetHistory()[1].GetText(), "Penalty") << "logged even while held";
    EXPECT_TRUE(line.GetHistory()[1].m_Logged);
    ExpectColour(line.GetHistory()[1].m_Colour, 0.1f, 0.2f, 0.0f);

    // Clear resets the text, the shown flag and the hold, and restores the colour to white.
    line.Clear();
    EXPECT_EQ(Text(line), "");
    EXPECT_FALSE(line.IsShown());
    EXPECT_EQ(line.GetHeld(), 0u);
    ExpectColour(line.GetColour(), 1.f, 1.f, 1.f);
    // Kind 5 has no colour of its own and takes kind 0's colour; null text leaves the line empty.
    line.Show(nullptr, 5, 1, 0);
    EXPECT_EQ(Text(line), "") << "no text reads as empty";
    ExpectColour(line.GetColour(), 0.1f, 0.2f, 0.0f); // unknown kinds read as 0
}

TEST_F(OrqHudMessageTest, ClearsFifteenSecondsAfterItWasSetUnlessHeld)
{
    COrqHudMessage line;
    // Frame(1000) gives the game clock a nonzero start before the line is shown; the shown time is
    // the game time in milliseconds times 0.001.
    Frame(1000);
    line.Show("Start", 0, 1, 0);
    const f32 shown = line.GetShownTime();
    EXPECT_NEAR(shown, GameTime() * 0.001f, 0.002f);

    // 14990 ms after the Show the line still stands; the 20 ms frame that follows takes it to
    // 15010 ms, past the 15 s timeout.
    Advance(14990);
    line.Update();
    EXPECT_EQ(Text(line), "Start") << "still there before 15 s";
    EXPECT_GT(line.GetCurrentTime(), shown);
    Frame(20);
    line.Update();
    EXPECT_EQ(Text(line), "") << "cleared after 15 s";

    // Hold 1 keeps the line through 30 s of updates and blocks the unheld "Again".
    line.Show("Held", 0, 1, 1);
    Advance(30000);
    line.Update();
    EXPECT_EQ(Text(line), "Held");
    line.Show("Again", 0, 1, 0);
    EXPECT_EQ(Text(line), "Held");
}

TEST_F(OrqHudMessageTest, EmptyStatusLineShowsTheChatsLastReceivedLine)
{
    // The UI player is created before its chat dock and main panel, so each step checks what
    // exists at that moment.
    CMwNodRef<COrqUIPlayer> ui = new COrqUIPlayer;
    COrqHudMessage& line = ui->GetMessage();
    const COrqHudMessage::SColour blue{0.f, 0.f, 1.f};

    // A message before the panels exist changes only what exists: the line.
    line.Show("Early", 0, 0, 0);
    EXPECT_EQ(Text(line), "Early");
    line.Clear();
    line.Update();
    EXPECT_EQ(Text(line), "");

    // A chat dock without a main panel: logged to, never repeated.
    COrqChatDock* chat = ui->CreateChatDock(1);
    EXPECT_TRUE(chat->GetEntries().empty()) << "nothing logged before the dock existed";
    chat->AddLine("anna: hello", blue, false);
    // Update copies the chat's last line only once a main panel exists.
    line.Update();
    EXPECT_EQ(Text(line), "") << "no main panel: no chat line";

    COrqMainPanel* panel = ui->CreateMainPanel();
    line.Update();
    EXPECT_EQ(Text(line), "anna: hello");
    ExpectColour(line.GetColour(), 0.f, 0.f, 1.f);
    EXPECT_EQ(chat->GetEntries().size(), 1u) << "shown no-log: not written back";
    EXPECT_STREQ(panel->GetText(COrqMainPanel::El_Status)->GetText().GetText(), "anna: hello")
        << "on the status element";
    line.Update();
    EXPECT_EQ(Text(line), "anna: hello") << "still there the next frame";

    // A logged Show is also written into the chat dock, which marks it m_Logged. Because the
    // chat's last line is now logged, the Update after Clear leaves the line empty.
    line.Show("Recall", 1, 0, 0);
    ASSERT_EQ(chat->GetEntries().size(), 2u);
    EXPECT_TRUE(chat->GetEntries().back().m_Logged);
    EXPECT_STREQ(chat->GetEntries().back().m_Text.GetText(), "Recall");
    line.Clear();
    EXPECT_STREQ(panel->GetText(COrqMainPanel::El_Status)->GetText().GetText(), "");
    line.Update();
    EXPECT_EQ(Text(line), "") << "a logged last line is never repeated";
    EXPECT_STREQ(chat->GetLastLine(), "");
}

TEST_F(OrqHudMessageTest, HistoryKeepsTheLastHundredLines)
{
    COrqHudMessage line;
    // The bound is inclusive, so the loop shows MaxHistory + 1 lines ("0" through "100"); the
    // oldest, "0", falls out.
    for (u32 i = 0; i <= COrqHudMessage::MaxHistory; ++i)
        line.Show(std::to_string(i).c_str(), 0, 0, 0);
    ASSERT_EQ(line.GetHistory().size(), COrqHudMessage::MaxHistory);
    EXPECT_STREQ(line.GetHistory().front().GetText(), "1");
    EXPECT_STREQ(line.GetHistory().back().GetText(), "100");
}
