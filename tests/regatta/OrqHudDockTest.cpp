// The HUD's folding docks and moving indicators: the quarter turn at once and
// animated over one second of the game clock, the handle's routing, sliders
// and needles placed from their authored locations, and the efficiency and
// heel gauges. The panels come from small solids built here, saved where
// solids are searched.
#include "regatta/OrqHudDock.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "geometry/GmMath.h"
#include "geometry/GmTestAngles.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqEfficiencyDock.h"
#include "regatta/OrqHeelDock.h"
#include "regatta/OrqHudNeedle.h"
#include "regatta/OrqHudSlider.h"
#include "regatta/OrqUIButton.h"
#include "scene/boat/SceneToyBoat.h"
#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
// An authored pose that is neither the identity nor a turn about X alone.
GmIso4 Authored(f32 x, f32 y, f32 z)
{
    GmIso4 location;
    location.SetIdentity();
    location.RotateZ(0.4f);
    location.RotateY(-0.25f);
    location.SetTranslation(x, y, z);
    return location;
}

GmIso4 Turned(const GmIso4& location, u32 axis, f32 angle)
{
    GmIso4 out = location;
    if (axis == 0)
        out.RotateX(angle);
    else if (axis == 1)
        out.RotateY(angle);
    else
        out.RotateZ(angle);
    return out;
}

void ExpectIsoNear(const GmIso4& actual, const GmIso4& expected, f32 tolerance)
{
    for (u32 i = 0; i < 9; ++i)
        EXPECT_NEAR(actual.m_Rot.m[i], expected.m_Rot.m[i], tolerance) << "m" << i;
    EXPECT_NEAR(actual.m_Trans.x, expected.m_Trans.x, tolerance);
    EXPECT_NEAR(actual.m_Trans.y, expected.m_Trans.y, tolerance);
    EXPECT_NEAR(actual.m_Trans.z, expected.m_Trans.z, tolerance);
}

void ExpectIsoEqual(const GmIso4& actual, const GmIso4& expected)
{
    for (u32 i = 0; i < 9; ++i)
        EXPECT_EQ(actual.m_Rot.m[i], expected.m_Rot.m[i]) << "m" << i;
    EXPECT_EQ(actual.m_Trans.x, expected.m_Trans.x);
    EXPECT_EQ(actual.m_Trans.y, expected.m_Trans.y);
    EXPECT_EQ(actual.m_Trans.z, expected.m_Trans.z);
}

// A named child of parent at an authored location.
CPlugTree* AddNamed(CPlugTree* parent, const char* name, const GmIso4& location)
{
    CPlugTree* child = new CPlugTree;
    child->SetIdName(name);
    child->SetIsRooted(true);
    child->SetUseLocation(true);
    child->SetLocation(location);
    parent->AddChild(child);
    return child;
}

// The panel's authored pose and the authored poses of its sub-trees.
const GmIso4 PanelPose = Authored(1.0f, -3.0f, 0.5f);
const GmIso4 HandlePose = Authored(0.5f, 0.25f, 0.0f);
const GmIso4 NeedlePose = Authored(-0.5f, 1.5f, 0.2f);
const GmIso4 SliderPose = Authored(2.0f, -1.0f, 0.1f);

class OrqHudDockTest : public CSchedulerFixture
{
protected:
    OrqHudDockTest() : m_Engine(m_Root)
    {
        // The game clock follows the frames whatever their length: without
        // the timed buffers' catch-up, a long frame is not cut short.
        m_Core->StopTime();
        m_Core->GetClock().SetSpeed(1.0f);
        // Every panel of these tests: the dock handles, the two needles and
        // a slider; "UIBare" lacks all of them.
        SaveSolid("UIPanel.Solid.knv",
                  {"Dock", "dockGite", "dockEfficacite", "flecheGite", "flecheEfficacite", "slide", "other"});
        SaveSolid("UIBare.Solid.knv", {});
        m_Engine.Restart();
        CPlugSolid::AddSearchFolder(*m_Engine);
    }

    void SaveSolid(const char* file, std::initializer_list<const char*> names)
    {
        CPlugTree* root = new CPlugTree;
        root->SetUseLocation(true);
        root->SetLocation(PanelPose);
        for (const char* name : names)
        {
            const std::string n = name;
            const GmIso4& pose = n.starts_with("fleche") ? NeedlePose
                                 : n == "slide"          ? SliderPose
                                                         : HandlePose;
            AddNamed(root, name, pose);
        }
        CMwNodRef<CPlugSolid> solid(new CPlugSolid);
        solid->SetTree(root);
        ASSERT_TRUE(SaveNodToFile(m_Engine.Path(std::string("Media\\Solid\\") + file).c_str(), solid.Get(),
                                  nullptr, 8, 0, false));
    }

    // A dock set up on the panel solid and built.
    CMwNodRef<COrqHudDock> NewDock(u32 side, const char* solid = "UIPanel.Solid.knv")
    {
        CMwNodRef<COrqHudDock> dock(new COrqHudDock);
        dock->Setup(solid, nullptr, side);
        dock->BuildVisual();
        return dock;
    }

    CSystemTempFolder m_Root;
    CKnvTestEngine m_Engine;
};

// A dock that counts the panel's focus calls.
class CCountingDock : public COrqHudDock
{
public:
    void SetFocusedElement(COrqUIBase* element) override
    {
        ++m_FocusCalls;
        COrqHudDock::SetFocusedElement(element);
    }
    u32 m_FocusCalls = 0;
};
} // namespace

TEST_F(OrqHudDockTest, SetStateTurnsAtOnceBySide)
{
    for (u32 side : {0u, 1u})
    {
        SCOPED_TRACE(side);
        CMwNodRef<COrqHudDock> dock = NewDock(side);
        CPlugTree* tree = dock->GetElementTree();
        ASSERT_NE(tree, nullptr);
        ExpectIsoEqual(tree->GetLocation(), PanelPose);
        EXPECT_STREQ(dock->GetHandle()->GetElementName().GetText(), "Dock");

        // State 1: a quarter turn about the parent's X, translation kept;
        // side 1 turns by -pi/2, side 0 by +pi/2.
        dock->SetState(1);
        const GmIso4 folded = COrqHudDock::TurnedAboutX(PanelPose, side ? -HalfPi : HalfPi);
        ExpectIsoEqual(tree->GetLocation(), folded);
        ExpectIsoNear(tree->GetLocation(), Turned(PanelPose, 0, side ? -HalfPi : HalfPi), 1e-6f);
        EXPECT_EQ(dock->GetState(), 1u);
        EXPECT_FALSE(dock->IsAnimating());

        // The current state again changes nothing.
        dock->SetState(1);
        ExpectIsoEqual(tree->GetLocation(), folded);

        // Back to state 0: the authored pose.
        dock->SetState(0);
        ExpectIsoNear(tree->GetLocation(), PanelPose, 1e-6f);
        EXPECT_EQ(dock->GetState(), 0u);
    }
}

TEST_F(OrqHudDockTest, ToggleAnimatesOneSecondAndEndsOnTheQuarterTurn)
{
    for (u32 side : {0u, 1u})
    {
        SCOPED_TRACE(side);
        CMwNodRef<COrqHudDock> dock = NewDock(side);
        CPlugTree* tree = dock->GetElementTree();
        const f32 target = side ? -HalfPi : HalfPi;

        Frame(100);
        const u32 start = GameTime();
        dock->Toggle();
        EXPECT_TRUE(dock->IsAnimating());
        ASSERT_NE(dock->GetAnimationCmd(), nullptr);
        EXPECT_TRUE(dock->GetAnimationCmd()->IsInstalled());

        // A quarter of the way after 250 ms; the state word is still the old one.
        Frame(250);
        ASSERT_EQ(GameTime() - start, 250u);
        ExpectIsoNear(tree->GetLocation(), COrqHudDock::TurnedAboutX(PanelPose, target * 0.25f), 1e-6f);
        EXPECT_EQ(dock->GetState(), 0u);

        // A toggle while animating is ignored: the start time stays.
        dock->Toggle();
        Frame(250);
        ExpectIsoNear(tree->GetLocation(), COrqHudDock::TurnedAboutX(PanelPose, target * 0.5f), 1e-6f);

        // A frame 1500 ms after the start ends exactly on the quarter turn.
        Frame(1000);
        ASSERT_EQ(GameTime() - start, 1500u);
        ExpectIsoEqual(tree->GetLocation(), COrqHudDock::TurnedAboutX(PanelPose, target));
        EXPECT_EQ(dock->GetState(), 1u);
        EXPECT_FALSE(dock->IsAnimating());
        EXPECT_FALSE(dock->GetAnimationCmd()->IsInstalled());

        // Later frames leave it there; a toggle in a later frame turns it back.
        Frame(40);
        ExpectIsoEqual(tree->GetLocation(), COrqHudDock::TurnedAboutX(PanelPose, target));
        CMwCmdFastCall* cmd = dock->GetAnimationCmd();
        dock->Toggle();
        EXPECT_EQ(dock->GetAnimationCmd(), cmd);
        Frame(999);
        EXPECT_EQ(dock->GetState(), 1u);
        EXPECT_TRUE(dock->IsAnimating());
        Frame(1);
        EXPECT_EQ(dock->GetState(), 0u);
        ExpectIsoNear(tree->GetLocation(), PanelPose, 1e-6f);
        EXPECT_EQ(dock->GetAnimationCmd(), cmd);
    }
}

TEST_F(OrqHudDockTest, ToggleFromStateOneMatchesSetState)
{
    for (u32 side : {0u, 1u})
    {
        SCOPED_TRACE(side);
        CMwNodRef<COrqHudDock> animated = NewDock(side);
        CMwNodRef<COrqHudDock> direct = NewDock(side);
        animated->SetState(1);
        animated->Toggle();
        Frame(1000);
        direct->SetState(1);
        direct->SetState(0);
        EXPECT_EQ(animated->GetState(), 0u);
        ExpectIsoNear(animated->GetElementTree()->GetLocation(), direct->GetElementTree()->GetLocation(),
                      1e-6f);
    }
}

TEST_F(OrqHudDockTest, HandleRoutingAndClick)
{
    CMwNodRef<CCountingDock> dock(new CCountingDock);
    dock->Setup("UIPanel.Solid.knv", nullptr, 1);
    dock->BuildVisual();
    COrqUIButton* handle = dock->GetHandle();
    ASSERT_NE(handle->GetElementTree(), nullptr);
    CPlugTree* other = dock->FindElementTree("other");
    ASSERT_NE(other, nullptr);

    // Another tree first: no element. Picking it again makes no further call.
    dock->SetPickedItem(other);
    EXPECT_EQ(dock->m_FocusCalls, 1u);
    dock->SetPickedItem(other);
    EXPECT_EQ(dock->m_FocusCalls, 1u);
    EXPECT_EQ(dock->GetFocusedElement(), nullptr);

    // The handle focuses the handle; a click on it toggles.
    dock->SetPickedItem(handle->GetElementTree());
    EXPECT_EQ(dock->GetFocusedElement(), handle);
    dock->DoAction();
    EXPECT_TRUE(dock->IsAnimating());

    // A null tree clears the element without the panel's focus call.
    const u32 calls = dock->m_FocusCalls;
    dock->SetPickedItem(nullptr);
    EXPECT_EQ(dock->GetFocusedElement(), nullptr);
    EXPECT_EQ(dock->m_FocusCalls, calls);

    // An action on any element but the handle does nothing.
    Frame(1000);
    EXPECT_EQ(dock->GetState(), 1u);
    dock->OnElementAction(nullptr);
    dock->OnElementAction(dock.Get());
    EXPECT_FALSE(dock->IsAnimating());
}

TEST_F(OrqHudDockTest, DockWithoutTreesKeepsItsStateWord)
{
    CMwNodRef<COrqHudDock> dock = NewDock(1, "UIBare.Solid.knv");
    EXPECT_EQ(dock->GetHandle()->GetElementTree(), nullptr);
    EXPECT_TRUE(CKnvTestEngine::Logged("Cannot find UI Tree Dock\r\n"));
    dock->SetState(1);
    EXPECT_EQ(dock->GetState(), 1u);
    dock->Toggle();
    Frame(1000);
    EXPECT_EQ(dock->GetState(), 0u);

    // No solid at all: no tree, the state word still flips.
    CMwNodRef<COrqHudDock> missing = NewDock(0, "Missing.Solid.knv");
    EXPECT_EQ(missing->GetElementTree(), nullptr);
    missing->Toggle();
    Frame(1000);
    EXPECT_EQ(missing->GetState(), 1u);
}

TEST_F(OrqHudDockTest, SliderOffsetsFromTheAuthoredLocation)
{
    struct Case
    {
        f32 t;
        f32 offset;
    };
    // Offsets -5.23 at -1 and 5.23 at +1 (helm); 0 and 6.27 (sail trim).
    const std::vector<Case> helm = {{-1.0f, -5.23f}, {0.0f, 0.0f},   {1.0f, 5.23f},
                                    {0.5f, 2.615f},  {2.0f, 10.46f}, {-1.5f, -7.845f}};
    const std::vector<Case> trim = {
        {-1.0f, 0.0f}, {0.0f, 3.135f}, {1.0f, 6.27f}, {3.0f, 12.54f}, {-2.0f, -3.135f}};
    for (u32 axis : {0u, 1u})
    {
        SCOPED_TRACE(axis);
        CMwNodRef<COrqHudDock> panel = NewDock(0);
        CMwNodRef<COrqHudSlider> slider(new COrqHudSlider);
        const f32 minus = axis == 0 ? -5.23f : 0.0f;
        const f32 plus = axis == 0 ? 5.23f : 6.27f;
        slider->Setup("slide", panel.Get(), minus, plus, axis);
        slider->BuildVisual();
        CPlugTree* tree = slider->GetElementTree();
        ASSERT_NE(tree, nullptr);
        ExpectIsoEqual(slider->GetAuthoredLocation(), SliderPose);
        for (const Case& c : axis == 0 ? helm : trim)
        {
            SCOPED_TRACE(c.t);
            // Twice: each call starts from the authored location.
            slider->SetValue(c.t);
            slider->SetValue(c.t);
            GmIso4 expected = SliderPose;
            (axis == 0 ? expected.m_Trans.x : expected.m_Trans.y) += c.offset;
            ExpectIsoNear(tree->GetLocation(), expected, 1e-5f);
        }
    }
}

TEST_F(OrqHudDockTest, NeedleTurnsAboutItsAxis)
{
    CMwNodRef<COrqHudDock> panel = NewDock(0);
    for (u32 axis : {0u, 1u, 2u})
    {
        SCOPED_TRACE(axis);
        CMwNodRef<COrqHudNeedle> needle(new COrqHudNeedle);
        EXPECT_EQ(needle->GetAxis(), 2u);
        needle->Setup("flecheGite", panel.Get(), axis);
        needle->BuildVisual();
        CPlugTree* tree = needle->GetElementTree();
        ASSERT_NE(tree, nullptr);
        tree->SetUseLocation(false);
        for (f32 angle : {0.7f, -1.2f, 0.0f})
        {
            needle->SetAngle(angle);
            needle->SetAngle(angle);
            ExpectIsoEqual(tree->GetLocation(), Turned(NeedlePose, axis, angle));
            EXPECT_TRUE(tree->UsesLocation());
        }
    }
}

TEST_F(OrqHudDockTest, MissingIndicatorTreesIgnoreEveryCall)
{
    CMwNodRef<COrqHudDock> bare = NewDock(0, "UIBare.Solid.knv");
    CMwNodRef<COrqHudSlider> slider(new COrqHudSlider);
    slider->Setup("slide", bare.Get(), -1.0f, 1.0f, 0);
    slider->BuildVisual();
    CMwNodRef<COrqHudNeedle> needle(new COrqHudNeedle);
    needle->Setup("flecheGite", bare.Get(), 2);
    needle->BuildVisual();
    EXPECT_EQ(slider->GetElementTree(), nullptr);
    EXPECT_EQ(needle->GetElementTree(), nullptr);
    EXPECT_TRUE(CKnvTestEngine::Logged("Cannot find UI Tree slide\r\n"));
    EXPECT_TRUE(CKnvTestEngine::Logged("Cannot find UI Tree flecheGite\r\n"));
    slider->SetValue(0.5f);
    needle->SetAngle(0.5f);
    ExpectIsoEqual(bare->GetElementTree()->GetLocation(), PanelPose);
}

TEST_F(OrqHudDockTest, EfficiencyAndHeelNeedles)
{
    CMwNodRef<COrqEfficiencyDock> efficiency(new COrqEfficiencyDock);
    efficiency->Setup("UIPanel.Solid.knv", nullptr);
    efficiency->BuildVisual();
    CMwNodRef<COrqHeelDock> heel(new COrqHeelDock);
    heel->Setup("UIPanel.Solid.knv", nullptr);
    heel->BuildVisual();

    for (COrqHudDock* dock :
         {static_cast<COrqHudDock*>(efficiency.Get()), static_cast<COrqHudDock*>(heel.Get())})
    {
        EXPECT_EQ(dock->GetSide(), 0u);
        EXPECT_TRUE(dock->IsShown());
        ASSERT_NE(dock->GetHandle()->GetElementTree(), nullptr);
    }
    EXPECT_STREQ(efficiency->GetHandleName().GetText(), "dockEfficacite");
    EXPECT_STREQ(heel->GetHandleName().GetText(), "dockGite");
    EXPECT_EQ(efficiency->GetHandle()->GetElementTree(), efficiency->FindElementTree("dockEfficacite"));
    EXPECT_EQ(heel->GetHandle()->GetElementTree(), heel->FindElementTree("dockGite"));
    ASSERT_EQ(efficiency->GetNeedle()->GetElementTree(), efficiency->FindElementTree("flecheEfficacite"));
    ASSERT_EQ(heel->GetNeedle()->GetElementTree(), heel->FindElementTree("flecheGite"));
    EXPECT_EQ(efficiency->GetNeedle()->GetAxis(), 2u);
    EXPECT_EQ(heel->GetNeedle()->GetAxis(), 2u);

    CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
    // Efficiency in percent: 100 points straight up (+pi/2), 0 down (-pi/2).
    const struct
    {
        f32 percent;
        f32 angle;
    } efficiencies[] = {{100.0f, HalfPi}, {0.0f, -HalfPi}, {50.0f, 0.0f}, {75.0f, GmPi * 0.25f}};
    for (const auto& c : efficiencies)
    {
        SCOPED_TRACE(c.percent);
        boat->m_fEfficacite = c.percent;
        efficiency->Update(boat.Get());
        ExpectIsoNear(efficiency->GetNeedle()->GetElementTree()->GetLocation(),
                      Turned(NeedlePose, 2, c.angle), 1e-5f);
    }
    // The heel needle turns by the heel angle itself.
    for (f32 gite : {0.3f, -0.5f, 0.0f, 1.2f})
    {
        SCOPED_TRACE(gite);
        boat->m_fGite = gite;
        heel->Update(boat.Get());
        ExpectIsoNear(heel->GetNeedle()->GetElementTree()->GetLocation(), Turned(NeedlePose, 2, gite), 1e-5f);
    }
    // Without a boat nothing moves.
    const GmIso4 before = heel->GetNeedle()->GetElementTree()->GetLocation();
    heel->Update(nullptr);
    efficiency->Update(nullptr);
    ExpectIsoEqual(heel->GetNeedle()->GetElementTree()->GetLocation(), before);

    // The docks fold like any other.
    heel->Toggle();
    Frame(1000);
    EXPECT_EQ(heel->GetState(), 1u);
    ExpectIsoEqual(heel->GetElementTree()->GetLocation(), COrqHudDock::TurnedAboutX(PanelPose, HalfPi));
}

TEST_F(OrqHudDockTest, PlainDockNamesItsHandleAndDiesMidFold)
{
    CMwNodRef<COrqHudDock> dock(new COrqHudDock);
    dock->SetHandleName("dockGite");
    dock->Setup("UIPanel.Solid.knv", nullptr, 1);
    dock->BuildVisual();
    EXPECT_EQ(dock->GetHandle()->GetElementTree(), dock->FindElementTree("dockGite"));
    ASSERT_NE(dock->GetHandle()->GetElementTree(), nullptr);

    // Released while its animation runs: the scheduler no longer steps it.
    dock->Toggle();
    Frame(100);
    CMwCmdBuffer& update = *m_Core->GetSchemeBuffer(EMwScheme_Update);
    const CMwCmd* cmd = dock->GetAnimationCmd();
    auto holds = [&]
    {
        const std::vector<CMwCmd*> cmds = BufferCmds(update);
        return std::find(cmds.begin(), cmds.end(), cmd) != cmds.end();
    };
    EXPECT_TRUE(holds());
    dock.Reset();
    Frame(100);
    EXPECT_FALSE(holds());
    Frame(1000);
}

TEST_F(OrqHudDockTest, EnteringASceneDoesNotReplayAFold)
{
    CMwNodRef<COrqHudDock> dock = NewDock(1);
    dock->Toggle();
    Frame(1000);
    ASSERT_EQ(dock->GetState(), 1u);
    const GmIso4 folded = dock->GetElementTree()->GetLocation();

    // Entering a scene installs every command of the toy, the fold's too.
    dock->m_Mechs.UninstallAll();
    dock->m_Mechs.InstallAll();
    EXPECT_TRUE(dock->GetAnimationCmd()->IsInstalled());
    Frame(1000);
    EXPECT_EQ(dock->GetState(), 1u);
    ExpectIsoEqual(dock->GetElementTree()->GetLocation(), folded);
    EXPECT_FALSE(dock->GetAnimationCmd()->IsInstalled());

    // A toggle in the frame of the entry still starts the unfold.
    dock->m_Mechs.InstallAll();
    dock->Toggle();
    EXPECT_TRUE(dock->IsAnimating());
    Frame(1000);
    EXPECT_EQ(dock->GetState(), 0u);
    ExpectIsoNear(dock->GetElementTree()->GetLocation(), PanelPose, 1e-6f);
}
