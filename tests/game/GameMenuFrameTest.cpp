// The menu page and its layer: planes and the scenes the children go into,
// the page's grey quad, key navigation with its sound, the slide-in effect
// on the manual clock and its mends.
#include "audio/AudioTestSound.h"
#include "game/GameMenuTestUtil.h"

#include "control/GameMenuLabelized.h"
#include "foundation/MwMemberTestUtil.h"
#include "geometry/GmBox.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "scene/SceneSector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Strings = std::vector<std::string>;

// A labelled line that counts its top-level layouts.
class CCountingLine : public CGameMenuLabelized
{
public:
    void OnLayoutDone() override
    {
        ++m_Layouts;
        CGameMenuLabelized::OnLayoutDone();
    }
    u32 m_Layouts = 0;
};

f32 LocationX(CControl& control)
{
    const GmIso4* location = control.GetLocation(nullptr);
    return location ? location->m_Trans.x : NAN;
}
f32 LocationY(CControl& control)
{
    const GmIso4* location = control.GetLocation(nullptr);
    return location ? location->m_Trans.y : NAN;
}
} // namespace

using GameMenuFrameTest = GameMenuFixture;

TEST_F(GameMenuFrameTest, DefaultsMembersAndChunks)
{
    CMwNodRef<CGameMenuFrame> frame = new CGameMenuFrame;
    EXPECT_EQ(frame->GetCenter().x, 0.f);
    EXPECT_EQ(frame->GetCenter().y, 0.f);
    EXPECT_EQ(frame->GetSize().x, 2.f);
    EXPECT_EQ(frame->GetSize().y, 2.f);
    EXPECT_EQ(frame->GetMemberCount(), 57u);
    EXPECT_EQ(frame->GetChunkCount(), 26u + 5u) << "the container's 26, then five";
    EXPECT_EQ(frame->GetChunkFlags(CGameMenuFrame::ClassId + 3), static_cast<u32>(MwChunk_Read));
    EXPECT_EQ(frame->GetChunkFlags(CGameMenuFrame::ClassId + 4), static_cast<u32>(MwChunk_ReadWrite));
    CMwNodRef<CGameMenuLayer> layer = new CGameMenuLayer;
    EXPECT_EQ(layer->GetMemberCount(), 8u);
    EXPECT_EQ(layer->m_Distance, 1.f);
    EXPECT_EQ(layer->m_Factor, 1.f);
    EXPECT_EQ(layer->m_EffectType, 0u);
    EXPECT_EQ(layer->m_DeltaChild, 1.f);
    EXPECT_EQ(layer->GetChunkCount(),
              CMwNodRef<CControlLayerCommon>(new CControlLayerCommon)->GetChunkCount())
        << "no chunk of its own";
}

// Members: the class's writes take a reference and give scripts the page;
// nodes of another class are refused; the actions reach the page's own Show
// and Hide; Center and Size are plain values.
TEST_F(GameMenuFrameTest, MembersWriteThroughThePage)
{
    CMwNodRef<CCountingFrame> page = NewPage("page");
    m_Menu->AddFrame(page.Get());
    m_Log.clear();
    CMwCmdBlockMain* script = Script("member show");
    EXPECT_EQ(MemberSet(*page, CGameMenuFrame::MemberOnShowScript, script), MwParam_Ok);
    EXPECT_EQ(page->GetOnShowScript(), script);
    EXPECT_EQ(script->GetThisNod(), page.Get());
    EXPECT_EQ(script->GetRefCount(), 2u);
    CMwNodRef<CPlugSound> sound = new CPlugSound;
    EXPECT_NE(MemberSet(*page, CGameMenuFrame::MemberFrameScene, sound.Get()), MwParam_Ok);
    EXPECT_EQ(page->GetFrameScene(), nullptr);
    EXPECT_EQ(MemberSet(*page, CGameMenuFrame::MemberUpDownSound, sound.Get()), MwParam_Ok);
    EXPECT_EQ(page->GetUpDownSound(), sound.Get());
    CMwMemberPath path;
    path.SetFromMemberIds({CGameMenuFrame::MemberMenu});
    path.ResetCursor();
    CMwValueHolder out;
    EXPECT_EQ(page->ParamGet(&path, &out), MwParam_Ok);
    EXPECT_EQ(out.m_Value, m_Menu.Get());
    const GmVec2 size{0.5f, 0.25f};
    EXPECT_EQ(MemberSet(*page, CGameMenuFrame::MemberSize, &size), MwParam_Ok);
    EXPECT_EQ(page->GetSize().x, 0.5f);

    m_App->ShowMenu(m_Menu.Get(), false);
    EXPECT_EQ(m_Log, (Strings{"page before", "member show"}));
    EXPECT_EQ(MemberSet(*page, CGameMenuFrame::MemberOnShowScriptRun, nullptr), MwParam_Ok);
    EXPECT_EQ(m_Log.back(), "member show");
    EXPECT_EQ(m_Log.size(), 3u);
    CMwNodRef<CCountingFrame> second = NewPage("second");
    m_Menu->AddFrame(second.Get());
    EXPECT_EQ(MemberSet(*second, CGameMenuFrame::MemberShow, nullptr), MwParam_Ok);
    EXPECT_EQ(m_Menu->GetTopFrame(), second.Get());
    EXPECT_EQ(MemberSet(*second, CGameMenuFrame::MemberHide, nullptr), MwParam_Ok);
    EXPECT_EQ(m_Menu->GetTopFrame(), page.Get()) << "popped";
    EXPECT_EQ(second->GetSector(), nullptr);
    EXPECT_EQ(page->GetSector(), nullptr) << "Hide does not show the page below: Back does";

    // The menu's own actions.
    second->Show();
    EXPECT_EQ(MemberSet(*m_Menu, CGameMenu::MemberBack, nullptr), MwParam_Ok);
    EXPECT_EQ(m_Menu->GetTopFrame(), page.Get());
    EXPECT_EQ(page->GetSector(), Sector2d());
}

// SetStack: the stack becomes the list and its last frame is shown.
TEST_F(GameMenuFrameTest, SetStackShowsTheLastFrame)
{
    CMwNodRef<CCountingFrame> main = NewPage("main");
    CMwNodRef<CCountingFrame> deep = NewPage("deep");
    m_Menu->AddFrame(main.Get());
    m_Menu->AddFrame(deep.Get());
    m_App->ShowMenu(m_Menu.Get(), false);
    m_Menu->HideFrameVisual(main.Get());
    m_Menu->SetStack({main.Get(), deep.Get(), deep.Get()});
    EXPECT_EQ(StackNames(*m_Menu), (Strings{"main", "deep", "deep"}));
    EXPECT_EQ(deep->GetSector(), Sector2d());
    EXPECT_TRUE(deep->IsShown());
    EXPECT_TRUE(m_Menu->Back());
    EXPECT_EQ(StackNames(*m_Menu), (Strings{"main", "deep"}));
    EXPECT_TRUE(deep->IsShown()) << "the page below is the same page, shown again";
}

// The grey page quad, after the container's white one, at Center of Size;
// none with a solid of the page's own.
TEST_F(GameMenuFrameTest, PageQuadAtCenterOfSize)
{
    CMwNodRef<CGameMenuFrame> frame = new CGameMenuFrame;
    frame->SetCenter(GmVec2{0.25f, -0.5f});
    frame->SetSize(GmVec2{1.f, 0.5f});
    frame->SetMenu(m_Menu.Get());
    CPlugTree* root = frame->GetTree();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetChildCount(), 2u);
    auto* quad = static_cast<CPlugVisualQuads2D*>(root->GetChild(1)->GetVisual());
    ASSERT_NE(quad, nullptr);
    ASSERT_TRUE(quad->IsKindOf(CPlugVisualQuads2D::ClassId));
    ASSERT_EQ(quad->GetQuadCount(), 1u);
    f32 minX = 10.f, maxX = -10.f, minY = 10.f, maxY = -10.f;
    for (u32 v = 0; v < 4; ++v)
    {
        const CPlugVertex2D& vertex = quad->GetVertex2D(v);
        minX = std::min(minX, vertex.m_Position.x);
        maxX = std::max(maxX, vertex.m_Position.x);
        minY = std::min(minY, vertex.m_Position.y);
        maxY = std::max(maxY, vertex.m_Position.y);
        EXPECT_EQ(vertex.m_Color[0], 0.5f);
        EXPECT_EQ(vertex.m_Color[1], 0.5f);
        EXPECT_EQ(vertex.m_Color[2], 0.5f);
        EXPECT_EQ(vertex.m_Color[3], 1.f);
    }
    EXPECT_FLOAT_EQ(minX, -0.25f);
    EXPECT_FLOAT_EQ(maxX, 0.75f);
    EXPECT_FLOAT_EQ(minY, -0.75f);
    EXPECT_FLOAT_EQ(maxY, -0.25f);
    auto* white = static_cast<CPlugVisualQuads2D*>(root->GetChild(0)->GetVisual());
    EXPECT_EQ(white->GetVertex2D(0).m_Color[0], 1.f);
}

// Plane 0 children go into the menu's 2D scene, plane 1 children (flag bit
// 9 clear) into the page's own 3D scene; a page whose layer is not a menu
// layer has every child in plane 0.
TEST_F(GameMenuFrameTest, ChildrenGoIntoTheSceneOfTheirPlane)
{
    struct SCase
    {
        const char* m_Name;
        bool m_MenuLayer;
        bool m_FlatInFrameScene; // where the child with bit 9 clear lands
    };
    const SCase cases[] = {{"menu layer", true, true}, {"common layer", false, false}};
    for (const SCase& c : cases)
    {
        CMwNodRef<CGameMenu> menu = new CGameMenu;
        CMwNodRef<CGameMenuFrame> frame = new CGameMenuFrame;
        if (c.m_MenuLayer)
            frame->SetMenuLayer();
        CMwNodRef<CScene3d> own = NewScene3d();
        frame->SetFrameScene(own.Get());
        CMwNodRef<CTestControl> flat = new CTestControl;
        CMwNodRef<CTestControl> deep = new CTestControl;
        deep->SetFlag(CControl::Flag_MenuPlane, false);
        ASSERT_TRUE(frame->AddChild(flat.Get()));
        ASSERT_TRUE(frame->AddChild(deep.Get(), GmVec3{0.f, 0.f, 3.f}));
        EXPECT_EQ(frame->GetChildPlane(flat.Get()), 0) << c.m_Name;
        EXPECT_EQ(frame->GetChildPlane(deep.Get()), c.m_MenuLayer ? 1 : 0) << c.m_Name;
        EXPECT_EQ(deep->GetSector(), nullptr) << "a page off screen places nothing";
        menu->AddFrame(frame.Get());

        m_App->ShowMenu(menu.Get(), false);
        EXPECT_EQ(m_App->GetFocusedMenuScene(), own.Get()) << c.m_Name;
        EXPECT_EQ(flat->GetSector(), Sector2d()) << c.m_Name;
        EXPECT_EQ(deep->GetSector(), c.m_FlatInFrameScene ? own->GetSector(0) : Sector2d()) << c.m_Name;
        if (c.m_MenuLayer)
        {
            EXPECT_FLOAT_EQ(deep->GetLocation(nullptr)->m_Trans.z, 3.f) << "laid out at its placement";
        }

        // A child added while the page is shown goes straight to its plane.
        CMwNodRef<CTestControl> late = new CTestControl;
        late->SetFlag(CControl::Flag_MenuPlane, false);
        ASSERT_TRUE(frame->AddChild(late.Get()));
        EXPECT_EQ(late->GetSector(), c.m_FlatInFrameScene ? own->GetSector(0) : Sector2d()) << c.m_Name;

        m_App->HideMenu();
        EXPECT_EQ(flat->GetSector(), nullptr) << c.m_Name;
        EXPECT_EQ(deep->GetSector(), nullptr) << c.m_Name;
    }
}

// The menu layer's planes follow its children through adding, moving and
// removing; SetPlane writes bit 9; GetBox unites the plane-0 children only.
TEST_F(GameMenuFrameTest, LayerPlanesFollowTheChildren)
{
    CMwNodRef<CGameMenuFrame> frame = new CGameMenuFrame;
    CMwNodRef<CTestControl> a = new CTestControl;
    CMwNodRef<CTestControl> b = new CTestControl;
    CMwNodRef<CTestControl> c = new CTestControl;
    b->SetFlag(CControl::Flag_MenuPlane, false);
    ASSERT_TRUE(frame->AddChild(a.Get()));
    ASSERT_TRUE(frame->AddChild(b.Get()));
    ASSERT_TRUE(frame->AddChild(c.Get()));
    // A menu layer given afterwards reads the planes from the flags.
    frame->SetMenuLayer();
    auto* layer = static_cast<CGameMenuLayer*>(frame->GetLayer());
    EXPECT_EQ(layer->GetPlane(a.Get()), 0);
    EXPECT_EQ(layer->GetPlane(b.Get()), 1);
    EXPECT_EQ(layer->GetPlane(c.Get()), 0);
    CMwNodRef<CTestControl> stranger = new CTestControl;
    EXPECT_EQ(layer->GetPlane(stranger.Get()), -1);

    frame->MoveChild(1, 0); // b a c
    EXPECT_EQ(layer->GetPlane(b.Get()), 1);
    EXPECT_EQ(layer->GetPlane(a.Get()), 0);
    layer->SetPlane(c.Get(), 1);
    EXPECT_FALSE(c->HasFlag(CControl::Flag_MenuPlane));
    layer->SetPlane(b.Get(), 0);
    EXPECT_TRUE(b->HasFlag(CControl::Flag_MenuPlane));
    EXPECT_EQ(frame->RemoveChild(b.Get()), 0); // a c
    EXPECT_EQ(layer->GetPlane(a.Get()), 0);
    EXPECT_EQ(layer->GetPlane(c.Get()), 1);

    // GetBox: nothing placed gives six zeros (the leaves have no tree).
    GmBox box{};
    box.m_Center = {9.f, 9.f, 9.f};
    layer->GetBox(box);
    EXPECT_EQ(box.m_Center.x, 0.f);
    EXPECT_EQ(box.m_HalfSize.x, 0.f);
    // Children with a tree, on a page whose layer placed them: each box
    // placed by its placement; a plane-1 child is left out, and so is one
    // without a placement (the three above came before this layer).
    CMwNodRef<CGameMenuFrame> inner = new CGameMenuFrame;
    inner->BuildVisual();
    ASSERT_TRUE(frame->AddChild(inner.Get(), GmVec3{5.f, 0.f, 0.f}));
    layer->GetBox(box);
    EXPECT_EQ(box.m_HalfSize.x, 0.f) << "no placement for the third child";
    CMwNodRef<CGameMenuFrame> boxed = new CGameMenuFrame;
    boxed->SetMenuLayer();
    auto* boxedLayer = static_cast<CGameMenuLayer*>(boxed->GetLayer());
    CMwNodRef<CGameMenuFrame> near = new CGameMenuFrame;
    near->BuildVisual();
    ASSERT_TRUE(boxed->AddChild(near.Get(), GmVec3{1.f, 0.f, 0.f}));
    CMwNodRef<CGameMenuFrame> far = new CGameMenuFrame;
    far->BuildVisual();
    far->SetFlag(CControl::Flag_MenuPlane, false);
    ASSERT_TRUE(boxed->AddChild(far.Get(), GmVec3{-5.f, 0.f, 0.f}));
    boxedLayer->GetBox(box);
    EXPECT_FLOAT_EQ(box.m_Center.x, 1.f);
    EXPECT_FLOAT_EQ(box.m_HalfSize.x, 1.f);
}

// Key navigation: Down is tested first (both events act on Down and leave
// Up), focus does not wrap, and the up-down sound plays once on a move only.
TEST_F(GameMenuFrameTest, KeyNavigationMovesFocusWithoutWrapping)
{
    CMwNodRef<CCountingFrame> page = NewPage("page", 3);
    CMwNodRef<CPlugSound> sound = AudioTestSound("menu_updown.wav");
    sound->SetIsLooping(true);
    page->SetUpDownSound(sound.Get());
    m_Menu->AddFrame(page.Get());
    m_App->ShowMenu(m_Menu.Get(), false);
    ASSERT_TRUE(page->IsShown());

    struct SCase
    {
        const char* m_Name;
        s32 m_From;
        u32 m_Keys;
        s32 m_To;
        bool m_Sound;
        u32 m_KeysLeft;
    };
    const u32 up = CControlKeys::Up;
    const u32 down = CControlKeys::Down;
    const u32 left = CControlKeys::Left;
    const SCase cases[] = {
        {"down from none", -1, down, 0, true, 0},
        {"down and up act on down", 0, down | up, 1, true, up},
        {"up", 2, up, 1, true, 0},
        {"down at the last: no wrap", 2, down, 2, false, 0},
        {"up at the first: no wrap", 0, up, 0, false, 0},
        {"other keys stay", 1, left, 1, false, left},
    };
    for (const SCase& c : cases)
    {
        if (c.m_From >= 0)
            page->SetFocusChild(page->GetChild(static_cast<u32>(c.m_From)));
        else if (page->GetFocusIndex() >= 0)
            page->ClearFocusChild(page->GetChild(static_cast<u32>(page->GetFocusIndex())));
        ASSERT_EQ(page->GetFocusIndex(), c.m_From) << c.m_Name;
        m_Port->StopSound(sound.Get());
        sound->SetIsLooping(true);
        m_Keys = c.m_Keys;
        Frame(16);
        EXPECT_EQ(page->GetFocusIndex(), c.m_To) << c.m_Name;
        EXPECT_EQ(m_Port->IsSoundPlaying(sound.Get()), c.m_Sound) << c.m_Name;
        EXPECT_EQ(sound->IsLooping(), !c.m_Sound) << c.m_Name << ": cleared before it plays";
        EXPECT_EQ(m_Keys, c.m_KeysLeft) << c.m_Name;
    }

    // Off screen the page no longer takes keys.
    m_App->HideMenu();
    m_Keys = down;
    Frame(16);
    EXPECT_EQ(m_Keys, down);
}

// The show sound plays once when the page is shown, not when it is shown
// already.
TEST_F(GameMenuFrameTest, ShowSoundPlaysOnceOnShowing)
{
    CMwNodRef<CCountingFrame> page = NewPage("page");
    CMwNodRef<CPlugSound> sound = AudioTestSound("menu_show.wav");
    sound->SetIsLooping(true);
    page->SetShowSound(sound.Get());
    m_Menu->AddFrame(page.Get());
    m_App->ShowMenu(m_Menu.Get(), false);
    EXPECT_TRUE(m_Port->IsSoundPlaying(sound.Get()));
    EXPECT_FALSE(sound->IsLooping());
    m_Port->StopSound(sound.Get());
    page->Show();
    EXPECT_FALSE(m_Port->IsSoundPlaying(sound.Get()));
    EXPECT_EQ(m_Menu->GetStack().size(), 1u);
}

// The slide-in effect with the default values and three children: at the
// start the first child is e^(2/3) x 3 (about 5.84) off its placement
// towards -x, the second 1.5 x e^(1/3), the last 1; the step ends once
// c x c passes 999 (about 31.6 s) with every child on its placement.
TEST_F(GameMenuFrameTest, ShowEffectNumbersOnTheManualClock)
{
    CMwNodRef<CCountingFrame> page = NewPage("page", 3);
    m_Menu->AddFrame(page.Get());
    m_App->ShowMenu(m_Menu.Get(), false);
    auto* layer = static_cast<CGameMenuLayer*>(page->GetLayer());
    CControl* first = page->GetChild(0);
    CControl* second = page->GetChild(1);
    CControl* last = page->GetChild(2);
    ASSERT_FLOAT_EQ(LocationY(*last), -0.4f);

    layer->StartShowEffect();
    EXPECT_TRUE(layer->IsEffectRunning());
    Frame(0);
    EXPECT_NEAR(LocationX(*first), -std::exp(2.f / 3.f) * 3.f, 1e-4);
    EXPECT_NEAR(LocationX(*first), -5.84f, 0.01);
    EXPECT_NEAR(LocationX(*second), -std::exp(1.f / 3.f) * 1.5f, 1e-4);
    EXPECT_NEAR(LocationX(*last), -1.f, 1e-5);
    EXPECT_FLOAT_EQ(LocationY(*last), -0.4f) << "only along the direction";

    // One second in: h = 1 for the last child, e^-1 / 2.
    Frame(1000);
    EXPECT_NEAR(LocationX(*last), -std::exp(-1.f) / 2.f, 1e-4);

    for (u32 elapsed = 1000; elapsed < 31600; elapsed += 200)
        Frame(200);
    EXPECT_TRUE(layer->IsEffectRunning()) << "c x c = 998.56";
    EXPECT_NE(LocationX(*first), 0.f);
    Frame(100);
    EXPECT_FALSE(layer->IsEffectRunning()) << "c x c = 1004.9";
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(LocationX(*page->GetChild(i)), 0.f) << i;
        EXPECT_FLOAT_EQ(LocationY(*page->GetChild(i)), -0.2f * static_cast<f32>(i)) << i;
    }
}

// The effect's mends: a direction outside 0..3 moves nothing; a child
// without a placement is not moved; with no placement at all the effect ends
// at once; a page out of every scene stops the step.
TEST_F(GameMenuFrameTest, ShowEffectMends)
{
    CMwNodRef<CCountingFrame> page = NewPage("page", 2);
    m_Menu->AddFrame(page.Get());
    m_App->ShowMenu(m_Menu.Get(), false);
    auto* layer = static_cast<CGameMenuLayer*>(page->GetLayer());

    layer->m_EffectType = 7;
    layer->StartShowEffect();
    Frame(0);
    EXPECT_TRUE(layer->IsEffectRunning());
    EXPECT_EQ(LocationX(*page->GetChild(0)), 0.f);
    EXPECT_FLOAT_EQ(LocationY(*page->GetChild(1)), -0.2f);

    // Down: along -y. A child appended around the layer has no placement.
    layer->m_EffectType = CGameMenuLayer::Effect_Down;
    CMwNodRef<CTestControl> loose = new CTestControl;
    ASSERT_TRUE(page->AppendChild(loose.Get()));
    Sector2d()->AddMobil(loose.Get(), GmIso4Identity);
    GmIso4 aside = GmIso4Identity;
    aside.m_Trans = {0.5f, 0.5f, 0.f};
    loose->SetLocation(aside, nullptr);
    layer->StartShowEffect();
    Frame(0);
    // n = 3: the second child h = -1/3.
    EXPECT_NEAR(LocationY(*page->GetChild(1)), -0.2f - std::exp(1.f / 3.f) * 1.5f, 1e-4);
    EXPECT_EQ(LocationX(*page->GetChild(1)), 0.f);
    EXPECT_FLOAT_EQ(LocationX(*loose), 0.5f) << "no placement: not moved";
    EXPECT_FLOAT_EQ(LocationY(*loose), 0.5f);

    // A page left off screen: the step goes at its next run.
    m_App->HideMenu();
    Frame(16);
    EXPECT_FALSE(layer->IsEffectRunning());

    // No placement for any child (a name-mode layer): ends at the first run.
    CMwNodRef<CCountingFrame> named = NewPage("named");
    CMwNodRef<CGameMenu> other = new CGameMenu;
    other->AddFrame(named.Get());
    auto* namedLayer = static_cast<CGameMenuLayer*>(named->GetLayer());
    namedLayer->SetById(true);
    ASSERT_TRUE(named->AddChild(CMwNodRef<CControl>(new CTestControl).Get()));
    m_App->ShowMenu(other.Get(), false);
    namedLayer->StartShowEffect();
    Frame(0);
    EXPECT_FALSE(namedLayer->IsEffectRunning());
    m_App->HideMenu();
}

// A labelled line lays its own layer out (top-level) after each move of the
// effect; other children are only moved.
TEST_F(GameMenuFrameTest, ShowEffectLaysOutLabelledLines)
{
    CMwNodRef<CCountingFrame> page = NewPage("page", 1);
    CMwNodRef<CCountingLine> line = new CCountingLine;
    ASSERT_TRUE(line->AddChild(CMwNodRef<CControl>(new CTestControl).Get(), GmVec3{0.1f, 0.f, 0.f}));
    ASSERT_TRUE(page->AddChild(line.Get(), GmVec3{0.f, -0.5f, 0.f}));
    m_Menu->AddFrame(page.Get());
    m_App->ShowMenu(m_Menu.Get(), false);
    auto* layer = static_cast<CGameMenuLayer*>(page->GetLayer());
    const u32 before = line->m_Layouts;
    layer->StartShowEffect();
    Frame(0);
    EXPECT_EQ(line->m_Layouts, before + 1);
    EXPECT_NEAR(LocationX(*line), -1.f, 1e-5) << "the last child";
    EXPECT_NEAR(LocationX(*line->GetChild(0)), -0.9f, 1e-5) << "its own child follows";
    Frame(16);
    EXPECT_EQ(line->m_Layouts, before + 2);
}
