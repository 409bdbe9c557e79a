// The control panel: the grid layout and its limits, selection and paging,
// item loading through the provider, the lazy update, the blink and the
// pointer operations.
#include "scene/toys/SceneToyControlPannel.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads.h"
#include "scene/ScenePickEvent.h"

#include "SceneTestUtil.h"

#include <cmath>
#include <map>
#include <vector>

namespace
{
using CPanel = CSceneToyControlPannel;

// What the provider answers for each index, and the requests it saw.
struct SPanelOwner
{
    // Answers for indices never set come from default construction through the map's operator[]: a
    // still, unlabelled 1 × 1 content with no children.
    struct SAnswer
    {
        f32 m_Width = 1.f;
        f32 m_Height = 1.f;
        bool m_Spin = false;
        bool m_Animated = false;
        // These children are the trees the blink shows one at a time.
        u32 m_Children = 0; // child trees of the content
        const char* m_Label = "";
        bool m_NoContent = false;
    };
    std::map<u32, SAnswer> m_Answers;
    std::vector<CPanel::SItemRequest> m_Requests;
};

// Builds a pickable tree holding one white quad of the answer's width and height, placed at x = 3
// so that its box centre is off the origin, plus m_Children empty child trees.
CPlugTree* NewPanelContent(const SPanelOwner::SAnswer& answer)
{
    const CMwNodRef<CPlugVisualQuads> quad(new CPlugVisualQuads);
    quad->SetVertexCount(4);
    constexpr f32 White[4] = {1.f, 1.f, 1.f, 1.f};
    // Per the test below, the box centre lands at (3, 0).
    quad->SetQuadXY(3.f, 0.f, 0.f, answer.m_Width, answer.m_Height, White, 0);
    quad->UpdateBBox();
    auto* tree = new CPlugTree;
    tree->SetVisual(quad.Get(), nullptr, true);
    tree->SetFlag(CPlugTree::Flag_IsPickable, true);
    for (u32 i = 0; i < answer.m_Children; ++i)
        tree->AddChild(new CPlugTree);
    return tree;
}

// Plays the panel's item provider. It logs a copy of the request as it arrives, then fills in the
// label, the spin and animation flags, and the owner as provider data. Content is set unless the
// answer asks for none.
void ProvidePanelItem(void* owner, CPanel::SItemRequest& request)
{
    auto& o = *static_cast<SPanelOwner*>(owner);
    o.m_Requests.push_back(request);
    // operator[] inserts a default answer for an index the test never set.
    const SPanelOwner::SAnswer answer = o.m_Answers[request.m_Index];
    request.m_Label = CFastString(answer.m_Label);
    request.m_Spin = answer.m_Spin;
    request.m_Animated = answer.m_Animated;
    request.m_ProviderData = &o;
    if (!answer.m_NoContent)
        request.m_Content = NewPanelContent(answer);
}

class SceneToyControlPannelTest : public CSceneFixture
{
protected:
    // The owner goes in as an opaque pointer, and the panel hands it back to ProvidePanelItem with
    // each request.
    void BuildPanel(u32 options) { m_Panel->Build(options, &m_Owner, &ProvidePanelItem); }

    CMwNodRef<CPanel> m_Panel{new CPanel};
    SPanelOwner m_Owner;
};

TEST_F(SceneToyControlPannelTest, BuildMakesTheFixedTrees)
{
    // There is no selection before Build; building with a selector selects item 0.
    EXPECT_EQ(m_Panel->m_SelectedIndex, CPanel::NoSelection);
    BuildPanel(CPanel::Option_Selector | CPanel::Option_Arrows);
    ASSERT_NE(m_Panel->GetScrollRoot(), nullptr);
    EXPECT_EQ(m_Panel->GetItemsContainer()->GetParent(), m_Panel->GetScrollRoot());
    EXPECT_FALSE(m_Panel->GetItemsContainer()->IsVisible());
    ASSERT_NE(m_Panel->GetSelector(), nullptr);
    EXPECT_EQ(m_Panel->GetSelector()->GetParent(), m_Panel->GetScrollRoot());
    EXPECT_EQ(m_Panel->m_SelectedIndex, 0u);
    EXPECT_EQ(m_Panel->GetTitle(), nullptr);
    ASSERT_NE(m_Panel->GetUpArrow(), nullptr);
    const GmIso4& up = m_Panel->GetUpArrow()->GetLocation();
    // The arrows are scaled to 0.2 × 0.1 and set against the left edge at x = -0.9, just in front
    // at z = -0.99; the down arrow's negative scale mirrors the up arrow about both axes.
    EXPECT_FLOAT_EQ(up.m_Rot.m[0], 0.2f);
    EXPECT_FLOAT_EQ(up.m_Rot.m[4], 0.1f);
    EXPECT_FLOAT_EQ(up.m_Trans.x, 0.1f - 1.f);
    EXPECT_FLOAT_EQ(up.m_Trans.y, 0.5f);
    EXPECT_FLOAT_EQ(up.m_Trans.z, -0.99f);
    const GmIso4& down = m_Panel->GetDownArrow()->GetLocation();
    EXPECT_FLOAT_EQ(down.m_Rot.m[0], -0.2f);
    EXPECT_FLOAT_EQ(down.m_Rot.m[4], -0.1f);
    EXPECT_FLOAT_EQ(down.m_Trans.y, -0.5f);
    EXPECT_TRUE(m_Panel->GetDownArrow()->HasFlag(CPlugTree::Flag_IsPickable));
}

TEST_F(SceneToyControlPannelTest, TheGridFollowsTheCountAndTheLimits)
{
    BuildPanel(CPanel::Option_Selector | CPanel::Option_Arrows);
    // As the cases show, 5 items with no limits take 3 columns and 2 rows, and 9 items take 3 × 3.
    // A row limit below the rows needed turns on scrolling: 5 items in 2 columns need 3 rows
    // against a limit of 2.
    const struct
    {
        u32 m_Count, m_MaxColumns, m_MaxRows;
        u32 m_Columns, m_Rows;
        bool m_Scrolling;
    } cases[] = {
        {5, CPanel::NoLimit, CPanel::NoLimit, 3, 2, false},
        {5, 2, 2, 2, 2, true},
        {9, CPanel::NoLimit, CPanel::NoLimit, 3, 3, false},
        {5, 4, CPanel::NoLimit, 3, 2, false},
        {5, CPanel::NoLimit, 1, 3, 1, true},
        // A limit of 0 counts as 1.
        {5, 0, 0, 1, 1, true},
        {3, 0, CPanel::NoLimit, 1, 3, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.m_Count << " items, limits " << c.m_MaxColumns << " x " << c.m_MaxRows);
        m_Panel->FillItems(nullptr, c.m_Count, c.m_MaxColumns, c.m_MaxRows);
        EXPECT_EQ(m_Panel->GetColumns(), c.m_Columns);
        EXPECT_EQ(m_Panel->GetRows(), c.m_Rows);
        EXPECT_EQ(m_Panel->NeedsScrolling(), c.m_Scrolling);
        EXPECT_EQ(m_Panel->GetItemCount(), c.m_Count);
        EXPECT_EQ(m_Panel->GetUpArrow()->IsVisible(), c.m_Scrolling);
        const f32 arrowRoom = c.m_Scrolling ? 0.2f : 0.f;
        // When scrolling, the arrows take 0.2 of the panel's width of 2. For 5 items at 2 × 2,
        // cells are (2 - 0.2) / 2 = 0.9 wide and 2 / 2 = 1 high, giving a scale of 0.9 × 0.95 =
        // 0.855.
        EXPECT_FLOAT_EQ(m_Panel->GetCellWidth(), (2.f - arrowRoom) / c.m_Columns);
        EXPECT_FLOAT_EQ(m_Panel->GetCellHeight(), 2.f / c.m_Rows);
        EXPECT_FLOAT_EQ(m_Panel->GetScale(),
                        std::min(m_Panel->GetCellWidth(), m_Panel->GetCellHeight()) * 0.95f);
        // Even the 0 × 0 limits, clamped to 1, must not give an infinite or NaN scale.
        EXPECT_TRUE(std::isfinite(m_Panel->GetScale()));
    }

    // 5 items in 3 columns: item 4 is row 1, column 1.
    m_Panel->FillItems(nullptr, 5, CPanel::NoLimit, CPanel::NoLimit);
    const GmIso4& frame = m_Panel->GetItem(4).m_Frame->GetLocation();
    // Centres follow x = 1 - w/2 - column × w and y = 1 - h/2 - row × h. With w = 2/3 and h = 1,
    // item 4 (column 1, row 1) sits at (0, -0.5), and column 0, row 0 gives the selector's (2/3,
    // 0.5).
    EXPECT_NEAR(frame.m_Trans.x, 1.f - 1.f / 3.f - 2.f / 3.f, 1e-6f);
    EXPECT_NEAR(frame.m_Trans.y, 1.f - 0.5f - 1.f, 1e-6f);
    EXPECT_FLOAT_EQ(frame.m_Rot.m[0], m_Panel->GetScale());
    const GmIso4& selector = m_Panel->GetSelector()->GetLocation();
    EXPECT_NEAR(selector.m_Trans.x, 1.f - 1.f / 3.f, 1e-6f);
    EXPECT_NEAR(selector.m_Trans.y, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(selector.m_Trans.z, -0.99f);

    // Zero items clears the container's children and hides both the container and the selector.
    m_Panel->FillItems(nullptr, 0, CPanel::NoLimit, CPanel::NoLimit);
    EXPECT_FALSE(m_Panel->GetItemsContainer()->IsVisible());
    EXPECT_FALSE(m_Panel->GetSelector()->IsVisible());
    EXPECT_FALSE(m_Panel->NeedsScrolling());
    EXPECT_EQ(m_Panel->GetItemsContainer()->GetChildCount(), 0u);
}

TEST_F(SceneToyControlPannelTest, SelectionStaysOnItsPageAndPagingMovesIt)
{
    BuildPanel(CPanel::Option_Selector);
    m_Panel->FillItems(nullptr, 5, 2, 2); // pages of 4: items 0-3 and 4
    const struct
    {
        u32 m_From, m_Direction, m_To;
    } moves[] = {
        {0, CPanel::Move_Next, 1}, {1, CPanel::Move_Down, 3}, {3, CPanel::Move_Next, 3}, // 4 is the next page
        {3, CPanel::Move_Up, 1},   {1, CPanel::Move_Prev, 0}, {0, CPanel::Move_Prev, 0},
        {0, CPanel::Move_Up, 0},   {2, CPanel::Move_Down, 2},
    };
    for (const auto& m : moves)
    {
        m_Panel->Select(m.m_From);
        m_Panel->MoveSelection(m.m_Direction);
        EXPECT_EQ(m_Panel->m_SelectedIndex, m.m_To) << m.m_From << " dir " << m.m_Direction;
    }
    m_Panel->Select(3);
    const GmIso4& selector = m_Panel->GetSelector()->GetLocation();
    // Item 3 is column 1, row 1 of a 1 × 1 grid of cells, so x = y = 1 - 0.5 - 1 = -0.5.
    EXPECT_FLOAT_EQ(selector.m_Trans.x, 1.f - 0.5f - 1.f);
    EXPECT_FLOAT_EQ(selector.m_Trans.y, 1.f - 0.5f - 1.f);

    m_Panel->Select(1);
    // A page step moves the scroll root up by the panel height of 2 and lands the selection on
    // item 4, the only item of the second page.
    m_Panel->ScrollDown(true);
    EXPECT_EQ(m_Panel->m_SelectedIndex, 4u);
    EXPECT_FLOAT_EQ(m_Panel->GetScrollRoot()->GetLocation().m_Trans.y, 2.f);
    m_Panel->ScrollDown(true); // no page after the last
    EXPECT_EQ(m_Panel->m_SelectedIndex, 4u);
    m_Panel->MoveSelection(CPanel::Move_Prev); // 3 is on the page before
    EXPECT_EQ(m_Panel->m_SelectedIndex, 4u);
    // Paging back from item 4 returns the root to 0 and lands the selection on item 0.
    m_Panel->ScrollUp(true);
    EXPECT_EQ(m_Panel->m_SelectedIndex, 0u);
    EXPECT_FLOAT_EQ(m_Panel->GetScrollRoot()->GetLocation().m_Trans.y, 0.f);
    m_Panel->ScrollUp(true);
    EXPECT_FLOAT_EQ(m_Panel->GetScrollRoot()->GetLocation().m_Trans.y, 0.f);
}

TEST_F(SceneToyControlPannelTest, ContinuousScrollingSpeedsUpToItsMaximum)
{
    BuildPanel(CPanel::Option_Arrows);
    m_Panel->FillItems(nullptr, 5, 2, 2);
    // From here every continuous call moves the root by speed × frame seconds and then raises the
    // speed by 0.5 × frame seconds, capped at 2.
    m_Panel->ResetScrollSpeed();
    Frame(1000);
    const f32 t = m_Core->GetTimer().GetFrameSeconds();
    // A zero frame time would move nothing and leave the checks below meaningless.
    ASSERT_GT(t, 0.f);
    m_Panel->ScrollDown(false);
    EXPECT_FLOAT_EQ(m_Panel->GetScrollRoot()->GetLocation().m_Trans.y, t * 0.5f);
    EXPECT_FLOAT_EQ(m_Panel->m_ScrollSpeed, std::min(2.f, 0.5f + t * 0.5f));
    for (u32 i = 0; i < 100; ++i)
        m_Panel->ScrollDown(false);
    EXPECT_FLOAT_EQ(m_Panel->m_ScrollSpeed, 2.f);
    for (u32 i = 0; i < 200; ++i)
        m_Panel->ScrollUp(false);
    // After 200 calls upward, the offset is clamped at the top instead of going negative.
    EXPECT_FLOAT_EQ(m_Panel->GetScrollRoot()->GetLocation().m_Trans.y, 0.f); // never above the top
}

TEST_F(SceneToyControlPannelTest, LoadingScalesTheContentIntoItsCell)
{
    BuildPanel(0);
    // The numbers match a scale of 1 over the larger side for still content (2 × 2 gives 0.5, 4 ×
    // 2 gives 0.25) and 1 over the diagonal for spinning content (3 × 4 gives 1/5), so the content
    // fits its cell while it turns. Only the still, square item gets no background.
    m_Owner.m_Answers[0] = {2.f, 2.f, false};                     // square, still: no background
    m_Owner.m_Answers[1] = {4.f, 2.f, false};                     // wide
    m_Owner.m_Answers[2] = {3.f, 4.f, true};                      // spinning
    m_Owner.m_Answers[3] = {1.f, 1.f, false, false, 0, "", true}; // nothing
    m_Panel->FillItems(nullptr, 4, CPanel::NoLimit, CPanel::NoLimit);
    for (u32 i = 0; i < 4; ++i)
        m_Panel->LoadItem(i);
    ASSERT_EQ(m_Owner.m_Requests.size(), 4u);
    EXPECT_EQ(m_Owner.m_Requests[2].m_Index, 2u);
    // The request carries the grid: 4 items with no limits lay out as 2 × 2.
    EXPECT_EQ(m_Owner.m_Requests[2].m_Columns, 2u);
    EXPECT_EQ(m_Owner.m_Requests[2].m_Rows, 2u);

    const CPanel::SItem& square = m_Panel->GetItem(0);
    ASSERT_NE(square.m_Content, nullptr);
    EXPECT_FALSE(square.m_Background->IsVisible());
    EXPECT_EQ(square.m_Spin, nullptr);
    EXPECT_EQ(square.m_ProviderData, &m_Owner);
    // Loading clears the content's pickable flag, so picks fall on the item's frame and not on its
    // content.
    EXPECT_FALSE(square.m_Content->HasFlag(CPlugTree::Flag_IsPickable));
    EXPECT_EQ(square.m_Content->GetParent(), square.m_Holder);
    const GmIso4& sq = square.m_Content->GetLocation();
    EXPECT_FLOAT_EQ(sq.m_Rot.m[0], 0.5f);
    // Item 0's box centre at x = 3, times the scale of 0.5, is moved back by 1.5.
    EXPECT_FLOAT_EQ(sq.m_Trans.x, -1.5f);          // the box centre (3, 0) scaled away
    EXPECT_FALSE(square.m_Holder->UsesLocation()); // no label

    EXPECT_TRUE(m_Panel->GetItem(1).m_Background->IsVisible());
    EXPECT_FLOAT_EQ(m_Panel->GetItem(1).m_Content->GetLocation().m_Rot.m[0], 0.25f);

    const CPanel::SItem& spinning = m_Panel->GetItem(2);
    EXPECT_TRUE(spinning.m_Background->IsVisible());
    ASSERT_NE(spinning.m_Spin, nullptr);
    EXPECT_FLOAT_EQ(spinning.m_Spin->m_Angle, 0.f);
    EXPECT_FLOAT_EQ(spinning.m_Content->GetLocation().m_Rot.m[0], 1.f / 5.f);

    // Without content an empty hidden tree stands in.
    const CPanel::SItem& none = m_Panel->GetItem(3);
    // Item 3's request left m_Content unset, so the panel supplies a hidden tree and m_Content is
    // never null after a load.
    ASSERT_NE(none.m_Content, nullptr);
    EXPECT_FALSE(none.m_Content->IsVisible());
}

TEST_F(SceneToyControlPannelTest, ALabelSitsUnderTheShrunkHolder)
{
    BuildPanel(0);
    // The first load attaches the label to the frame next to the holder, giving the frame two
    // children.
    m_Owner.m_Answers[0].m_Label = "Quay";
    m_Panel->FillItems(nullptr, 1, CPanel::NoLimit, CPanel::NoLimit);
    m_Panel->LoadItem(0);
    const CPanel::SItem& item = m_Panel->GetItem(0);
    ASSERT_NE(item.m_Label, nullptr);
    EXPECT_EQ(item.m_Label->GetParent(), item.m_Frame);
    EXPECT_EQ(item.m_Frame->GetChildCount(), 2u);
    // Re-laid at the panel's scale s = 2 x 0.95.
    m_Panel->FillItems(nullptr, 1, CPanel::NoLimit, CPanel::NoLimit);
    m_Panel->LoadItem(0);
    const CPanel::SItem& again = m_Panel->GetItem(0);
    // A single item fills the 2 × 2 panel, so s = 1.9, q = 1/s ≈ 0.526 and the label height l =
    // 0.05. The holder is squeezed vertically to (1.9 - 0.05) / 1.9 and lowered by half of l × q
    // to make room for the label.
    const f32 s = 1.9f, q = 1.f / s, l = 0.05f;
    ASSERT_TRUE(again.m_Holder->UsesLocation());
    const GmIso4& holder = again.m_Holder->GetLocation();
    EXPECT_FLOAT_EQ(holder.m_Rot.m[0], 1.f);
    EXPECT_FLOAT_EQ(holder.m_Rot.m[4], (s - l) * q);
    EXPECT_FLOAT_EQ(holder.m_Trans.y, -0.5f * q * l);
    const GmIso4& label = again.m_Label->GetLocation();
    EXPECT_FLOAT_EQ(label.m_Rot.m[0], q);
    EXPECT_FLOAT_EQ(label.m_Trans.x, 0.5f);
    EXPECT_FLOAT_EQ(label.m_Trans.y, 0.5f - q * l * CPanel::FontHeightToWidth);
}

TEST_F(SceneToyControlPannelTest, UpdateLoadsOneItemInViewPerCall)
{
    BuildPanel(0);
    // The view holds items 0 to 3, so the first four calls each load one of them in index order,
    // and a fifth call finds nothing in view to load.
    m_Panel->FillItems(nullptr, 5, 2, 2); // item 4 lies below the view
    for (u32 call = 1; call <= 4; ++call)
    {
        m_Panel->Update();
        EXPECT_EQ(m_Owner.m_Requests.size(), call);
        EXPECT_EQ(m_Owner.m_Requests.back().m_Index, call - 1);
        EXPECT_FALSE(m_Panel->AreAllLoaded());
    }
    m_Panel->Update();
    EXPECT_EQ(m_Owner.m_Requests.size(), 4u);
    EXPECT_FALSE(m_Panel->AreAllLoaded());

    m_Panel->Select(0);
    // After paging down, item 4 is in view and the next Update loads it, leaving no unloaded item.
    m_Panel->ScrollDown(true);
    m_Panel->Update();
    ASSERT_EQ(m_Owner.m_Requests.size(), 5u);
    EXPECT_EQ(m_Owner.m_Requests.back().m_Index, 4u);
    EXPECT_TRUE(m_Panel->AreAllLoaded());
    m_Panel->Update();
    EXPECT_EQ(m_Owner.m_Requests.size(), 5u);
}

TEST_F(SceneToyControlPannelTest, LoadAtCreationAsksForEveryItemAtOnce)
{
    BuildPanel(CPanel::Option_LoadAtCreation);
    m_Panel->FillItems(nullptr, 3, CPanel::NoLimit, CPanel::NoLimit);
    // Option_LoadAtCreation makes FillItems ask the provider for every item at once, so Update has
    // nothing left to request.
    EXPECT_EQ(m_Owner.m_Requests.size(), 3u);
    m_Panel->Update();
    EXPECT_EQ(m_Owner.m_Requests.size(), 3u);
    EXPECT_TRUE(m_Panel->AreAllLoaded());
}

TEST_F(SceneToyControlPannelTest, TheBlinkShowsOneChildOfEachAnimatedContent)
{
    BuildPanel(CPanel::Option_LoadAtCreation);
    m_Owner.m_Answers[0].m_Animated = true;
    m_Owner.m_Answers[0].m_Children = 3;
    m_Owner.m_Answers[1].m_Animated = true; // no child: nothing to show in turn
    m_Panel->FillItems(nullptr, 2, CPanel::NoLimit, CPanel::NoLimit);
    // Both items count as animated, including the one with no children.
    EXPECT_EQ(m_Panel->GetAnimatedCount(), 2u);
    CPlugTree* content = m_Panel->GetItem(0).m_Content;
    for (u32 step = 0; step < 4; ++step)
    {
        // Frames of 100 ms until the next blink, a little over a second on.
        const u32 before = CPanel::GetBlinkCounter();
        for (u32 frame = 0; frame < 20 && CPanel::GetBlinkCounter() == before; ++frame)
        {
            Frame(100);
            m_Panel->Update();
        }
        ASSERT_EQ(CPanel::GetBlinkCounter(), before + 1);
        // After each blink, only the child whose index equals the counter modulo the child count
        // (3) is visible.
        const u32 shown = CPanel::GetBlinkCounter() % 3;
        for (u32 i = 0; i < 3; ++i)
            EXPECT_EQ(content->GetChild(i)->IsVisible(), i == shown) << step << " child " << i;
    }
}

TEST_F(SceneToyControlPannelTest, PointerOperations)
{
    BuildPanel(CPanel::Option_LoadAtCreation | CPanel::Option_Arrows);
    m_Owner.m_Answers[1].m_Spin = true;
    m_Panel->FillItems(nullptr, 5, 2, 2);
    CScenePickEvent event;

    // Selecting an item's frame selects its index.
    event.m_Tree = m_Panel->GetItem(3).m_Frame;
    // The event's tree is matched against each item's frame; any other tree, such as a holder,
    // leaves the selection unchanged.
    m_Panel->OnSelect(&event);
    EXPECT_EQ(m_Panel->m_SelectedIndex, 3u);
    event.m_Tree = m_Panel->GetItem(3).m_Holder; // not a frame
    m_Panel->OnSelect(&event);
    EXPECT_EQ(m_Panel->m_SelectedIndex, 3u);

    // Hovering the spinning item's centre turns it at ((0.5 - 0) x 5.8 + 0.1) a second.
    Frame(100);
    const f32 t = m_Core->GetTimer().GetFrameSeconds();
    const CPanel::SItem& spinning = m_Panel->GetItem(1);
    event.m_Tree = spinning.m_Frame;
    event.m_CursorPos = {spinning.m_Frame->GetLocation().m_Trans.x,
                         spinning.m_Frame->GetLocation().m_Trans.y};
    m_Panel->OnMouseOver(&event, nullptr);
    EXPECT_FLOAT_EQ(spinning.m_Spin->m_Angle, 3.f * t);
    // Hovering the centre again just advances the angle, so the edge rate below is measured as a
    // difference from this point.
    m_Panel->OnMouseOver(&event, nullptr);
    // At the edge of the cell (l capped at 0.5) it turns at 0.1 a second.
    const f32 before = spinning.m_Spin->m_Angle;
    event.m_CursorPos.x += 10.f;
    m_Panel->OnMouseOver(&event, nullptr);
    EXPECT_NEAR(spinning.m_Spin->m_Angle - before, 0.1f * t, 1e-6f);
    // The content turned about the holder's Y axis from its resting place.
    const GmIso4& turned = spinning.m_Content->GetLocation();
    EXPECT_NE(turned.m_Rot.m[0], spinning.m_Spin->m_Rest.m_Rot.m[0]);

    // Over an arrow without the button the scroll speed is reset.
    m_Panel->m_ScrollSpeed = 1.7f;
    event.m_Tree = m_Panel->GetDownArrow();
    m_Panel->OnMouseOver(&event, nullptr);
    EXPECT_FLOAT_EQ(m_Panel->m_ScrollSpeed, 0.5f);
}

TEST_F(SceneToyControlPannelTest, SelectedIndexIsItsOneMember)
{
    const CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    // The panel adds exactly one reflected member over CSceneMobil, and it is the last one, with
    // the panel's own class id.
    EXPECT_EQ(m_Panel->GetMemberCount(), mobil->GetMemberCount() + 1);
    EXPECT_EQ(m_Panel->GetMemberId(m_Panel->GetMemberCount() - 1), CPanel::ClassId);
}
} // namespace

namespace
{
TEST_F(SceneToyControlPannelTest, TheTitleShowsTheLabelUnderThePointer)
{
    // The title height has to be set before Build, which places the title bar at y = 1 - 0.1 =
    // 0.9.
    m_Panel->m_TitleHeight = 0.1f;
    BuildPanel(CPanel::Option_Title | CPanel::Option_LoadAtCreation);
    ASSERT_NE(m_Panel->GetTitle(), nullptr);
    const GmIso4& title = m_Panel->GetTitle()->GetLocation();
    EXPECT_FLOAT_EQ(title.m_Trans.y, 0.9f);
    EXPECT_FLOAT_EQ(title.m_Trans.z, -0.99f);

    m_Owner.m_Answers[0].m_Label = "Pier";
    CPanel::SItemRequest heading;
    heading.m_Label = CFastString("Blocks");
    m_Panel->FillItems(&heading, 2, CPanel::NoLimit, CPanel::NoLimit);
    EXPECT_TRUE(m_Panel->GetTitle()->IsVisible());
    // The rows start below the title's room.
    EXPECT_FLOAT_EQ(m_Panel->GetCellHeight(), 1.9f);
    EXPECT_FLOAT_EQ(m_Panel->GetItem(0).m_Frame->GetLocation().m_Trans.y, 1.f - 0.1f - 0.95f);

    // The label's text visual (drawn by the font in the game) goes to the title.
    const CPanel::SItem& item = m_Panel->GetItem(0);
    ASSERT_NE(item.m_Label, nullptr);
    const CMwNodRef<CPlugVisualQuads> text(new CPlugVisualQuads);
    text->SetVertexCount(4);
    constexpr f32 White[4] = {1.f, 1.f, 1.f, 1.f};
    text->SetQuadXY(3.f, 0.f, 0.f, 2.f, 1.f, White, 0);
    text->UpdateBBox();
    item.m_Label->SetVisual(text.Get(), nullptr, false);
    // Kept so the test can check that leaving the item restores the title's own visual.
    CPlugVisual* saved = m_Panel->GetTitle()->GetVisual();

    CScenePickEvent event;
    event.m_Tree = item.m_Frame;
    m_Panel->OnMouseEnter(&event);
    EXPECT_EQ(m_Panel->GetTitle()->GetVisual(), text.Get());
    // Per these checks, the label's quad (centre x = 3) is shown centred in the title by moving it
    // to x = -3, and leaving the item resets x to 0.
    EXPECT_FLOAT_EQ(m_Panel->GetTitle()->GetLocation().m_Trans.x, -3.f);
    m_Panel->OnMouseLeave(&event);
    EXPECT_EQ(m_Panel->GetTitle()->GetVisual(), saved);
    EXPECT_FLOAT_EQ(m_Panel->GetTitle()->GetLocation().m_Trans.x, 0.f);

    // An item without a label (one child) leaves the title as it is.
    event.m_Tree = m_Panel->GetItem(1).m_Frame;
    // Item 1 has no label, so its frame has only one child and the title keeps its saved visual.
    m_Panel->OnMouseEnter(&event);
    EXPECT_EQ(m_Panel->GetTitle()->GetVisual(), saved);

    // An empty title text hides the bar.
    heading.m_Label = CFastString("");
    // An empty heading label hides the title bar when the items are filled again.
    m_Panel->FillItems(&heading, 2, CPanel::NoLimit, CPanel::NoLimit);
    EXPECT_FALSE(m_Panel->GetTitle()->IsVisible());
}
} // namespace
