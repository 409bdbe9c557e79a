/*
 * A block editor run as a game rule. Enter makes a fresh scene and sector, installs the step
 * command, binds keyboard and pad actions, builds the grid, cursor and grid display and the
 * camera; it refuses to run twice while m_Self is set. Each Step turns the period's input samples
 * into move, modifier and camera bit flags, then in mode 1 edits and moves the camera or in mode 2
 * runs the browser. Exit undoes Enter and parks the self reference in m_LeaveReference, to be
 * taken with TakeLeaveReference after the step returns.
 */
#include "game/modes/GameEditor.h"

#include "InputEngine/Source/InputDevice.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameRecording.h"
#include "game/modes/GameEditorConstants.h"
#include "game/modes/GameEditorFiles.h"
#include "game/modes/SceneToyBlockCursor.h"
#include "game/modes/SceneToyBlockGrid.h"
#include "geometry/GmBox.h"
#include "hms/HmsCamera.h"
#include "input/InputEngine.h"
#include "input/InputHistory.h"
#include "input/InputPort.h"
#include "input/NamedEntry.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneSector.h"

#include <cmath>
#include <cstring>

MW_REGISTER_CLASS(CGameEditor, CGameRule)

namespace
{
struct SEditorActionRow
{
    const char* m_Name;
    u32 m_Kind;
    const char* m_Key; // keyboard key name, or null
};

// Indexed by EAction, so the rows must follow the Action_ order; rows without a key are the pad
// actions, bound from s_EditorPads instead.
const SEditorActionRow s_EditorActions[CGameEditor::Action_Count] = {
    {"Exit", EInputKind_Button, "ESCAPE"},      {"Up", EInputKind_Button, "UP"},
    {"Down", EInputKind_Button, "DOWN"},        {"Left", EInputKind_Button, "LEFT"},
    {"Right", EInputKind_Button, "RIGHT"},      {"Next", EInputKind_Button, "NEXT"},
    {"Prior", EInputKind_Button, "PRIOR"},      {"Camera", EInputKind_Button, "TAB"},
    {"Mode", EInputKind_Button, "DECIMAL"},     {"Control", EInputKind_Button, "RCONTROL"},
    {"Shift", EInputKind_Button, "RSHIFT"},     {"Numpad0", EInputKind_Button, "NUMPAD0"},
    {"PadValid", EInputKind_Button, nullptr},   {"PadShift", EInputKind_Button, nullptr},
    {"PadControl", EInputKind_Button, nullptr}, {"PadExit", EInputKind_Button, nullptr},
    {"PadNext", EInputKind_Button, nullptr},    {"PadPrior", EInputKind_Button, nullptr},
    {"PadCamera", EInputKind_Button, nullptr},  {"PadMode", EInputKind_Button, nullptr},
    {"PadUpDown", EInputKind_Axis, nullptr},    {"PadLeftRight", EInputKind_Axis, nullptr},
};

// The pad buttons of each button action, by pad column; -1 ends a list.
constexpr s32 EditorNoButton = -1;
struct SEditorPadColumn
{
    const char* m_ProductId; // null: any other pad
    // Row a feeds Action_PadValid + a; each row lists up to three buttons, all bound to the same
    // action.
    s32 m_Buttons[8][3];     // PadValid .. PadMode
};

// Pads are matched by product id text; the last column, with a null id, is the fallback and is
// picked by its position 2 in BindInputs, so it must stay third.
const SEditorPadColumn s_EditorPads[] = {
    {"b300044f-0000-0000-0000-504944564944",
     {{6, 7, 0}, {8, -1, -1}, {1, -1, -1}, {3, -1, -1}, {4, -1, -1}, {5, -1, -1}, {6, -1, -1}, {7, -1, -1}}},
    {"0003045e-0000-0000-0000-504944564944",
     {{0, -1, -1},
      {6, -1, -1},
      {7, -1, -1},
      {8, -1, -1},
      {2, -1, -1},
      {5, -1, -1},
      {1, -1, -1},
      {9, -1, -1}}},
    {nullptr,
     {{0, -1, -1},
      {6, -1, -1},
      {7, -1, -1},
      {9, -1, -1},
      {2, -1, -1},
      {5, -1, -1},
      {-1, -1, -1},
      {-1, -1, -1}}},
};

// The keyboard's input whose reported name is the key name, or -1.
s32 EditorKeyInput(const CInputDevice& keyboard, const char* name)
{
    const u32 count = keyboard.GetInputCount();
    for (u32 i = 0; i < count; ++i)
    {
        u32 type = 0, instance = 0, kind = 0;
        CFastString inputName;
        keyboard.GetInputInfo(i, type, instance, kind, inputName);
        if (inputName.GetText() && std::strcmp(inputName.GetText(), name) == 0)
            return static_cast<s32>(i);
    }
    return -1;
}

// Uses the shared LogLine buffer, so any text left in it is dropped first.
void EditorLog(const char* text)
{
    LogLine.Clear();
    LogLine.Append(text);
    LogLine.Append("\r\n");
    LogFlush();
}

CMwFrameTimer* EditorFrameTimer()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Without a command core there is no timer, and the editor then reads every time as 0.
    return core ? &core->GetTimer() : nullptr;
}

constexpr f32 EditorGreen[4] = {0.0f, 1.0f, 0.0f, 0.2f};
constexpr f32 EditorRed[4] = {1.0f, 0.0f, 0.0f, 0.2f};
} // namespace

CGameEditor::CGameEditor() = default;

CGameEditor::~CGameEditor()
{
    m_Grid.reset();
    FreeActions();
}

bool CGameEditor::Enter()
{
    if (!m_Window)
    {
        EditorLog("Game Editor : no window to edit in");
        return false;
    }
    if (m_Self)
        return false;
    m_Self = this;
    m_HasLeft = false;
    EditorLog("Entering Game Editor...");
    NewScene();
    EditorLog("New Scene Created");
    if (!m_StepCommand)
        m_StepCommand = AddFastCall(this, &CGameEditor::Step, StepScheme);
    InstallAll();
    BindInputs();
    SetupWorld();
    SetupCamera();
    m_FrameTimer = EditorFrameTimer();
    // Starting from now makes the first step's m_StepTime the time since Enter.
    m_LastTime = m_FrameTimer ? m_FrameTimer->GetLiveTime() : 0;
    return true;
}

void CGameEditor::NewScene()
{
    m_Scene = new CScene3d;
    m_Sector = m_Scene->AddNewSector();
}

void CGameEditor::BindInputs()
{
    CInputEngine* engine = CInputEngine::GetInstance();
    m_InputPort = engine ? engine->CreatePort(m_Window) : nullptr;
    // Each Enter makes new entries, so the old ones are freed first.
    FreeActions();
    for (u32 i = 0; i < Action_Count; ++i)
        m_Actions[i] = new CNamedEntry(s_EditorActions[i].m_Kind, s_EditorActions[i].m_Name, 0, 0);
    if (!m_InputPort)
        return;
    CInputPort* port = m_InputPort;
    // Bindings below go into this map until EndInputMap closes it.
    CInputMap* map = port->AddInputMap(0, "GameEditor");
    u32 index = 0;
    CInputDevice* device = nullptr;
    const bool keyboard = port->FindDeviceByKind(EInputDeviceKind_Keyboard, 0, index, device);
    if (keyboard)
        for (u32 i = 0; i < Action_Count; ++i)
            if (const char* key = s_EditorActions[i].m_Key)
            {
                // Keys this keyboard does not report are left unbound.
                const s32 input = EditorKeyInput(*device, key);
                if (input >= 0)
                    port->BindInput(m_Actions[i], index, static_cast<u32>(input));
            }
    if (port->FindDeviceByKind(EInputDeviceKind_Pad, 0, index, device))
    {
        const CFastString name = device->GetName().GetName();
        // A pad with no name is compared as an empty id and so gets the fallback column.
        const SEditorPadColumn* column = &s_EditorPads[2];
        for (const SEditorPadColumn& pad : s_EditorPads)
            if (pad.m_ProductId && std::strcmp(pad.m_ProductId, name.GetText() ? name.GetText() : "") == 0)
            {
                column = &pad;
                break;
            }
        if (!column->m_ProductId)
        {
            LogLine.Clear();
            LogLine.Append("Unknown Device (Id = ");
            LogLine.Append(name.GetText() ? name.GetText() : "");
            LogLine.Append("), using default conf.\r\n");
            LogFlush();
        }
        // A row stops at its first -1: {8, -1, -1} binds only button 8, to Action_PadValid + 1.
        for (u32 a = 0; a < 8; ++a)
            for (s32 button : column->m_Buttons[a])
            {
                if (button == EditorNoButton)
                    break;
                const s32 input = device->FindInput(EInputType_Button, static_cast<u32>(button));
                if (input >= 0)
                    port->BindInput(m_Actions[Action_PadValid + a], index, static_cast<u32>(input));
            }
        const s32 y = device->FindInput(EInputType_YAxis, 0);
        if (y >= 0)
            port->BindInput(m_Actions[Action_PadUpDown], index, static_cast<u32>(y));
        const s32 x = device->FindInput(EInputType_XAxis, 0);
        if (x >= 0)
            port->BindInput(m_Actions[Action_PadLeftRight], index, static_cast<u32>(x));
    }
    port->EndInputMap();
    // The map becomes active only when a keyboard exists; with only a pad it is built but not set.
    if (keyboard)
        port->SetInputMap(map);
    // Samples from before these bindings are dropped so ReadInput starts clean.
    port->ClearHistory();
}

void CGameEditor::FreeActions()
{
    for (CNamedEntry*& action : m_Actions)
    {
        delete action;
        action = nullptr;
    }
}

void CGameEditor::ReadInput()
{
    if (!m_InputPort)
        return;
    const u32 now = GameStepTime();
    const u32 period = GameSchemePeriodMs(StepScheme);
    // Reads the last StepScheme period, clamped at 0: with now = 50 and a period of 100 the range
    // is 0 to 50.
    CInputSampleRange range = m_InputPort->GetSampleRange(now > period ? now - period : 0, now);
    while (const CInputSample* sample = range.Next())
    {
        const CNamedEntry* action = sample->m_Action;
        const bool pressed = sample->m_Value != 0;
        const f32 real = sample->GetReal();
        const bool isAxis = action && action->m_Kind == EInputKind_Axis;
        // Any near-zero sample, an axis within 0.001 of rest or any button release, clears all the
        // arrow bits, whichever action it came from.
        if (std::fabs(isAxis ? real : static_cast<f32>(sample->m_Value)) < 0.001f)
            m_MoveFlags &= ~Move_Arrows;
        if (!action)
            continue;
        auto is = [&](EAction a) { return action == m_Actions[a]; };
        auto follow = [&](u32& word, u32 bit) { word = pressed ? (word | bit) : (word & ~bit); };
        if (is(Action_Exit) || is(Action_PadExit))
        {
            // Leave is latched on press and never cleared here; Step calls Exit when it sees it.
            if (pressed)
                m_MoveFlags |= Move_Leave;
            continue;
        }
        if (is(Action_Shift) || is(Action_PadShift))
        {
            follow(m_CameraFlags, Camera_Free);
            // Modifier_ShiftReleased is the inverse of Shift: set while it is up, which is when
            // EditStep allows moves.
            m_Modifiers =
                pressed ? (m_Modifiers & ~Modifier_ShiftReleased) : (m_Modifiers | Modifier_ShiftReleased);
        }
        else if (is(Action_Control) || is(Action_PadControl))
            follow(m_Modifiers, Modifier_Control);
        else if (is(Action_Numpad0) || is(Action_PadValid))
            follow(m_Modifiers, Modifier_Valid);
        else if (is(Action_Up) || is(Action_Down) || is(Action_Left) || is(Action_Right) || is(Action_Next) ||
                 is(Action_PadNext) || is(Action_Prior) || is(Action_PadPrior))
        {
            const u32 bit = is(Action_Up)                             ? Move_Up
                            : is(Action_Down)                         ? Move_Down
                            : is(Action_Left)                         ? Move_Left
                            : is(Action_Right)                        ? Move_Right
                            : (is(Action_Next) || is(Action_PadNext)) ? Move_Next
                                                                      : Move_Prior;
            follow(m_MoveFlags, bit);
            // A press sets the repeat timer to 100, so a move fires on the first edit step and a
            // rotation, whose threshold is 200, about 100 ms later.
            if (pressed)
                m_Repeat = 100;
        }
        else if (is(Action_PadUpDown))
        {
            // Axis values within 0.1 of rest clear both directions; beyond it, positive means Up.
            if (std::fabs(real) < 0.1f)
                m_MoveFlags &= ~(Move_Up | Move_Down);
            else
                m_MoveFlags |= real > 0.0f ? Move_Up : Move_Down;
        }
        else if (is(Action_PadLeftRight))
        {
            // Same 0.1 dead zone as the other axis; positive values set Move_Left.
            if (std::fabs(real) < 0.1f)
                m_MoveFlags &= ~(Move_Left | Move_Right);
            else
                m_MoveFlags |= real > 0.0f ? Move_Left : Move_Right;
        }
        else if (is(Action_Camera) || is(Action_PadCamera))
        {
            // Cycles 0, 1, 2, then back to 0.
            if (pressed)
                m_CameraMode = m_CameraMode + 1 >= 3 ? 0 : m_CameraMode + 1;
        }
        else if (is(Action_Mode) || is(Action_PadMode))
        {
            // Cycles between 1 and 2; this key never gives 0, and from 0 the first press gives 1.
            if (pressed)
                m_Mode = m_Mode + 1 >= 3 ? 1 : m_Mode + 1;
        }
    }
}

void CGameEditor::Step()
{
    const u32 live = m_FrameTimer ? m_FrameTimer->GetLiveTime() : 0;
    // m_LastTime is taken after the work of the previous step, so this measures from its end to
    // now.
    m_StepTime = live - m_LastTime;
    ReadInput();
    if (m_Mode == 1)
    {
        EditStep();
        CameraStep();
    }
    else if (m_Mode == 2)
    {
        if (!IsBrowserOpen())
            OpenBrowser();
        else
            BrowserStep();
    }
    // Leaving mode 2 by any path closes an open browser.
    if (m_Mode != 2 && IsBrowserOpen())
        CloseBrowser();
    m_LastTime = m_FrameTimer ? m_FrameTimer->GetLiveTime() : 0;
    // Exit comes last, after m_LastTime is updated, because it tears down the state the steps
    // above use.
    if (m_MoveFlags & Move_Leave)
        Exit();
}

CMwNodRef<CGameEditor> CGameEditor::TakeLeaveReference()
{
    // Hands the reference stored by Exit to the caller of the step, who drops it after Step has
    // returned.
    return std::move(m_LeaveReference);
}

void CGameEditor::ShowBlockCells(bool cursorCells)
{
    CGameEditorBlock* block = m_CurrentBlock.Get();
    if (!block || !m_GridDisplay || !m_Cursor)
        return;
    // The footprint is rebuilt from scratch at anchor plus each cell offset; the cursor's cells
    // are rebuilt only when cursorCells is true, as after a rotation.
    m_GridDisplay->ClearFootprint(block);
    if (cursorCells)
        m_Cursor->ClearCells();
    for (u32 i = 0; i < block->GetCellCount(); ++i)
    {
        const CGameEditorBlockCell* cell = block->GetCell(i);
        const GmVec3 offset = {cell->m_X, cell->m_Y, cell->m_Z};
        if (cursorCells)
            m_Cursor->AddCell(offset);
        m_GridDisplay->AddFootprint(block, block->GetAnchor() + offset);
    }
}

void CGameEditor::EditStep()
{
    CGameEditorBlock* block = m_CurrentBlock.Get();
    // With no modifier bit set nothing happens, so a plain arrow without Control does nothing
    // while Shift is held.
    if (!m_Modifiers || !block || !m_Grid || !m_Cursor)
        return;
    if (m_Modifiers & Modifier_Valid)
    {
        GmVec3 cell;
        m_Cursor->GetCursorCell(cell);
        m_Grid->PlaceBlock(block, cell);
        // Cleared after placing, so one press places the block once until the key is pressed
        // again.
        m_Modifiers &= ~Modifier_Valid;
        return;
    }
    // Control wins over plain moves: with both, the block turns.
    if ((m_Modifiers & Modifier_Control) && (m_MoveFlags & Move_Any))
    {
        m_Repeat += m_StepTime;
        // Repeat time accumulates step time; while held, a turn fires every 200 ms.
        if (m_Repeat < 200)
            return;
        m_Repeat = 0;
        GmMat3 turn = GmMat3Identity;
        // One turn per fire, tested in the order up, down, right, left.
        if (m_MoveFlags & Move_Up)
            m_Cursor->TipUp(turn);
        else if (m_MoveFlags & Move_Down)
            m_Cursor->TipDown(turn);
        else if (m_MoveFlags & Move_Right)
            CSceneToyBlockCursor::TurnRight(turn);
        else if (m_MoveFlags & Move_Left)
            CSceneToyBlockCursor::TurnLeft(turn);
        m_Placeable = m_Grid->RotateCurrentBlock(block, turn);
        ShowBlockCells(true);
        ColorCursor();
        return;
    }
    if ((m_Modifiers & Modifier_ShiftReleased) && (m_MoveFlags & Move_Any))
    {
        m_Repeat += m_StepTime;
        if (m_Repeat < 100)
            return;
        m_Repeat = 0;
        GmVec3 from;
        m_Cursor->GetCursorCell(from);
        GmVec3 delta = {0.0f, 0.0f, 0.0f};
        if (m_MoveFlags & Move_Right)
            m_Cursor->MoveRight(delta);
        else if (m_MoveFlags & Move_Left)
            m_Cursor->MoveLeft(delta);
        else if (m_MoveFlags & Move_Up)
            m_Cursor->MoveUp(delta);
        else if (m_MoveFlags & Move_Down)
            m_Cursor->MoveDown(delta);
        else if (m_MoveFlags & Move_Next)
            m_Cursor->MoveLevelDown(delta);
        else if (m_MoveFlags & Move_Prior)
            m_Cursor->MoveLevelUp(delta);
        // Arrows are tested first above, so no arrow bit means the move was Next or Prior.
        const bool levelMove = (m_MoveFlags & Move_Arrows) == 0;
        // Run before the level change so a move refused off the grid leaves delta.y at 0 and the
        // displayed level as is.
        KeepCursorOnGrid(from, delta);
        // The displayed level follows the level moves that were taken.
        if (levelMove && m_GridDisplay)
        {
            if (delta.y < 0.0f)
                m_GridDisplay->LevelDown();
            else if (delta.y > 0.0f)
                m_GridDisplay->LevelUp();
        }
        m_Placeable = m_Grid->MoveCurrentBlock(block, delta);
        ShowBlockCells(false);
        ColorCursor();
        // Sets the camera's re-aim flag after each move.
        m_CameraFlags |= Camera_ReAim;
    }
}

void CGameEditor::KeepCursorOnGrid(const GmVec3& from, GmVec3& delta)
{
    GmVec3 to;
    m_Cursor->GetCursorCell(to);
    // The cell checked is where the cursor ended, after the move above.
    if (m_Grid->IsCellInside(to))
        return;
    // Off the grid's cells: the cursor goes back and the block stays.
    m_Cursor->SetCursorCell(from);
    delta = {0.0f, 0.0f, 0.0f};
}

void CGameEditor::ColorCursor()
{
    if (!m_Cursor)
        return;
    // All cells green first, then only the grid's blocking cells red when the block cannot be
    // placed.
    m_Cursor->SetAllCellColors(EditorGreen);
    if (m_Placeable || !m_Grid || !m_CurrentBlock)
        return;
    for (u32 i = 0; i < m_Grid->GetBlockingCellCount(m_CurrentBlock.Get()); ++i)
        if (const CGameEditorBlockCell* cell = m_Grid->GetBlockingCell(m_CurrentBlock.Get(), i))
            m_Cursor->SetCellColor({cell->m_X, cell->m_Y, cell->m_Z}, EditorRed);
}

void CGameEditor::SetCurrentBlockSolid(CPlugSolid* solid)
{
    if (!solid || !m_Grid)
    {
        EditorLog("Game Editor : no solid for the block, the current block stays");
        return;
    }
    GmVec3 anchor = {0.0f, 0.0f, 0.0f};
    // The new block takes the old one's anchor, or the origin for the first block.
    if (m_CurrentBlock)
    {
        anchor = m_CurrentBlock->GetAnchor();
        // The old block leaves grid and display before the new one is added to both.
        m_Grid->RemoveCurrentBlock(m_CurrentBlock.Get());
        if (m_GridDisplay)
            m_GridDisplay->RemoveBlockEntry(m_CurrentBlock.Get());
    }
    m_CurrentBlock = new CGameEditorBlock;
    m_CurrentBlock->SetSolid(solid);
    m_Placeable = m_Grid->AddCurrentBlock(m_CurrentBlock.Get(), anchor);
    if (m_GridDisplay)
        m_GridDisplay->AddBlockEntry(m_CurrentBlock.Get());
    ShowBlockCells(true);
}

void CGameEditor::SetupWorld()
{
    // If this load gives no solid, SetCurrentBlockSolid logs and the editor starts without a
    // block.
    const CMwNodRef<CPlugSolid> road = LoadGameEditorSolid(RoadFile);
    m_Grid = std::make_unique<CGameEditorGrid>();
    const GmVec3 dims = {GameEditor::GridX, GameEditor::GridY, GameEditor::GridZ};
    m_Grid->Init(dims, m_Scene.Get());
    m_Cursor = new CSceneToyBlockCursor;
    m_Cursor->Setup(GameEditor::CellSize);
    m_GridDisplay = new CSceneToyBlockGrid;
    m_GridDisplay->Setup(dims, GameEditor::CellSize);
    // The grid display joins the sector before the block is set and the cursor after it.
    m_Sector->AddMobil(m_GridDisplay.Get(), GmIso4Identity);
    SetCurrentBlockSolid(road.Get());
    m_Sector->AddMobil(m_Cursor.Get(), GmIso4Identity);
}

void CGameEditor::Exit()
{
    // Null m_Self means the editor was never entered or has already left, so a second Exit is
    // ignored.
    if (!m_Self)
        return;
    EditorLog("Exiting Game Editor...");
    // Only uninstalled, not released: Exit can run from inside Step, the command's own call.
    if (m_StepCommand)
        m_StepCommand->Uninstall();
    if (m_InputPort)
    {
        m_InputPort->RemoveAllInputMaps();
        m_InputPort->ClearHistory();
        if (CInputEngine* engine = CInputEngine::GetInstance())
            engine->ReleasePort();
        m_InputPort = nullptr;
    }
    if (IsBrowserOpen())
        CloseBrowser();
    FreeActions();
    ReleaseCamera();
    m_Grid.reset();
    m_CurrentBlock.Reset();
    // Each mobil is removed from the sector it sits in before its reference is dropped.
    if (m_Cursor && m_Cursor->GetSector())
        m_Cursor->GetSector()->RemoveMobil(m_Cursor.Get());
    if (m_GridDisplay && m_GridDisplay->GetSector())
        m_GridDisplay->GetSector()->RemoveMobil(m_GridDisplay.Get());
    m_Cursor.Reset();
    m_GridDisplay.Reset();
    m_Sector = nullptr;
    m_Scene.Reset();
    // Dropped by whoever runs the step once it has returned, never inside it.
    m_LeaveReference = std::move(m_Self);
    m_HasLeft = true;
}
