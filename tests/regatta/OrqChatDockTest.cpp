// The race HUD's chat dock: its build, the history with its 100 entries and
// scrolling, entry mode (from a folded dock too), typing, sending, the cut to
// what the entry line shows, the caret, the auto-fold, and the faults mended
// around the entry line and the message line.
#include "regatta/OrqChatDock.h"

#include "control/ControlEngine.h"
#include "input/NamedEntry.h"
#include "regatta/OrqControlPlayer.h"
#include "regatta/OrqInputActions.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqUIButton.h"
#include "regatta/OrqUIEdit.h"
#include "system/SystemKeyboard.h"

#include "OrqHudTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using D = COrqChatDock;

std::vector<std::pair<std::string, s32>> s_Sent;
void RecordChat(const char* text, s32 target)
{
    s_Sent.emplace_back(text, target);
}

// The entry line 40 units wide (200 characters fit), the history block 0.7
// high (seven lines of 0.1).
const std::vector<SHudRect> ChatRects = {
    {"dockChat", -5, 3.5f, -4.5f, 4}, {"chatLine", -20, 3, 20, 3.2f}, {"chatHistory", -4, 2, 4, 2.7f},
    {"upChat", 4.5f, 2.5f, 5, 3},     {"downChat", 4.5f, 2, 5, 2.4f},
};

// The published keyboard of the controls, fed as the window would.
class CChatKeyboard
{
public:
    CChatKeyboard() { CControlEngine::SetCurrentKeyboard(m_Keyboard.Get()); }
    ~CChatKeyboard() { CControlEngine::SetCurrentKeyboard(nullptr); }
    void Type(const std::string& text)
    {
        for (char c : text)
            m_Keyboard->GetEvents().Add(SSystemKeyEvent{-1, static_cast<u8>(c), 0});
    }
    void Key(s32 code) { m_Keyboard->GetEvents().Add(SSystemKeyEvent{code, 0, 0}); }
    void Return() { SystemKeyboardOnKeyDown(m_Keyboard.Get(), GetSystemKeyVk(0), 0x1C << 16); }
    void NextFrame()
    {
        m_Keyboard->GetEvents().Clear();
        m_Keyboard->Reset();
    }

private:
    CMwNodRef<CSystemKeyboard> m_Keyboard = new CSystemKeyboard;
};
} // namespace

class OrqChatDockTest : public COrqHudTest
{
protected:
    OrqChatDockTest()
    {
        WriteCommonFiles();
        WriteSolid("UIChat.Solid.knv", ChatRects);
        // An entry line 1 unit wide, and a panel without one.
        std::vector<SHudRect> narrow = ChatRects;
        narrow[1] = {"chatLine", -0.5f, 3, 0.5f, 3.2f};
        WriteSolid("UIChatNarrow.Solid.knv", narrow);
        std::vector<SHudRect> bare = ChatRects;
        bare.erase(bare.begin() + 1);
        WriteSolid("UIChatBare.Solid.knv", bare);
        // A history 1.2 wide: 21 characters of the test font a line.
        std::vector<SHudRect> slim = ChatRects;
        slim[2] = {"chatHistory", -0.6f, 2, 0.6f, 2.7f};
        WriteSolid("UIChatSlim.Solid.knv", slim);
        RestartData();
        s_Sent.clear();
        D::SetChatSender(&RecordChat);
    }
    ~OrqChatDockTest() override { D::SetChatSender(nullptr); }

    // The HUD's chat dock in that state (with a main panel for the status line).
    D* NewDock(u32 state)
    {
        NewHud();
        m_UI->CreateMainPanel();
        return m_UI->CreateChatDock(state);
    }
    // A dock of another solid in the same HUD (no main panel), owned by the
    // HUD's player as an installed one is.
    CMwNodRef<D> NewDockOf(const char* solid)
    {
        NewHud();
        CMwNodRef<D> dock = new D;
        dock->Setup(solid, nullptr, m_UI.Get());
        dock->BuildVisual();
        dock->SetOwner(m_Player);
        return dock;
    }

    // One frame of the game and of the dock, then the keyboard's next frame.
    void Step(D* dock, u32 ms = 20)
    {
        Frame(ms);
        dock->Update();
        m_Keys.NextFrame();
    }
    void EnterEntryMode(D* dock)
    {
        dock->OpenEntry();
        Step(dock);
        ASSERT_TRUE(dock->IsInEntryMode());
    }
    std::string Line() const { return m_UI->GetMessage().GetText().GetText(); }
    static std::string Text(const COrqUIEdit* edit) { return edit->GetText().GetText(); }

    CChatKeyboard m_Keys;
};

TEST_F(OrqChatDockTest, BuildPlacesTheHistoryLinesAndTheCaret)
{
    D* dock = NewDock(0);
    EXPECT_EQ(m_UI->GetChatDock(), dock);
    EXPECT_STREQ(dock->GetHandleName().GetText(), "dockChat");
    EXPECT_EQ(dock->GetSide(), 1u);
    ASSERT_NE(dock->GetHandle()->GetElementTree(), nullptr);
    ASSERT_NE(dock->GetUpButton()->GetElementTree(), nullptr);
    ASSERT_NE(dock->GetDownButton()->GetElementTree(), nullptr);
    const COrqUIEdit* entry = dock->GetEntryLine();
    ASSERT_NE(entry->GetElementTree(), nullptr);
    EXPECT_EQ(entry->GetCharsPerLine(), 200u);
    EXPECT_EQ(entry->GetStyleFlags(), 0x41100000u);

    const COrqUIEdit* first = dock->GetHistoryLine(0);
    ASSERT_NE(first->GetElementTree(), nullptr);
    EXPECT_NEAR(first->GetControlHeight(), 0.1f, 1e-6f) << "the block's height over 7";
    EXPECT_FALSE(first->GetPlaceholder()->IsVisible());
    for (u32 i = 0; i < D::HistoryLineCount; ++i)
    {
        const COrqUIEdit* line = dock->GetHistoryLine(i);
        const GmVec3& at = line->GetElementTree()->GetLocation().m_Trans;
        const GmVec3& top = first->GetElementTree()->GetLocation().m_Trans;
        EXPECT_FLOAT_EQ(at.x, top.x) << i;
        EXPECT_NEAR(at.y, top.y - 0.1f * static_cast<f32>(i), 1e-5f) << i;
        EXPECT_FLOAT_EQ(at.z, top.z) << i;
        EXPECT_FLOAT_EQ(line->GetCharRatio(), 1.1f) << i;
        EXPECT_EQ(Text(line), "") << i;
    }
    ASSERT_NE(dock->GetCaret(), nullptr);
    EXPECT_FALSE(dock->GetCaret()->IsVisible());
}

TEST_F(OrqChatDockTest, HistoryFollowsTheEndScrollsWithinLimitsAndKeepsAHundred)
{
    D* dock = NewDock(0);
    const COrqHudMessage::SColour blue{0.f, 0.f, 1.f};
    EXPECT_EQ(dock->AddLine("", blue, false), 0u);
    EXPECT_TRUE(dock->GetEntries().empty()) << "an empty text adds nothing";

    for (u32 i = 0; i < 8; ++i)
        dock->AddLine(std::to_string(i).c_str(), blue, false);
    EXPECT_EQ(dock->GetScroll(), 1u) << "the eighth line scrolls the view";
    EXPECT_EQ(Text(dock->GetHistoryLine(0)), "1");
    EXPECT_EQ(Text(dock->GetHistoryLine(6)), "7");
    EXPECT_FLOAT_EQ(dock->GetHistoryLine(6)->GetColorRGB()[2], 1.f);

    dock->ScrollUp();
    dock->ScrollUp();
    EXPECT_EQ(dock->GetScroll(), 0u) << "stops at the first entry";
    EXPECT_EQ(Text(dock->GetHistoryLine(0)), "0");
    dock->AddLine("8", blue, false);
    EXPECT_EQ(dock->GetScroll(), 0u) << "a view off the end stays";
    for (u32 i = 0; i < 20; ++i)
        dock->ScrollDown();
    EXPECT_EQ(dock->GetScroll(), 8u) << "stops with the last entry alone on the first line";
    EXPECT_EQ(Text(dock->GetHistoryLine(0)), "8");
    EXPECT_EQ(Text(dock->GetHistoryLine(1)), "");

    // Back at the end, up to a 101st line: the oldest goes, the view ends on
    // the newest.
    dock->ScrollUp();
    dock->ScrollUp();
    EXPECT_EQ(dock->GetScroll(), 6u);
    EXPECT_EQ(Text(dock->GetHistoryLine(2)), "8");
    for (u32 i = 9; i <= 100; ++i)
        dock->AddLine(std::to_string(i).c_str(), blue, false);
    ASSERT_EQ(dock->GetEntries().size(), D::MaxEntries);
    EXPECT_STREQ(dock->GetEntries().front().m_Text.GetText(), "1");
    EXPECT_EQ(Text(dock->GetHistoryLine(6)), "100");

    EXPECT_STREQ(dock->GetLastLine(), "100");
    EXPECT_FLOAT_EQ(dock->GetLastColour().b, 1.f);
    dock->AddLine("Recall", COrqHudMessage::KindColour(1), true);
    EXPECT_STREQ(dock->GetLastLine(), "") << "a logged line is not the last chat line";
    EXPECT_FLOAT_EQ(dock->GetLastColour().g, 1.f) << "white";
}

TEST_F(OrqChatDockTest, ChatActionOnAFoldedDockUnfoldsThenTypesAndSends)
{
    D* dock = NewDock(1);
    m_UI->OpenChat();
    EXPECT_TRUE(dock->IsAnimating()) << "the folded dock unfolds";
    EXPECT_TRUE(m_UI->IsChatTyping()) << "the game's key actions off at once";
    Step(dock);
    ASSERT_TRUE(dock->IsInEntryMode()) << "the typing starts as it unfolds";
    EXPECT_EQ(Line(), "Chat Mode Active");
    EXPECT_FLOAT_EQ(m_UI->GetMessage().GetColour().r, 1.f);
    EXPECT_EQ(m_UI->GetMessage().GetHeld(), 1u);
    EXPECT_TRUE(dock->GetCaret()->IsVisible());
    m_Keys.Type("he");
    Step(dock, 500);
    EXPECT_TRUE(dock->IsAnimating());
    Step(dock, 600);
    EXPECT_EQ(dock->GetState(), 0u);
    Step(dock);
    EXPECT_TRUE(dock->IsInEntryMode());
    EXPECT_TRUE(m_UI->IsChatTyping());

    m_Keys.Type("llo");
    Step(dock);
    EXPECT_EQ(Text(dock->GetEntryLine()), "hello") << "what was typed while it unfolded too";
    EXPECT_EQ(dock->GetEdit().GetCursor(), 5);

    m_Keys.Return();
    Step(dock);
    EXPECT_FALSE(dock->IsInEntryMode());
    ASSERT_EQ(s_Sent.size(), 1u);
    EXPECT_EQ(s_Sent[0].first, "hello");
    EXPECT_EQ(s_Sent[0].second, -1);
    EXPECT_EQ(dock->GetEdit().GetLength(), 0u);
    EXPECT_EQ(Text(dock->GetEntryLine()), "");
    EXPECT_EQ(Line(), "");
    EXPECT_EQ(m_UI->GetMessage().GetHeld(), 0u);
    EXPECT_FALSE(m_UI->IsChatTyping());
    EXPECT_FALSE(dock->GetCaret()->IsVisible());

    // An empty Enter leaves entry mode without sending.
    EnterEntryMode(dock);
    m_Keys.Return();
    Step(dock);
    EXPECT_FALSE(dock->IsInEntryMode());
    EXPECT_EQ(s_Sent.size(), 1u);

    // A second chat action sends as Enter does.
    EnterEntryMode(dock);
    m_Keys.Type("gybe");
    Step(dock);
    m_UI->OpenChat();
    Step(dock);
    EXPECT_FALSE(dock->IsInEntryMode());
    ASSERT_EQ(s_Sent.size(), 2u);
    EXPECT_EQ(s_Sent[1].first, "gybe");
}

TEST_F(OrqChatDockTest, TypedTextKeepsOnlyWhatTheEntryLineShows)
{
    {
        D* dock = NewDock(0);
        EnterEntryMode(dock);
        m_Keys.Type(std::string(250, 'a'));
        Step(dock);
        EXPECT_EQ(dock->GetEdit().GetLength(), 200u) << "at most 200 characters";
        EXPECT_EQ(Text(dock->GetEntryLine()).size(), 200u);
    }
    CMwNodRef<D> narrow = NewDockOf("UIChatNarrow.Solid.knv");
    EnterEntryMode(narrow.Get());
    m_Keys.Type(std::string(60, 'b'));
    Step(narrow.Get());
    const u32 shown = narrow->GetEntryLine()->GetDisplayedText().GetLength();
    EXPECT_GT(shown, 0u);
    EXPECT_LT(shown, 60u);
    EXPECT_EQ(narrow->GetEdit().GetLength(), shown) << "cut to the characters shown";
    EXPECT_EQ(narrow->GetEdit().GetCursor(), static_cast<s32>(shown));
    EXPECT_EQ(narrow->GetEntryLine()->GetElementTree()->GetChildCount(), shown);
}

TEST_F(OrqChatDockTest, CaretSitsOnTheCharacterAtTheCursor)
{
    D* dock = NewDock(0);
    EnterEntryMode(dock);
    CPlugTree* caret = dock->GetCaret();
    CPlugTree* text = dock->GetEntryLine()->GetElementTree();
    const GmBox placeholder = dock->GetEntryLine()->GetPlaceholder()->GetBBox();
    // Both boxes in the dock's frame (the text's characters through its location).
    auto characterBox = [&](u32 i)
    {
        GmBox box;
        box.SetTransformed(text->GetChild(i)->GetBBox(), text->GetLocation());
        return box;
    };
    auto expectCaret = [&](f32 leadingX, f32 bottomY, const char* where)
    {
        caret->UpdateBBox(true);
        const GmBox& box = caret->GetBBox();
        EXPECT_NEAR(box.m_Center.x + box.m_HalfSize.x, leadingX, 1e-4f) << where;
        EXPECT_NEAR(box.m_Center.y - box.m_HalfSize.y, bottomY, 1e-4f) << where;
    };

    Step(dock);
    expectCaret(placeholder.m_Center.x + placeholder.m_HalfSize.x,
                placeholder.m_Center.y - placeholder.m_HalfSize.y,
                "no character: the placeholder's leading edge");

    m_Keys.Type("abc");
    Step(dock);
    GmBox last = characterBox(2);
    expectCaret(last.m_Center.x - last.m_HalfSize.x, last.m_Center.y - last.m_HalfSize.y,
                "at the end: after the last character");
    m_Keys.Key(CControlEditString::Key_Home);
    Step(dock);
    GmBox firstChar = characterBox(0);
    expectCaret(firstChar.m_Center.x + firstChar.m_HalfSize.x, firstChar.m_Center.y - firstChar.m_HalfSize.y,
                "under the character at the cursor");

    // The caret blinks every 500 ms.
    const bool visible = caret->IsVisible();
    Step(dock, 200);
    EXPECT_EQ(caret->IsVisible(), visible);
    Step(dock, 400);
    EXPECT_NE(caret->IsVisible(), visible);

    // Characters without boxes of their own: the placeholder's leading edge.
    text->DeleteAllChilds();
    Step(dock);
    expectCaret(placeholder.m_Center.x + placeholder.m_HalfSize.x,
                placeholder.m_Center.y - placeholder.m_HalfSize.y, "no character box");
}

TEST_F(OrqChatDockTest, WithoutAnEntryLineTheTypedTextStays)
{
    CMwNodRef<D> dock = NewDockOf("UIChatBare.Solid.knv");
    EXPECT_EQ(dock->GetEntryLine()->GetElementTree(), nullptr);
    EXPECT_EQ(dock->GetCaret(), nullptr);
    EnterEntryMode(dock.Get());
    m_Keys.Type("ahoy");
    Step(dock.Get());
    EXPECT_EQ(std::string(dock->GetEdit().GetText().GetText()), "ahoy") << "the line's -1 is no length";
    EXPECT_EQ(dock->GetEdit().GetCursor(), 4);
    m_Keys.Return();
    Step(dock.Get());
    ASSERT_EQ(s_Sent.size(), 1u);
    EXPECT_EQ(s_Sent[0].first, "ahoy");
}

TEST_F(OrqChatDockTest, FoldingWhileTypingLeavesWithoutSendingAndFreesTheMessageLine)
{
    D* dock = NewDock(0);
    EnterEntryMode(dock);
    m_Keys.Type("unsent");
    Step(dock);
    dock->Toggle();
    EXPECT_FALSE(dock->IsInEntryMode());
    EXPECT_TRUE(s_Sent.empty());
    EXPECT_FALSE(m_UI->IsChatTyping());
    EXPECT_EQ(m_UI->GetMessage().GetHeld(), 0u);
    EXPECT_EQ(Line(), "");
    m_UI->GetMessage().Show("Penalty", 1, 0, 0);
    EXPECT_EQ(Line(), "Penalty") << "later messages reach the line";

    // The chat action while it folds away: the typing starts, and the dock
    // comes back once folded (a line is not typed into a folded dock).
    m_UI->OpenChat();
    EXPECT_TRUE(m_UI->IsChatTyping()) << "the keys type from the chat action on";
    Step(dock, 500);
    EXPECT_TRUE(dock->IsInEntryMode());
    m_Keys.Type("back");
    Step(dock, 600);
    EXPECT_EQ(dock->GetState(), 1u);
    Step(dock);
    EXPECT_TRUE(dock->IsAnimating()) << "unfolds again";
    Step(dock, 1100);
    EXPECT_EQ(dock->GetState(), 0u);
    Step(dock);
    EXPECT_TRUE(dock->IsInEntryMode());
    EXPECT_EQ(Line(), "Chat Mode Active");
    EXPECT_EQ(Text(dock->GetEntryLine()), "unsentback") << "the unsent draft kept";

    // Folded by its handle while typing, it stays folded.
    dock->Toggle();
    Step(dock, 1100);
    Step(dock, 1100);
    EXPECT_EQ(dock->GetState(), 1u);
    EXPECT_FALSE(dock->IsAnimating());
    EXPECT_FALSE(dock->IsInEntryMode());
    EXPECT_FALSE(m_UI->IsChatTyping());
}

TEST_F(OrqChatDockTest, AutoFoldAfterTheDelayWithoutTyping)
{
    // Settings 1 to 4: 10 to 40 s; a fresh dock does not fold at once.
    for (u32 setting : {1u, 2u, 3u, 4u})
    {
        SCOPED_TRACE(setting);
        Game().m_UIChatAutoHide = setting;
        CMwNodRef<D> dock = NewDockOf("UIChat.Solid.knv");
        Step(dock.Get());
        EXPECT_FALSE(dock->IsAnimating());
        Step(dock.Get(), setting * 10000 - 40);
        EXPECT_FALSE(dock->IsAnimating());
        Step(dock.Get(), 40);
        EXPECT_TRUE(dock->IsAnimating()) << "folds after the delay";
    }

    // Unfolded after a long fold: the full delay again, counted from the end
    // of the unfold; typing restarts it.
    Game().m_UIChatAutoHide = 1;
    D* dock = NewDock(1);
    Step(dock, 60000);
    dock->Toggle();
    Step(dock, 990);
    Step(dock);
    EXPECT_EQ(dock->GetState(), 0u);
    EXPECT_FALSE(dock->IsAnimating());
    Step(dock, 9000);
    EnterEntryMode(dock);
    Step(dock, 9000);
    m_Keys.Return();
    Step(dock);
    Step(dock, 9000);
    EXPECT_FALSE(dock->IsAnimating()) << "typing restarted the idle time";
    Step(dock, 1100);
    EXPECT_TRUE(dock->IsAnimating());

    Game().m_UIChatAutoHide = 0;
    CMwNodRef<D> never = NewDockOf("UIChat.Solid.knv");
    Step(never.Get(), 100000);
    EXPECT_FALSE(never->IsAnimating()) << "setting 0 never folds";
}

TEST_F(OrqChatDockTest, ScrollButtonsAndEntryLineClicks)
{
    D* dock = NewDock(0);
    for (u32 i = 0; i < 9; ++i)
        dock->AddLine(std::to_string(i).c_str(), COrqHudMessage::KindColour(0), false);
    EXPECT_EQ(dock->GetScroll(), 2u);
    dock->SetPickedItem(dock->GetUpButton()->GetElementTree());
    EXPECT_EQ(dock->GetFocusedElement(), dock->GetUpButton());
    EXPECT_EQ(dock->GetUpButton()->GetElementTree()->GetShaderOverride(),
              COrqMainPanel::GetButtonShader(COrqMainPanel::Shader_Focus));
    EXPECT_EQ(Line(), "") << "no tooltip";
    dock->DoAction();
    EXPECT_EQ(dock->GetScroll(), 1u);
    dock->SetPickedItem(dock->GetDownButton()->GetElementTree());
    EXPECT_EQ(dock->GetUpButton()->GetElementTree()->GetShaderOverride(), nullptr);
    dock->DoAction();
    EXPECT_EQ(dock->GetScroll(), 2u);

    dock->SetPickedItem(dock->GetEntryLine()->GetPlaceholder());
    EXPECT_EQ(dock->GetFocusedElement(), dock->GetEntryLine());
    dock->DoAction();
    Step(dock);
    EXPECT_TRUE(dock->IsInEntryMode());
}

// A line wider than the history goes on as many lines as it needs, broken at
// the last space that fits (a word wider than a line is cut where the line
// ends); each line shows all of its text in the line's colour, and the last
// chat line is still the whole text.
TEST_F(OrqChatDockTest, LongLinesWrapAtTheHistoryWidth)
{
    struct SCase
    {
        const char* m_Text;
        std::vector<std::string> m_Lines;
    };
    const SCase cases[] = {
        {"Individual recall: you shall sail completely to the pre-start side",
         {"Individual recall:", "you shall sail", "completely to the", "pre-start side"}},
        {"Ann : xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx ok", {"Ann :", "xxxxxxxxxxxxxxxxxxxxx", "xxxxxxxxx ok"}},
        {"Gybe at the mark, Tom", {"Gybe at the mark, Tom"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Text);
        CMwNodRef<D> dock = NewDockOf("UIChatSlim.Solid.knv");
        const COrqHudMessage::SColour red{1.f, 0.f, 0.f};
        dock->AddLine(c.m_Text, red, false);
        ASSERT_EQ(dock->GetEntries().size(), c.m_Lines.size());
        for (u32 i = 0; i < c.m_Lines.size(); ++i)
        {
            const COrqUIEdit* line = dock->GetHistoryLine(i);
            EXPECT_EQ(Text(line), c.m_Lines[i]) << i;
            EXPECT_STREQ(line->GetDisplayedText().GetText(), c.m_Lines[i].c_str()) << i << ": shown whole";
            EXPECT_FLOAT_EQ(line->GetColorRGB()[0], 1.f) << i;
            EXPECT_FLOAT_EQ(line->GetColorRGB()[1], 0.f) << i;
        }
        EXPECT_STREQ(dock->GetLastLine(), c.m_Text);
        EXPECT_FLOAT_EQ(dock->GetLastColour().g, 0.f);
    }

    // Wrapped lines scroll as lines: a notice of four after five short
    // lines leaves the view on its end.
    CMwNodRef<D> dock = NewDockOf("UIChatSlim.Solid.knv");
    for (u32 i = 0; i < 5; ++i)
        dock->AddLine(std::to_string(i).c_str(), COrqHudMessage::KindColour(0), true);
    dock->AddLine(cases[0].m_Text, COrqHudMessage::KindColour(1), true);
    EXPECT_EQ(dock->GetScroll(), 2u);
    EXPECT_EQ(Text(dock->GetHistoryLine(6)), "pre-start side");
    EXPECT_STREQ(dock->GetLastLine(), "") << "a logged notice";
}

// With no chat routing (a race without networking, where nobody else reads
// it) a line sent from the entry shows in the history as the player's own
// line, under the player's name, as it would come back from a network game.
TEST_F(OrqChatDockTest, WithoutChatRoutingASentLineShowsInTheHistory)
{
    D::SetChatSender(nullptr);
    D* dock = NewDock(0);
    CMwNodRef<COrqPlayerInfo> info = new COrqPlayerInfo;
    info->m_Name = "Ann";
    m_Player->SetPlayerInfo(info.Get());

    EnterEntryMode(dock);
    m_Keys.Type("hi all");
    Step(dock);
    m_Keys.Return();
    Step(dock);
    EXPECT_FALSE(dock->IsInEntryMode());
    EXPECT_EQ(Text(dock->GetEntryLine()), "");
    ASSERT_EQ(dock->GetEntries().size(), 1u);
    const D::SEntry& entry = dock->GetEntries().back();
    EXPECT_STREQ(entry.m_Text.GetText(), "Ann : hi all");
    EXPECT_FALSE(entry.m_Logged) << "a chat line, repeated on the status line";
    EXPECT_FLOAT_EQ(entry.m_Colour.r, D::PlayerLineColour.r);
    EXPECT_EQ(Text(dock->GetHistoryLine(0)), "Ann : hi all");

    // An empty Return adds nothing; a player without a record speaks
    // without a name.
    EnterEntryMode(dock);
    m_Keys.Return();
    Step(dock);
    EXPECT_EQ(dock->GetEntries().size(), 1u);
    m_Player->SetPlayerInfo(nullptr);
    EnterEntryMode(dock);
    m_Keys.Type("gybe");
    Step(dock);
    m_Keys.Return();
    Step(dock);
    ASSERT_EQ(dock->GetEntries().size(), 2u);
    EXPECT_STREQ(dock->GetEntries().back().m_Text.GetText(), "gybe");
    EXPECT_TRUE(s_Sent.empty());
}

// The chat key pressed a few frames after a panel key (the panel, the chat
// dock itself for the first key, still turning): the line opens, as it does
// once the panel has come to rest, and what is typed next goes into it, the
// digits that are panel keys toggling no panel.
TEST_F(OrqChatDockTest, ChatKeySoonAfterAPanelKeyOpensTheLineForTheTyping)
{
    const u32 panelKeys[] = {OrqRaceAction_ChatPanel,       OrqRaceAction_IsafPanel,
                             OrqRaceAction_RadarPanel,      OrqRaceAction_GitePanel,
                             OrqRaceAction_EfficacitePanel, OrqRaceAction_BoussolePanel};
    const std::unique_ptr<CNamedEntry[]> actions(COrqControlPlayer::GetRaceActions(0));
    for (const u32 panelKey : panelKeys)
    {
        SCOPED_TRACE(panelKey);
        s_Sent.clear();
        D* dock = NewDock(0);
        CMwNodRef<COrqControlPlayer> control = new COrqControlPlayer;
        control->SetInputSlot(0);
        m_Player->SetControl(control.Get());
        // A key's press and release, as the race input gives them.
        auto key = [&](u32 action)
        {
            control->OnInputAction(&actions[action], 1, 1.f);
            control->OnInputAction(&actions[action], 0, 0.f);
        };

        key(panelKey);
        for (u32 frame = 0; frame < 25; ++frame) // half a second
            Step(dock);
        // Return is the chat action and the keyboard's Enter.
        key(OrqRaceAction_Chat);
        m_Keys.Return();
        for (u32 frame = 0; frame < 3; ++frame)
            Step(dock);
        EXPECT_TRUE(dock->IsInEntryMode());
        EXPECT_TRUE(m_UI->IsChatTyping());

        // Typed at once, a key a frame (the game's keys and the text).
        bool shown[COrqUIPlayer::PanelCount];
        for (u32 p = 0; p < COrqUIPlayer::PanelCount; ++p)
            shown[p] = m_UI->IsPanelShown(p);
        for (const char c : std::string("test 123456"))
        {
            m_Keys.Type(std::string(1, c));
            if (c >= '1' && c <= '6')
                key(OrqRaceAction_ChatPanel + static_cast<u32>(c - '1'));
            Step(dock);
        }
        for (u32 p = 0; p < COrqUIPlayer::PanelCount; ++p)
            EXPECT_EQ(m_UI->IsPanelShown(p), shown[p]) << "panel " << p;
        // The line shows once the dock is out.
        for (u32 frame = 0; frame < 150 && (dock->IsAnimating() || dock->GetState() != 0); ++frame)
            Step(dock);
        EXPECT_EQ(dock->GetState(), 0u);
        ASSERT_TRUE(dock->IsInEntryMode());
        EXPECT_EQ(Text(dock->GetEntryLine()), "test 123456");
        key(OrqRaceAction_Chat);
        m_Keys.Return();
        Step(dock);
        EXPECT_FALSE(dock->IsInEntryMode());
        ASSERT_EQ(s_Sent.size(), 1u);
        EXPECT_EQ(s_Sent[0].first, "test 123456");
        m_Player->SetControl(nullptr);
    }
}
