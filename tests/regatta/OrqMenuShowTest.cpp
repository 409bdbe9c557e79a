// The boat and site preview: rebuilt when the boat class alone changes, the
// label after the prefix, the fit into LabelFond and the tilt on showing.
#include "OrqMenuWidgetsTestUtil.h"

#include "game/GameMenuFrame.h"
#include "geometry/GmIso4.h"
#include "regatta/OrqMenuShow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const char* const s_ShowBoats = "2.000000\r\n"
                                "2\r\nAlinghi\r\n1\r\nBMW_Oracle\r\n1\r\n"
                                "0\r\n"
                                "1\r\nBlack_Cat\r\n1\r\n"
                                "0\r\n";

class OrqMenuShowTest : public OrqMenuWidgetTest
{
protected:
    OrqMenuShowTest()
    {
        // The boat list goes in before the solids, so that each name the tests expect as a boat
        // has a 4 x 1 preview file to load.
        WriteBoatList(s_ShowBoats);
        // Previews twice as wide as LabelFond (2 x 1) and as high.
        for (const char* name : {"Alinghi", "BMW_Oracle", "Black_Cat", "miniCowes"})
            SaveSolid(std::string(name) + ".Solid.Knv", NewQuadSolid(4.f, 1.f).Get());
    }

    // A preview with its three children given, LabelFond 2 x 1.
    CMwNodRef<COrqMenuShow> NewShow()
    {
        CMwNodRef<COrqMenuShow> show = new COrqMenuShow;
        CMwNodRef<CControlButton> button = new CControlButton;
        button->SetIdName("ButtonShow");
        CMwNodRef<CControlLabel> label = new CControlLabel;
        label->SetIdName("LabelShow");
        CMwNodRef<CControlLabel> fond = new CControlLabel;
        fond->SetIdName("LabelFond");
        show->AddChild(button.Get());
        show->AddChild(label.Get());
        show->AddChild(fond.Get());
        // LabelFond's 2 x 1 quad is the box the preview is fitted into; the scale checks below
        // divide by its sides.
        fond->SetSolid(NewQuadSolid(2.f, 1.f).Get());
        show->BuildVisual();
        return show;
    }
    // Reads the x scale of the button's tree location. It returns 0 when there is no button, no
    // tree, or no location in use, so a missing preview fails the expected value instead of
    // dereferencing null.
    static f32 Scale(COrqMenuShow& show)
    {
        CPlugTree* tree = show.GetButtonShow() ? show.GetButtonShow()->GetTree() : nullptr;
        return tree && tree->UsesLocation() ? tree->GetLocation().m_Rot.m[0] : 0.f;
    }
};
} // namespace

TEST_F(OrqMenuShowTest, ChildrenFoundByNameOrMade)
{
    CMwNodRef<COrqMenuShow> show = NewShow();
    EXPECT_EQ(show->GetChildCount(), 3u);
    EXPECT_EQ(show->GetButtonShow(), show->GetChild(0));
    EXPECT_FALSE(show->GetLabelFond()->IsVisible());
    // The button's node is the show itself, so its press reaches the show.
    EXPECT_EQ(show->GetButtonShow()->GetNod(), show.Get()) << "bound to SelectBoat";

    CMwNodRef<COrqMenuShow> bare = new COrqMenuShow;
    bare->AddChild(CMwNodRef<CControlLabel>(new CControlLabel).Get());
    bare->BuildVisual();
    // Only one unnamed label was given, yet the test expects exactly three children once the
    // visual is built.
    ASSERT_EQ(bare->GetChildCount(), 3u) << "a missing child: all three made";
    EXPECT_NE(bare->GetButtonShow(), nullptr);
    EXPECT_STREQ(bare->GetLabelShow()->GetLabel().GetText(), "LabelShow");
}

TEST_F(OrqMenuShowTest, TheBoatPreviewFollowsTheRecordAndTheClass)
{
    CSalvorin& game = GameWithRecords(1);
    CMwNodRef<COrqMenuShow> show = NewShow();
    game.GetClassParticipant(0, 0)->m_Boat = 1;
    show->Update();
    EXPECT_EQ(show->GetShownBoat(), 1u);
    // "BMW_Oracle" splits at its first underscore, leaving "Oracle".
    EXPECT_STREQ(show->GetLabelShow()->GetLabel().GetText(), "Oracle") << "after the first underscore";
    // The fit takes the smaller of the width ratio and the height ratio: LabelFond 2 / preview 4 =
    // 0.5 across, 1 / 1 = 1 down, so 0.5.
    EXPECT_FLOAT_EQ(Scale(*show), 0.5f) << "min(2 / 4, 1 / 1)";

    game.GetClassParticipant(0, 0)->m_Boat = 0;
    show->Update();
    EXPECT_STREQ(show->GetLabelShow()->GetLabel().GetText(), "Alinghi") << "no underscore: whole";

    // The class alone changes: the preview is built again (class 2's boat 0).
    SetBoatClass(2);
    show->Update();
    EXPECT_EQ(show->GetShownClass(), 2u);
    // Class 2's first boat is "Black_Cat", shown as "Cat".
    EXPECT_STREQ(show->GetLabelShow()->GetLabel().GetText(), "Cat");
}

TEST_F(OrqMenuShowTest, SitePreviewAndAMissingSolidKeepsThePrevious)
{
    CSalvorin& game = GameWithRecords(1);
    CMwNodRef<COrqMenuShow> show = NewShow();
    show->SetShowType(COrqMenuShow::SiteShow);
    EXPECT_STREQ(show->GetButtonShow()->GetStackText().GetText(), "SelectSite");
    EXPECT_EQ(show->GetShownSite(), game.GetSiteIndex());
    CPlugTree* shown = show->GetButtonShow()->GetTree();
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(show->GetLabelShow()->GetLabel().GetText(), game.GetSiteNames()[0].GetText());

    m_Desc->m_Site = 1; // no "mini" solid for it
    show->Update();
    // Site 1 has no preview solid, so the button keeps the very same tree pointer.
    EXPECT_EQ(show->GetButtonShow()->GetTree(), shown);

    show->SetPlayerIndex(5);
    m_Desc->m_Site = 0;
    show->Update();
    // The shown site is 1, the site asked for last, even though its solid was missing. With player
    // index 5 and only one record, the change back to site 0 is not picked up.
    EXPECT_EQ(show->GetShownSite(), 1u) << "no player 5: nothing new";
}

// The preview solids come unpickable from their files: a mouse-focused
// button's picture takes the clicks, a button without mouse focus stays out
// of the cursor's way.
TEST_F(OrqMenuShowTest, ThePictureIsPickedWhenTheButtonTakesTheMouse)
{
    GameWithRecords(1);
    for (const bool mouse : {true, false})
    {
        SCOPED_TRACE(mouse);
        CMwNodRef<COrqMenuShow> show = NewShow();
        show->GetButtonShow()->SetIsMouseFocus(mouse);
        show->SetShowType(COrqMenuShow::SiteShow);
        CPlugTree* tree = show->GetButtonShow()->GetTree();
        ASSERT_NE(tree, nullptr);
        // Pickability follows the button's mouse focus, for the site picture here and for the boat
        // picture below.
        EXPECT_EQ(tree->HasFlag(CPlugTree::Flag_IsPickable), mouse);
        show->SetShowType(COrqMenuShow::BoatShow);
        ASSERT_NE(show->GetButtonShow()->GetTree(), tree) << "the boat's picture";
        EXPECT_EQ(show->GetButtonShow()->GetTree()->HasFlag(CPlugTree::Flag_IsPickable), mouse);
    }
}

TEST_F(OrqMenuShowTest, ShowingThePageTiltsThePreview)
{
    GameWithRecords(1);
    CMwNodRef<CGameMenuFrame> page = new CGameMenuFrame;
    CMwNodRef<COrqMenuShow> show = NewShow();
    page->AddChild(show.Get());
    m_Sector->AddMobil(page.Get(), GmIso4Identity);
    CControl* button = show->GetButtonShow();
    ASSERT_NE(button->GetLocation(), nullptr);
    page->OnShown();
    show->Update();
    const GmIso4* location = button->GetLocation();
    // A tilt about the x axis puts cos(TiltX) in m[4] and ±sin(TiltX) in m[5]. Absolute values are
    // compared because the test does not pin the sign.
    EXPECT_NEAR(location->m_Rot.m[4], std::cos(COrqMenuShow::TiltX), 1e-5f);
    EXPECT_NEAR(std::fabs(location->m_Rot.m[5]), std::fabs(std::sin(COrqMenuShow::TiltX)), 1e-5f);

    GmIso4 turned;
    turned.SetIdentity();
    button->SetLocation(turned);
    show->Update();
    // After the location is reset to identity, a plain update leaves it alone; only a fresh
    // OnShown tilts again.
    EXPECT_FLOAT_EQ(button->GetLocation()->m_Rot.m[4], 1.f) << "only when the page comes on screen";
    page->OnHidden();
    show->Update();
    page->OnShown();
    show->Update();
    // Hiding and showing the page again applies the tilt once more.
    EXPECT_NEAR(button->GetLocation()->m_Rot.m[4], std::cos(COrqMenuShow::TiltX), 1e-5f);
}

TEST_F(OrqMenuShowTest, ChunksOfOlderFilesAndASavedShowWithoutPreview)
{
    GameWithRecords(1);
    CMwNodRef<COrqMenuShow> show = NewShow();
    show->SetPlayerIndex(0);
    // The type is written straight into the field, not through SetShowType.
    show->m_ShowType = COrqMenuShow::SiteShow;
    EXPECT_NE(show->GetShownBoat(), COrqMenuShow::None);
    CMwNod* copy = show.Get();
    // DuplicateNod replaces `copy` with a node read back from the written show. `held` then keeps
    // that node alive while it is checked.
    ASSERT_TRUE(DuplicateNod(copy, false));
    CMwNodRef<CMwNod> held = copy;
    // Writing resets the original's shown boat to None. The read copy keeps the show type and the
    // player index.
    EXPECT_EQ(show->GetShownBoat(), COrqMenuShow::None) << "cleared before writing";
    auto* read = static_cast<COrqMenuShow*>(copy);
    EXPECT_EQ(read->GetShowType(), COrqMenuShow::SiteShow);
    EXPECT_EQ(read->GetPlayerIndex(), 0u);
}
