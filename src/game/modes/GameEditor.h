// CGameEditor: the in-game block level editor, a game rule. Entered, it
// makes its own scene with a 16 x 16 x 16 grid of 32-unit cells, a block
// cursor, a grid display and an orbiting camera, binds its keyboard and pad
// actions on the port of its window, and every timed step moves, turns and
// places copies of the current block (a road piece at first) until the
// player leaves. Mode 1 edits; mode 2 browses the solids that can become
// the current block.
#pragma once

#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwNod.h"
#include "game/GameRule.h"
#include "game/modes/GameEditorGrid.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat3.h"
#include "geometry/GmVec3.h"
#include "scene/toys/SceneToyControlPannel.h"

#include <memory>
#include <vector>

class CInputPort;
class CMwFrameTimer;
class CPlugSolid;
class CScene3d;
class CSceneCamera;
class CSceneSector;
class CSceneToyBlockCursor;
class CSceneToyBlockGrid;
class CSystemFids;
class CSystemWindow;
struct CNamedEntry;

class CGameEditor : public CGameRule
{
    MW_DECLARE_CLASS(CGameEditor, 0x03006000)

public:
    // The step's timed scheme.
    static constexpr u32 StepScheme = 129;
    static constexpr const char* RoadFile = "Game Editor\\Media\\Solid\\RoadBase.Solid.knv";
    static constexpr const char* BrowserFolder = "Game Editor\\Media\\Solid\\";
    // The browser's selector texture ("BrowserSelector.Texture.knv", made by
    // the data builder): a square of this many texels a side, whose frame
    // takes the outer BrowserSelectorFrameTexels of each side (opaque on
    // their outer half, fading on their inner half).
    static constexpr u32 BrowserSelectorTexels = 64;
    static constexpr u32 BrowserSelectorFrameTexels = 6;

    enum EAction : u32
    {
        Action_Exit,
        Action_Up,
        Action_Down,
        Action_Left,
        Action_Right,
        Action_Next,
        Action_Prior,
        Action_Camera,
        Action_Mode,
        Action_Control,
        Action_Shift,
        Action_Numpad0,
        Action_PadValid,
        Action_PadShift,
        Action_PadControl,
        Action_PadExit,
        Action_PadNext,
        Action_PadPrior,
        Action_PadCamera,
        Action_PadMode,
        Action_PadUpDown,
        Action_PadLeftRight,
        Action_Count,
    };
    enum : u32
    {
        Move_Up = 1u << 0,
        Move_Down = 1u << 1,
        Move_Left = 1u << 2,
        Move_Right = 1u << 3,
        Move_Next = 1u << 4,
        Move_Prior = 1u << 5,
        Move_Arrows = 0xF,
        Move_Any = 0x3F,
        Move_Leave = 0x8000,
    };
    enum : u32
    {
        Camera_ReAim = 1u << 0,
        Camera_Free = 1u << 1,
        Camera_Glide = 1u << 2,
    };
    enum : u32
    {
        Modifier_ShiftReleased = 1u << 0,
        Modifier_Valid = 1u << 1,
        Modifier_Control = 1u << 3,
    };

    CGameEditor();
    // The grid goes first, then the rule.
    ~CGameEditor() override;

    // The window of the input port and the cameras; given before Enter.
    void SetWindow(CSystemWindow* window) { m_Window = window; }
    CSystemWindow* GetWindow() const { return m_Window; }
    // Starts editing; refused with a log line without a window.
    bool Enter();
    // The timed step (scheme 129).
    void Step();
    // Ends editing: the step command uninstalled, the actions freed, the
    // camera and the scene let go. The reference taken at Enter is dropped
    // by whoever runs the step, after it has returned (TakeLeaveReference).
    void Exit();
    // True once Exit has run (on a leave request, or called).
    bool HasLeft() const { return m_HasLeft; }
    // The reference Enter took on the editor, handed to the caller once the
    // editor has left (null before, and after the first call).
    CMwNodRef<CGameEditor> TakeLeaveReference();

    // Replaces the current block by a new one of the solid at its anchor (the
    // origin at first); without a solid the current block stays (log line).
    void SetCurrentBlockSolid(CPlugSolid* solid);

    // ---- Steps, public for the tests ----
    void ReadInput();
    void EditStep();
    void CameraStep();
    void ColorCursor();
    // Where the camera's rig has put the camera (the managed camera follows
    // at the next frame).
    void GetCameraLocation(GmIso4& out) const;
    // The height of the shown level's floor in the editor's scene; the free
    // camera stays above it.
    f32 GetShownFloorHeight() const;

    // ---- The block browser (mode 2) ----
    // Its own scene, camera and panel listing the browser folder's files.
    void OpenBrowser();
    // Moves the selection, pages, and on Valid makes the selected item's
    // solid the current block's and goes back to editing.
    void BrowserStep();
    // Lets the browser's scene, camera and panel go; the editor camera on.
    void CloseBrowser();
    // Shrinks the pieces whose tips the browser's camera would see out of their cells.
    void FitBrowserItems();
    bool IsBrowserOpen() const { return static_cast<bool>(m_BrowserPanel); }
    // The panel's item provider: the owner is the editor.
    static void OnBrowserItem(void* owner, CSceneToyControlPannel::SItemRequest& request);
    void OnBrowserItem(CSceneToyControlPannel::SItemRequest& request);
    CSceneToyControlPannel* GetBrowserPanel() const { return m_BrowserPanel.Get(); }
    CSceneCamera* GetBrowserCamera() const { return m_BrowserCamera.Get(); }
    CScene3d* GetBrowserScene() const { return m_BrowserScene.Get(); }
    CSystemFids* GetBrowserFolder() const { return m_BrowserFolder; }

    CInputPort* GetInputPort() const { return m_InputPort; }
    CNamedEntry* GetAction(u32 i) const { return i < Action_Count ? m_Actions[i] : nullptr; }
    CScene3d* GetScene() const { return m_Scene.Get(); }
    CSceneSector* GetSector() const { return m_Sector; }
    CSceneCamera* GetCamera() const { return m_Camera.Get(); }
    CGameEditorGrid* GetGrid() const { return m_Grid.get(); }
    CGameEditorBlock* GetCurrentBlock() const { return m_CurrentBlock.Get(); }
    CSceneToyBlockCursor* GetCursor() const { return m_Cursor.Get(); }
    CSceneToyBlockGrid* GetGridDisplay() const { return m_GridDisplay.Get(); }
    CMwCmdFastCall* GetStepCommand() const { return m_StepCommand; }

    CInputPort* m_InputPort = nullptr;
    CNamedEntry* m_Actions[Action_Count] = {};
    u32 m_MoveFlags = 0;
    u32 m_CameraFlags = 0;
    u32 m_CameraMode = 2;
    u32 m_Modifiers = Modifier_ShiftReleased;
    u32 m_Repeat = 0;
    u32 m_Mode = 1;
    u32 m_StepTime = 0;
    u32 m_LastTime = 0;
    f32 m_TurnRate = 0.0031415929f;
    f32 m_MoveRate = 0.15f;
    u32 m_Placeable = 1;
    GmVec3 m_CameraOffset = {0.0f, 0.0f, 0.0f};
    GmVec3 m_GlideRemaining = {0.0f, 0.0f, 0.0f};
    GmVec3 m_GlidePerMs = {0.0f, 0.0f, 0.0f};
    u32 m_GlideTime = 200;

private:
    void NewScene();
    void BindInputs();
    void FreeActions();
    void SetupWorld();
    void SetupCamera();
    void ReleaseCamera();
    void GlideStep();
    // The block's cursor cells and footprints made again from its cells.
    void ShowBlockCells(bool cursorCells);
    // Undoes a cursor move that left the grid's cells (the delta becomes 0).
    void KeepCursorOnGrid(const GmVec3& from, GmVec3& delta);

    CSystemWindow* m_Window = nullptr;
    CMwCmdFastCall* m_StepCommand = nullptr; // held by the rule's container
    CMwNodRef<CScene3d> m_Scene;
    CSceneSector* m_Sector = nullptr;
    CMwNodRef<CSceneCamera> m_Camera;
    CMwFrameTimer* m_FrameTimer = nullptr;
    std::unique_ptr<CGameEditorGrid> m_Grid;
    CMwNodRef<CGameEditorBlock> m_CurrentBlock;
    CMwNodRef<CSceneToyBlockCursor> m_Cursor;
    CMwNodRef<CSceneToyBlockGrid> m_GridDisplay;
    CMwNodRef<CSceneToyControlPannel> m_BrowserPanel;
    CSystemFids* m_BrowserFolder = nullptr; // a folder of the engine's file tree
    CMwNodRef<CSceneCamera> m_BrowserCamera;
    CMwNodRef<CScene3d> m_BrowserScene;
    // The solids the items show, in file order (null: not a solid); the
    // items keep raw pointers to them.
    std::vector<CMwNodRef<CPlugSolid>> m_BrowserSolids;
    CMwNodRef<CGameEditor> m_Self;
    CMwNodRef<CGameEditor> m_LeaveReference;
    bool m_HasLeft = false;
};
