// Lists, trees and tabs: a list showing an array member as element controls
// in a column (made again only for a new count or type, never stored), the
// list layer's column, a tree expanding into its node's own members and
// collapsing, and tabs opening the page of the focused header, with their
// menu archives.
#include "control/ControlArrayTarget.h"
#include "control/ControlCheck.h"
#include "control/ControlEngine.h"
#include "control/ControlLabel.h"
#include "control/ControlLayerList.h"
#include "control/ControlLayerTab.h"
#include "control/ControlList.h"
#include "control/ControlTab.h"
#include "control/ControlTestUtil.h"
#include "control/ControlTree.h"
#include "foundation/LogCapture.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmBox.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/text/PlugRessourceStrings.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "plug/visual/PlugVisualTextQuaded.h"
#include "scene/SceneTestUtil.h"

#include <string>
#include <vector>

namespace
{
class ControlListTreeTabTest : public CSceneFixture
{
protected:
    ControlListTreeTabTest()
    {
        m_Target->m_Reals.SetCount(3);
        for (u32 i = 0; i < 3; ++i)
            m_Target->m_Reals[i] = 0.5f * static_cast<f32>(i);
    }

    CMwNodRef<CArrayTarget> m_Target = new CArrayTarget;
};

// A leaf control whose tree is a quad of a given size, its top-left corner
// at the origin (as texts stand).
class CSizedBoxControl : public CTestControl
{
public:
    explicit CSizedBoxControl(f32 width, f32 height)
    {
        SetTree(new CPlugTree); // the solid owns its tree
        GmBox box;
        box.m_Center = {-width / 2, -height / 2, 0.f};
        box.m_HalfSize = {width / 2, height / 2, 0.f};
        GetTree()->SetBBox(box);
    }
};

// The index of the element a control is bound to (the path's last step),
// or -1.
s64 ElementIndexOf(CControl& control)
{
    const CMwMemberPath& path = control.GetMemberPath();
    if (path.GetCount() == 0 || path.GetKind(0) != MwPathKind_Index)
        return -1;
    return static_cast<s64>(path.GetValue(0));
}
} // namespace

TEST_F(ControlListTreeTabTest, ListBindsOnlyToArraysOfListedElements)
{
    CMwNodRef<CControlList> list = new CControlList;
    EXPECT_EQ(list->GetMemberCount(), 45u);
    EXPECT_EQ(list->GetChunkCount(), 26u);
    EXPECT_TRUE(list->HasFlag(CControl::Flag_BoundByPath));
    EXPECT_TRUE(list->GetLayer()->IsKindOf(CControlLayerList::ClassId));
    struct SCase
    {
        const char* m_Stack;
        bool m_Bound;
    };
    const SCase cases[] = {
        {"Reals", true}, {"Flags", true}, {"Names", true}, {"Points", false}, {"Leaf", false}};
    for (const SCase& c : cases)
        EXPECT_EQ(list->BindMember(m_Target.Get(), c.m_Stack), c.m_Bound) << c.m_Stack;
}

TEST_F(ControlListTreeTabTest, ListShowsOneElementControlPerEntryAndRebuildsOnlyOnANewCount)
{
    CMwNodRef<CControlList> list = new CControlList;
    ASSERT_TRUE(list->BindMember(m_Target.Get(), "Reals"));
    list->BuildVisual();
    m_Sector->AddMobil(list.Get(), SceneAt(0, 0, 0));
    list->RefreshValue();
    ASSERT_EQ(list->GetChildCount(), 3u);
    // Held, so that the elements a rebuild drops keep their addresses from
    // the new ones.
    std::vector<CMwNodRef<CControl>> first;
    for (u32 i = 0; i < 3; ++i)
    {
        CControl* element = list->GetChild(i);
        first.emplace_back(element);
        EXPECT_EQ(element->GetClassId(), CControlLabel::ClassId);
        EXPECT_EQ(element->GetNod(), m_Target.Get());
        EXPECT_EQ(ElementIndexOf(*element), static_cast<s64>(i));
        EXPECT_EQ(ControlPathEndTypeCode(element->GetMemberPath()), u32(EMwType_Real));
        EXPECT_EQ(element->GetParent(), list.Get());
        EXPECT_FALSE(element->HasFlag(CControl::Flag_Stored)) << "the list layer clears bit 4";
        EXPECT_EQ(element->GetSector(), m_Sector);
    }
    // The same count: nothing is made again.
    list->RefreshValue();
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(list->GetChild(i), first[i].Get());

    // A fourth entry: all four are new, each bound to its entry.
    m_Target->m_Reals.SetCount(4);
    list->RefreshValue();
    ASSERT_EQ(list->GetChildCount(), 4u);
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ElementIndexOf(*list->GetChild(i)), static_cast<s64>(i));
        for (const CMwNodRef<CControl>& old : first)
            EXPECT_NE(list->GetChild(i), old.Get());
    }
    EXPECT_EQ(list->GetShownCount(), 4u);

    // The element controls keep their binding when they enter a scene
    // again (they have a path and no stack text).
    CControl* element = list->GetChild(2);
    element->Detach();
    m_Sector->AddMobil(element, SceneAt(0, 0, 0));
    EXPECT_EQ(ElementIndexOf(*element), 2);

    // Bools are shown by check boxes.
    CMwNodRef<CControlList> flags = new CControlList;
    m_Target->m_Flags.Add(1);
    m_Target->m_Flags.Add(0);
    ASSERT_TRUE(flags->BindMember(m_Target.Get(), "Flags"));
    flags->RefreshValue();
    ASSERT_EQ(flags->GetChildCount(), 2u);
    EXPECT_EQ(flags->GetChild(1)->GetClassId(), CControlCheck::ClassId);
    EXPECT_EQ(ControlPathEndTypeCode(flags->GetChild(1)->GetMemberPath()), u32(EMwType_Bool));
}

TEST_F(ControlListTreeTabTest, ListBackgroundIsGreyAndFitsTheLayerBox)
{
    CMwNodRef<CControlList> list = new CControlList;
    list->BuildVisual();
    CPlugVisualQuads2D* background = list->GetBackground();
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(list->GetTree()->HasFlag(CPlugTree::Flag_IsPickable));
    SQuadShape quad = FirstQuadOf(*background);
    EXPECT_NEAR(quad.m_Width, 0.1f, 1e-6f);
    EXPECT_EQ(quad.m_Color[0], 0.25f);
    EXPECT_EQ(quad.m_Color[3], 1.f);

    // Two check boxes (squares of 0.08 above their origin) in a column:
    // the box spans x -0.08..0 and y -0.16..0.
    m_Target->m_Flags.Add(1);
    m_Target->m_Flags.Add(0);
    ASSERT_TRUE(list->BindMember(m_Target.Get(), "Flags"));
    list->RefreshValue();
    ASSERT_EQ(list->GetChildCount(), 2u);
    quad = FirstQuadOf(*background);
    EXPECT_NEAR(quad.m_X, -0.04f, 1e-6f);
    EXPECT_NEAR(quad.m_Y, -0.08f, 1e-6f);
    EXPECT_NEAR(quad.m_Width, 0.08f, 1e-6f);
    EXPECT_NEAR(quad.m_Height, 0.16f, 1e-6f);
    EXPECT_EQ(quad.m_Color[1], 0.25f);
}

TEST_F(ControlListTreeTabTest, ListLayerStandsChildrenInAColumnBelowEachOther)
{
    CMwNodRef<CControlContainer> column = new CControlContainer;
    column->SetLayer(CMwNodRef<CControlLayer>(new CControlLayerList).Get());
    m_Sector->AddMobil(column.Get(), SceneAt(1, 2, 0));
    const f32 heights[] = {0.1f, 0.3f, 0.2f};
    std::vector<CControl*> children;
    for (f32 h : heights)
    {
        CSizedBoxControl* child = new CSizedBoxControl(0.5f, h);
        child->SetFlag(CControl::Flag_Stored, true);
        column->GetLayer()->AddChild(child);
        m_Sector->AddMobil(child, SceneAt(0, 0, 0));
        children.push_back(child);
        EXPECT_FALSE(child->HasFlag(CControl::Flag_Stored));
    }
    column->GetLayer()->DoLayout(false);
    const auto& locations = static_cast<CControlLayerList*>(column->GetLayer())->GetLocations();
    ASSERT_EQ(locations.size(), 3u);
    const f32 expected[] = {-0.1f, -0.4f, -0.6f};
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(locations[i].m_Trans.y, expected[i], 1e-6f);
        EXPECT_FLOAT_EQ(locations[i].m_Trans.z, -0.01f);
        // Each child's location is its own composed with the container's.
        const GmIso4* at = children[i]->GetLocation(nullptr);
        ASSERT_NE(at, nullptr);
        EXPECT_NEAR(at->m_Trans.x, 1.f, 1e-6f);
        EXPECT_NEAR(at->m_Trans.y, 2.f + expected[i], 1e-6f);
    }
    // Moving a child moves its location; a new child computes them again.
    column->MoveChild(0, 2);
    EXPECT_NEAR(locations[2].m_Trans.y, -0.1f, 1e-6f);
    column->GetLayer()->AddChild(new CSizedBoxControl(0.5f, 0.5f));
    column->GetLayer()->DoLayout(true);
    ASSERT_EQ(locations.size(), 4u);
    EXPECT_NEAR(locations[3].m_Trans.y, -1.1f, 1e-6f);
}

TEST_F(ControlListTreeTabTest, ListNeverStoresItsElementControls)
{
    CMwNodRef<CControlList> list = new CControlList;
    ASSERT_TRUE(list->BindMember(m_Target.Get(), "Reals"));
    list->RefreshValue();
    ASSERT_EQ(list->GetChildCount(), 3u);
    list->BindMember(nullptr, "Reals"); // the target is not in the file
    const std::string bytes = SaveMenuBytes(*list);
    WriteKnvReadSeedBytes("control_list", bytes);
    EXPECT_EQ(list->GetChildCount(), 3u) << "the children come back after the write";
    CMwNodRef<CMwNod> loaded = LoadMenuBytes(bytes);
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_EQ(loaded->GetClassId(), CControlList::ClassId);
    EXPECT_EQ(static_cast<CControlList*>(loaded.Get())->GetChildCount(), 0u);
}

// The engine makes every list and tab class; the tree only its record makes.
TEST_F(ControlListTreeTabTest, EngineMakesListsAndTabsButNotTrees)
{
    CControlEngine engine;
    for (u32 id :
         {CControlList::ClassId, CControlLayerList::ClassId, CControlTab::ClassId, CControlLayerTab::ClassId})
    {
        CMwNodRef<CMwNod> made = engine.CreateNodByClassId(id, nullptr);
        ASSERT_TRUE(made) << std::hex << id;
        EXPECT_EQ(made->GetClassId(), id);
    }
    EXPECT_EQ(engine.CreateNodByClassId(CControlTree::ClassId, nullptr), nullptr);
    CMwNodRef<CControl> byRecord = CControl::NewOfClass(CControlTree::ClassId);
    EXPECT_TRUE(byRecord);
}

TEST_F(ControlListTreeTabTest, TreeShowsNullAndLogsWithoutAFont)
{
    CMwNodRef<CControlTree> tree = new CControlTree;
    EXPECT_EQ(tree->GetMemberCount(), 51u);
    EXPECT_EQ(tree->GetChunkCount(), 26u);
    EXPECT_STREQ(tree->GetLabel().GetText(), "Null");
    EXPECT_EQ(tree->GetColor()[2], 1.f);
    EXPECT_TRUE(tree->HasFlag(CControl::Flag_CanHaveFocus | CControl::Flag_BoundByPath));
    {
        CLogCapture log;
        tree->BuildVisual();
        EXPECT_EQ(log.Text(), "Unable to create Tree : no font\r\n");
    }
    CMwNodRef<CPlugFontBitmap> font = NewBoxGlyphFont();
    tree->SetFontAndSize(font.Get(), 0.04f, 1.f);
    tree->BuildVisual();
    CPlugVisualTextQuaded* text = tree->GetTextVisual();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(tree->GetTree()->GetVisual(), text);
    EXPECT_TRUE(tree->GetTree()->HasFlag(CPlugTree::Flag_IsPickable));
    // "Null" is 4 characters of 0.02: 0.08 wide, 0.04 high.
    EXPECT_NEAR(tree->GetTree()->GetBBox().m_HalfSize.x, 0.04f, 1e-6f);
    // A new height rebuilds the text.
    CMwMemberPath path;
    path.SetFromMemberIds({CControlTree::MemberHeight});
    path.ResetCursor();
    const f32 height = 0.08f;
    EXPECT_EQ(tree->ParamSet(&path, &height), u32(MwParam_Ok));
    EXPECT_NEAR(tree->GetTree()->GetBBox().m_HalfSize.x, 0.08f, 1e-6f);
}

// Expanding makes one control per member of the node's own class (4 here,
// not the 9 it inherits), once; collapsing removes them; a null node
// collapses at once.
TEST_F(ControlListTreeTabTest, TreeExpandsIntoTheOwnMembersOfTheReferencedNode)
{
    CMwNodRef<CControlTree> tree = new CControlTree;
    tree->SetFontAndSize(nullptr, 0.04f, 1.f);
    ASSERT_TRUE(tree->BindMember(m_Target.Get(), "Leaf"));
    m_Sector->AddMobil(tree.Get(), SceneAt(0, 0, 0));

    tree->Expand();
    EXPECT_FALSE(tree->IsExpanded()) << "a null node collapses at once";
    EXPECT_EQ(tree->GetChildCount(), 0u);

    m_Target->SetLeaf(CMwNodRef<CTreeLeaf>(new CTreeLeaf).Get());
    m_Target->m_Leaf->m_Speed = 2.5f;
    tree->DoAction();
    ASSERT_TRUE(tree->IsExpanded());
    ASSERT_EQ(tree->GetChildCount(), 4u);
    const u32 members[] = {CTreeLeaf::MemberReady, CTreeLeaf::MemberCount, CTreeLeaf::MemberSpeed,
                           CTreeLeaf::MemberGo};
    for (u32 i = 0; i < 4; ++i)
    {
        CControl* child = tree->GetChild(i);
        EXPECT_EQ(child->GetNod(), m_Target.Get());
        bool isElement = true;
        const CMwMemberInfo* end = ControlPathEndMember(child->GetMemberPath(), isElement);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->m_MemberId, members[i]);
        EXPECT_FALSE(isElement);
        EXPECT_EQ(child->GetSector(), m_Sector);
    }
    // The bound value is reached through the tree's path.
    CMwValueHolder value;
    ASSERT_TRUE(tree->GetChild(2)->GetValue(&value));
    EXPECT_EQ(*static_cast<const f32*>(value.m_Value), 2.5f);

    CControl* first = tree->GetChild(0);
    tree->Expand();
    EXPECT_EQ(tree->GetChild(0), first) << "expanded already: nothing made again";
    tree->DoAction();
    EXPECT_FALSE(tree->IsExpanded());
    EXPECT_EQ(tree->GetChildCount(), 0u);
}

namespace
{
// A tab of three headers and three pages, held by the test.
struct STabs
{
    STabs()
    {
        for (u32 i = 0; i < 3; ++i)
        {
            headers.emplace_back(new CTestControl);
            pages.emplace_back(new CControlContainer);
            EXPECT_TRUE(tab->AddHeader(headers.back().Get()));
            EXPECT_TRUE(tab->AddPage(pages.back().Get()));
        }
    }
    void Focus(u32 index)
    {
        for (u32 i = 0; i < headers.size(); ++i)
            headers[i]->SetFlag(CControl::Flag_Focused, i == index);
    }

    CMwNodRef<CControlTab> tab = new CControlTab;
    std::vector<CMwNodRef<CTestControl>> headers;
    std::vector<CMwNodRef<CControlContainer>> pages;
};
} // namespace

TEST_F(ControlListTreeTabTest, OpenTabShowsThePageOfTheFocusedHeader)
{
    STabs tabs;
    CControlTab& tab = *tabs.tab;
    EXPECT_EQ(tab.GetMemberCount(), 47u);
    // One chunk of its own after the container's, the last.
    EXPECT_EQ(tab.GetChunkCount(), 27u);
    EXPECT_EQ(tab.GetChunkId(26), u32(CControlTab::ClassId));
    EXPECT_EQ(tab.GetChunkFlags(CControlTab::ClassId), u32(MwChunk_ReadWrite));
    EXPECT_EQ(tab.GetOpenIndex(), -1);

    tab.OpenTab();
    EXPECT_EQ(tab.GetChildCount(), 0u) << "no focused header: nothing";

    tabs.Focus(0);
    tab.OpenTab();
    ASSERT_EQ(tab.GetChildCount(), 1u);
    EXPECT_EQ(tab.GetChild(0), tabs.pages[0].Get());

    // A child added after the open page stays when another page opens: the
    // open page itself leaves, wherever it stands.
    CMwNodRef<CTestControl> extra = new CTestControl;
    ASSERT_TRUE(tab.AppendChild(extra.Get()));
    tabs.Focus(2);
    tab.OpenTab();
    ASSERT_EQ(tab.GetChildCount(), 2u);
    EXPECT_EQ(tab.GetChild(0), extra.Get());
    EXPECT_EQ(tab.GetChild(1), tabs.pages[2].Get());
    EXPECT_EQ(tab.GetOpenIndex(), 2);
    EXPECT_EQ(tabs.pages[2]->GetParent(), &tab);
    tab.OpenTab();
    EXPECT_EQ(tab.GetChildCount(), 2u) << "the open page again: nothing";

    // The open page is counted once by the tab's pages and once as a child.
    EXPECT_EQ(tabs.pages[2]->GetRefCount(), 3u);
    EXPECT_EQ(tabs.pages[0]->GetRefCount(), 2u);
}

// A header without a page does nothing; so does a header past the pages.
TEST_F(ControlListTreeTabTest, OpenTabWithoutAPageDoesNothing)
{
    CMwNodRef<CControlTab> tab = new CControlTab;
    CMwNodRef<CTestControl> headers[3] = {new CTestControl, new CTestControl, new CTestControl};
    CMwNodRef<CControlContainer> page = new CControlContainer;
    for (auto& header : headers)
        ASSERT_TRUE(tab->AddHeader(header.Get()));
    ASSERT_TRUE(tab->AddPage(page.Get()));
    ASSERT_TRUE(tab->AddPage(nullptr));
    for (u32 focused : {1u, 2u})
    {
        for (u32 i = 0; i < 3; ++i)
            headers[i]->SetFlag(CControl::Flag_Focused, i == focused);
        tab->OpenTab();
        EXPECT_EQ(tab->GetChildCount(), 0u);
        EXPECT_EQ(tab->GetOpenIndex(), -1);
    }
    EXPECT_FALSE(tab->AddHeader(tab.Get())) << "the tab itself";
    EXPECT_FALSE(tab->AddPage(tab.Get()));
}

// Destroying a tab whose page is open releases that page once (the
// sanitizer would catch a second release), and the page outlives it.
TEST_F(ControlListTreeTabTest, DestroyingATabWithAnOpenPageReleasesItOnce)
{
    CMwNodRef<CControlContainer> kept;
    {
        STabs tabs;
        tabs.Focus(1);
        tabs.tab->OpenTab();
        kept = tabs.pages[1];
        tabs.headers.clear();
        tabs.pages.clear();
    }
    EXPECT_EQ(kept->GetRefCount(), 1u);
    EXPECT_EQ(kept->GetParent(), nullptr);

    // The layer removing the open page takes it out once too.
    STabs tabs;
    tabs.Focus(0);
    tabs.tab->OpenTab();
    EXPECT_EQ(tabs.tab->RemoveChild(tabs.pages[0].Get()), 0);
    EXPECT_EQ(tabs.tab->GetChildCount(), 0u);
    EXPECT_EQ(tabs.pages[0]->GetRefCount(), 2u);
}

TEST_F(ControlListTreeTabTest, TabTextsGoHeaderThenPage)
{
    STabs tabs;
    for (u32 i = 0; i < 3; ++i)
    {
        tabs.headers[i]->m_Text = "header " + std::to_string(i);
        CTestControl* label = new CTestControl;
        label->m_Text = "page " + std::to_string(i);
        ASSERT_TRUE(tabs.pages[i]->AppendChild(label));
    }
    tabs.tab->SaveTexts();
    CPlugRessourceStrings* texts = tabs.tab->GetSavedTexts();
    ASSERT_NE(texts, nullptr);
    ASSERT_EQ(texts->GetStrings().GetCount(), 6u);
    const char* expected[] = {"header 0", "page 0", "header 1", "page 1", "header 2", "page 2"};
    for (u32 i = 0; i < 6; ++i)
        EXPECT_STREQ(texts->GetStrings()[i].GetText(), expected[i]);
}

TEST_F(ControlListTreeTabTest, TabLayerPlacesHeadersInARowFromTheTabAndThePageBelow)
{
    CMwNodRef<CControlTab> tab = new CControlTab;
    ASSERT_TRUE(tab->GetLayer()->IsKindOf(CControlLayerTab::ClassId));
    // Headers of 0.2 and 0.4 wide, 0.1 high, their top-left corner at their
    // origin; the row starts where the tab stands, (5, 5).
    CMwNodRef<CControl> headers[2] = {new CSizedBoxControl(0.2f, 0.1f), new CSizedBoxControl(0.4f, 0.1f)};
    CMwNodRef<CControlContainer> pages[2] = {new CControlContainer, new CControlContainer};
    for (u32 i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(tab->AddHeader(headers[i].Get()));
        ASSERT_TRUE(tab->AddPage(pages[i].Get()));
    }
    m_Sector->AddMobil(tab.Get(), SceneAt(5, 5, 0));
    EXPECT_NEAR(headers[0]->GetLocation(nullptr)->m_Trans.x, 5.f, 1e-6f) << "placed as the tab came";
    EXPECT_NEAR(headers[0]->GetLocation(nullptr)->m_Trans.y, 5.f, 1e-6f);
    headers[1]->SetFlag(CControl::Flag_Focused, true);
    tab->OpenTab();
    tab->GetLayer()->DoLayout(false);
    EXPECT_NEAR(headers[0]->GetLocation(nullptr)->m_Trans.x, 5.f, 1e-6f);
    EXPECT_NEAR(headers[1]->GetLocation(nullptr)->m_Trans.x, 5.f - 2.f * 1.05f * 0.1f, 1e-6f);
    EXPECT_NEAR(headers[1]->GetLocation(nullptr)->m_Trans.y, 5.f, 1e-6f);
    const GmIso4* page = pages[1]->GetLocation(nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_NEAR(page->m_Trans.x, 5.f, 1e-6f);
    EXPECT_NEAR(page->m_Trans.y, 4.9f, 1e-6f) << "the bottom of the last header";

    GmBox box;
    tab->GetLayer()->GetBox(box);
    // Headers from x 4.39 to 5, the page area centred at (5, 4.9).
    EXPECT_NEAR(box.m_Center.x - box.m_HalfSize.x, 4.39f, 1e-5f);
    EXPECT_NEAR(box.m_Center.x + box.m_HalfSize.x, 5.5f, 1e-5f);
    EXPECT_NEAR(box.m_Center.y - box.m_HalfSize.y, 4.4f, 1e-5f);

    // Moved (as a page's layer moves its lines), the row and the page follow.
    tab->SetLocation(SceneAt(1, 2, 0), nullptr);
    EXPECT_NEAR(headers[0]->GetLocation(nullptr)->m_Trans.x, 1.f, 1e-6f);
    EXPECT_NEAR(headers[1]->GetLocation(nullptr)->m_Trans.y, 2.f, 1e-6f);
    EXPECT_NEAR(pages[1]->GetLocation(nullptr)->m_Trans.y, 1.9f, 1e-6f);

    CMwNodRef<CControlTab> empty = new CControlTab;
    GmBox none;
    none.m_Center = GmVec3{1.f, 1.f, 1.f};
    empty->GetLayer()->GetBox(none);
    EXPECT_EQ(none.m_Center.x, 0.f);
    EXPECT_EQ(none.m_HalfSize.y, 0.f);
}

// Tabs read back from menu archives: headers and pages with the tab as
// their parent; the open page is stored only as a page.
TEST_F(ControlListTreeTabTest, TabMenuArchiveRoundTrip)
{
    CMwNodRef<CControlTab> tab = new CControlTab;
    for (u32 i = 0; i < 2; ++i)
    {
        CMwNodRef<CControlLabel> header = new CControlLabel;
        ASSERT_TRUE(tab->AddHeader(header.Get()));
        ASSERT_TRUE(tab->AddPage(CMwNodRef<CControlContainer>(new CControlContainer).Get()));
    }
    tab->GetHeader(1)->SetFlag(CControl::Flag_Focused, true);
    tab->OpenTab();
    ASSERT_EQ(tab->GetChildCount(), 1u);
    const std::string bytes = SaveMenuBytes(*tab);
    WriteKnvReadSeedBytes("control_tab", bytes);
    EXPECT_EQ(tab->GetChildCount(), 1u);
    // The tab's one chunk: no row start of its layer (the tab takes it from
    // where it stands when shown).
    EXPECT_NE(bytes.find("\n7011000\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("7011001"), std::string::npos);

    CMwNodRef<CMwNod> loaded = LoadMenuBytes(bytes);
    ASSERT_NE(loaded.Get(), nullptr);
    auto* read = static_cast<CControlTab*>(loaded.Get());
    EXPECT_EQ(read->GetChildCount(), 0u);
    ASSERT_EQ(read->GetHeaderCount(), 2u);
    ASSERT_EQ(read->GetPageCount(), 2u);
    for (u32 i = 0; i < 2; ++i)
    {
        EXPECT_EQ(read->GetHeader(i)->GetParent(), read);
        EXPECT_EQ(read->GetPage(i)->GetParent(), read);
    }
    ASSERT_TRUE(read->GetLayer()->IsKindOf(CControlLayerTab::ClassId));

    // A chunk the tab does not know after its own (a row start of three
    // reals, as this project once wrote) fails the read.
    std::string unknown = bytes;
    const size_t tabEnd = unknown.rfind("facade01\r\n");
    ASSERT_NE(tabEnd, std::string::npos);
    unknown.insert(tabEnd, "7011001\r\n0\r\n0\r\n0\r\n");
    EXPECT_EQ(LoadMenuBytes(unknown).Get(), nullptr);

    // A header count beyond the bytes that remain fails the read (the
    // archive is text: chunk ids in hexadecimal, numbers in decimal lines).
    std::string beyond = bytes;
    ASSERT_TRUE(ReplaceAfter(beyond, "\n7011000\r\n", "2\r\n", "99999999\r\n"));
    WriteKnvReadSeedBytes("control_tab_count_beyond_the_bytes", beyond);
    EXPECT_EQ(LoadMenuBytes(beyond).Get(), nullptr);

    // The second header is the tab itself (node 0): the read fails.
    std::string self = bytes;
    const size_t chunk = self.find("\n7011000\r\n");
    ASSERT_NE(chunk, std::string::npos);
    const size_t second = self.find("facade01\r\n", chunk) + std::string("facade01\r\n").size();
    const size_t end = self.find("facade01\r\n", second) + std::string("facade01\r\n").size();
    ASSERT_EQ(self.compare(second, 10, "4\r\n7006000"), 0);
    self.replace(second, end - second, "0\r\n");
    WriteKnvReadSeedBytes("control_tab_header_is_the_tab", self);
    EXPECT_EQ(LoadMenuBytes(self).Get(), nullptr);
}

// In a scene the headers stand beside the open page: the first page opens
// as the tab enters, a header given the focus (as the mouse gives it) opens
// its page in place of the former one, the keyboard walks the headers and
// then the open page's controls, and the tab leaving takes them all along.
TEST_F(ControlListTreeTabTest, TabInASceneShowsItsHeadersAndSwitchesItsPages)
{
    STabs tabs;
    CControlTab& tab = *tabs.tab;
    std::vector<CMwNodRef<CTestControl>> items;
    for (u32 i = 0; i < 3; ++i)
    {
        items.emplace_back(new CTestControl);
        ASSERT_TRUE(tabs.pages[i]->AppendChild(items.back().Get()));
    }
    m_Sector->AddMobil(&tab, SceneAt(0, 0, 0));
    for (const auto& header : tabs.headers)
        EXPECT_EQ(header->GetSector(), m_Sector);
    EXPECT_EQ(tab.GetOpenIndex(), 0);
    EXPECT_EQ(tabs.pages[0]->GetSector(), m_Sector);
    EXPECT_EQ(items[0]->GetSector(), m_Sector);
    EXPECT_EQ(tabs.pages[1]->GetSector(), nullptr);

    tabs.headers[2]->OnMouseEnter(nullptr);
    EXPECT_TRUE(tabs.headers[2]->IsFocused());
    EXPECT_EQ(tab.GetFocusedHeader(), 2);
    tab.OpenTab();
    EXPECT_EQ(tab.GetOpenIndex(), 2);
    EXPECT_EQ(tabs.pages[2]->GetSector(), m_Sector);
    EXPECT_EQ(items[2]->GetSector(), m_Sector);
    EXPECT_EQ(tabs.pages[0]->GetSector(), nullptr) << "the former page left the scene";
    EXPECT_EQ(items[0]->GetSector(), nullptr);
    ASSERT_EQ(tab.GetChildCount(), 1u);

    // Keyboard order: the headers, then the open page's controls.
    EXPECT_EQ(tab.FocusNext(), items[2].Get());
    tab.SetFocusChild(tabs.headers[0].Get());
    EXPECT_FALSE(tabs.headers[2]->IsFocused());
    EXPECT_EQ(tab.FocusNext(), tabs.headers[1].Get());
    EXPECT_EQ(tab.FocusPrevious(), nullptr);
    tabs.pages[2]->SetFocusChild(items[2].Get());
    EXPECT_TRUE(items[2]->IsFocused());
    EXPECT_FALSE(tabs.headers[0]->IsFocused());
    EXPECT_EQ(tab.GetFocusedHeader(), -1);
    EXPECT_EQ(tab.FocusPrevious(), tabs.headers[2].Get());

    tab.Detach();
    for (const auto& header : tabs.headers)
        EXPECT_EQ(header->GetSector(), nullptr);
    EXPECT_EQ(tabs.pages[2]->GetSector(), nullptr);
}
