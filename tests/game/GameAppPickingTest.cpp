// The application's cursor and picking: the cursor image and position, the
// mouse events sent to the mobils under the cursor frame after frame, and
// the dependencies that keep the application safe when those mobils go.
#include "game/GameAppTestFixture.h"

#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/cmd/MwCmdFastCall.h"

#include <utility>
#include <vector>

namespace
{
std::vector<std::string> Events(const CPickLog& log)
{
    std::vector<std::string> out;
    for (const SPickRecord& record : log)
        out.push_back(record.m_What + " " + record.m_Mobil);
    return out;
}

using Strings = std::vector<std::string>;
} // namespace

TEST_F(GameAppFixture, ConstructionPublishesTheNavigationWordAndAnIdlePickingCommand)
{
    EXPECT_EQ(CControlEngine::GetControlKeys(), m_App->GetMouseState());
    EXPECT_EQ(*m_App->GetMouseState() & 0x3Fu, 0u);
    EXPECT_EQ(m_App->GetPicker().m_Depth, 1.f);
    EXPECT_EQ(m_App->GetPreviousPicker().m_Depth, -1.f);
    EXPECT_EQ(m_App->GetPicker().m_InputPosInViewport.x, -1.f);
    ASSERT_NE(m_App->GetPickingCommand(), nullptr);
    EXPECT_EQ(m_App->GetPickingCommand()->GetBuffer(), m_Core->GetSchemeBuffer(22));
    EXPECT_FALSE(m_App->GetPickingCommand()->IsInstalled());
    EXPECT_FALSE(m_App->IsCursorShown());
}

TEST_F(GameAppFixture, CursorPositionIsClampedWithItsMargin)
{
    struct SCase
    {
        GmVec2 m_In;
        GmVec2 m_Out;
    };
    const SCase cases[] = {
        {{1.5f, -0.999995f}, {1.f, -1.f}},
        {{0.99999f, 0.f}, {0.99999f, 0.f}},
        {{-0.99999f, 0.999995f}, {-0.99999f, 1.f}},
        {{-3.f, 0.5f}, {-1.f, 0.5f}},
    };
    for (const SCase& c : cases)
    {
        m_App->SetCursorPosition(c.m_In);
        EXPECT_EQ(m_App->GetCursorPosition().x, c.m_Out.x) << c.m_In.x;
        EXPECT_EQ(m_App->GetCursorPosition().y, c.m_Out.y) << c.m_In.y;
    }
    m_App->SetCursorPosition({0.5f, 0.5f});
    m_App->MoveCursor({0.75f, -0.25f});
    EXPECT_EQ(m_App->GetCursorPosition().x, 1.f);
    EXPECT_EQ(m_App->GetCursorPosition().y, 0.25f);
}

TEST_F(GameAppFixture, CursorImageIsBuiltOnceAndTornDownWhateverTheShader)
{
    m_App->HideCursor(); // not shown: nothing happens
    EXPECT_TRUE(m_Viewport->GetOverlays().empty());

    CMwNodRef<CPlugShader> shader = new CPlugShaderApply;
    m_App->SetCursorShader(shader.Get());
    m_App->SetCursorPosition({0.3f, 0.3f});
    m_App->ShowCursor();
    m_App->ShowCursor();
    EXPECT_TRUE(m_App->IsCursorShown());
    EXPECT_TRUE(m_App->GetPickingCommand()->IsInstalled());
    EXPECT_EQ(m_App->GetCursorPosition().x, 0.f);
    ASSERT_NE(m_App->GetCursorScene(), nullptr);
    ASSERT_NE(m_App->GetCursorMobil(), nullptr);
    ASSERT_NE(m_App->GetCursorMobil()->GetTree(), nullptr);
    EXPECT_EQ(m_App->GetCursorMobil()->GetTree()->GetChilds().GetCount(), 1u); // the quads' tree
    EXPECT_EQ(m_App->GetCursorMobil()->GetScene(), m_App->GetCursorScene());
    EXPECT_EQ(m_Viewport->GetOverlays(),
              std::vector<CHmsZoneOverlay*>{m_App->GetCursorScene()->GetOverlayZone()});

    // The image follows the cursor at each picking step.
    m_App->SetCursorPosition({0.25f, -0.5f});
    Frame(16);
    const GmIso4 location = *m_App->GetCursorMobil()->GetLocation();
    EXPECT_EQ(location.m_Trans.x, 0.25f);
    EXPECT_EQ(location.m_Trans.y, -0.5f);
    EXPECT_EQ(location.m_Trans.z, 0.f);

    // Clearing the shader while shown keeps the image until the cursor hides.
    m_App->SetCursorShader(nullptr);
    EXPECT_NE(m_App->GetCursorMobil(), nullptr);
    m_App->HideCursor();
    EXPECT_FALSE(m_App->IsCursorShown());
    EXPECT_FALSE(m_App->GetPickingCommand()->IsInstalled());
    EXPECT_EQ(m_App->GetCursorMobil(), nullptr);
    EXPECT_EQ(m_App->GetCursorScene(), nullptr);
    EXPECT_TRUE(m_Viewport->GetOverlays().empty());
    EXPECT_EQ(shader->GetRefCount(), 1u);

    // Without a shader no image is made.
    m_App->ShowCursor();
    EXPECT_EQ(m_App->GetCursorScene(), nullptr);
    EXPECT_TRUE(m_Viewport->GetOverlays().empty());
}

TEST_F(GameAppFixture, EnterOverAndLeaveOverSeveralFrames)
{
    CPickLog log;
    CMwNodRef<CScene3d> scene = NewScene3d();
    CMwNodRef<CRecordingMobil> a = new CRecordingMobil("a", log);
    CMwNodRef<CRecordingMobil> b = new CRecordingMobil("b", log);
    GmIso4 identity;
    identity.SetIdentity();
    scene->GetSector(0)->AddMobil(a.Get(), identity);
    StartPicking();
    CPlugTree* const treeA = reinterpret_cast<CPlugTree*>(0x1000);

    PickFrame(a->Corpus(), treeA);
    Frame(16);
    Frame(16);
    EXPECT_EQ(Events(log), (Strings{"enter a", "over a", "over a"}));
    EXPECT_EQ(a->Corpus()->GetDependantCount(), 1u);
    const SPickRecord& enter = log[0];
    EXPECT_EQ(enter.m_Event.m_Picker, &m_App->GetPicker());
    EXPECT_EQ(enter.m_Event.m_Sector, scene->GetSector(0));
    EXPECT_EQ(enter.m_Event.m_Corpus, a->Corpus());
    EXPECT_EQ(enter.m_Event.m_Tree, treeA);
    EXPECT_EQ(enter.m_Event.m_PickerAgain, nullptr);
    EXPECT_EQ(log[1].m_Previous.m_Corpus, a->Corpus());
    EXPECT_EQ(log[1].m_Previous.m_Tree, treeA);

    log.clear();
    PickFrame(b->Corpus());
    PickFrame(nullptr);
    Frame(16);
    EXPECT_EQ(Events(log), (Strings{"leave a", "enter b", "leave b"}));
    EXPECT_EQ(log[0].m_Event.m_Tree, treeA);
    EXPECT_EQ(log[1].m_Event.m_Sector, nullptr); // b is in no scene
    EXPECT_EQ(a->Corpus()->GetDependantCount(), 0u);
    EXPECT_EQ(b->Corpus()->GetDependantCount(), 0u);
}

TEST_F(GameAppFixture, PressDragAndReleaseActOnControlsOnly)
{
    CPickLog log;
    CMwNodRef<CRecordingControl> button = new CRecordingControl("button", log);
    CMwNodRef<CRecordingMobil> boat = new CRecordingMobil("boat", log);
    StartPicking();

    // A press over a mobil that is not a control does nothing; the release
    // only selects it.
    PickFrame(boat->Corpus());
    log.clear();
    m_App->OnMouseLeftDown();
    EXPECT_TRUE(log.empty());
    m_App->OnMouseLeftUp();
    EXPECT_EQ(Events(log), (Strings{"select boat"}));

    m_App->SetCursorPosition({0.25f, 0.5f});
    Pick(button->Corpus());
    Frame(16);
    log.clear();
    m_App->OnMouseLeftDown();
    EXPECT_EQ(m_App->GetPressedControl(), button.Get());
    m_App->SetCursorPosition({0.5f, 0.25f});
    Pick(button->Corpus());
    Frame(16);
    m_App->OnMouseLeftUp();
    EXPECT_EQ(Events(log), (Strings{"press button", "over button", "drag button", "release button",
                                    "unselect boat", "select button"}));
    const CScenePickEvent& press = log[0].m_Event;
    EXPECT_EQ(press.m_Picker, nullptr);
    EXPECT_EQ(press.m_Corpus, button->Corpus());
    EXPECT_EQ(press.m_CursorPos.x, 0.25f);
    EXPECT_EQ(press.m_PickerAgain, &m_App->GetPicker());
    EXPECT_EQ(press.m_CursorDelta.x, 0.f);
    const CScenePickEvent& drag = log[2].m_Event;
    EXPECT_EQ(drag.m_Picker, nullptr);
    EXPECT_EQ(drag.m_Sector, nullptr);
    EXPECT_EQ(drag.m_Corpus, button->Corpus());
    EXPECT_EQ(drag.m_CursorDelta.x, 0.25f);
    EXPECT_EQ(drag.m_CursorDelta.y, -0.25f);
    const CScenePickEvent& release = log[3].m_Event;
    EXPECT_EQ(release.m_Corpus, nullptr);
    EXPECT_EQ(release.m_CursorPos.y, 0.25f);
    EXPECT_EQ(release.m_CursorDelta.x, 0.f); // no move since the last frame
    EXPECT_EQ(m_App->GetPressedControl(), nullptr);
    EXPECT_EQ(m_App->GetSelectedMobil(), button.Get());
    // The selection is the only dependency left on the boat.
    EXPECT_EQ(boat->GetDependantCount(), 0u);
    EXPECT_EQ(button->GetDependantCount(), 1u);
}

TEST_F(GameAppFixture, SelectUnselectAndOtherButtons)
{
    CPickLog log;
    CMwNodRef<CRecordingMobil> a = new CRecordingMobil("a", log);
    CMwNodRef<CRecordingMobil> b = new CRecordingMobil("b", log);
    StartPicking();
    const auto click = [&](CRecordingMobil* mobil)
    {
        PickFrame(mobil->Corpus());
        m_App->OnMouseLeftDown();
        m_App->OnMouseLeftUp();
    };
    click(a.Get());
    click(a.Get());
    click(b.Get());
    m_App->OnMouseRightDown();
    m_App->OnMouseMiddleDown();
    EXPECT_EQ(Events(log), (Strings{"enter a", "select a", "over a", "select a", "leave a", "enter b",
                                    "unselect a", "select b", "right b", "middle b"}));
    const CScenePickEvent& unselect = log[6].m_Event;
    EXPECT_EQ(unselect.m_Picker, &m_App->GetPicker());
    EXPECT_EQ(unselect.m_Corpus, b->Corpus());
    EXPECT_EQ(unselect.m_CursorPos.x, 0.f);
    EXPECT_EQ(a->GetDependantCount(), 0u);
    EXPECT_EQ(b->GetDependantCount(), 1u);

    // Showing the cursor again drops the selection.
    m_App->HideCursor();
    m_App->ShowCursor();
    EXPECT_EQ(m_App->GetSelectedMobil(), nullptr);
    EXPECT_EQ(b->GetDependantCount(), 0u);
}

TEST_F(GameAppFixture, PickedCorpusDestroyedBetweenFramesGetsNoLeave)
{
    // The corpus alone depends on the application, or the selected mobil too.
    for (bool selected : {false, true})
    {
        CPickLog log;
        CMwNodRef<CRecordingMobil> a = new CRecordingMobil("a", log);
        StartPicking();
        PickFrame(a->Corpus());
        if (selected)
            m_App->OnMouseLeftUp();
        log.clear();
        a = nullptr; // the mobil and its corpus go
        EXPECT_EQ(m_App->GetSelectedMobil(), nullptr);
        EXPECT_EQ(m_App->GetPreviousPicker().m_CorpusPicked, nullptr);
        EXPECT_EQ(m_App->GetPicker().m_CorpusPicked, nullptr);
        Frame(16);
        EXPECT_TRUE(log.empty());
        EXPECT_TRUE(m_App->IsCursorShown());
    }
}

TEST_F(GameAppFixture, NoDependencyIsLeftWhenPickingResetsOnTheWay)
{
    CPickLog log;
    CMwNodRef<CRecordingMobil> a = new CRecordingMobil("a", log);
    CMwNodRef<CRecordingMobil> b = new CRecordingMobil("b", log);
    StartPicking();
    // An enter handler that resets the picking (a menu shown, say).
    b->m_OnEnter = [this] { m_App->ResetPicking(true); };
    PickFrame(a->Corpus());
    PickFrame(b->Corpus());
    EXPECT_EQ(Events(log), (Strings{"enter a", "leave a", "enter b"}));
    EXPECT_EQ(a->Corpus()->GetDependantCount(), 0u);
    EXPECT_EQ(b->Corpus()->GetDependantCount(), 0u);
    EXPECT_EQ(m_App->GetPreviousPicker().m_CorpusPicked, nullptr);

    // The selection goes while another corpus is picked: the application
    // lets that corpus go too.
    b->m_OnEnter = nullptr;
    PickFrame(a->Corpus());
    m_App->OnMouseLeftUp(); // a selected
    PickFrame(b->Corpus());
    EXPECT_EQ(b->Corpus()->GetDependantCount(), 1u);
    a = nullptr;
    EXPECT_EQ(m_App->GetSelectedMobil(), nullptr);
    EXPECT_EQ(b->Corpus()->GetDependantCount(), 0u);
}

TEST_F(GameAppFixture, PressedControlReleasedWhileHeldIsForgotten)
{
    CPickLog log;
    CMwNodRef<CRecordingControl> button = new CRecordingControl("button", log);
    StartPicking();
    PickFrame(button->Corpus());
    m_App->OnMouseLeftDown();
    // The button-up is missed and the menus let the control go.
    button = nullptr;
    EXPECT_EQ(m_App->GetPressedControl(), nullptr);
    log.clear();
    Frame(16);
    m_App->OnMouseLeftUp();
    EXPECT_TRUE(log.empty());
}

TEST_F(GameAppFixture, DestroyedApplicationLeavesNoDependency)
{
    CPickLog log;
    CMwNodRef<CRecordingControl> button = new CRecordingControl("button", log);
    CMwNodRef<CRecordingMobil> boat = new CRecordingMobil("boat", log);
    StartPicking();
    PickFrame(boat->Corpus());
    m_App->OnMouseLeftUp(); // boat selected
    PickFrame(button->Corpus());
    m_App->OnMouseLeftDown(); // button pressed, its corpus picked last
    EXPECT_EQ(button->GetDependantCount(), 1u);
    EXPECT_EQ(button->Corpus()->GetDependantCount(), 1u);
    EXPECT_EQ(boat->GetDependantCount(), 1u);
    m_Viewport->SetPicker(nullptr);
    m_App = nullptr;
    EXPECT_EQ(button->GetDependantCount(), 0u);
    EXPECT_EQ(button->Corpus()->GetDependantCount(), 0u);
    EXPECT_EQ(boat->GetDependantCount(), 0u);
}

// A button change the game's input reads in a frame acts on the picking's
// answer for the place it was made at: one made where the last frame was
// drawn on the answer this frame's picking takes, one made where the pointer
// moved to on the next frame's (the frame drawn meanwhile picks there), in
// the order they came, whether the input runs before the picking or after.
TEST_F(GameAppFixture, ALeftChangeActsOnTheAnswerForItsPlace)
{
    for (const bool inputFirst : {true, false})
    {
        SCOPED_TRACE(inputFirst ? "input first" : "picking first");
        CPickLog log;
        CMwNodRef<CRecordingControl> button = new CRecordingControl("button", log);
        CMwNodRef<CRecordingMobil> boat = new CRecordingMobil("boat", log);
        // The game's input command, in the picking's scheme: this frame's
        // changes (true where the pointer moved before the change).
        std::vector<std::pair<bool, bool>> changes;
        CMwNodRef<CTestCmd> input = new CTestCmd("input",
                                                 [&](CTestCmd&)
                                                 {
                                                     for (const auto& [down, moved] : changes)
                                                         m_App->OnMouseLeftChange(down, moved);
                                                     changes.clear();
                                                 });
        input->SetScheme(EMwScheme_Update);
        if (inputFirst)
            input->Install();
        StartPicking();
        if (!inputFirst)
            input->Install();
        PickFrame(boat->Corpus());
        log.clear();

        // Pressed over the boat, the pointer moved onto the button and let go.
        changes = {{true, false}, {false, true}};
        PickFrame(boat->Corpus());
        EXPECT_EQ(Events(log), (Strings{"over boat"})) << "no control under the press";
        PickFrame(button->Corpus());
        EXPECT_EQ(Events(log), (Strings{"over boat", "leave boat", "enter button", "select button"}));

        // A press on the button, then the pointer leaves and lets go: the
        // release reaches the pressed button wherever the pointer is.
        log.clear();
        changes = {{true, false}};
        PickFrame(button->Corpus());
        EXPECT_EQ(m_App->GetPressedControl(), button.Get());
        changes = {{false, true}};
        PickFrame(nullptr);
        PickFrame(nullptr);
        EXPECT_EQ(Events(log), (Strings{"over button", "press button", "leave button", "drag button",
                                        "drag button", "release button"}));
        EXPECT_EQ(m_App->GetPressedControl(), nullptr);
        input->Uninstall();
        m_App->HideCursor();
    }
}

// The picking reset (a page shown) or the cursor hidden while changes wait:
// the presses waiting are dropped, a release waiting still reaches the
// pressed control, and selects nothing.
TEST_F(GameAppFixture, AReleaseWaitingIsNeverLost)
{
    for (const bool hide : {false, true})
    {
        SCOPED_TRACE(hide ? "hidden" : "reset");
        CPickLog log;
        CMwNodRef<CRecordingControl> knob = new CRecordingControl("knob", log);
        CMwNodRef<CRecordingControl> other = new CRecordingControl("other", log);
        StartPicking();
        PickFrame(knob->Corpus());
        m_App->OnMouseLeftDown();
        ASSERT_EQ(m_App->GetPressedControl(), knob.Get());
        log.clear();
        m_App->OnMouseLeftChange(false, true);
        m_App->OnMouseLeftChange(true, true);
        if (hide)
            m_App->HideCursor();
        else
            m_App->ResetPicking(true);
        if (!hide)
        {
            PickFrame(other->Corpus());
            PickFrame(other->Corpus());
        }
        EXPECT_EQ(m_App->GetPressedControl(), nullptr);
        Strings events = Events(log);
        std::erase_if(events, [](const std::string& e) { return e.rfind("release", 0) != 0; });
        EXPECT_EQ(events, (Strings{"release knob"}));
        for (const SPickRecord& record : log)
            EXPECT_TRUE(record.m_What != "press" && record.m_What != "select") << record.m_What;
        m_App->HideCursor();
    }
}
