// The flag and boat picker grid: the page that fits, scrolling, the first
// shown item, skipped and locked boats, and the chosen flag written for the
// local player.
#include "OrqMenuWidgetsTestUtil.h"

#include "foundation/base/Log.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqMenuFlagList.h"

#include <gtest/gtest.h>

namespace
{
// The flag file text: a "1.000000" header line, the count, then the names F0 to F(count−1), each
// line ending in "\r\n".
std::string FlagListText(u32 count)
{
    std::string text = "1.000000\r\n" + std::to_string(count) + "\r\n";
    for (u32 i = 0; i < count; ++i)
        text += "F" + std::to_string(i) + "\r\n";
    return text;
}

class OrqMenuFlagListTest : public OrqMenuWidgetTest
{
protected:
    // A grid on a page with a menu, its box 1 x 1 (room for 4 x 4 cells).
    CMwNodRef<COrqMenuFlagList> NewGrid(u32 type = COrqMenuFlagList::FlagList)
    {
        // Each grid sits on a fresh page that has a menu; m_Menu is declared before m_Page, so
        // members are destroyed in reverse order and the page goes first.
        m_Page = new CGameMenuFrame;
        m_Menu = new CGameMenu;
        m_Page->SetMenu(m_Menu.Get());
        CMwNodRef<COrqMenuFlagList> grid = new COrqMenuFlagList;
        grid->m_ListType = type;
        m_Page->AddChild(grid.Get());
        // An "IconText" label beside the grid on the same page; the grid is expected to find it
        // (GetIconText is page child 1).
        CMwNodRef<CControlLabel> text = new CControlLabel;
        text->SetIdName("IconText");
        m_Page->AddChild(text.Get());
        // A 1 × 1 box, so a 4 × 4 page of cells fits at the default cell size.
        grid->SetSolid(NewQuadSolid(1.f, 1.f).Get());
        grid->BuildVisual();
        return grid;
    }
    static u32 ShownCells(COrqMenuFlagList& grid)
    {
        // Counts only visible cells; hidden cells still count as children.
        u32 shown = 0;
        for (u32 i = 0; i < grid.GetChildCount(); ++i)
            shown += grid.GetChild(i)->IsVisible() ? 1 : 0;
        return shown;
    }

    CMwNodRef<CGameMenu> m_Menu; // outlives the page
    CMwNodRef<CGameMenuFrame> m_Page;
};
} // namespace

TEST_F(OrqMenuFlagListTest, TenFlagsFitOnePageWithoutScrolling)
{
    // Ten flags fill fewer than the 16 cells of a page, so every cell holds the item of the same
    // index and all ten are shown.
    WriteFlagList(FlagListText(10));
    GameWithRecords(1);
    CMwNodRef<COrqMenuFlagList> grid = NewGrid();
    EXPECT_EQ(grid->GetIconText(), m_Page->GetChild(1));
    grid->CreateList();
    // A grid that fits logs "Value Ok"; one that does not fit logs "Value Error"
    // (AGridThatDoesNotFitBuildsNothing).
    EXPECT_TRUE(CKnvTestEngine::Logged("Value Ok\r\n"));
    ASSERT_EQ(grid->GetChildCount(), 10u);
    EXPECT_EQ(ShownCells(*grid), 10u);
    for (u32 i = 0; i < 10; ++i)
        EXPECT_EQ(grid->GetCellItem(i), i);
    grid->ScrollFlagsDown();
    EXPECT_EQ(grid->GetFirstShown(), 0u) << "10 - 16 - 0 is not above 0";
}

TEST_F(OrqMenuFlagListTest, TheFirstShownItemAndScrolling)
{
    WriteFlagList(FlagListText(40));
    GameWithRecords(1);
    struct SCase
    {
        u32 m_ScrollAmount, m_CurIndex;
        s32 m_First;
    };
    CMwNodRef<COrqMenuFlagList> grid = NewGrid();
    // For amount 4 and item 30 the page starts at 16, covering items 16 to 31 with item 30 in the
    // last of its four rows; None and item 3 give 0; amounts 0 and 1 give 30; 0x80000000 for both
    // gives 0.
    for (const SCase& c : {SCase{4, 30, 16}, SCase{4, COrqMenuFlagList::None, 0}, SCase{4, 3, 0},
                           SCase{0, 30, 30}, SCase{1, 30, 30}, SCase{0x80000000u, 0x80000000u, 0}})
    {
        grid->m_ScrollAmount = c.m_ScrollAmount;
        EXPECT_EQ(grid->FirstItemFor(c.m_CurIndex), c.m_First) << c.m_ScrollAmount << " " << c.m_CurIndex;
    }
    grid->m_ScrollAmount = 4;
    grid->m_CurIndex = 30;
    grid->CreateList();
    EXPECT_EQ(grid->GetFirstShown(), 16u);
    EXPECT_EQ(grid->GetCellItem(0), 16u);
    // The icon label shows the name of the current item, F30, not the name of the first shown
    // item.
    EXPECT_STREQ(static_cast<CControlLabel*>(grid->GetIconText())->GetLabel().GetText(), "F30");
    // Each scroll down moves by the scroll amount, 4, but only while items − 16 − first stays
    // above 0: 16 → 20 → 24, then it stops.
    grid->ScrollFlagsDown();
    EXPECT_EQ(grid->GetFirstShown(), 20u);
    grid->ScrollFlagsDown();
    EXPECT_EQ(grid->GetFirstShown(), 24u);
    grid->ScrollFlagsDown();
    EXPECT_EQ(grid->GetFirstShown(), 24u) << "40 - 16 - 24 is not above 0";
    EXPECT_EQ(ShownCells(*grid), 16u);
    // From 24, six scrolls up reach 0; the seventh must stop there rather than go below 0.
    for (u32 i = 0; i < 7; ++i)
        grid->ScrollFlagsUp();
    EXPECT_EQ(grid->GetFirstShown(), 0u);
}

// Mend: a scroll amount of 0 (also through NbFlagX 0) divides as 1.
TEST_F(OrqMenuFlagListTest, NoColumnsAndNoScrollAmount)
{
    WriteFlagList(FlagListText(12));
    GameWithRecords(1);
    CMwNodRef<COrqMenuFlagList> grid = NewGrid();
    u32 zero = 0;
    const char* names[] = {"NbFlagX"};
    CMwMemberPath path;
    // 0 means the name path was resolved; the cursor is reset before ParamSet so the set starts at
    // the first name.
    ASSERT_EQ(path.ParseNamesOnNod(grid.Get(), 1, names), 0u);
    path.ResetCursor();
    // Writing NbFlagX through the reflected member also sets the scroll amount to 0 and leaves the
    // grid without cells; this must not fail.
    EXPECT_EQ(grid->ParamSet(&path, &zero), static_cast<u32>(MwParam_Ok));
    EXPECT_EQ(grid->m_ScrollAmount, 0u);
    EXPECT_EQ(grid->GetChildCount(), 0u);
}

TEST_F(OrqMenuFlagListTest, AGridThatDoesNotFitBuildsNothing)
{
    WriteFlagList(FlagListText(10));
    GameWithRecords(1);
    CMwNodRef<COrqMenuFlagList> grid = NewGrid();
    grid->CreateList();
    // Four cells of 0.3 need 1.2, more than the 1-wide box.
    grid->m_FlagWidth = 0.3f; // 4 x 0.3 is wider than 1
    grid->CreateList();
    EXPECT_TRUE(CKnvTestEngine::Logged("Value Error\r\n"));
    // A grid that does not fit keeps the cells from the last successful build.
    EXPECT_EQ(grid->GetChildCount(), 10u) << "the previous cells stay";

    // A grid on the page with no solid set; building its visual logs "No Solid".
    CMwNodRef<COrqMenuFlagList> unsolid = new COrqMenuFlagList;
    m_Page->AddChild(unsolid.Get());
    unsolid->BuildVisual();
    EXPECT_TRUE(CKnvTestEngine::Logged("No Solid\r\n"));
}

TEST_F(OrqMenuFlagListTest, BoatsNotListedAreSkippedAndLockedOnesAreReadOnly)
{
    // Six boats, each name followed by a 0 or 1 line; B1's line is 0, and B1 is expected to get no
    // cell, so the cells hold 0, 2, 3, 4, 5 and a hidden None.
    WriteBoatList("2.000000\r\n6\r\nB0\r\n1\r\nB1\r\n0\r\nB2\r\n1\r\nB3\r\n1\r\nT_B4\r\n1\r\nB5\r\n1\r\n"
                  "0\r\n0\r\n0\r\n");
    CSalvorin& game = GameWithRecords(1);
    CMwNodRef<COrqConfig> config = new COrqConfig;
    config->m_NbBoatsLocked[0] = 4; // boats 4 to 7
    game.SetConfig(config.Get());
    CMwNodRef<COrqMenuFlagList> grid = NewGrid(COrqMenuFlagList::BoatList);
    grid->CreateList();
    ASSERT_EQ(grid->GetChildCount(), 6u);
    const u32 items[6] = {0, 2, 3, 4, 5, COrqMenuFlagList::None};
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(grid->GetCellItem(i), items[i]) << i;
    EXPECT_EQ(ShownCells(*grid), 5u) << "no empty cell for B1; the last cell hidden";
    // Child 2 holds boat 3, below the locked range, so it can take focus; child 3 holds boat 4,
    // the first locked boat, so it is read-only and cannot take focus.
    EXPECT_FALSE(grid->GetChild(2)->IsReadOnly());
    EXPECT_TRUE(grid->GetChild(2)->HasFlag(CControl::Flag_CanHaveFocus));
    EXPECT_TRUE(grid->GetChild(3)->IsReadOnly());
    EXPECT_FALSE(grid->GetChild(3)->HasFlag(CControl::Flag_CanHaveFocus));
    ASSERT_NE(grid->GetUnavailableBitmap(), nullptr) << "a checker in place of the missing file";
    CPlugBitmap* checker = grid->GetUnavailableBitmap();
    // Building again must reuse the checker bitmap rather than make a new one.
    grid->CreateList();
    EXPECT_EQ(grid->GetUnavailableBitmap(), checker) << "made once";
    // The file names boat 4 "T_B4", but its item name is expected to be "B4".
    EXPECT_STREQ(grid->GetItemName(4).GetText(), "B4");

    grid->SetFocusChild(grid->GetChild(2));
    // UpdateFlag reads the focused cell (child 2, boat 3) and writes that boat to class
    // participant 0 of player 0.
    grid->UpdateFlag();
    EXPECT_EQ(game.GetClassParticipant(0, 0)->m_Boat, 3u);
}

TEST_F(OrqMenuFlagListTest, AFlagChosenForPlayerZeroGoesToTheSavedLists)
{
    WriteFlagList(FlagListText(10));
    CSalvorin& game = GameWithRecords(2);
    // Player 1 goes first so that the saved lists are checked still unchanged before player 0
    // writes.
    for (u32 player : {1u, 0u})
    {
        CMwNodRef<COrqMenuFlagList> grid = NewGrid();
        grid->m_PlayerIndex = player;
        grid->CreateList();
        grid->UpdateFlag();
        EXPECT_EQ(grid->m_CurIndex, COrqMenuFlagList::None) << "no focused cell: nothing (mend)";
        grid->SetFocusChild(grid->GetChild(3 + player));
        grid->UpdateFlag();
        // Cells hold items of the same index here, so focusing child 3 + player picks flag 3 +
        // player.
        EXPECT_EQ(game.GetClassParticipant(0, player)->m_Flag, 3 + player);
        // Only player 0's choice reaches the lead of each saved list from 1 up; player 1's choice
        // of 4 must leave them without flag 3.
        for (u32 list = 1; list < CSalvorin::SavedListCount; ++list)
            EXPECT_EQ(game.GetSavedListLead(list)->m_Flag == 3, player == 0) << player << " " << list;
    }
    // Neither choice is expected to set the profile record's flag to 3.
    EXPECT_NE(game.GetProfileRecord()->m_Flag, 3u);
}
