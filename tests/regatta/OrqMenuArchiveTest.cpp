// The menu widgets read from files: each widget saved with extreme values and
// read back (the files are seeds of the knv_read fuzz target).
#include "OrqMenuWidgetsTestUtil.h"

#include "plug/PlugFuzzSeed.h"
#include "regatta/ControlLayer3DList.h"
#include "regatta/OrqMenuEnum.h"
#include "regatta/OrqMenuFlagList.h"
#include "regatta/OrqMenuList3d.h"
#include "regatta/OrqMenuPlayerInfos.h"
#include "regatta/OrqMenuShow.h"
#include "regatta/OrqMenuSinglePlayerInfos.h"

#include <gtest/gtest.h>

namespace
{
// Two expectations flag a missing node or one of the wrong class, and the cast pointer comes back
// only when both checks pass; otherwise it is nullptr, so each caller's `if` skips the checks
// instead of reading a wrong node.
template <class T>
T* Loaded(CMwNodRef<CMwNod>& loaded)
{
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(loaded && loaded->IsKindOf(T::ClassId));
    return loaded && loaded->IsKindOf(T::ClassId) ? static_cast<T*>(loaded.Get()) : nullptr;
}
} // namespace

using OrqMenuArchiveTest = OrqMenuWidgetTest;

// A carousel with an enormous radius and zero speed, then a player-info container whose one entry
// has an index one below the largest u32; each is saved under its own seed name and read back.
TEST_F(OrqMenuArchiveTest, CarouselAndEntries)
{
    CMwNodRef<COrqMenuList3d> list = new COrqMenuList3d;
    list->m_Radius = 1e30f;
    list->m_Speed = 0.f;
    list->m_FocusMove = GmVec3{0.f, 0.f, -2.f};
    for (u32 i = 0; i < 3; ++i)
        list->AddChild(CMwNodRef<CControlButton>(new CControlButton).Get());
    // The three buttons are saved along with the carousel, so the read copy is expected to hold
    // all three items.
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*list, "menu_carousel_zero_speed");
    if (COrqMenuList3d* read = Loaded<COrqMenuList3d>(loaded))
    {
        EXPECT_EQ(read->GetItemCount(), 3u);
        EXPECT_EQ(read->GetSpeed(), 0.f);
        read->LayoutItems(); // no focus offset without a speed
        // The read carousel is not placed in a scene, so it has no front item; as in
        // StepsWithoutItemsOrWithoutAFrontItem, a forward step is expected to land on item 0.
        read->Next();
        EXPECT_EQ(read->GetCurrentElem(), 0u);
    }

    CMwNodRef<COrqMenuSinglePlayerInfos> all = new COrqMenuSinglePlayerInfos;
    CMwNodRef<COrqMenuPlayerInfos> entry = new COrqMenuPlayerInfos;
    // 0xFFFFFFFE is compared exactly after the read, so the index must come back as it was stored,
    // with no clamping to a player count.
    entry->m_PlayerIndex = 0xFFFFFFFEu;
    entry->SetIdName("Info1");
    all->AddChild(entry.Get());
    loaded = SaveAndLoadWithSeed(*all, "menu_player_entries");
    if (COrqMenuSinglePlayerInfos* read = Loaded<COrqMenuSinglePlayerInfos>(loaded))
    {
        ASSERT_EQ(read->GetChildCount(), 1u);
        // The static cast relies on the single child read back being the player-info entry added
        // above.
        EXPECT_EQ(static_cast<COrqMenuPlayerInfos*>(read->GetChild(0))->GetPlayerIndex(), 0xFFFFFFFEu);
        read->Update();
    }
}

TEST_F(OrqMenuArchiveTest, WheelsWithoutFacesAndWithTheMostFaces)
{
    // Face counts of 0 and 0xFFFFFFFF; the ternary gives each count its own seed name, so the two
    // files do not overwrite each other.
    for (u32 faces : {0u, 0xFFFFFFFFu})
    {
        CMwNodRef<COrqMenuEnum> wheel = new COrqMenuEnum;
        wheel->m_NbEnumObjects = faces;
        wheel->m_Label = "Laps";
        CMwNodRef<CPlugSolid> solid = NewQuadSolid(1.f, 1.f);
        // The quad's first child gets the name "Enum1", so the saved solid holds a face-like tree
        // even though the wheel is bound to no value list.
        solid->GetTree()->GetChild(0)->SetIdName("Enum1");
        wheel->SetMainSolid(solid.Get());
        CMwNodRef<CMwNod> loaded =
            SaveAndLoadWithSeed(*wheel, faces ? "menu_enum_most_faces" : "menu_enum_no_faces");
        if (COrqMenuEnum* read = Loaded<COrqMenuEnum>(loaded))
        {
            EXPECT_EQ(read->m_NbEnumObjects, faces);
            EXPECT_STREQ(read->GetWheelLabel().GetText(), "Laps");
            ASSERT_NE(read->GetMainSolid(), nullptr);
            read->BuildVisual();
            EXPECT_EQ(read->GetFaceCount(), 0u) << "no value list: the faces are not looked for";
        }
    }
}

TEST_F(OrqMenuArchiveTest, PreviewAndPickerGrid)
{
    CMwNodRef<COrqMenuShow> show = new COrqMenuShow;
    // Both fields are set to the largest u32 so the read path meets the extreme values.
    show->m_ShowType = 0xFFFFFFFFu;
    show->m_PlayerIndex = 0xFFFFFFFFu;
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*show, "menu_show_extreme");
    if (COrqMenuShow* read = Loaded<COrqMenuShow>(loaded))
    {
        EXPECT_EQ(read->GetShowType(), 0xFFFFFFFFu);
        // No children were added before saving, so these three come from reading the widget.
        EXPECT_EQ(read->GetChildCount(), 3u) << "the children made when the widget is read";
        read->Update();
    }

    // The grid loop needs a game with one record in place before the grids are built.
    GameWithRecords(1);
    for (u32 amount : {0u, 0xFFFFFFFFu})
    {
        CMwNodRef<COrqMenuFlagList> grid = new COrqMenuFlagList;
        grid->m_ScrollAmount = amount;
        grid->m_NbFlagX = amount;
        grid->m_NbFlagY = 0xFFFFFFFFu;
        // List type 1 must survive the round trip unchanged, as the check on m_ListType below
        // requires.
        grid->m_ListType = 1;
        loaded = SaveAndLoadWithSeed(*grid, amount ? "menu_grid_most_cells" : "menu_grid_no_scroll");
        if (COrqMenuFlagList* read = Loaded<COrqMenuFlagList>(loaded))
        {
            EXPECT_EQ(read->m_ScrollAmount, amount);
            EXPECT_EQ(read->m_ListType, 1u);
            read->m_CurIndex = 7;
            // A scroll amount of 0 is taken as 1 (NoColumnsAndNoScrollAmount), so item 7 starts
            // the page; with 0xFFFFFFFF the division gives row 0, so the page starts at item 0.
            EXPECT_EQ(read->FirstItemFor(7), amount ? 0 : 7);
            read->CreateList(); // a grid that does not fit, or no box: nothing
            read->ScrollFlagsDown();
            read->ScrollFlagsUp();
            // The grid has no solid and sits on no page, so CreateList and both scrolls leave it
            // without cells.
            EXPECT_EQ(read->GetChildCount(), 0u);
        }
    }
}
