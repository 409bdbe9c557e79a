// Menu labels and labelled menu lines: the label growing while focused, the
// line taking the focus as one control and passing it on to its children, a
// click pressing the described control, removals taking the whole line out of
// its page (without acting on a released line), the grey background over the
// children, and lines read back from menu archives.
#include "control/GameMenuLabel.h"
#include "control/ControlButton.h"
#include "control/ControlEngine.h"
#include "control/ControlLayerCommon.h"
#include "control/ControlTestUtil.h"
#include "control/GameMenuLabelized.h"
#include "foundation/MwMemberTestUtil.h"
#include "foundation/MwTestPaths.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "scene/SceneTestUtil.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using namespace MwTestPaths;

// A font that notes the height of every text it writes.
class CHeightFont : public CPlugFont
{
public:
    void FillTextVisual(CPlugTree*, u32, const char*, const GmVec2&, const f32 (&)[4], bool) override {}
    void FillTextTree(CPlugTree*, u32, const char*, const GmVec2& size, const f32 (&)[4], bool) override
    {
        m_Heights.push_back(size.x);
    }
    std::vector<f32> m_Heights;
};

// A child of a line that notes, at each focus event, whether the line itself
// was focused at that moment.
class CLineChild : public CTestControl
{
public:
    void OnFocusGained() override
    {
        m_Log.push_back(std::string("gained, line ") + LineState());
        CTestControl::OnFocusGained();
    }
    void OnFocusLost() override
    {
        m_Log.push_back(std::string("lost, line ") + LineState());
        CTestControl::OnFocusLost();
    }
    const char* LineState() const
    {
        return GetParent() && GetParent()->IsFocused() ? "focused" : "unfocused";
    }

    std::vector<std::string> m_Log;
};

class GameMenuLabelTest : public CSceneFixture
{
protected:
    template <class T>
    T* Make()
    {
        T* nod = new T;
        m_Held.emplace_back(nod);
        return nod;
    }

    // A line holding a label and a second child, added to a page (which then
    // holds the only counted reference to the line).
    CGameMenuLabelized* NewLineInPage(CControlContainer* page, CLineChild*& first, CLineChild*& second)
    {
        auto* line = new CGameMenuLabelized;
        first = Make<CLineChild>();
        second = Make<CLineChild>();
        EXPECT_TRUE(line->AddChild(first));
        EXPECT_TRUE(line->AddChild(second));
        EXPECT_TRUE(page->AddChild(line));
        return line;
    }

    std::vector<CMwNodRef<CMwNod>> m_Held;
};

// A control with a tree whose box has the given half sizes.
void GiveBox(CControl& control, f32 halfX, f32 halfY)
{
    auto* tree = new CPlugTree;
    GmBox box;
    box.m_Center = GmVec3{0.f, 0.f, 0.f};
    box.m_HalfSize = GmVec3{halfX, halfY, 0.f};
    tree->SetBBox(box);
    control.SetTree(tree);
}
} // namespace

// The text grows by 5 % while the label is focused and comes back after; a
// second gain or loss in a row changes nothing; the label takes no keyboard
// focus; with a solid of its own it builds no text.
TEST_F(GameMenuLabelTest, LabelGrowsWhileFocused)
{
    auto* label = Make<CGameMenuLabel>();
    CMwNodRef<CHeightFont> font = new CHeightFont;
    label->SetLabelAndFont("Play", font.Get(), 0.04f, 1.f);
    EXPECT_FALSE(label->HasFlag(CControl::Flag_CanHaveFocus));
    label->BuildVisual();
    ASSERT_EQ(font->m_Heights.size(), 1u);

    label->OnFocusGained();
    EXPECT_FLOAT_EQ(label->GetHeight(), 0.042f);
    ASSERT_EQ(font->m_Heights.size(), 2u) << "the text is written again";
    EXPECT_FLOAT_EQ(font->m_Heights.back(), 0.042f);
    EXPECT_TRUE(label->IsFocused());
    label->OnFocusGained();
    EXPECT_FLOAT_EQ(label->GetHeight(), 0.042f) << "a second gain does not grow it again";

    label->OnFocusLost();
    EXPECT_EQ(label->GetHeight(), 0.04f);
    EXPECT_EQ(font->m_Heights.back(), 0.04f);
    EXPECT_FALSE(label->IsFocused());
    label->OnFocusLost();
    EXPECT_EQ(label->GetHeight(), 0.04f) << "a second loss keeps the height";

    auto* solid = Make<CGameMenuLabel>();
    solid->SetLabelAndFont("Solid", font.Get(), 0.04f, 1.f);
    solid->SetFlag(CControl::Flag_HasSolid, true);
    const size_t writes = font->m_Heights.size();
    solid->BuildVisual();
    EXPECT_EQ(font->m_Heights.size(), writes);
    EXPECT_EQ(solid->GetTextTree(), nullptr);
}

// Flags, the one member of its own after the container's, and the action
// that flips the visibility of the line's tree.
TEST_F(GameMenuLabelTest, LineFlagsMembersAndSwitchVisible)
{
    auto* line = Make<CGameMenuLabelized>();
    EXPECT_TRUE(line->HasFlag(CControl::Flag_CanHaveFocus));
    EXPECT_TRUE(line->HasFlag(CControl::Flag_Stored));
    EXPECT_FALSE(line->HasFlag(CControl::Flag_IsSelectFocusable));
    EXPECT_EQ(line->GetMemberCount(), 46u);
    EXPECT_EQ(line->GetMemberId(45), 0x0300E000u);
    EXPECT_EQ(line->GetChunkCount(), CMwNodRef<CControlContainer>(new CControlContainer)->GetChunkCount());
    const CMwClassInfo& info = CGameMenuLabelized::s_MwClassInfo;
    ASSERT_EQ(info.GetMemberCount(), 1u);
    EXPECT_STREQ(info.GetMemberTable()[0]->m_Label, "Switch Visible");

    line->BuildVisual();
    ASSERT_NE(line->GetTree(), nullptr);
    EXPECT_TRUE(line->IsVisible());
    EXPECT_EQ(MemberSet(*line, CGameMenuLabelized::MemberSwitchVisible, nullptr), MwParam_Ok);
    EXPECT_FALSE(line->GetTree()->IsVisible());
    EXPECT_EQ(MemberSet(*line, CGameMenuLabelized::MemberSwitchVisible, nullptr), MwParam_Ok);
    EXPECT_TRUE(line->GetTree()->IsVisible());
}

// Hovering the line focuses it through the page (whose focused index then
// names the line) and then each child, in order; leaving takes it from each
// child first and then from the line. A child that asks for the focus gets it
// only through the line, once.
TEST_F(GameMenuLabelTest, FocusGoesToTheLineThenEachChild)
{
    auto* page = Make<CControlContainer>();
    page->AddChild(Make<CTestControl>());
    CLineChild* label = nullptr;
    CLineChild* control = nullptr;
    CGameMenuLabelized* line = NewLineInPage(page, label, control);

    line->OnMouseEnter(nullptr);
    EXPECT_EQ(page->GetFocusIndex(), 1);
    EXPECT_TRUE(line->IsFocused());
    EXPECT_EQ(label->m_Log, std::vector<std::string>{"gained, line focused"});
    EXPECT_EQ(control->m_Log, std::vector<std::string>{"gained, line focused"});

    line->OnMouseLeave(nullptr);
    EXPECT_EQ(page->GetFocusIndex(), -1);
    EXPECT_FALSE(line->IsFocused());
    EXPECT_EQ(label->m_Log.back(), "lost, line focused") << "the children lose it before the line";
    EXPECT_EQ(control->m_Log.back(), "lost, line focused");

    // The second child asks for the focus: the page focuses the line, the
    // line's focused index names the child, and the child gains it once.
    control->m_Log.clear();
    line->SetFocusChild(control);
    EXPECT_EQ(page->GetFocusIndex(), 1);
    EXPECT_EQ(line->GetFocusIndex(), 1);
    EXPECT_EQ(control->m_Log, std::vector<std::string>{"gained, line focused"});
    line->ClearFocusChild(control);
    EXPECT_EQ(page->GetFocusIndex(), -1);
    EXPECT_EQ(line->GetFocusIndex(), -1);
    EXPECT_FALSE(control->IsFocused());

    // A line with no page focuses itself.
    auto* alone = Make<CGameMenuLabelized>();
    auto* child = Make<CLineChild>();
    ASSERT_TRUE(alone->AddChild(child));
    alone->SetFocusChild(child);
    EXPECT_TRUE(alone->IsFocused());
    EXPECT_TRUE(child->IsFocused());
    EXPECT_EQ(alone->GetFocusIndex(), 0);
    alone->ClearFocusChild(child);
    EXPECT_FALSE(alone->IsFocused());
    EXPECT_FALSE(child->IsFocused());
    EXPECT_EQ(alone->GetFocusIndex(), -1);
}

// The page's key walk goes into each line for its second child; a line that
// lost the focus is walked again from its start, so Up comes back to it.
TEST_F(GameMenuLabelTest, KeyWalkComesBackToAnEarlierLine)
{
    auto* page = Make<CControlContainer>();
    CLineChild* label1 = nullptr;
    CLineChild* control1 = nullptr;
    CLineChild* label2 = nullptr;
    CLineChild* control2 = nullptr;
    CGameMenuLabelized* line1 = NewLineInPage(page, label1, control1);
    CGameMenuLabelized* line2 = NewLineInPage(page, label2, control2);
    label1->SetFlag(CControl::Flag_CanHaveFocus, false);
    label2->SetFlag(CControl::Flag_CanHaveFocus, false);

    auto step = [](CControlContainer* page, bool down)
    {
        CControl* next = down ? page->FocusNext() : page->FocusPrevious();
        if (next)
            next->GetParent()->SetFocusChild(next);
        return next;
    };
    EXPECT_EQ(step(page, true), control1);
    EXPECT_EQ(step(page, true), control2);
    EXPECT_TRUE(line2->IsFocused());
    EXPECT_FALSE(line1->IsFocused());
    EXPECT_EQ(step(page, false), control1);
    EXPECT_EQ(page->GetFocusIndex(), 0);
    EXPECT_EQ(step(page, false), nullptr) << "no wrap at the top";
}

// A click anywhere on the line presses the second child, whose next focused
// step then runs its action; a line with fewer than two children ignores it.
TEST_F(GameMenuLabelTest, ClickPressesTheSecondChild)
{
    auto* page = Make<CControlContainer>();
    CLineChild* label = nullptr;
    CLineChild* control = nullptr;
    CGameMenuLabelized* line = NewLineInPage(page, label, control);
    line->OnMouseEnter(nullptr);
    line->OnSelect(nullptr);
    EXPECT_TRUE(control->HasFlag(CControl::Flag_Pressed));
    EXPECT_FALSE(label->HasFlag(CControl::Flag_Pressed));
    EXPECT_FALSE(line->HasFlag(CControl::Flag_Pressed));
    Frame(16);
    EXPECT_EQ(control->m_Actions, 1u);
    EXPECT_EQ(label->m_Actions, 0u);
    EXPECT_FALSE(control->HasFlag(CControl::Flag_Pressed));

    // Enter on the focused line acts on the described control, not on the
    // menu label before it.
    auto* keyed = Make<CGameMenuLabelized>();
    auto* menuLabel = new CGameMenuLabel;
    auto* described = Make<CTestControl>();
    ASSERT_TRUE(keyed->AddChild(menuLabel));
    ASSERT_TRUE(keyed->AddChild(described));
    ASSERT_TRUE(page->AddChild(keyed));
    keyed->SetFocusChild(described);
    ASSERT_TRUE(menuLabel->IsFocused());
    u32 word = CControlKeys::Enter;
    CControlEngine::SetControlKeys(&word);
    Frame(16);
    CControlEngine::SetControlKeys(nullptr);
    EXPECT_EQ(described->m_Actions, 1u);
    EXPECT_EQ(word, 0u);

    auto* single = Make<CGameMenuLabelized>();
    single->OnSelect(nullptr);
    auto* only = Make<CLineChild>();
    ASSERT_TRUE(single->AddChild(only));
    single->OnSelect(nullptr);
    EXPECT_FALSE(only->HasFlag(CControl::Flag_Pressed));
}

// Removing either child takes the whole line out of its page (the line keeps
// its children); a control that is not a child, or a line in no page, changes
// nothing. The same through reflection and the RemoveControl procedure.
TEST_F(GameMenuLabelTest, RemovingAChildRemovesTheWholeLine)
{
    auto* page = Make<CControlContainer>();
    auto* other = Make<CTestControl>();
    ASSERT_TRUE(page->AddChild(other));
    CLineChild* label = nullptr;
    CLineChild* control = nullptr;
    CMwNodRef<CGameMenuLabelized> line = NewLineInPage(page, label, control);
    other->OnMouseEnter(nullptr);
    ASSERT_EQ(page->GetFocusIndex(), 0);

    EXPECT_EQ(line->RemoveChild(other), -1) << "not a child of the line";
    EXPECT_EQ(page->GetChildCount(), 2u);

    EXPECT_EQ(line->RemoveChild(control), 1);
    EXPECT_EQ(page->GetChildCount(), 1u);
    EXPECT_EQ(page->GetChild(0), other);
    EXPECT_EQ(line->GetParent(), nullptr);
    EXPECT_EQ(line->GetChildCount(), 2u) << "the line goes whole";
    EXPECT_EQ(line->GetRefCount(), 1u) << "only this test holds it now";
    EXPECT_EQ(page->GetFocusIndex(), 0);

    EXPECT_EQ(line->RemoveChild(label), -1) << "a line in no page ignores it";
    EXPECT_EQ(line->GetChildCount(), 2u);

    // Reflection on the line's Childs, with the page holding the only
    // reference: the line is released once the removal has returned.
    CGameMenuLabelized* reflected = NewLineInPage(page, label, control);
    CMwMemberPath path;
    Fill(path, {M(CControlContainer::MemberChilds), I(0)});
    EXPECT_EQ(reflected->ParamSub(&path, nullptr), MwParam_Ok);
    EXPECT_EQ(page->GetChildCount(), 1u);
    EXPECT_EQ(control->GetParent(), nullptr) << "the released line let its children go";
    EXPECT_EQ(control->GetRefCount(), 1u) << "the test's handle alone";

    // The container's RemoveControl procedure on a line.
    reflected = NewLineInPage(page, label, control);
    CMwNod* removed = label;
    CMwMemberPath proc;
    Fill(proc, {M(CControlContainer::MemberRemoveControl), Arg(&removed, MwPathKind_ArgNod)});
    EXPECT_EQ(reflected->ParamSet(&proc, nullptr), MwParam_Ok);
    EXPECT_EQ(page->GetChildCount(), 1u);
    EXPECT_EQ(label->GetParent(), nullptr);
}

// A line walked child by child (RemoveAllChilds, through the container's
// operation) while its page holds its only reference: the first removal takes
// the line out of the page, the others are ignored, and the line is released
// only after the walk, its children then let go.
TEST_F(GameMenuLabelTest, LineRemovedWhileItsChildrenAreWalked)
{
    auto* page = Make<CControlContainer>();
    CLineChild* label = nullptr;
    CLineChild* control = nullptr;
    CControlContainer* line = NewLineInPage(page, label, control);
    ASSERT_EQ(line->GetRefCount(), 1u);
    line->RemoveAllChilds();
    EXPECT_EQ(page->GetChildCount(), 0u);
    EXPECT_EQ(label->GetParent(), nullptr);
    EXPECT_EQ(control->GetParent(), nullptr);
    EXPECT_EQ(label->GetRefCount(), 1u);
    EXPECT_EQ(control->GetRefCount(), 1u);

    // A line in no page: nothing happens.
    auto* alone = Make<CGameMenuLabelized>();
    auto* child = Make<CLineChild>();
    ASSERT_TRUE(alone->AddChild(child));
    alone->RemoveAllChilds();
    EXPECT_EQ(alone->GetChildCount(), 1u);
}

// In a scene the line draws one grey quad over its children's merged box,
// in its own frame; it follows a layout; a line without children draws none.
TEST_F(GameMenuLabelTest, BackgroundCoversTheChildren)
{
    auto* line = Make<CGameMenuLabelized>();
    auto* left = Make<CTestControl>();
    auto* right = Make<CTestControl>();
    GiveBox(*left, 0.2f, 0.05f);
    GiveBox(*right, 0.3f, 0.1f);
    ASSERT_TRUE(line->AddChild(left, GmVec3{-0.5f, 0.1f, 0.f}));
    ASSERT_TRUE(line->AddChild(right, GmVec3{0.6f, 0.1f, 0.f}));
    line->Create2D();
    CPlugVisualQuads2D* background = line->GetBackground();
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->HasFlag(CPlugVisual::Flag_UseColorVertex));
    EXPECT_TRUE(line->GetTree()->HasFlag(CPlugTree::Flag_IsPickable));

    m_Sector->AddMobil(line, SceneAt(1.f, 2.f, 0.f));
    // x from -0.7 to 0.9, y from 0 to 0.2 in the line's frame.
    auto expectQuad = [&](f32 cx, f32 cy, f32 w, f32 h)
    {
        ASSERT_EQ(background->GetQuadCount(), 1u);
        f32 minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (u32 v = 0; v < 4; ++v)
        {
            const CPlugVertex2D& vertex = background->GetVertex2D(v);
            minX = std::min(minX, vertex.m_Position.x);
            maxX = std::max(maxX, vertex.m_Position.x);
            minY = std::min(minY, vertex.m_Position.y);
            maxY = std::max(maxY, vertex.m_Position.y);
            EXPECT_EQ(vertex.m_Color[0], 0.25f);
            EXPECT_EQ(vertex.m_Color[1], 0.25f);
            EXPECT_EQ(vertex.m_Color[2], 0.25f);
            EXPECT_EQ(vertex.m_Color[3], 1.f);
        }
        EXPECT_NEAR((minX + maxX) / 2, cx, 1e-5f);
        EXPECT_NEAR((minY + maxY) / 2, cy, 1e-5f);
        EXPECT_NEAR(maxX - minX, w, 1e-5f);
        EXPECT_NEAR(maxY - minY, h, 1e-5f);
    };
    expectQuad(0.1f, 0.1f, 1.6f, 0.2f);

    // A child moved (its placement recorded) and a top-level layout: the
    // quad follows.
    auto* layer = static_cast<CControlLayerCommon*>(line->GetLayer());
    right->SetLocation(SceneAt(2.6f, 2.1f, 0.f));
    layer->RecordPlacement(right);
    layer->DoLayout(false);
    expectQuad(0.6f, 0.1f, 2.6f, 0.2f);

    auto* empty = Make<CGameMenuLabelized>();
    empty->Create2D();
    m_Sector->AddMobil(empty, SceneAt(0.f, 0.f, 0.f));
    EXPECT_EQ(empty->GetBackground()->GetQuadCount(), 0u) << "no child, no background";
}

// Built outside a scene a line has no box to draw its background from yet:
// the background is one empty grey quad at the origin, and the tree made for
// it takes that quad's box.
TEST_F(GameMenuLabelTest, BackgroundBuiltOutsideASceneIsAnEmptyQuadAtTheOrigin)
{
    auto* line = Make<CGameMenuLabelized>();
    auto* label = Make<CTestControl>();
    auto* control = Make<CTestControl>();
    GiveBox(*label, 0.2f, 0.05f);
    GiveBox(*control, 0.3f, 0.1f);
    ASSERT_TRUE(line->AddChild(label, GmVec3{-0.5f, 0.1f, 0.f}));
    ASSERT_TRUE(line->AddChild(control, GmVec3{0.6f, 0.1f, 0.f}));
    line->BuildVisual();
    const CPlugVisualQuads2D* background = line->GetBackground();
    ASSERT_NE(background, nullptr);
    ASSERT_EQ(background->GetQuadCount(), 1u);
    for (u32 v = 0; v < 4; ++v)
    {
        const CPlugVertex2D& vertex = background->GetVertex2D(v);
        EXPECT_EQ(vertex.m_Position.x, 0.f) << v;
        EXPECT_EQ(vertex.m_Position.y, 0.f) << v;
        EXPECT_EQ(vertex.m_Color[0], 0.25f) << v;
        EXPECT_EQ(vertex.m_Color[3], 1.f) << v;
    }
    ASSERT_NE(line->GetTree(), nullptr);
    ASSERT_EQ(line->GetTree()->GetChildCount(), 2u);
    const CPlugTree* tree = line->GetTree()->GetChild(1);
    ASSERT_EQ(tree->GetVisual(), background);
    const GmBox& box = tree->GetBBox();
    EXPECT_EQ(box.m_Center.x, 0.f);
    EXPECT_EQ(box.m_Center.y, 0.f);
    EXPECT_EQ(box.m_HalfSize.x, 0.f);
    EXPECT_EQ(box.m_HalfSize.y, 0.f);
}

// The menus build their lines again each time they are shown: a build
// replaces the line's trees (the container's pickable quad and the grey
// background, in that order) instead of adding more, and keeps the line's
// visibility; a line with a solid of its own keeps the trees it was given.
TEST_F(GameMenuLabelTest, RebuildingReplacesTheTreesOfTheLastBuild)
{
    auto* line = Make<CGameMenuLabelized>();
    auto* label = Make<CTestControl>();
    auto* control = Make<CTestControl>();
    ASSERT_TRUE(line->AddChild(label));
    ASSERT_TRUE(line->AddChild(control));
    auto countTrees = [](const CPlugTree* tree)
    {
        u32 count = 0;
        std::vector<const CPlugTree*> open = {tree};
        while (!open.empty())
        {
            const CPlugTree* next = open.back();
            open.pop_back();
            ++count;
            for (u32 i = 0; i < next->GetChildCount(); ++i)
                open.push_back(next->GetChild(i));
        }
        return count;
    };
    line->BuildVisual();
    ASSERT_NE(line->GetTree(), nullptr);
    const u32 built = countTrees(line->GetTree());
    EXPECT_EQ(line->GetTree()->GetChildCount(), 2u);
    line->SwitchVisible();
    for (u32 build = 2; build <= 4; ++build)
    {
        line->BuildVisual();
        ASSERT_NE(line->GetTree(), nullptr);
        EXPECT_EQ(countTrees(line->GetTree()), built) << "build " << build;
        ASSERT_EQ(line->GetTree()->GetChildCount(), 2u) << "build " << build;
        EXPECT_NE(line->GetTree()->GetChild(0)->GetVisual(), line->GetBackground());
        EXPECT_EQ(line->GetTree()->GetChild(1)->GetVisual(), line->GetBackground());
        EXPECT_TRUE(line->GetTree()->GetChild(0)->HasFlag(CPlugTree::Flag_IsPickable));
        EXPECT_FALSE(line->IsVisible()) << "build " << build;
    }

    auto* solid = Make<CGameMenuLabelized>();
    solid->SetFlag(CControl::Flag_HasSolid, true);
    auto* given = new CPlugTree;
    given->AddChild(new CPlugTree);
    solid->SetTree(given);
    solid->BuildVisual();
    solid->BuildVisual();
    ASSERT_EQ(solid->GetTree(), given);
    EXPECT_EQ(given->GetChildCount(), 1u);
    EXPECT_EQ(solid->GetBackground(), nullptr);
}

// A line with a menu label and a button read back from a menu archive: the
// classes, the order of the children and the text style come back; the
// archive is a seed of the archive fuzz target.
TEST_F(GameMenuLabelTest, LineReadBackFromAMenuArchive)
{
    CMwNodRef<CGameMenuLabelized> line = new CGameMenuLabelized;
    auto* label = new CGameMenuLabel;
    auto* button = new CControlButton;
    label->SetLabelAndFont("Sound", nullptr, 0.05f, 1.f);
    button->SetLabelAndFont("On", nullptr, 0.04f, 1.f);
    ASSERT_TRUE(line->AddChild(label, GmVec3{-0.2f, 0.f, 0.f}));
    ASSERT_TRUE(line->AddChild(button, GmVec3{0.3f, 0.f, 0.f}));

    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*line, "game_menu_labelized");
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_EQ(loaded->GetClassId(), CGameMenuLabelized::ClassId);
    auto* read = static_cast<CGameMenuLabelized*>(loaded.Get());
    ASSERT_EQ(read->GetChildCount(), 2u);
    ASSERT_EQ(read->GetChild(0)->GetClassId(), CGameMenuLabel::ClassId);
    ASSERT_EQ(read->GetChild(1)->GetClassId(), CControlButton::ClassId);
    auto* readLabel = static_cast<CGameMenuLabel*>(read->GetChild(0));
    EXPECT_EQ(readLabel->GetHeight(), 0.05f);
    EXPECT_FALSE(readLabel->HasFlag(CControl::Flag_CanHaveFocus));
    EXPECT_TRUE(read->HasFlag(CControl::Flag_CanHaveFocus));
}
