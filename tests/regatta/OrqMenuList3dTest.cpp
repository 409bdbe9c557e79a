// The 3D carousel list: the circle's places, the timed quarter turn, the
// steps' wrapping and ignored steps, the written limits and the focus scripts.
#include "OrqMenuWidgetsTestUtil.h"

#include "control/ControlEngine.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "geometry/GmIso4.h"
#include "regatta/ControlLayer3DList.h"
#include "regatta/OrqMenuList3d.h"
#include "scene/Scene2d.h"

#include <gtest/gtest.h>

namespace
{
class OrqMenuList3dTest : public OrqMenuWidgetTest
{
protected:
    // A carousel of `count` buttons, each noting its focus scripts, placed in
    // the scene (so it takes the race's site, 0).
    CMwNodRef<COrqMenuList3d> NewCarousel(u32 count, bool inScene = true)
    {
        // Each carousel sets up a game with one record first.
        GameWithRecords(1);
        CMwNodRef<COrqMenuList3d> list = new COrqMenuList3d;
        for (u32 i = 0; i < count; ++i)
        {
            CMwNodRef<CControlButton> item = new CControlButton;
            // Each item's focus scripts append "gained i" or "lost i" to m_Log, so the tests can
            // check their order.
            item->SetFocusGainedScript(new CMenuNoteScript(m_Log, "gained " + std::to_string(i)));
            item->SetFocusLostScript(new CMenuNoteScript(m_Log, "lost " + std::to_string(i)));
            list->AddChild(item.Get());
        }
        // A carousel placed in the scene gets a front item (0) at once; one left out has none,
        // which StepsWithoutItemsOrWithoutAFrontItem relies on.
        if (inScene)
            m_Sector->AddMobil(list.Get(), GmIso4Identity);
        return list;
    }
    static GmVec3 At(COrqMenuList3d& list, u32 i)
    {
        // An item with no location reads as (−99, −99, −99), which no check expects.
        const GmIso4* location = list.GetChild(i)->GetLocation();
        return location ? location->m_Trans : GmVec3{-99.f, -99.f, -99.f};
    }
    static void ExpectAt(COrqMenuList3d& list, u32 i, const GmVec3& expected)
    {
        const GmVec3 at = At(list, i);
        EXPECT_NEAR(at.x, expected.x, 1e-4f) << "item " << i;
        EXPECT_NEAR(at.y, expected.y, 1e-4f) << "item " << i;
        EXPECT_NEAR(at.z, expected.z, 1e-4f) << "item " << i;
    }

    std::vector<std::string> m_Log;
};
} // namespace

TEST_F(OrqMenuList3dTest, DefaultsLayerAndChunks)
{
    CMwNodRef<COrqMenuList3d> list = new COrqMenuList3d;
    // The defaults are radius 1, speed π (a quarter turn takes 0.5 s), tilt 0.1, no front item, a
    // 3D control with a CControlLayer3DList layer.
    EXPECT_FLOAT_EQ(list->GetRadius(), 1.0f);
    EXPECT_FLOAT_EQ(list->GetSpeed(), 3.1415927f);
    EXPECT_FLOAT_EQ(list->m_Inclination, 0.1f);
    EXPECT_EQ(list->GetCurrentElem(), COrqMenuList3d::NoItem);
    EXPECT_FALSE(list->HasFlag(CControl::Flag_2D));
    EXPECT_FALSE(list->HasFlag(CControl::Flag_MenuPlane));
    EXPECT_TRUE(list->HasFlag(CControl::Flag_IsSelectFocusable));
    ASSERT_NE(list->GetLayer(), nullptr);
    EXPECT_EQ(list->GetLayer()->GetClassId(), CControlLayer3DList::ClassId);

    list->m_RelativePos = GmVec3{1.f, 2.f, 3.f};
    list->m_FocusMove = GmVec3{0.f, 0.f, -1.f};
    list->SetRadius(2.5f);
    CMwNod* copy = list.Get();
    // The duplicate is expected back in copy, and held keeps a reference to it; the checks show
    // the radius, relative position, focus move and layer kind are all copied.
    ASSERT_TRUE(DuplicateNod(copy, false));
    CMwNodRef<CMwNod> held = copy;
    ASSERT_TRUE(copy->IsKindOf(COrqMenuList3d::ClassId));
    auto* read = static_cast<COrqMenuList3d*>(copy);
    EXPECT_FLOAT_EQ(read->GetRadius(), 2.5f);
    EXPECT_EQ(read->m_RelativePos, (GmVec3{1.f, 2.f, 3.f}));
    EXPECT_EQ(read->m_FocusMove, (GmVec3{0.f, 0.f, -1.f}));
    EXPECT_EQ(read->GetLayer()->GetClassId(), CControlLayer3DList::ClassId);
}

TEST_F(OrqMenuList3dTest, FourItemsStandOnTheTiltedCircle)
{
    CMwNodRef<COrqMenuList3d> list = NewCarousel(4);
    // Item i stands at angle a = iπ/2 at (r sin a, −0.1 r cos a, r(2 − cos a)); with r = 1, item 1
    // is at (1, 0, 2).
    EXPECT_EQ(list->GetCurrentElem(), 0u) << "the race's site comes in front";
    ExpectAt(*list, 0, {0.f, -0.1f, 1.f});
    ExpectAt(*list, 1, {1.f, 0.f, 2.f});
    ExpectAt(*list, 2, {0.f, 0.1f, 3.f});
    ExpectAt(*list, 3, {-1.f, 0.f, 2.f});

    list->m_RelativePos = GmVec3{0.5f, 1.f, 0.f};
    // Setting the current item moves it to the front at once, shifted by the relative position,
    // (0.5, 1 − 0.1, 1), and runs its gained script.
    list->SetCurrentElem(2);
    ExpectAt(*list, 2, {0.5f, 0.9f, 1.f});
    ExpectAt(*list, 0, {0.5f, 1.1f, 3.f});
    EXPECT_EQ(m_Log.back(), "gained 2");
}

// A 3D scene seen from elsewhere than the origin (a menu's background, seen
// from its camera location): the circle stands before that eye, turned with
// it. Half a turn about Y and a shift: (x, y, z) goes to (10 - x, 2 + y, -5 - z).
TEST_F(OrqMenuList3dTest, TheCircleStandsBeforeTheScenesEye)
{
    // The eye is a half turn about Y followed by a shift, so item 0's (0, −0.1, 1) becomes (10,
    // 1.9, −6).
    GmIso4 eye = GmIso4Identity;
    eye.RotateY(3.14159265f);
    eye.m_Trans = GmVec3{10.f, 2.f, -5.f};
    m_Scene->m_CameraLocation = eye;
    CMwNodRef<COrqMenuList3d> list = NewCarousel(4);
    ASSERT_NE(list->GetEye(), nullptr);
    ExpectAt(*list, 0, {10.f, 1.9f, -6.f});
    ExpectAt(*list, 1, {9.f, 2.f, -7.f});
    ExpectAt(*list, 2, {10.f, 2.1f, -8.f});
    const GmIso4* front = list->GetChild(0)->GetLocation();
    ASSERT_NE(front, nullptr);
    // Each item takes the eye's rotation, so it faces the eye.
    EXPECT_TRUE(front->m_Rot.IsNear(eye.m_Rot)) << "the items face the eye";

    // Seen from the origin: the places of the circle as they are.
    m_Scene->m_CameraLocation = GmIso4Identity;
    // GetEye is read again after the camera changes, and an identity camera gives no eye.
    EXPECT_EQ(list->GetEye(), nullptr);
}

TEST_F(OrqMenuList3dTest, AQuarterTurnTakesHalfASecondAndTurnsBackFromWhereItIs)
{
    CMwNodRef<COrqMenuList3d> list = NewCarousel(4);
    m_Log.clear();
    // The front changes at once, with the lost script running before the gained one; only the
    // circle's angle is animated.
    list->Next();
    EXPECT_EQ(list->GetCurrentElem(), 1u);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"lost 0", "gained 1"}));
    // At π per second, 250 ms turns π/4 of the π/2 step, leaving π/4; item 1 is halfway, at angle
    // π/4 on the circle.
    Frame(250);
    list->Update();
    EXPECT_NEAR(list->GetRemainingAngle(), 3.1415927f / 4, 1e-4f);
    ExpectAt(*list, 1,
             {std::sin(3.1415927f / 4), -0.1f * std::cos(3.1415927f / 4), 2.f - std::cos(3.1415927f / 4)});

    list->Next();
    // A second Next while turning is dropped; Previous is taken and turns back from where the
    // circle stands, so π/4 remains again.
    EXPECT_EQ(list->GetCurrentElem(), 1u) << "a second step the same way is ignored while turning";
    list->Previous();
    EXPECT_EQ(list->GetCurrentElem(), 0u);
    EXPECT_NEAR(list->GetRemainingAngle(), 3.1415927f / 4, 1e-4f) << "back from where the circle is";
    Frame(250);
    list->Update();
    EXPECT_EQ(list->GetRemainingAngle(), 0.f);
    ExpectAt(*list, 0, {0.f, -0.1f, 1.f});

    list->Next();
    // A quarter turn at π per second ends in exactly 500 ms, and item 1 then stands at the front
    // place.
    Frame(500);
    list->Update();
    EXPECT_EQ(list->GetRemainingAngle(), 0.f) << "a quarter turn at pi a second ends in 0.5 s";
    ExpectAt(*list, 1, {0.f, -0.1f, 1.f});
}

TEST_F(OrqMenuList3dTest, StepsWrapAndKeysTurnTheCircle)
{
    CMwNodRef<COrqMenuList3d> list = NewCarousel(4);
    // Previous from item 0 wraps to the last item, 3; the 600 ms frame lets that turn finish
    // before the keys are read.
    list->Previous();
    EXPECT_EQ(list->GetCurrentElem(), 3u) << "-1 from item 0";
    Frame(600);
    list->Update();

    u32 keys = CControlKeys::Left | CControlKeys::Right | CControlKeys::Enter;
    CControlEngine::SetControlKeys(&keys);
    list->Update();
    CControlEngine::SetControlKeys(nullptr);
    // Update clears all three key bits; the front moves one step back, from 3 to 2, so only one of
    // the two arrow keys takes effect.
    EXPECT_EQ(keys, 0u) << "the three events are taken";
    EXPECT_EQ(list->GetCurrentElem(), 2u) << "Right wins; Enter without a menu page does nothing more";
}

TEST_F(OrqMenuList3dTest, RadiusSpeedAndCurrentElemLimits)
{
    CMwNodRef<COrqMenuList3d> list = NewCarousel(4);
    struct SCase
    {
        f32 m_Radius;
        f32 m_Kept;
    };
    // A radius of 0.5 or less (0.5, −3) is refused and the previous radius stays; 0.51 is
    // accepted.
    for (const SCase& c : {SCase{0.5f, 1.0f}, SCase{0.51f, 0.51f}, SCase{-3.f, 0.51f}})
    {
        list->SetRadius(c.m_Radius);
        EXPECT_FLOAT_EQ(list->GetRadius(), c.m_Kept) << c.m_Radius;
    }
    // At r = 0.51, item 2 (a = π) is at (0, 0.1 × 0.51, 0.51 × 3) = (0, 0.051, 1.53).
    ExpectAt(*list, 2, {0.f, 0.051f, 1.53f});
    // Speeds of 0 or below are refused, so the default π stays until 0.1 is set.
    list->SetSpeed(0.f);
    list->SetSpeed(-1.f);
    EXPECT_FLOAT_EQ(list->GetSpeed(), 3.1415927f);
    list->SetSpeed(0.1f);
    EXPECT_FLOAT_EQ(list->GetSpeed(), 0.1f);
    // Index 4 is past the last of four items; the front is expected to stay item 0.
    list->SetCurrentElem(4);
    EXPECT_EQ(list->GetCurrentElem(), 0u);
    // FocusNext and FocusPrevious both return the front item, not a neighbour.
    EXPECT_EQ(list->FocusNext(), list->GetChild(0));
    EXPECT_EQ(list->FocusPrevious(), list->GetChild(0));
}

// Mends: a carousel without items ignores steps; a step with no front item
// runs no loss script and lands on item 0 (forward) or the last item (back).
TEST_F(OrqMenuList3dTest, StepsWithoutItemsOrWithoutAFrontItem)
{
    // With no items, both steps are dropped, the front stays NoItem, and there is nothing to
    // focus.
    CMwNodRef<COrqMenuList3d> empty = NewCarousel(0);
    empty->Next();
    empty->Previous();
    EXPECT_EQ(empty->GetCurrentElem(), COrqMenuList3d::NoItem);
    EXPECT_EQ(empty->FocusNext(), nullptr);

    for (s32 d : {1, -1})
    {
        // Left out of the scene, the carousel has no front item, so a step runs only the new
        // item's gained script: item 0 forward, the last item (2) back.
        CMwNodRef<COrqMenuList3d> list = NewCarousel(3, false);
        m_Log.clear();
        d > 0 ? list->Next() : list->Previous();
        EXPECT_EQ(list->GetCurrentElem(), d > 0 ? 0u : 2u);
        EXPECT_EQ(m_Log, (std::vector<std::string>{d > 0 ? "gained 0" : "gained 2"}));
    }
}

TEST_F(OrqMenuList3dTest, TheFrontIndexGoesIntoTheParentsMember)
{
    CSalvorin& game = GameWithRecords(1);
    CMwNodRef<COrqPlayerInfo> target = new COrqPlayerInfo;
    (void)game;
    CMwNodRef<COrqMenuList3d> list = NewCarousel(3, false);
    // The bind to "Flag" is accepted and the one to "Name" refused, as the message at the end
    // says.
    EXPECT_TRUE(list->BindMember(target.Get(), "Flag"));
    list->SetCurrentElem(2);
    // ButtonStackSet writes the front index, 2, into the bound member.
    list->ButtonStackSet();
    EXPECT_EQ(target->m_Flag, 2u);
    EXPECT_FALSE(list->BindMember(target.Get(), "Name")) << "a natural member only";
}

// Enter on a menu page goes back one page; the carousel placed elsewhere
// takes the key and does nothing more (mend, in StepsWrapAndKeysTurnTheCircle).
TEST_F(OrqMenuList3dTest, EnterOnAMenuPageGoesBack)
{
    GameWithRecords(1);
    // A menu over a 2D scene with two frames pushed; the carousel sits on the top frame, which
    // gives it a sector.
    CMwNodRef<CGameMenu> menu = new CGameMenu;
    CMwNodRef<CScene2d> scene = new CScene2d;
    scene->CreateSector(-1.f, -1.f, 1.f, 1.f);
    menu->SetScene2d(scene.Get());
    CGameMenuFrame* first = menu->NewFrame();
    CGameMenuFrame* second = menu->NewFrame();
    CMwNodRef<COrqMenuList3d> list = new COrqMenuList3d;
    list->AddChild(CMwNodRef<CControlButton>(new CControlButton).Get());
    second->AddChild(list.Get());
    menu->PushFrame(first);
    menu->PushFrame(second);
    ASSERT_EQ(menu->GetTopFrame(), second);
    ASSERT_NE(list->GetSector(), nullptr);
    u32 keys = CControlKeys::Enter;
    CControlEngine::SetControlKeys(&keys);
    // Enter on the carousel is expected to pop the top frame, leaving the first frame on top.
    list->Update();
    CControlEngine::SetControlKeys(nullptr);
    EXPECT_EQ(menu->GetTopFrame(), first);
}
