// CApplication: between the process entry and the engines. It creates the
// foundation singletons and every engine in a fixed order, makes the device
// nodes of the main window, starts the game, runs one frame whenever the
// message loop is idle and at the end shuts the engines down in reverse
// order. One static instance (CApplication::Get); a node without a class
// record of its own.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "platform/WindowHandle.h"

class CGameApp;
class CGameEditor;
class CMwCmdFastCall;
class CMwEngine;
class CMwEngineTable;
class CSalvorin;
class CSystemKeyboard;
class CSystemMouse;
class CSystemWindow;
class CVisionViewportDx8;

// The viewport-restore flag: asks the next tick to restore the first
// viewport's device resources once.
extern u32 g_ViewportRestorePending;

// The log file of the switch "/dumpschemes", in the working folder.
inline constexpr const char* SchemeLogName = "Schemes.log";

class CApplication : public CMwNod
{
public:
    // The end of the process when the game cannot start (exit code 1); tests
    // replace it.
    using ExitFunction = void (*)(int code);

    CApplication();
    ~CApplication() override;

    static CApplication& Get();

    // Engines and device nodes; once, after the window exists.
    void Init();
    // Viewport, game object, game start, scheduler clock. False when the game
    // could not start (the exit function has been called).
    bool StartGame();
    // One frame.
    void Tick();
    // Waits out the rest of the frame period after a frame, on the platform
    // clock: the loop calls it when nothing else paces the frames (no display:
    // nothing is presented). The frames keep to a grid of the period; a frame
    // that ran past its end starts the grid again without a wait.
    void WaitForFrameEnd();
    // The frame period in nanoseconds: one refresh of the viewport's display
    // (its refresh rate, when it knows one), else a 60th of a second.
    s64 GetFramePeriodNanoseconds();
    // Posts the quit message (exit code 0): the game's exit command.
    void OnQuit();
    // The main window's destroy message: the game, the game mode or the
    // editor running is asked to leave (its leaving posts the quit message);
    // with none, the quit message is posted. Nothing is asked to leave once
    // the quit message is on its way (it has left already) or after Shutdown
    // (its engines are gone).
    void OnMainWindowDestroyed();
    // Releases what Init made; the game object stays. A game mode or an
    // editor still held goes first, while the engines it uses live.
    void Shutdown();

    // The viewport of the main window node, asked of the renderer on first use.
    CVisionViewportDx8* GetViewport();

    static ExitFunction SetExitFunction(ExitFunction exitFunction);

    // The slot of the input engine (engine byte 0x13) in the start-up order:
    // made by CreateInputEngine (shell/InputEngineSlot.cpp).

    CSystemWindow* GetSettingsWindow() const { return m_SettingsWindow.Get(); }
    CSystemWindow* GetMainWindow() const { return m_MainWindow.Get(); }
    // The devices, held by the application object until Shutdown (plain
    // pointers: no reference is given).
    CSystemKeyboard* GetWindowKeyboard() const { return m_WindowKeyboard.Get(); }
    CSystemKeyboard* GetGameKeyboard() const { return m_GameKeyboard.Get(); }
    CSystemMouse* GetWindowMouse() const { return m_WindowMouse.Get(); }
    CSystemMouse* GetGameMouse() const { return m_GameMouse.Get(); }
    CMwCmdFastCall* GetGameKeyboardCommand() const { return m_GameKeyboardCmd.Get(); }
    CMwCmdFastCall* GetGameMouseCommand() const { return m_GameMouseCmd.Get(); }
    CSalvorin* GetGame() const { return m_Game; }
    // Hands the game object over (tests that end it themselves).
    CSalvorin* TakeGame();
    // The application of the game mode that a switch of the command line
    // started in place of the sailing game (GameModes.h); null otherwise,
    // and after Shutdown.
    CGameApp* GetModeGame() const { return m_ModeGame.Get(); }
    // The block level editor that the switch "/editor" started; null
    // otherwise, and once it has left.
    CGameEditor* GetEditor() const { return m_Editor.Get(); }
    u32 GetTickCount() const { return m_TickCount; }

    PlatformWindowHandle m_WindowHandle = nullptr;
    void* m_InstanceHandle = nullptr;
    u32 m_NoMenuBackground = 0; // switch "/nomenubg"
    u32 m_LogScores = 0;        // switch "/logscores"
    // Switch "/dumpschemes": the scheduler's layout watch writes what each
    // scheme holds to the log file SchemeLogName (docs/frame.md).
    u32 m_DumpSchemes = 0;
    // The lower-cased command line: a game mode's switch in it starts that
    // mode instead of the sailing game.
    CFastString m_CommandLine;

private:
    // Lets the editor go: its leave reference and ours (it has left, or is
    // made to leave first).
    void DropEditor();

    CMwNodRef<CSystemWindow> m_SettingsWindow;
    // Made by StartGame and never released here: at shutdown the game object
    // only runs its exit command and is not deleted (the process ends), so no
    // reference is taken; TakeGame hands it to a caller that ends it.
    CSalvorin* m_Game = nullptr;
    // Held from its start to Shutdown, which lets it go before the engines.
    CMwNodRef<CGameApp> m_ModeGame;
    // Held from its start until after the frame in which it left (or the
    // window's destroy message, or Shutdown), which lets it go before the
    // engines, as the game mode.
    CMwNodRef<CGameEditor> m_Editor;
    // Set by OnQuit: the quit message is on its way (until Shutdown).
    bool m_QuitPosted = false;
    // Set by Shutdown, cleared by Init.
    bool m_ShutDown = false;
    CMwNodRef<CSystemKeyboard> m_WindowKeyboard;
    CMwNodRef<CSystemKeyboard> m_GameKeyboard;
    CMwNodRef<CMwCmdFastCall> m_GameKeyboardCmd;
    CMwNodRef<CSystemMouse> m_WindowMouse;
    CMwNodRef<CSystemMouse> m_GameMouse;
    CMwNodRef<CMwCmdFastCall> m_GameMouseCmd;
    CMwNodRef<CSystemWindow> m_MainWindow;
    CMwNodRef<CVisionViewportDx8> m_Viewport; // the renderer's, one reference ours
    CMwNodRef<CMwEngineTable> m_EngineTable;
    u32 m_TickCount = 0;
    s64 m_FrameBeganNs = 0; // on the platform clock: when the frame being run began
};

// The renderer's viewport-defaults hook: result 0, clear colour (0, 0, 0, 1),
// the first 1024 x 768 display mode for full screen (0 when there is none),
// the word after it 1, no multisampling, the members MaxFiltering 1 and
// UseWBuffer false where the viewport's class has them, the word after
// BytesUsedByIndexation 1.
void ApplyViewportDefaults(CVisionViewportDx8* viewport, u32* result);
