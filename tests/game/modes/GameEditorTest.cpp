// The block editor rule driven through its input port over scripted
// devices on the manual clock: entering and leaving, the key and pad
// bindings, moves that repeat every 100 ms, placements, turns, the camera
// modes and the mode key.
#include "GameEditorTestUtil.h"

#include "InputEngine/Source/InputPortDx8.h"
#include "audio/AudioEngine.h"
#include "foundation/engine/MwEngineTable.h"
#include "game/modes/GameEditor.h"
#include "game/modes/GameEditorConstants.h"
#include "game/modes/GameEditorStart.h"
#include "geometry/GmFrustum.h"
#include "hms/HmsCamera.h"
#include "input/InputEngine.h"
#include "input/InputKeyNames.h"
#include "input/InputPort.h"
#include "platform/InputDevicesScripted.h"
#include "scene/SceneCamera.h"
#include "system/SystemWindow.h"
#include "vision/VisionEngine.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
CInputPort* MakeEditorTestPort(CSystemWindow* window)
{
    CInputPortDx8* port = new CInputPortDx8;
    port->Init(window);
    return port;
}

class GameEditorTest : public CGameEditorFilesFixture
{
protected:
    static constexpr u32 PadButton0 = 48;

    GameEditorTest() : m_InstallScope(m_Script)
    {
        CVisionEngine::SetViewportMaker([](CSystemWindow* window) { return new CVisionViewportDx8(window); });
        CInputEngine::SetPortMaker(&MakeEditorTestPort);
        m_Engines = new CMwEngineTable;
        m_Engines->AddEngine(CVisionEngine::EngineId, new CVisionEngine);
        m_Engines->AddEngine(CAudioEngine::EngineId, new CAudioEngine);
        m_Engines->AddEngine(CInputEngine::EngineId, new CInputEngine);
        m_Window = new CSystemWindow;
        // The road piece: one cell wide, two long on z.
        const CMwNodRef<CPlugSolid> road =
            NewEditorVisualBoxSolid({-16.0f, -16.0f, -16.0f}, {16.0f, 0.0f, 48.0f});
        EXPECT_TRUE(SaveNodToFile(m_Files.Path(CGameEditor::RoadFile).c_str(), road.Get(), nullptr,
                                  CSystemNodArchive::Option_Compressed, 0, false));
        WriteEditorManipulator(m_Files);
    }
    ~GameEditorTest() override
    {
        if (m_Editor)
        {
            m_Editor->Exit();
            const CMwNodRef<CGameEditor> left = m_Editor->TakeLeaveReference();
        }
        m_Editor.Reset();
        m_Engines->ShutdownAll();
        m_Engines = nullptr;
        CVisionEngine::SetViewportMaker(nullptr);
    }

    void AddPad(const std::string& productId)
    {
        using T = EPlatformInputObjectType;
        std::vector<SPlatformInputObject> objects = {{T::XAxis, 0, "X Axis"}, {T::YAxis, 0, "Y Axis"}};
        for (u32 b = 0; b < 10; ++b)
            objects.push_back({T::Button, b, "Button " + std::to_string(b + 1)});
        m_PadSlot = m_Script.AddController("0a0b0c0d-0001-0002-0304-050607080910", productId, "Pad", objects);
    }

    CGameEditor& Enter()
    {
        m_Editor = new CGameEditor;
        m_Editor->SetWindow(m_Window.Get());
        EXPECT_TRUE(m_Editor->Enter());
        return *m_Editor;
    }
    void Key(const char* name, bool down) { m_Script.Key(InputKeyCodeOf(name), down); }
    // Runs the frames of ms milliseconds, 10 ms each.
    void Run(u32 ms)
    {
        for (u32 t = 0; t < ms; t += 10)
            Frame(10);
    }
    GmVec3 CursorCell()
    {
        GmVec3 cell;
        m_Editor->GetCursor()->GetCursorCell(cell);
        return cell;
    }

    CPlatformInputScript m_Script;
    CPlatformInputScript::CInstallScope m_InstallScope;
    CMwNodRef<CMwEngineTable> m_Engines;
    CMwNodRef<CSystemWindow> m_Window;
    CMwNodRef<CGameEditor> m_Editor;
    u32 m_PadSlot = 0;
};

TEST_F(GameEditorTest, EntersWithAWindowAndLeavesOnEscape)
{
    {
        CMwNodRef<CGameEditor> lone(new CGameEditor);
        EXPECT_FALSE(lone->Enter());
        EXPECT_EQ(lone->GetScene(), nullptr);
    }
    CGameEditor& editor = Enter();
    const std::string log = CKnvTestEngine::LogText();
    EXPECT_NE(log.find("Entering Game Editor...\r\nNew Scene Created\r\n"), std::string::npos) << log;
    EXPECT_TRUE(editor.IsKindOf(CGameRule::ClassId));
    EXPECT_TRUE(editor.GetStepCommand()->IsInstalled());
    ASSERT_NE(editor.GetInputPort(), nullptr);
    ASSERT_NE(editor.GetInputPort()->GetActiveMap(), nullptr);
    EXPECT_EQ(editor.m_CameraMode, 2u);
    EXPECT_EQ(editor.m_Mode, 1u);
    EXPECT_EQ(editor.m_Modifiers, 1u);
    EXPECT_EQ(editor.m_GlideTime, 200u);
    // The road piece is the current block, at the origin, with its footprints.
    ASSERT_NE(editor.GetCurrentBlock(), nullptr);
    EXPECT_EQ(editor.GetCurrentBlock()->GetCellCount(), 2u);
    EXPECT_EQ(editor.GetCursor()->GetMarkerCount(), 2u);
    EXPECT_EQ(editor.GetGridDisplay()->GetFootprints()->GetChildCount(), 2u);
    EXPECT_EQ(editor.GetCursor()->GetSector(), editor.GetSector());

    Key("ESCAPE", true);
    Run(20);
    EXPECT_TRUE(editor.HasLeft());
    EXPECT_NE(CKnvTestEngine::LogText().find("Exiting Game Editor...\r\n"), std::string::npos);
    EXPECT_FALSE(editor.GetStepCommand()->IsInstalled());
    EXPECT_EQ(editor.GetScene(), nullptr);
    EXPECT_EQ(editor.GetAction(0), nullptr);
    // The reference taken at Enter comes back once, after the step.
    CMwNodRef<CGameEditor> held = editor.TakeLeaveReference();
    EXPECT_EQ(held.Get(), &editor);
    EXPECT_EQ(editor.TakeLeaveReference().Get(), nullptr);
}

TEST_F(GameEditorTest, HeldRightMovesOnTheNextStepThenEvery100Ms)
{
    CGameEditor& editor = Enter();
    editor.GetCursor()->SetCursorCell({5.0f, 0.0f, 5.0f});
    editor.GetGrid()->MoveCurrentBlock(editor.GetCurrentBlock(), {5.0f, 0.0f, 5.0f});
    Key("RIGHT", true);
    Run(10);
    EXPECT_EQ(CursorCell(), (GmVec3{4.0f, 0.0f, 5.0f}));
    EXPECT_EQ(editor.GetCurrentBlock()->GetAnchor(), (GmVec3{4.0f, 0.0f, 5.0f}));
    Run(90);
    EXPECT_EQ(CursorCell(), (GmVec3{4.0f, 0.0f, 5.0f}));
    Run(20);
    EXPECT_EQ(CursorCell(), (GmVec3{3.0f, 0.0f, 5.0f}));
    // Releasing any button clears the horizontal moves.
    Key("RIGHT", false);
    Run(300);
    EXPECT_EQ(CursorCell(), (GmVec3{3.0f, 0.0f, 5.0f}));
    // A move asks the camera to re-aim (mode 2: it stays while the cursor is in view).
    EXPECT_EQ(editor.m_CameraFlags & CGameEditor::Camera_ReAim, 0u);
}

TEST_F(GameEditorTest, Numpad0TwicePlacesTwoCopiesOnTheSameCells)
{
    CGameEditor& editor = Enter();
    for (u32 press = 0; press < 2; ++press)
    {
        Key("NUMPAD0", true);
        Run(20);
        Key("NUMPAD0", false);
        Run(20);
    }
    CGameEditorGrid* grid = editor.GetGrid();
    ASSERT_EQ(grid->GetPlacedCount(), 2u);
    EXPECT_EQ(grid->GetOccupant({0, 0, 0})->m_Block, grid->GetPlaced(1));
    EXPECT_EQ(grid->GetOccupant({0, 0, 1})->m_Block, grid->GetPlaced(1));
}

TEST_F(GameEditorTest, ShiftOrbitsTheCameraAndControlTurnsTheBlock)
{
    CGameEditor& editor = Enter();
    GmVec3 before;
    editor.GetCamera()->GetHmsPosition(before);
    Key("RSHIFT", true);
    Key("LEFT", true);
    Run(50);
    GmVec3 after;
    editor.GetCamera()->GetHmsPosition(after);
    EXPECT_EQ(CursorCell(), (GmVec3{0.0f, 0.0f, 0.0f}));
    EXPECT_GT((after - before).GetLength(), 0.1f);
    Key("LEFT", false);
    Key("RSHIFT", false);
    Run(20);
    EXPECT_EQ(editor.m_CameraFlags & CGameEditor::Camera_Free, 0u);

    // Control + Up: the block tips about Z 100 ms after the press, then every 200 ms.
    editor.GetCursor()->SetCursorCell({8.0f, 8.0f, 8.0f});
    editor.GetGrid()->MoveCurrentBlock(editor.GetCurrentBlock(), {8.0f, 8.0f, 8.0f});
    Key("RCONTROL", true);
    Key("UP", true);
    Run(80);
    const CGameEditorBlockCell* second = editor.GetCurrentBlock()->GetCell(1);
    EXPECT_EQ(second->m_Z, 1.0f);
    Run(40);
    EXPECT_NEAR(second->m_Z, 1.0f, 1e-6f); // a turn about Z keeps the z offset
    EXPECT_NE(editor.GetCurrentBlock()->m_Location.m_Rot.m[0], 1.0f);
    EXPECT_EQ(CursorCell(), (GmVec3{8.0f, 8.0f, 8.0f}));
}

// Right Shift + Down held orbits the camera down toward the floor of the
// shown level and stops above it (under it the floor and the pieces, which
// face up, would vanish); dollying back along the low view keeps it above
// the floor too; Up orbits it back up. The same on a higher level.
TEST_F(GameEditorTest, TheOrbitingCameraStaysAboveTheShownFloor)
{
    CGameEditor& editor = Enter();
    const auto cameraHeight = [&]
    {
        GmIso4 location;
        editor.GetCameraLocation(location);
        return location.m_Trans.y;
    };
    for (const f32 floor : {-16.0f, 16.0f})
    {
        Key("RSHIFT", true);
        Key("DOWN", true);
        f32 lowest = cameraHeight();
        const f32 start = lowest;
        for (u32 t = 0; t < 3000; t += 10)
        {
            Run(10);
            lowest = std::min(lowest, cameraHeight());
        }
        Key("DOWN", false);
        EXPECT_LT(lowest, start - 20.0f) << "Shift + Down does not orbit down, floor " << floor;
        EXPECT_GT(lowest, floor) << "the camera went under the floor at " << floor;
        // Dollying back along the low view, which looks up at the cursor.
        Key("NEXT", true);
        for (u32 t = 0; t < 2000; t += 10)
        {
            Run(10);
            lowest = std::min(lowest, cameraHeight());
        }
        Key("NEXT", false);
        EXPECT_GT(lowest, floor) << "the dolly took the camera under the floor at " << floor;
        const f32 low = cameraHeight();
        Key("UP", true);
        Run(300);
        Key("UP", false);
        EXPECT_GT(cameraHeight(), low + 5.0f) << "Shift + Up does not orbit back up, floor " << floor;
        Key("RSHIFT", false);
        Run(20);
        if (floor > 0.0f)
            break;
        // One level up: Page Up moves the cursor and the shown floor a cell up.
        Key("PRIOR", true);
        Run(10);
        Key("PRIOR", false);
        Run(300);
        ASSERT_EQ(CursorCell().y, 1.0f);
    }
}

// Right Shift + Page Up held dollies the camera toward the cursor and stops
// it two cells short of it, however long the keys are held (past the cursor the
// floor and the pieces leave the picture); Page Down then dollies it back at
// once. The same from the start view and from a view orbited low and aside.
TEST_F(GameEditorTest, TheDollyStopsShortOfTheCursor)
{
    CGameEditor& editor = Enter();
    // How far ahead of the camera, along its view, the cursor's anchor is.
    const auto cursorAhead = [&]
    {
        GmIso4 location;
        editor.GetCameraLocation(location);
        GmVec3 anchor;
        editor.GetCursor()->GetAnchorPosition(anchor);
        return (anchor - location.m_Trans).Dot(location.m_Rot.GetColumn(2));
    };
    const struct
    {
        const char* m_View;
        const char* m_OrbitKeys[2];
    } views[] = {{"the start view", {nullptr, nullptr}}, {"orbited low and aside", {"DOWN", "LEFT"}}};
    for (const auto& view : views)
    {
        SCOPED_TRACE(view.m_View);
        Key("RSHIFT", true);
        for (const char* key : view.m_OrbitKeys)
            if (key)
            {
                Key(key, true);
                Run(400);
                Key(key, false);
            }
        Key("NEXT", true); // well away from the cursor first
        Run(600);
        Key("NEXT", false);
        const f32 start = cursorAhead();
        ASSERT_GT(start, 100.0f);
        Key("PRIOR", true);
        f32 nearest = start;
        for (u32 t = 0; t < 3000; t += 10)
        {
            Run(10);
            nearest = std::min(nearest, cursorAhead());
        }
        Key("PRIOR", false);
        EXPECT_LT(nearest, start - 20.0f) << "Shift + Page Up does not dolly in";
        EXPECT_GT(nearest, 1.9f * GameEditor::CellSize) << "the dolly came too near the cursor or passed it";
        Key("NEXT", true);
        Run(200);
        Key("NEXT", false);
        EXPECT_GT(cursorAhead(), nearest + 20.0f) << "Shift + Page Down does not dolly back at once";
        Key("RSHIFT", false);
        Run(20);
    }
}

TEST_F(GameEditorTest, ModeAndCameraKeysCycle)
{
    CGameEditor& editor = Enter();
    const u32 cameraModes[] = {0, 1, 2};
    for (u32 expected : cameraModes)
    {
        Key("TAB", true);
        Run(20);
        Key("TAB", false);
        Run(20);
        EXPECT_EQ(editor.m_CameraMode, expected);
    }
    const u32 modes[] = {2, 1};
    for (u32 expected : modes)
    {
        Key("DECIMAL", true);
        Run(20);
        Key("DECIMAL", false);
        Run(20);
        EXPECT_EQ(editor.m_Mode, expected);
    }
}

// The cursor never leaves the grid's cells: a move that would take it out
// leaves the cursor, the block and the displayed level where they were.
TEST_F(GameEditorTest, TheCursorStaysOnTheGridsCells)
{
    struct SCase
    {
        GmVec3 m_From;
        const char* m_Key;
    };
    const SCase cases[] = {
        {{0.0f, 0.0f, 0.0f}, "RIGHT"},   {{0.0f, 0.0f, 0.0f}, "DOWN"},   {{0.0f, 0.0f, 0.0f}, "NEXT"},
        {{15.0f, 15.0f, 14.0f}, "LEFT"}, {{3.0f, 2.0f, 15.0f}, "UP"},    {{15.0f, 15.0f, 14.0f}, "PRIOR"},
        {{15.0f, 0.0f, 0.0f}, "LEFT"},   {{0.0f, 15.0f, 0.0f}, "PRIOR"}, {{4.0f, 0.0f, 4.0f}, "NEXT"},
    };
    CGameEditor& editor = Enter();
    CGameEditorBlock* block = editor.GetCurrentBlock();
    for (const SCase& c : cases)
    {
        const GmVec3 back = c.m_From - block->GetAnchor();
        editor.GetCursor()->SetCursorCell(c.m_From);
        editor.GetGrid()->MoveCurrentBlock(block, back);
        const GmVec3 level = editor.GetGridDisplay()->GetLevel()->GetLocation().m_Trans;
        for (u32 press = 0; press < 2; ++press)
        {
            Key(c.m_Key, true);
            Run(20);
            Key(c.m_Key, false);
            Run(20);
        }
        EXPECT_EQ(CursorCell(), c.m_From) << c.m_Key;
        EXPECT_EQ(block->GetAnchor(), c.m_From) << c.m_Key;
        EXPECT_EQ(editor.GetGridDisplay()->GetLevel()->GetLocation().m_Trans, level) << c.m_Key;
    }

    // Two Right presses at the start, then keypad 0: the piece is placed on
    // the start cells, where the cursor stayed.
    editor.GetCursor()->SetCursorCell({0.0f, 0.0f, 0.0f});
    editor.GetGrid()->MoveCurrentBlock(block, -block->GetAnchor());
    for (const char* key : {"RIGHT", "RIGHT", "NUMPAD0"})
    {
        Key(key, true);
        Run(20);
        Key(key, false);
        Run(20);
    }
    ASSERT_EQ(editor.GetGrid()->GetPlacedCount(), 1u);
    EXPECT_NE(editor.GetGrid()->GetOccupant({0.0f, 0.0f, 0.0f}), nullptr);
    EXPECT_NE(editor.GetGrid()->GetOccupant({0.0f, 0.0f, 1.0f}), nullptr);
}

TEST_F(GameEditorTest, CameraModesZeroAndOneNeverMoveOrNeverTurn)
{
    CGameEditor& editor = Enter();
    editor.m_CameraMode = 0;
    GmIso4 before;
    editor.GetCameraLocation(before);
    Key("LEFT", true);
    Run(10);
    Key("LEFT", false);
    Run(10);
    GmIso4 after;
    editor.GetCamera()->GetHmsLocation(after);
    EXPECT_EQ(CursorCell(), (GmVec3{1.0f, 0.0f, 0.0f}));
    EXPECT_LT((after.m_Trans - before.m_Trans).GetLength(), 1e-3f); // turned, not moved
    EXPECT_FALSE(after.m_Rot.IsNear(before.m_Rot));

    editor.m_CameraMode = 1;
    before = after;
    Key("LEFT", true);
    Run(10);
    Key("LEFT", false);
    Run(10);
    editor.GetCamera()->GetHmsLocation(after);
    EXPECT_TRUE(after.m_Rot.IsNear(before.m_Rot)); // moved, not turned
    GmVec3 anchor;
    editor.GetCursor()->GetAnchorPosition(anchor);
    EXPECT_LT((after.m_Trans - (anchor - editor.m_CameraOffset)).GetLength(), 1e-2f);
    // The next move carries the camera by one cell.
    before = after;
    Key("LEFT", true);
    Run(10);
    Key("LEFT", false);
    Run(10);
    editor.GetCamera()->GetHmsLocation(after);
    EXPECT_TRUE(after.m_Rot.IsNear(before.m_Rot));
    EXPECT_NEAR((after.m_Trans - before.m_Trans).GetLength(), 32.0f, 1e-2f);
}

TEST_F(GameEditorTest, PadsAreKnownByProductIdOrGetTheDefaultColumn)
{
    AddPad("01020304-0000-0000-0000-504944564944");
    CGameEditor& editor = Enter();
    EXPECT_NE(CKnvTestEngine::LogText().find(
                  "Unknown Device (Id = 01020304-0000-0000-0000-504944564944), using default conf.\r\n"),
              std::string::npos)
        << CKnvTestEngine::LogText();
    // Default column: button 9 leaves.
    m_Script.Send(m_PadSlot, PadButton0 + 9, 0x80);
    Run(20);
    EXPECT_TRUE(editor.HasLeft());
}

TEST_F(GameEditorTest, AKnownPadIsBoundWithoutALogLine)
{
    AddPad("0003045e-0000-0000-0000-504944564944");
    CGameEditor& editor = Enter();
    EXPECT_EQ(CKnvTestEngine::LogText().find("Unknown Device"), std::string::npos);
    // Its button 0 places the block.
    m_Script.Send(m_PadSlot, PadButton0 + 0, 0x80);
    Run(20);
    EXPECT_EQ(editor.GetGrid()->GetPlacedCount(), 1u);
}

TEST_F(GameEditorTest, TheSwitchStartsTheEditorOfTheGameFile)
{
    EXPECT_TRUE(IsGameEditorCommandLine("salvorin2.exe /novideo /editor"));
    EXPECT_FALSE(IsGameEditorCommandLine("salvorin2.exe /galevin"));
    EXPECT_FALSE(StartGameEditor(m_Window.Get())); // no game file yet
    {
        const CMwNodRef<CGameEditor> stored(new CGameEditor);
        ASSERT_TRUE(SaveNodToFile(m_Files.Path(GameEditorFile).c_str(), stored.Get(), nullptr, 0, 0, false));
    }
    EXPECT_FALSE(StartGameEditor(nullptr)); // no window: refused
    // As in the program before any game has started: the timed steps stand still.
    m_Core->StopTime();
    m_Editor = StartGameEditor(m_Window.Get());
    ASSERT_TRUE(m_Editor);
    EXPECT_TRUE(m_Editor->GetStepCommand()->IsInstalled());
    Key("ESCAPE", true);
    Run(20);
    ASSERT_TRUE(m_Editor->HasLeft());
    // Whoever ran the frame drops the editor's own reference: ours is the last.
    CMwNodRef<CGameEditor> left = m_Editor->TakeLeaveReference();
    left.Reset();
    EXPECT_EQ(m_Editor->GetRefCount(), 1u);
}

TEST_F(GameEditorTest, NoSolidKeepsTheCurrentBlock)
{
    CGameEditor& editor = Enter();
    CGameEditorBlock* block = editor.GetCurrentBlock();
    editor.SetCurrentBlockSolid(nullptr);
    EXPECT_EQ(editor.GetCurrentBlock(), block);
    EXPECT_NE(CKnvTestEngine::LogText().find("no solid for the block"), std::string::npos);
    // Another solid replaces it at the same anchor.
    editor.GetGrid()->MoveCurrentBlock(block, {3.0f, 0.0f, 0.0f});
    const CMwNodRef<CPlugSolid> cube = NewEditorBoxSolid({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    editor.SetCurrentBlockSolid(cube.Get());
    ASSERT_NE(editor.GetCurrentBlock(), block);
    EXPECT_EQ(editor.GetCurrentBlock()->GetAnchor(), (GmVec3{3.0f, 0.0f, 0.0f}));
    EXPECT_EQ(editor.GetCursor()->GetMarkerCount(), 1u);
    EXPECT_EQ(editor.GetGridDisplay()->GetFootprints()->GetChildCount(), 1u);
}

// The editor camera's place and aim: from (-64, 64, -64) towards the origin.
void ExpectEditorCameraAt(const GmIso4& location, const GmVec3& eye, const char* what)
{
    EXPECT_LT((location.m_Trans - eye).GetLength(), 1e-3f) << what;
    const GmVec3 forward = location.m_Rot.GetColumn(2);
    const f32 s = 0.57735026f;
    EXPECT_LT((forward - GmVec3{s, -s, s}).GetLength(), 1e-4f) << what;
}

TEST_F(GameEditorTest, TheCameraStartsAtItsCornerAndGlidesOnlyWhenTheCursorLeavesTheView)
{
    CGameEditor& editor = Enter();
    const GmVec3 eye = {-64.0f, 64.0f, -64.0f};
    GmIso4 location;
    // Placed at once, before any frame has carried the managed camera there.
    editor.GetCameraLocation(location);
    ExpectEditorCameraAt(location, eye, "after set-up");
    GmVec3 anchor;
    editor.GetCursor()->GetAnchorPosition(anchor);
    EXPECT_EQ(editor.m_CameraOffset, anchor - eye);
    const GmVec3 offset = editor.m_CameraOffset;

    // A move on the very first step stays in view: the camera does not move.
    Key("LEFT", true);
    Run(10);
    EXPECT_EQ(CursorCell(), (GmVec3{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(editor.m_CameraFlags, 0u);
    editor.GetCameraLocation(location);
    ExpectEditorCameraAt(location, eye, "after a move in view");
    // The managed camera has followed its rig by the frame's end.
    editor.GetCamera()->GetHmsLocation(location);
    ExpectEditorCameraAt(location, eye, "managed camera");

    // The second cell takes the cursor out of the view: a 200 ms glide
    // brings the camera back to its offset from the cursor.
    Run(100);
    Key("LEFT", false);
    EXPECT_EQ(CursorCell(), (GmVec3{2.0f, 0.0f, 0.0f}));
    EXPECT_NE(editor.m_CameraFlags & CGameEditor::Camera_Glide, 0u);
    editor.GetCursor()->GetAnchorPosition(anchor);
    Run(100);
    editor.GetCameraLocation(location);
    const GmVec3 halfWay = location.m_Trans;
    EXPECT_GT((halfWay - eye).GetLength(), 1.0f);
    EXPECT_GT((anchor - offset - halfWay).GetLength(), 1.0f);
    Run(110);
    EXPECT_EQ(editor.m_CameraFlags, 0u);
    editor.GetCameraLocation(location);
    EXPECT_LT((location.m_Trans - (anchor - offset)).GetLength(), 1e-3f);
    EXPECT_EQ(editor.m_CameraOffset, offset);
    GmIso4 managed;
    editor.GetCamera()->GetHmsLocation(managed);
    EXPECT_LT((managed.m_Trans - location.m_Trans).GetLength(), 1e-3f);
    // The glide translates: the camera still looks the same way.
    EXPECT_TRUE(managed.m_Rot.IsNear(location.m_Rot));
}

// ---- The block browser ----

class GameEditorBrowserTest : public GameEditorTest
{
protected:
    // A small cube solid written into the browser's folder.
    void WriteBrowserCube(const std::string& name)
    {
        const CMwNodRef<CPlugSolid> cube = NewEditorVisualBoxSolid({-4.0f, -4.0f, -4.0f}, {4.0f, 4.0f, 4.0f});
        const std::string path = std::string(CGameEditor::BrowserFolder) + name;
        EXPECT_TRUE(SaveNodToFile(m_Files.Path(path.c_str()).c_str(), cube.Get(), nullptr,
                                  CSystemNodArchive::Option_Compressed, 0, false));
    }
    void Press(const char* key)
    {
        Key(key, true);
        Run(20);
        Key(key, false);
        Run(20);
    }
    u32 Selected() const { return m_Editor->GetBrowserPanel()->m_SelectedIndex; }
};

TEST_F(GameEditorBrowserTest, ListsTheFolderAndChoosingAnItemSetsTheBlocksSolid)
{
    WriteBrowserCube("Cube.Solid.knv");
    CGameEditor& editor = Enter();
    Press("DECIMAL");
    ASSERT_EQ(editor.m_Mode, 2u);
    ASSERT_TRUE(editor.IsBrowserOpen());

    // Its own scene and camera; the editor camera is off meanwhile.
    EXPECT_FALSE(editor.GetCamera()->IsCameraOn());
    CSceneCamera* camera = editor.GetBrowserCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->IsCameraOn());
    const CHmsCamera* hms = camera->GetHmsCamera();
    ASSERT_NE(hms, nullptr);
    const GmFrustum& frustum = hms->GetFrustum();
    EXPECT_FALSE(frustum.IsOrtho());
    EXPECT_FLOAT_EQ(frustum.m_MinSlopeX, -0.1f);
    EXPECT_FLOAT_EQ(frustum.m_MaxSlopeX, 0.1f);
    EXPECT_FLOAT_EQ(frustum.m_MinSlopeY, -0.1f);
    EXPECT_FLOAT_EQ(frustum.m_MaxSlopeY, 0.1f);
    EXPECT_FLOAT_EQ(frustum.m_Near, 10.0f);
    EXPECT_FLOAT_EQ(frustum.m_Far, 12.0f);
    EXPECT_FALSE(hms->DoesRatioFollowViewport());
    GmIso4 at;
    camera->GetHmsLocation(at);
    EXPECT_LT((at.m_Trans - GmVec3{0.0f, 0.0f, -11.0f}).GetLength(), 1e-4f);
    EXPECT_TRUE(at.m_Rot.IsNear(GmMat3Identity));

    // The panel lists both solids of the folder, in name order, 2 a row.
    CSceneToyControlPannel* panel = editor.GetBrowserPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetSector(), editor.GetBrowserScene()->GetSector(0));
    ASSERT_EQ(panel->GetItemCount(), 2u);
    EXPECT_EQ(panel->GetColumns(), 2u);
    EXPECT_EQ(panel->GetRows(), 1u);
    EXPECT_EQ(Selected(), 0u);
    GmIso4 look = GmIso4Identity;
    look.m_Rot.SetFromDir({-1.0f, -1.0f, 1.0f}, false);
    look.InvertOrthonormal();
    for (u32 i = 0; i < 2; ++i)
    {
        const CSceneToyControlPannel::SItem& item = panel->GetItem(i);
        ASSERT_NE(item.m_ProviderData, nullptr) << i;
        ASSERT_NE(item.m_Content, nullptr) << i;
        EXPECT_EQ(item.m_Label, nullptr) << i;
        // Spinning, seen along (-1, -1, 1): the rest location is that turn, scaled.
        ASSERT_NE(item.m_Spin, nullptr) << i;
        GmMat3 turn = item.m_Spin->m_Rest.m_Rot;
        const f32 scale = turn.GetColumn(0).GetLength();
        for (f32& v : turn.m)
            v /= scale;
        EXPECT_TRUE(turn.IsNear(look.m_Rot)) << i;
    }
    auto* cube = static_cast<CPlugSolid*>(panel->GetItem(0).m_ProviderData);
    auto* road = static_cast<CPlugSolid*>(panel->GetItem(1).m_ProviderData);
    EXPECT_EQ(road->GetTree()->GetBBox().m_HalfSize.z, 32.0f);
    EXPECT_EQ(cube->GetTree()->GetBBox().m_HalfSize.z, 4.0f);

    // Right and Left move the selection; Valid takes the cube as the block.
    Press("RIGHT");
    EXPECT_EQ(Selected(), 1u);
    Press("LEFT");
    EXPECT_EQ(Selected(), 0u);
    const CMwNodRef<CPlugSolid> chosen(cube);
    // Valid is taken with the moves, at most 100 ms after its press.
    Key("NUMPAD0", true);
    Run(120);
    EXPECT_EQ(editor.m_Mode, 1u);
    EXPECT_FALSE(editor.IsBrowserOpen());
    EXPECT_EQ(editor.GetBrowserCamera(), nullptr);
    EXPECT_EQ(editor.GetBrowserScene(), nullptr);
    EXPECT_EQ(editor.GetBrowserFolder(), nullptr);
    EXPECT_TRUE(editor.GetCamera()->IsCameraOn());
    ASSERT_NE(editor.GetCurrentBlock(), nullptr);
    EXPECT_EQ(editor.GetCurrentBlock()->GetSolid(), chosen.Get());
    EXPECT_EQ(editor.GetCurrentBlock()->GetCellCount(), 1u);
    // The press chose; it places nothing.
    Key("NUMPAD0", false);
    Run(20);
    EXPECT_EQ(editor.GetGrid()->GetPlacedCount(), 0u);
}

TEST_F(GameEditorBrowserTest, TwoHeldDirectionsMoveTheSelectionTwiceAndNextTurnsThePage)
{
    // With the road piece, six files: a page of 2 x 2, then a page of 2.
    for (const char* name : {"A.Solid.knv", "B.Solid.knv", "C.Solid.knv", "D.Solid.knv", "E.Solid.knv"})
        WriteBrowserCube(name);
    CGameEditor& editor = Enter();
    Press("DECIMAL");
    ASSERT_TRUE(editor.IsBrowserOpen());
    ASSERT_EQ(editor.GetBrowserPanel()->GetItemCount(), 6u);
    Key("DOWN", true);
    Key("RIGHT", true);
    Run(10);
    EXPECT_EQ(Selected(), 3u); // down a row, then one on
    Run(50);
    EXPECT_EQ(Selected(), 3u); // the page's last item: nowhere further
    Key("DOWN", false);
    Key("RIGHT", false);
    Run(20);
    Press("NEXT");
    EXPECT_EQ(Selected(), 4u);
    Press("PRIOR");
    EXPECT_EQ(Selected(), 0u);

    // The Mode key closes the browser; leaving closes it too.
    Press("DECIMAL");
    EXPECT_EQ(editor.m_Mode, 1u);
    EXPECT_FALSE(editor.IsBrowserOpen());
    EXPECT_TRUE(editor.GetCamera()->IsCameraOn());
    Press("DECIMAL");
    ASSERT_TRUE(editor.IsBrowserOpen());
    Press("ESCAPE");
    EXPECT_TRUE(editor.HasLeft());
    EXPECT_FALSE(editor.IsBrowserOpen());
    EXPECT_EQ(editor.GetBrowserScene(), nullptr);
}

// Each road piece, as the browser's camera sees it, lies inside its cell's
// background, at rest and at every angle of its spin (the near side of a
// piece looks larger than the cell's background behind it), and inside the
// selector's frame when the selector is on its cell (the frame is drawn in
// front of the piece).
TEST_F(GameEditorBrowserTest, EveryPieceLiesInsideItsCellAsTheCameraSeesIt)
{
    struct SRoad
    {
        const char* m_Name;
        f32 m_Length;
    };
    // In name order, as the panel lists them.
    const SRoad roads[] = {
        {"RoadBase.Solid.knv", 32.0f}, {"RoadLong.Solid.knv", 64.0f}, {"RoadLonger.Solid.knv", 128.0f}};
    for (const SRoad& road : roads)
    {
        const CMwNodRef<CPlugSolid> solid = NewEditorRoadSolid(-16.0f, -16.0f + road.m_Length);
        const std::string path = std::string(CGameEditor::BrowserFolder) + road.m_Name;
        ASSERT_TRUE(SaveNodToFile(m_Files.Path(path.c_str()).c_str(), solid.Get(), nullptr,
                                  CSystemNodArchive::Option_Compressed, 0, false));
    }
    CGameEditor& editor = Enter();
    Press("DECIMAL");
    CSceneToyControlPannel* panel = editor.GetBrowserPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetItemCount(), 3u);
    GmIso4 view;
    editor.GetBrowserCamera()->GetHmsLocation(view);
    view.InvertOrthonormal();
    // A point of a tree's frame seen by the camera: (x / z, y / z) of its view.
    const auto seen = [&view](const GmIso4& frame, const GmVec3& p, f32& x, f32& y)
    {
        GmVec3 world;
        world.SetTransformed(p, frame);
        GmVec3 q;
        q.SetTransformed(world, view);
        x = q.x / q.z;
        y = q.y / q.z;
    };
    for (u32 i = 0; i < 3; ++i)
    {
        const CSceneToyControlPannel::SItem& item = panel->GetItem(i);
        ASSERT_NE(item.m_ProviderData, nullptr) << i;
        ASSERT_NE(item.m_Spin, nullptr) << i;
        // The background: the quad of half-size 0.5 at depth 0.5 of its frame.
        GmIso4 background;
        item.m_Background->GetGlobalLocation(background, true);
        f32 lo[2] = {1e9f, 1e9f};
        f32 hi[2] = {-1e9f, -1e9f};
        for (u32 k = 0; k < 4; ++k)
        {
            f32 x = 0.0f;
            f32 y = 0.0f;
            seen(background, {k & 1 ? 0.5f : -0.5f, k & 2 ? 0.5f : -0.5f, 0.5f}, x, y);
            lo[0] = std::min(lo[0], x);
            hi[0] = std::max(hi[0], x);
            lo[1] = std::min(lo[1], y);
            hi[1] = std::max(hi[1], y);
        }
        // The selector over this cell: the inside of its frame (a quad of
        // half-size 0.5 at depth 0 of its frame, the frame's texels taken
        // off each side), which the piece must not reach into.
        panel->Select(i);
        GmIso4 selector;
        panel->GetSelector()->GetGlobalLocation(selector, true);
        const f32 inner = 0.5f - static_cast<f32>(CGameEditor::BrowserSelectorFrameTexels) /
                                     static_cast<f32>(CGameEditor::BrowserSelectorTexels);
        f32 frameLo[2] = {1e9f, 1e9f};
        f32 frameHi[2] = {-1e9f, -1e9f};
        for (u32 k = 0; k < 4; ++k)
        {
            f32 x = 0.0f;
            f32 y = 0.0f;
            seen(selector, {k & 1 ? inner : -inner, k & 2 ? inner : -inner, 0.0f}, x, y);
            frameLo[0] = std::min(frameLo[0], x);
            frameHi[0] = std::max(frameHi[0], x);
            frameLo[1] = std::min(frameLo[1], y);
            frameHi[1] = std::max(frameHi[1], y);
        }
        GmIso4 holder;
        item.m_Holder->GetGlobalLocation(holder, true);
        for (u32 step = 0; step < 16; ++step)
        {
            GmIso4 turn = GmIso4Identity;
            turn.m_Rot.RotateY(static_cast<f32>(step) * 0.39269908f);
            GmIso4 content;
            content.SetProduct(item.m_Spin->m_Rest, turn);
            content.SetProduct(content, holder);
            for (u32 k = 0; k < 4; ++k)
            {
                const GmVec3 corner = {k & 1 ? 16.0f : -16.0f, -16.0f,
                                       k & 2 ? -16.0f + roads[i].m_Length : -16.0f};
                f32 x = 0.0f;
                f32 y = 0.0f;
                seen(content, corner, x, y);
                EXPECT_TRUE(x > lo[0] && x < hi[0] && y > lo[1] && y < hi[1])
                    << roads[i].m_Name << " turned " << step << "/16, corner " << k << " seen at (" << x
                    << ", " << y << "), its cell from (" << lo[0] << ", " << lo[1] << ") to (" << hi[0]
                    << ", " << hi[1] << ")";
                EXPECT_TRUE(x > frameLo[0] && x < frameHi[0] && y > frameLo[1] && y < frameHi[1])
                    << roads[i].m_Name << " turned " << step << "/16, corner " << k << " seen at (" << x
                    << ", " << y << ") under the selector's frame, inside from (" << frameLo[0] << ", "
                    << frameLo[1] << ") to (" << frameHi[0] << ", " << frameHi[1] << ")";
            }
        }
    }
}

TEST_F(GameEditorBrowserTest, AFileThatIsNoSolidGivesAnEmptyItemThatKeepsTheBlock)
{
    {
        const CMwNodRef<CPlugTree> tree(new CPlugTree);
        const std::string path = std::string(CGameEditor::BrowserFolder) + "Bare.Tree.knv";
        ASSERT_TRUE(SaveNodToFile(m_Files.Path(path.c_str()).c_str(), tree.Get(), nullptr, 0, 0, false));
    }
    CGameEditor& editor = Enter();
    CGameEditorBlock* block = editor.GetCurrentBlock();
    Press("DECIMAL");
    CSceneToyControlPannel* panel = editor.GetBrowserPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetItemCount(), 2u);
    EXPECT_EQ(panel->GetItem(0).m_ProviderData, nullptr);
    EXPECT_NE(panel->GetItem(1).m_ProviderData, nullptr);
    Key("NUMPAD0", true);
    Run(120);
    EXPECT_FALSE(editor.IsBrowserOpen());
    EXPECT_EQ(editor.GetCurrentBlock(), block);
    EXPECT_NE(CKnvTestEngine::LogText().find("no solid for the block"), std::string::npos);
}
} // namespace
#include "platform/render/RecordingDevice.h"

namespace
{
// The panel draws its cells, each scaled into a cell of its [-1, 1] frame:
// nothing of the panel's own size, which would fill the browser camera's
// view from its near plane to its far one (a plain grey screen).
TEST_F(GameEditorBrowserTest, TheBrowserDrawsOnlyItsCells)
{
    WriteBrowserCube("Cube.Solid.knv");
    m_Window->m_SizeX = 640;
    m_Window->m_SizeY = 480;
    CGameEditor& editor = Enter();
    Press("DECIMAL");
    ASSERT_TRUE(editor.IsBrowserOpen());
    EXPECT_EQ(editor.GetBrowserPanel()->GetTree()->GetVisual(), nullptr);

    auto* vision = static_cast<CVisionEngine*>(m_Engines->GetEngine(CVisionEngine::EngineId >> 24));
    ASSERT_NE(vision, nullptr);
    ASSERT_NE(vision->GetFirstViewport(), nullptr);
    auto* device = static_cast<CRecordingDevice*>(vision->GetFirstViewport()->GetDevice());
    ASSERT_NE(device, nullptr);
    device->ClearRecords();
    Run(20);
    ASSERT_FALSE(device->GetDraws().empty());
    for (const SRecordedDraw& draw : device->GetDraws())
    {
        const auto world = draw.m_State.m_Transforms.find(RenderTransform_World);
        ASSERT_NE(world, draw.m_State.m_Transforms.end());
        const float* m = world->second.m;
        const float scaleX = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        EXPECT_LT(scaleX, 1.0f) << draw.m_Name << " of " << draw.m_PrimitiveCount << " primitives";
    }
}
} // namespace
