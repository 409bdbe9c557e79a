// The name selection grid: built once on a page that has its menu, the
// highlight moved by the navigation events (those it does not take stay in
// the word), names typed and deleted with Enter, the confirm script run from
// the name line, and its menu archive.
#include "control/GameNameSelection.h"
#include "control/ControlArrayTarget.h"
#include "control/ControlContainer.h"
#include "control/ControlEngine.h"
#include "control/ControlKeys.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTextQuaded.h"
#include "scene/SceneTestUtil.h"

#include <string>

namespace
{
// A page of a menu, as far as the grid can tell: a container with a Menu
// node member.
class CMenuPage : public CControlContainer
{
    MW_DECLARE_CLASS(CMenuPage, 0x07FF9000)
    MW_DECLARE_MEMBERS();

public:
    CMwNod* m_Menu = nullptr; // weak
};

struct SMenuPageMembers
{
    static inline CMwMemberInfoClass Menu =
        MwMemberClass(0x07FF9000, "Menu", MW_FIELD(CMenuPage, m_Menu), "Menu", MwAccess_Read,
                      MwToolFlags_Default, &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Menu};
};
} // namespace

MW_REGISTER_CLASS(CMenuPage, CControlContainer)
MW_REGISTER_MEMBERS(CMenuPage, SMenuPageMembers::Table)

namespace
{
class GameNameSelectionTest : public CSceneFixture
{
protected:
    GameNameSelectionTest()
    {
        m_Page->m_Menu = m_Menu.Get();
        m_Grid->SetFont(m_Font.Get());
        EXPECT_TRUE(m_Page->AppendChild(m_Grid.Get()));
        CControlEngine::SetControlKeys(&m_Word);
    }
    ~GameNameSelectionTest() override { CControlEngine::SetControlKeys(nullptr); }

    // One frame with the events given; answers the events left.
    u32 Press(u32 events)
    {
        m_Word = events;
        m_Grid->UpdateFocused();
        return m_Word;
    }
    // The name line's text visual.
    CPlugVisualQuads2D* NameLine() const
    {
        return static_cast<CPlugVisualQuads2D*>(
            m_Grid->GetTree()->GetChild(CGameNameSelection::NameLine)->GetVisual());
    }
    // Whether a cell is drawn in FocusColor (0, 0, 1), else in Color (1, 1, 1).
    bool IsHighlighted(s32 cell) const
    {
        auto* visual = static_cast<CPlugVisualQuads2D*>(m_Grid->GetTree()->GetChild(cell)->GetVisual());
        const SQuadShape quad = FirstQuadOf(*visual);
        EXPECT_EQ(quad.m_Color[2], 1.f);
        return quad.m_Color[0] == 0.f && quad.m_Color[1] == 0.f;
    }

    CMwNodRef<CPlugFontBitmap> m_Font = NewBoxGlyphFont();
    CMwNodRef<CMwNod> m_Menu = new CMwNod;
    CMwNodRef<CMenuPage> m_Page = new CMenuPage;
    CMwNodRef<CGameNameSelection> m_Grid = new CGameNameSelection;
    u32 m_Word = 0;
};
} // namespace

TEST_F(GameNameSelectionTest, BuiltOnceOnAPageWithItsMenuAndAFont)
{
    EXPECT_EQ(m_Grid->GetMemberCount(), 38u);
    EXPECT_EQ(m_Grid->GetChunkCount(), 23u);
    EXPECT_STREQ(CGameNameSelection::Characters, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<");

    // Without a page, without a menu, without a font: nothing, and the keys
    // are not taken.
    CMwNodRef<CGameNameSelection> alone = new CGameNameSelection;
    alone->SetFont(m_Font.Get());
    alone->BuildVisual();
    CMwNodRef<CMenuPage> bare = new CMenuPage;
    CMwNodRef<CGameNameSelection> noMenu = new CGameNameSelection;
    noMenu->SetFont(m_Font.Get());
    ASSERT_TRUE(bare->AppendChild(noMenu.Get()));
    noMenu->BuildVisual();
    CMwNodRef<CGameNameSelection> noFont = new CGameNameSelection;
    ASSERT_TRUE(m_Page->AppendChild(noFont.Get()));
    noFont->BuildVisual();
    for (CGameNameSelection* grid : {alone.Get(), noMenu.Get(), noFont.Get()})
    {
        EXPECT_EQ(grid->GetTree(), nullptr);
        EXPECT_EQ(grid->GetCursor(), -1);
        m_Word = CControlKeys::Enter | CControlKeys::Right;
        grid->UpdateFocused();
        EXPECT_EQ(m_Word, u32(CControlKeys::Enter | CControlKeys::Right));
        // A redraw before the grid exists does nothing.
        const f32 height = 0.05f;
        EXPECT_EQ(WriteMemberOf(*grid, CGameNameSelection::MemberHeight, &height), u32(MwParam_Ok));
        EXPECT_EQ(grid->GetTree(), nullptr);
    }

    m_Grid->BuildVisual();
    CPlugTree* root = m_Grid->GetTree();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetChildCount(), 38u);
    EXPECT_TRUE(root->HasFlag(CPlugTree::Flag_IsPickable));
    EXPECT_EQ(m_Grid->GetCursor(), 0);
    EXPECT_EQ(m_Grid->GetDrawnHighlight(), 0);
    const f32 h = 0.04f;
    const GmVec3& cell13 = root->GetChild(13)->GetLocation().m_Trans;
    EXPECT_NEAR(cell13.x, -1.2f * h * 3, 1e-6f);
    EXPECT_NEAR(cell13.y, -1.2f * h * 1, 1e-6f);
    EXPECT_TRUE(root->GetChild(36)->HasFlag(CPlugTree::Flag_UseLocation));
    const GmVec3& line = root->GetChild(37)->GetLocation().m_Trans;
    EXPECT_NEAR(line.x, -2 * h, 1e-6f);
    EXPECT_NEAR(line.y, -4.8f * h, 1e-6f);
    // "A" in FocusColor (0, 0, 1, 1), the others in Color (white).
    EXPECT_TRUE(IsHighlighted(0));
    EXPECT_FALSE(IsHighlighted(1));

    m_Grid->BuildVisual();
    EXPECT_EQ(m_Grid->GetTree(), root) << "built once";
}

// Each move from a cell: the cell reached and the events left in the word.
TEST_F(GameNameSelectionTest, NavigationMovesTheHighlightAndLeavesWhatItDoesNotTake)
{
    m_Grid->BuildVisual();
    using K = CControlKeys;
    struct SCase
    {
        s32 m_From;
        u32 m_Events;
        s32 m_To;
        u32 m_Left;
    };
    const SCase cases[] = {
        {0, K::Up, 0, K::Up},
        {0, K::Left, 0, K::Left},
        {0, K::Right, 1, 0},
        {0, K::Down, 10, 0},
        {32, K::Down, 37, 0},
        {25, K::Down, 35, 0},
        {26, K::Down, 36, 0},
        {27, K::Down, 36, 0},
        {37, K::Up, 36, 0},
        {37, K::Left, 36, 0},
        {37, K::Down, 37, K::Down},
        {37, K::Right, 37, K::Right},
        {36, K::Right, 37, 0},
        {15, K::Up, 5, 0},
        {15, K::Up | K::Left, 5, K::Left},
        {0, K::Up | K::Right, 1, K::Up},
    };
    for (const SCase& c : cases)
    {
        m_Grid->MoveCursorTo(c.m_From);
        ASSERT_EQ(m_Grid->GetCursor(), c.m_From);
        EXPECT_EQ(Press(c.m_Events), c.m_Left) << c.m_From << " " << c.m_Events;
        EXPECT_EQ(m_Grid->GetCursor(), c.m_To) << c.m_From << " " << c.m_Events;
        EXPECT_EQ(m_Grid->GetDrawnHighlight(), c.m_To);
    }
    // The highlight follows: the cell left in Color, the one reached in
    // FocusColor.
    m_Grid->MoveCursorTo(0);
    Press(K::Right);
    EXPECT_FALSE(IsHighlighted(0));
    EXPECT_TRUE(IsHighlighted(1));
    // A press does not act.
    m_Grid->SetFlag(CControl::Flag_Pressed, true);
    Press(0);
    EXPECT_TRUE(m_Grid->GetName().IsEmpty());
}

TEST_F(GameNameSelectionTest, EnterTypesDeletesAndConfirms)
{
    m_Grid->BuildVisual();
    using K = CControlKeys;
    // "<" on an empty name changes nothing.
    m_Grid->MoveCursorTo(CGameNameSelection::DeleteCell);
    EXPECT_EQ(Press(K::Enter), 0u);
    EXPECT_TRUE(m_Grid->GetName().IsEmpty());

    // "A" then "B": the name line shows each at once.
    m_Grid->MoveCursorTo(0);
    Press(K::Enter);
    EXPECT_STREQ(m_Grid->GetName().GetText(), "A");
    EXPECT_GE(NameLine()->GetQuadCount(), 1u);
    EXPECT_NEAR(FirstQuadOf(*NameLine()).m_Width, 0.02f, 1e-6f);
    Press(K::Right);
    Press(K::Enter);
    EXPECT_STREQ(m_Grid->GetName().GetText(), "AB");
    ASSERT_EQ(NameLine()->GetQuadCount(), 2u);
    EXPECT_NEAR(NameLine()->GetVertex2D(4).m_Position.x, -0.02f, 1e-6f) << "the second character";

    // Twelve characters keep the first eleven.
    for (u32 i = 0; i < 10; ++i)
        Press(K::Enter);
    EXPECT_STREQ(m_Grid->GetName().GetText(), "ABBBBBBBBBB");
    m_Grid->MoveCursorTo(CGameNameSelection::DeleteCell);
    Press(K::Enter);
    EXPECT_STREQ(m_Grid->GetName().GetText(), "ABBBBBBBBB");

    // Enter on the name line runs the confirm script only (none: nothing).
    m_Grid->MoveCursorTo(CGameNameSelection::NameLine);
    EXPECT_EQ(Press(K::Enter), 0u);
    CMwNodRef<CCountingScript> script = new CCountingScript;
    script->SetThisClassId(0); // no this class yet: it takes the grid's
    m_Grid->SetConfirmScript(script.Get());
    EXPECT_EQ(script->GetThisNod(), m_Grid.Get());
    EXPECT_EQ(script->GetThisClassId(), CGameNameSelection::ClassId);
    Press(K::Enter);
    EXPECT_EQ(script->m_Runs, 1u);
    EXPECT_STREQ(m_Grid->GetName().GetText(), "ABBBBBBBBB");
    EXPECT_EQ(m_Grid->GetCursor(), CGameNameSelection::NameLine);
}

TEST_F(GameNameSelectionTest, MenuArchiveRoundTrip)
{
    const f32 height = 0.06f;
    const f32 green[3] = {0.f, 1.f, 0.f};
    CMwNodRef<CGameNameSelection> lone = new CGameNameSelection;
    lone->SetFont(m_Font.Get());
    WriteMemberOf(*lone, CGameNameSelection::MemberHeight, &height);
    WriteMemberOf(*lone, CGameNameSelection::MemberFocusColor, green);
    lone->SetConfirmScript(CMwNodRef<CMwCmdBlockMain>(new CMwCmdBlockMain).Get());
    const std::string bytes = SaveMenuBytes(*lone);
    WriteKnvReadSeedBytes("game_name_selection", bytes);
    CMwNodRef<CMwNod> loaded = LoadMenuBytes(bytes);
    ASSERT_NE(loaded.Get(), nullptr);
    auto* read = static_cast<CGameNameSelection*>(loaded.Get());
    EXPECT_FLOAT_EQ(read->GetHeight(), 0.06f);
    f32 focus[4];
    read->GetFocusColor(focus);
    EXPECT_EQ(focus[1], 1.f);
    ASSERT_NE(read->GetFont(), nullptr);
    ASSERT_NE(read->GetConfirmScript(), nullptr);
    EXPECT_EQ(read->GetConfirmScript()->GetThisNod(), read);
}
