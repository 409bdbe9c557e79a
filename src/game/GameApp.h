// CGameApp: the base of every game application. Created once by the shell,
// initialised with the main window and an exit command, it owns the per-game
// devices (viewport, audio port, input port), the players, the menus with
// their scenes and camera, the mouse cursor and its picking, and the cut
// scene that is playing. Its virtual operations are the hooks through which
// the shell, the menus, the triggers, the cut scenes and the replay drive the
// game; a game derives from it and overrides what it needs.
//
// The operations are spread over files named after the class and the topic:
// GameApp.cpp (life cycle, members, players, clock, cut scenes),
// GameAppMenus.cpp (menus and the menu camera), GameAppPicking.cpp (the
// cursor, the picking and the mouse buttons) and GameAppLoading.cpp (the
// loading display and the default media folders).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "game/GameProcess.h"
#include "geometry/GmRect.h"
#include "geometry/GmVec2.h"
#include "hms/HmsPicker.h"
#include "hms/HmsViewport.h"

class CAudioPort;
class CClassicBuffer;
class CControl;
class CGameCutScene;
class CGameMenu;
class CGamePlayer;
class CGameStage;
class CGameTrigger;
class CHmsViewport;
class CInputPort;
class CMwCmd;
class CMwCmdFastCall;
class CMwMemberPath;
class CPlugShader;
class CScene2d;
class CScene3d;
class CSceneCamera;
class CSceneMobil;
struct CScenePickEvent;
class CSceneToyDisplayProgress;
class CSystemEngine;
class CSystemKeyboard;
class CSystemMouse;
class CSystemWindow;

class CGameApp : public CGameProcess
{
    MW_DECLARE_CLASS(CGameApp, 0x03005000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Exit = ClassId,
        Member_Viewport,
        Member_AudioPort,
        Member_MainMenu,
        Member_ActiveTriggers,
        Member_Players,
        Member_NbPlayers,
        Member_BeginCutScene,
        Member_EndCutScene,
        Member_ShowMainMenu,
        Member_Start,
        Member_StartCutScene,
        Member_StopCutScene,
        Member_CursorShader,
    };
    // The menu navigation bits of MouseState.
    enum : u32
    {
        Nav_Up = 1u << 0,
        Nav_Down = 1u << 1,
        Nav_Left = 1u << 2,
        Nav_Right = 1u << 3,
        Nav_Enter = 1u << 4,
        Nav_Reserved = 1u << 5,
        Nav_All = 0x3F,
    };
    // The cursor is kept this far inside the edges of the viewport.
    static constexpr f32 CursorMargin = 0.00001f;

    CGameApp();
    ~CGameApp() override;

    // ---- Virtual operations, in table order ----
    // The game's start-up (nothing in the base).
    virtual void Start();
    // Makes Picker the viewport's picker, remembering the one it replaces.
    virtual void AttachPicker();
    // Hides the menus and the cursor, gives the viewport its picker back,
    // stops the cut scene, then runs the exit command once ("Exiting Game.").
    virtual void Exit();
    virtual void ReservedHook1(u32 value);
    // A mouse becomes Mouse, a keyboard becomes Keyboard (not counted).
    virtual void SetInputDevice(CMwNod* device);
    virtual void ReservedHook2(u32 value);
    // The stage being played; none in the base.
    virtual CGameStage* GetCurrentStage();
    // Appends the player (counted), makes this its game; answers its index.
    virtual u32 AddPlayer(CGamePlayer* player);
    virtual void RemoveAllPlayers();
    virtual void HideMenu();
    virtual void ShowMainMenu();
    // Stops the clock, resets the picking and starts the clock again at 1 ms:
    // with reset, the timed buffers stay stopped.
    virtual void RestartClock(bool reset);
    virtual void WriteReplayState(CClassicBuffer* stream, u32 flag);
    virtual void ReadReplayState(CClassicBuffer* stream, u32 stateSlot, u32 replayValue);
    virtual void ReservedHook3(u32 a, u32 b);
    virtual u32 GetReplayValue();
    virtual void StartCutScene(CGameCutScene* cutScene);
    virtual void StopCutScene();
    virtual void BeginCutScene();
    virtual void EndCutScene();

    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // Keeps the main window and the exit command (counted), then takes the
    // window's viewport, the audio port and an input port for the window from
    // the engines 0x0C, 0x10 and 0x13.
    void Init(CSystemWindow* window, CMwCmd* exitCommand);

    // ---- Players ----
    // Moves the last player into the gap (order not kept); the player loses
    // its game. A player not in the list is left alone (log line).
    void RemovePlayer(CGamePlayer* player);
    CGamePlayer* FindPlayer(s32 playerId) const;
    s32 FindPlayerIndex(s32 playerId) const;
    u32 GetPlayerCount() const { return m_Players.GetCount(); }
    CGamePlayer* GetPlayer(u32 index) const { return m_Players[index]; }

    // ---- Menus ----
    void SetMainMenu(CGameMenu* menu);
    // Needs MenuScene2d: without it nothing is shown (log line).
    void ShowMenu(CGameMenu* menu, bool withCursor);
    // Needs a shown menu: without one nothing is done (log line).
    void FocusMenuScene(CScene3d* scene);
    void CreateMenuCamera();
    void DestroyMenuCamera();
    // The shown menu goes back one page; false without a menu or on its first page.
    bool MenuBack();
    void SetOverlayScene(CScene2d* scene);
    void SetMenuScene2d(CScene2d* scene);
    void SetMenuScene3d(CScene3d* scene);
    // Called by the shown menu as it hides itself.
    void ForgetShownMenu(CGameMenu* menu);

    // ---- Cursor, picking, mouse ----
    void ShowCursor();
    void HideCursor();
    void ResetPicking(bool withDependants);
    void SetCursorShader(CPlugShader* shader);
    void SetCursorPosition(const GmVec2& position);
    void MoveCursor(const GmVec2& delta);
    // Run each frame in scheme 22 while the cursor is shown.
    void UpdatePicking();
    void OnMouseRightDown();
    void OnMouseMiddleDown();
    // A left button change the game's input read this frame, made where the
    // pointer stood when the last frame was drawn or where it stands now (it
    // moved before the change). It acts as OnMouseLeftDown or OnMouseLeftUp
    // over the answer the picking gives for that place: at once when that
    // answer is taken already, else just after UpdatePicking takes it (this
    // frame's for the drawn place, the next frame's for a place the pointer
    // reached this frame, which the frame drawn now picks). Changes act in
    // the order they came. Resetting the picking drops the presses waiting;
    // a release waiting then only releases the pressed control, and a hidden
    // cursor releases it at once.
    void OnMouseLeftChange(bool down, bool atPointerNow);

    // ---- Loading display (GameAppLoading.cpp) ----
    // The file reader calls OnLoadProgress every this many bytes read.
    static constexpr u32 LoadingProgressStep = 100000;
    // The bytes a game expects to read when it loads its menus, and a race.
    static constexpr u32 LoadingMenuBytes = 7500000;
    static constexpr u32 LoadingRaceBytes = 10000000;
    // LoadingRect := rect; the old display leaves its scene and is released;
    // the new one (none accepted) is kept, its tree made not pickable.
    void SetLoadingDisplay(CSceneToyDisplayProgress* display, const GmRect& rect);
    // Makes LoadingScene on first use, puts the display in it when it stands
    // in no sector, hooks the file reader (its count restarts at 0) and keeps
    // the bytes the load is expected to read.
    void StartLoading(u32 expectedBytes);
    // Unhooks the file reader; nothing before the first StartLoading.
    void StopLoading();
    // The reader's hook: the display shows bytesRead / LoadingExpectedBytes
    // and one frame with nothing but the loading overlay is drawn at once.
    // Nothing without a display, nor from inside that frame.
    void OnLoadProgress(u32 bytesRead);
    // The file reader's byte count since StartLoading.
    u32 GetLoadedBytes() const;
    CSceneToyDisplayProgress* GetLoadingDisplay() const { return m_LoadingDisplay.Get(); }
    CScene2d* GetLoadingScene() const { return m_LoadingScene.Get(); }
    u32 GetLoadingExpectedBytes() const { return m_LoadingExpectedBytes; }
    const GmRect& GetLoadingRect() const { return m_LoadingRect; }

    // ---- Reads ----
    CSystemWindow* GetWindow() const { return m_Window; }
    CMwCmd* GetExitCommand() const { return m_ExitCommand; }
    // How many times Exit has run (a game leaves once; the exit command runs
    // at the first only).
    u32 GetExitCount() const { return m_ExitCount; }
    CHmsViewport* GetViewport() const { return m_Viewport; }
    CAudioPort* GetAudioPort() const { return m_AudioPort; }
    CInputPort* GetInputPort() const { return m_InputPort; }
    CSystemKeyboard* GetKeyboard() const { return m_Keyboard; }
    CSystemMouse* GetMouse() const { return m_Mouse; }
    CGameMenu* GetMainMenu() const { return m_MainMenu; }
    CGameMenu* GetShownMenu() const { return m_ShownMenu; }
    CScene2d* GetMenuScene2d() const { return m_MenuScene2d.Get(); }
    CScene3d* GetMenuScene3d() const { return m_MenuScene3d.Get(); }
    CScene3d* GetFocusedMenuScene() const { return m_FocusedMenuScene; }
    CSceneCamera* GetMenuCamera() const { return m_MenuCamera.Get(); }
    bool IsMenuCameraOwned() const { return m_MenuCameraOwned; }
    CScene2d* GetOverlayScene() const { return m_OverlayScene.Get(); }
    u32* GetMouseState() { return &m_MouseState; }
    bool IsInCutScene() const { return m_InCutScene; }
    CGameCutScene* GetCutScene() const { return m_CutScene; }
    CMwCmdFastCall* GetPickingCommand() const { return m_PickingCommand.Get(); }
    CHmsPicker& GetPicker() { return m_Picker; }
    const CHmsPicker& GetPreviousPicker() const { return m_PreviousPicker; }
    bool IsCursorShown() const { return m_Picker.m_IsEnabled != 0; }
    const GmVec2& GetCursorPosition() const { return m_Picker.m_InputPosInViewport; }
    CSceneMobil* GetSelectedMobil() const { return m_SelectedMobil; }
    CControl* GetPressedControl() const { return m_PressedControl; }
    CScene2d* GetCursorScene() const { return m_CursorScene.Get(); }
    CSceneMobil* GetCursorMobil() const { return m_CursorMobil.Get(); }
    CPlugShader* GetCursorShader() const { return m_CursorShader; }
    u32 m_Reserved[3] = {}; // for the subclasses

private:
    // The pick event of a mobil about a corpus and a tree (enter, over,
    // leave, select, unselect).
    CScenePickEvent MakeHoverEvent(CSceneMobil* mobil, CHmsCorpus* corpus, CPlugTree* tree);
    void SetPressedControl(CControl* control);
    void SetSelectedMobil(CSceneMobil* mobil);
    // A left button change waiting for the picking's answer at its place;
    // the frame is the scheduler's tick from which UpdatePicking takes it.
    enum class ELeftChange : u8
    {
        Press,
        Release,     // and select
        ReleaseOnly, // its press was dropped: no select
    };
    struct SLeftChange
    {
        ELeftChange m_Kind;
        u32 m_AnswerFrame;
    };
    void GiveLeftChange(ELeftChange kind);
    // The waiting left button changes whose answer is taken, oldest first.
    void GiveLeftChanges();
    // The waiting changes settled without an answer (see OnMouseLeftChange).
    void SettleLeftChanges(bool releaseNow);
    // The pressed control, when there is one, gets its release; none after.
    void ReleasePressedControl();

    CGameMenu* m_ShownMenu = nullptr; // not counted
    CFastBuffer<CGameTrigger*> m_ActiveTriggers;
    CGameMenu* m_MainMenu = nullptr; // counted
    CMwNodRef<CScene2d> m_MenuScene2d;
    CMwNodRef<CScene3d> m_MenuScene3d;
    CScene3d* m_FocusedMenuScene = nullptr; // not counted
    CMwNodRef<CSceneCamera> m_MenuCamera;
    bool m_MenuCameraOwned = false;

protected:
    // Open to the subclasses' member tables, which may list it again; the
    // list is changed only through AddPlayer, RemovePlayer and RemoveAllPlayers.
    CFastBuffer<CGamePlayer*> m_Players; // counted

    // The left button over the mobil of the previous answer, at once; the
    // input gives them through OnMouseLeftChange (the picking tests call
    // them directly): the press goes to that mobil when it is a control,
    // the release to the pressed control, wherever the cursor is, and
    // selects the mobil.
    void OnMouseLeftDown();
    void OnMouseLeftUp();

private:
    CMwNodRef<CScene2d> m_OverlayScene;
    CSystemWindow* m_Window = nullptr;     // not counted
    CHmsViewport* m_Viewport = nullptr;    // one reference, from the renderer
    CAudioPort* m_AudioPort = nullptr;     // the audio engine's, not counted
    CInputPort* m_InputPort = nullptr;     // one reference, given back through the input engine
    CSystemKeyboard* m_Keyboard = nullptr; // not counted
    CSystemMouse* m_Mouse = nullptr;       // not counted
    CMwCmd* m_ExitCommand = nullptr;       // counted
    u32 m_ExitCount = 0;
    u32 m_MouseState = 0;
    bool m_InCutScene = false;
    CGameCutScene* m_CutScene = nullptr; // not counted
    CMwNodRef<CMwCmdFastCall> m_PickingCommand;
    CHmsPicker m_Picker;
    CSceneMobil* m_SelectedMobil = nullptr; // not counted: this is its dependant
    CControl* m_PressedControl = nullptr;   // not counted: this is its dependant
    CMwNodRef<CScene2d> m_CursorScene;
    CMwNodRef<CSceneMobil> m_CursorMobil;
    CPlugShader* m_CursorShader = nullptr; // counted
    CMwNod* m_CursorTree = nullptr;        // the cursor mobil's tree, held by the mobil
    CHmsPicker m_PreviousPicker;
    CHmsPicker* m_SavedPicker = nullptr;
    // The left button changes waiting, oldest first. Past the room the
    // oldest acts on the answer there is, so that none is lost.
    static constexpr u32 LeftChangeRoom = 16;
    CFastBuffer<SLeftChange> m_LeftChanges;
    // The scheduler's tick when UpdatePicking last took an answer.
    u32 m_PickingFrame = 0;
    CMwNodRef<CSceneToyDisplayProgress> m_LoadingDisplay;
    u32 m_LoadingExpectedBytes = 0;
    CMwNodRef<CScene2d> m_LoadingScene;
    GmRect m_LoadingRect = {0.f, 0.f, 0.f, 0.f};
    // The record the loading frame is drawn from: no camera, and the loading
    // overlay only while that frame is drawn.
    SHmsFrameLists m_LoadingFrameLists;
};

// Registers the folders in which the engine looks for fonts, textures,
// solids and mobils with the system engine (the global one by default;
// nothing without one).
void AddDefaultMediaFolders(CSystemEngine* engine = nullptr);
