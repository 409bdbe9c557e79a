// The lobby's chat box: a typed line goes to everybody through the game's
// chat routing and the entry empties; incoming lines build the history
// ("name : text", no "\n" before the first), the label shows the last twelve
// and the widget keeps the last hundred; entering a scene registers the box
// with the game, and activating it puts the focus in the entry; a box read
// from a file (a seed of the knv_read fuzz target).
#include "OrqMenuWidgetsTestUtil.h"

#include "control/ControlEntry.h"
#include "control/ControlLabel.h"
#include "foundation/MwMemberTestUtil.h"
#include "plug/PlugFuzzSeed.h"
#include "regatta/OrqChatDock.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqMenuChat.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
std::vector<std::pair<std::string, s32>> s_MenuChatSent;

void RecordMenuChatLine(const char* text, s32 target)
{
    s_MenuChatSent.emplace_back(text, target);
}

// "line 1\nline 2\n..." from `first` to `last`.
std::string NumberedLines(u32 first, u32 last)
{
    std::string text;
    for (u32 i = first; i <= last; ++i)
        text += (i == first ? "" : "\n") + std::string("line ") + std::to_string(i);
    return text;
}

class OrqMenuChatTest : public OrqMenuWidgetTest
{
protected:
    OrqMenuChatTest()
    {
        s_MenuChatSent.clear();
        COrqChatDock::SetChatSender(&RecordMenuChatLine);
    }
    ~OrqMenuChatTest() override { COrqChatDock::SetChatSender(nullptr); }

    // The box as the menus hold it: the history label and the entry bound
    // to the box's Text.
    CMwNodRef<COrqMenuChat> NewChat()
    {
        CMwNodRef<COrqMenuChat> chat = new COrqMenuChat;
        CMwNodRef<CControlLabel> history = new CControlLabel;
        history->SetIdName(COrqMenuChat::HistoryChildName);
        history->SetLabelAndFont("", nullptr, 0.04f, 1.f);
        chat->AddChild(history.Get());
        CMwNodRef<CControlEntry> entry = new CControlEntry;
        entry->SetIdName(COrqMenuChat::TextChildName);
        entry->SetValidateOnLostFocus(false);
        entry->BindMember(chat.Get(), "Text");
        chat->AddChild(entry.Get());
        return chat;
    }
    static CControlLabel& History(COrqMenuChat& chat)
    {
        return *static_cast<CControlLabel*>(chat.GetChild(0));
    }
    static CControlEntry& Entry(COrqMenuChat& chat) { return *static_cast<CControlEntry*>(chat.GetChild(1)); }
    static std::string Shown(COrqMenuChat& chat)
    {
        const char* text = History(chat).GetLabel().GetText();
        return text ? text : "";
    }
    static std::string Held(const CFastString& text) { return text.GetText() ? text.GetText() : ""; }
};
} // namespace

TEST_F(OrqMenuChatTest, NamedChatAndFocusable)
{
    CMwNodRef<COrqMenuChat> chat = new COrqMenuChat;
    ASSERT_NE(chat->GetMwIdPtr(), nullptr);
    EXPECT_STREQ(chat->GetMwIdPtr()->GetName().GetText(), "Chat");
    EXPECT_TRUE(chat->HasFlag(CControl::Flag_CanHaveFocus));
    EXPECT_TRUE(chat->HasFlag(CControl::Flag_IsMouseFocus));
    EXPECT_EQ(Held(chat->GetText()), "");
    EXPECT_EQ(Held(chat->GetHistory()), "");
}

// A line validated in the entry reaches the routing once, to everybody, and
// the box's Text is empty again; an empty line sends nothing; without a
// routing the line is dropped and Text still empties.
TEST_F(OrqMenuChatTest, WritingTextSendsItToEverybodyAndEmptiesIt)
{
    CMwNodRef<COrqMenuChat> chat = NewChat();
    Entry(*chat).SetText("Hello all");
    Entry(*chat).Commit();
    ASSERT_EQ(s_MenuChatSent.size(), 1u);
    EXPECT_EQ(s_MenuChatSent[0].first, "Hello all");
    EXPECT_EQ(s_MenuChatSent[0].second, -1);
    EXPECT_EQ(Held(chat->GetText()), "");

    // Through the reflected member as a menu script writes it.
    const CFastString second("second");
    EXPECT_EQ(MemberSet(*chat, COrqMenuChat::MemberText, &second), MwParam_Ok);
    ASSERT_EQ(s_MenuChatSent.size(), 2u);
    EXPECT_EQ(s_MenuChatSent[1].first, "second");
    EXPECT_EQ(MemberGet<CFastString>(*chat, COrqMenuChat::MemberText).GetText(), std::string(""));

    for (const char* empty : {"", static_cast<const char*>(nullptr)})
        chat->SetText(empty);
    Entry(*chat).SetText("");
    Entry(*chat).Commit();
    EXPECT_EQ(s_MenuChatSent.size(), 2u) << "an empty text sends nothing";

    COrqChatDock::SetChatSender(nullptr);
    chat->SetText("nowhere");
    EXPECT_EQ(Held(chat->GetText()), "");
    EXPECT_EQ(s_MenuChatSent.size(), 2u);
}

// Chat and system lines (a system line has no name): the first without
// "\n" before it, "Ann : hi".
TEST_F(OrqMenuChatTest, LinesJoinTheHistoryAndTheLabel)
{
    CMwNodRef<COrqMenuChat> chat = NewChat();
    chat->AddChatLine("Ann", "hi");
    EXPECT_EQ(Held(chat->GetHistory()), "Ann : hi");
    EXPECT_EQ(Shown(*chat), "Ann : hi");
    chat->AddLine("Bob has joined");
    chat->AddLine("Bob", "hello");
    chat->AddChatLine("Cy", "");
    chat->AddLine(nullptr, "Cy has left");
    EXPECT_EQ(Held(chat->GetHistory()), "Ann : hi\nBob has joined\nBob : hello\nCy : \nCy has left");
    EXPECT_EQ(Shown(*chat), Held(chat->GetHistory()));
    EXPECT_EQ(COrqMenuChat::CountLines(chat->GetHistory()), 5u);

    // Also through the reflected action.
    EXPECT_EQ(MemberSet(*chat, COrqMenuChat::MemberClearHistory, nullptr), MwParam_Ok);
    EXPECT_EQ(Held(chat->GetHistory()), "");
    EXPECT_EQ(Shown(*chat), "");
    EXPECT_EQ(COrqMenuChat::CountLines(chat->GetHistory()), 0u);
    chat->AddLine("again");
    EXPECT_EQ(Held(chat->GetHistory()), "again") << "no \"\\n\" before the first line after a clear";
}

// After 13 lines the label shows lines 2 to 13 and the history holds 13; the
// history keeps the last 100 lines, however many come (a line holding "\n"
// counts as the lines it makes).
TEST_F(OrqMenuChatTest, TheLabelShowsTwelveLinesAndTheHistoryKeepsAHundred)
{
    CMwNodRef<COrqMenuChat> chat = NewChat();
    for (u32 i = 1; i <= 13; ++i)
        chat->AddLine(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(Held(chat->GetHistory()), NumberedLines(1, 13));
    EXPECT_EQ(Shown(*chat), NumberedLines(2, 13));

    for (u32 i = 14; i <= 250; ++i)
        chat->AddLine(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(COrqMenuChat::CountLines(chat->GetHistory()), 100u);
    EXPECT_EQ(Held(chat->GetHistory()), NumberedLines(151, 250));
    EXPECT_EQ(Shown(*chat), NumberedLines(239, 250));

    chat->AddChatLine("Ann", "a\nb\nc");
    EXPECT_EQ(COrqMenuChat::CountLines(chat->GetHistory()), 100u);
    EXPECT_EQ(Held(chat->GetHistory()), NumberedLines(154, 250) + "\nAnn : a\nb\nc");
}

// Without a "History" label the lines are still kept.
TEST_F(OrqMenuChatTest, ABoxWithoutItsLabelKeepsTheLines)
{
    CMwNodRef<COrqMenuChat> chat = new COrqMenuChat;
    CMwNodRef<CControlButton> other = new CControlButton;
    other->SetIdName(COrqMenuChat::HistoryChildName);
    chat->AddChild(other.Get());
    chat->AddChatLine("Ann", "hi");
    EXPECT_EQ(Held(chat->GetHistory()), "Ann : hi");
}

// Entering a scene: the label shows the lines already held (and, networking
// off, a notice that says so), the game takes
// the box as its menu chat, and the box's "History" trees are not pickable;
// activating the box focuses its entry.
TEST_F(OrqMenuChatTest, EnteringASceneRegistersTheBoxAndActionFocusesTheEntry)
{
    CSalvorin& game = GameWithRecords(1);
    CMwNodRef<COrqMenuChat> chat = NewChat();
    CMwNodRef<CPlugSolid> solid = NewQuadSolid(1.f, 0.5f);
    CPlugTree* historyTree = NewQuadTree(COrqMenuChat::HistoryChildName, 0.f, 0.f, 1.f, 0.2f);
    historyTree->SetFlag(CPlugTree::Flag_IsPickable, true);
    solid->GetTree()->AddChild(historyTree);
    solid->GetTree()->GetChild(0)->SetFlag(CPlugTree::Flag_IsPickable, true);
    chat->SetSolid(solid.Get());
    chat->BuildVisual();
    chat->m_History = CFastString(NumberedLines(1, 14).c_str());
    EXPECT_EQ(game.GetMenuChat(), nullptr);

    m_Sector->AddMobil(chat.Get(), GmIso4Identity);
    EXPECT_EQ(game.GetMenuChat(), chat.Get());
    // Networking is off: the last of the twelve lines says so.
    EXPECT_EQ(Shown(*chat),
              NumberedLines(4, 14) + "\n" + COrqLanguage::GetString(COrqLanguage::SlotNetworkOff));
    EXPECT_EQ(COrqMenuChat::CountLines(chat->GetHistory()), 14u) << "the notice is no line of the history";
    ASSERT_NE(chat->GetTree(), nullptr);
    for (u32 i = 0; i < chat->GetTree()->GetChildCount(); ++i)
    {
        CPlugTree* tree = chat->GetTree()->GetChild(i);
        const bool history = tree->GetId().IsName() &&
                             std::string(tree->GetId().GetName().GetText()) == COrqMenuChat::HistoryChildName;
        EXPECT_EQ(tree->HasFlag(CPlugTree::Flag_IsPickable), !history) << i;
    }

    EXPECT_EQ(chat->GetFocusIndex(), -1);
    chat->DoAction();
    EXPECT_EQ(chat->GetFocusIndex(), 1) << "the entry \"Text\"";
    EXPECT_TRUE(Entry(*chat).IsFocused());
    game.SetMenuChat(nullptr);
}

// Saved and read back: the name and the two children come back, the lines
// and the typed text do not (nothing of the box's own is stored).
TEST_F(OrqMenuChatTest, ABoxReadFromAFileHoldsItsChildren)
{
    CMwNodRef<COrqMenuChat> chat = NewChat();
    chat->AddChatLine("Ann", "hi");
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*chat, "menu_chat");
    ASSERT_TRUE(loaded && loaded->IsKindOf(COrqMenuChat::ClassId));
    auto* read = static_cast<COrqMenuChat*>(loaded.Get());
    ASSERT_NE(read->GetMwIdPtr(), nullptr);
    EXPECT_STREQ(read->GetMwIdPtr()->GetName().GetText(), "Chat");
    EXPECT_EQ(Held(read->GetHistory()), "");
    ASSERT_EQ(read->GetChildCount(), 2u);
    EXPECT_TRUE(read->GetChild(0)->IsKindOf(CControlLabel::ClassId));
    EXPECT_TRUE(read->GetChild(1)->IsKindOf(CControlEntry::ClassId));
    read->AddChatLine("Bob", "ho");
    EXPECT_EQ(Shown(*read), "Bob : ho");
}
