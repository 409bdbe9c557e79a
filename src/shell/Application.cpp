#include "shell/Application.h"

#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameApp.h"
#include "game/modes/GameEditor.h"
#include "game/modes/GameEditorStart.h"
#include "game/modes/GameModes.h"
#include "modeling/Modeling.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "plug/base/PlugFile.h"
#include "plug/solid/PlugSurface.h"
#include "regatta/GameSearchFolders.h"
#include "regatta/Salvorin.h"
#include "shell/EngineOrder.h"
#include "system/SystemEngine.h"
#include "system/SystemKeyboard.h"
#include "system/SystemMouse.h"
#include "system/SystemWindow.h"
#include "vision/VisionEngine.h"
#include "vision/VisionViewportDx8.h"

#include <cstdlib>
#include <utility>

u32 g_ViewportRestorePending = 1;

namespace
{
CApplication s_Application;

void ExitProcess(int code)
{
    std::exit(code);
}

CApplication::ExitFunction s_ExitFunction = &ExitProcess;

// Without a refresh rate to follow, frames come at 60 Hz.
constexpr s64 DefaultFrameRate = 60;

// The platform clock now, in nanoseconds (its millisecond timer when it has
// no performance counter).
s64 ClockNanoseconds(IPlatformClock& clock)
{
    std::int64_t counter = 0;
    if (clock.QueryCounter(counter))
        return counter;
    return static_cast<s64>(clock.GetMilliseconds()) * 1000000;
}

// A new keyboard or mouse, reset: the one the window procedure fills.
template <class T>
CMwNodRef<T> MakeWindowDevice()
{
    CMwNodRef<T> device = new T;
    device->Reset();
    return device;
}

// A new keyboard or mouse, reset, reading the main window node's devices; its
// per-frame update is a fast call installed in scheme 2 (held by command).
template <class T>
CMwNodRef<T> MakeGameDevice(CSystemWindow* mainWindow, CMwNodRef<CMwCmdFastCall>& command)
{
    CMwNodRef<T> device = MakeWindowDevice<T>();
    device->SetSourceWindow(mainWindow);
    command = new CMwCmdFastCall(device.Get(), &T::Update);
    command->SetScheme(EMwScheme_DeviceInput);
    command->Install();
    return device;
}

// Sets a member of the node's class by its name, when the class has it.
void SetMemberByName(CMwNod* nod, const char* name, u32 value)
{
    CMwMemberPath path;
    if (path.ParseNamesOnNod(nod, 1, &name) != 0)
        return;
    path.ResetCursor(); // the dispatch starts at the cursor
    nod->ParamSet(&path, &value);
}
} // namespace

CApplication::CApplication() = default;

CApplication::~CApplication() = default;

CApplication& CApplication::Get()
{
    return s_Application;
}

CApplication::ExitFunction CApplication::SetExitFunction(ExitFunction exitFunction)
{
    return std::exchange(s_ExitFunction, exitFunction ? exitFunction : &ExitProcess);
}

void CApplication::Init()
{
    m_TickCount = 0;
    m_QuitPosted = false;
    m_ShutDown = false;
    m_Viewport = nullptr;
    g_ViewportRestorePending = 1;

    CreateMwIdNameTable();
    CMwClassInfo::InitAll();
    m_EngineTable = CMwEngineTable::GetGlobal() ? CMwEngineTable::GetGlobal() : new CMwEngineTable;
    CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance();
    if (scheduler == nullptr)
        scheduler = CMwCmdBufferCore::CreateInstance();
    scheduler->CreateBuffers();

    AddEnginesInOrder(*m_EngineTable);

    CPlugFile::InstallFileClassHook();
    CPlugSurface::InitPairTables();
    ModelingStartup();

    CSystemEngine* system = MwGetGlobalEngine<CSystemEngine>();
    if (system != nullptr)
    {
        system->SetInstanceHandle(m_InstanceHandle);
        system->GetGameDataFolder();
    }

    g_VisionViewportDefaultsHook = &ApplyViewportDefaults;
    CVisionEngine* vision = MwGetGlobalEngine<CVisionEngine>();
    if (vision != nullptr)
        vision->SetWindowHandle(m_WindowHandle);

    m_MainWindow = new CSystemWindow;
    m_MainWindow->SetHwnd(m_WindowHandle);

    m_WindowKeyboard = MakeWindowDevice<CSystemKeyboard>();
    m_MainWindow->SetSourceKeyboard(m_WindowKeyboard.Get());
    m_GameKeyboard = MakeGameDevice<CSystemKeyboard>(m_MainWindow.Get(), m_GameKeyboardCmd);

    m_WindowMouse = MakeWindowDevice<CSystemMouse>();
    m_MainWindow->SetSourceMouse(m_WindowMouse.Get());
    m_GameMouse = MakeGameDevice<CSystemMouse>(m_MainWindow.Get(), m_GameMouseCmd);

    m_SettingsWindow = new CSystemWindow;
    m_MainWindow->SetSettingsWindow(m_SettingsWindow.Get());
    m_SettingsWindow->m_SizeX = 640;
    m_SettingsWindow->m_SizeY = 480;
    m_SettingsWindow->m_PosX = 0;
    m_SettingsWindow->m_PosY = 0;
    m_SettingsWindow->m_HasSizeChanged = 1;
    m_SettingsWindow->m_HasPosChanged = 1;
    m_SettingsWindow->m_ExtraFlag1 = 1;
    m_SettingsWindow->m_ExtraFlag2 = 1;

    RegisterGameSearchFolders("");

    if (CAudioEngine* audio = MwGetGlobalEngine<CAudioEngine>())
    {
        // The port only has to exist before the game starts: the engine keeps
        // its one reference (none is taken here).
        audio->GetAudioPort(m_MainWindow.Get());
    }

    g_VisionShaderCopy = 0;
}

CVisionViewportDx8* CApplication::GetViewport()
{
    if (!m_Viewport)
    {
        if (CVisionEngine* vision = MwGetGlobalEngine<CVisionEngine>())
            m_Viewport = CMwNodRef<CVisionViewportDx8>::Adopt(vision->GetViewport(m_MainWindow.Get()));
    }
    return m_Viewport.Get();
}

bool CApplication::StartGame()
{
    CVisionViewportDx8* viewport = GetViewport();
    if (viewport == nullptr || viewport->m_DisplayModes.empty())
    {
        PlatformMessageBox("Could not start the game.\r\n  System error!", "Initialisation");
        s_ExitFunction(1);
        return false;
    }

    CMwNodRef<CMwCmdFastCall> exitCommand = new CMwCmdFastCall(this, &CApplication::OnQuit);
    CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance();
    if (IsGameEditorCommandLine(m_CommandLine.GetText()))
    {
        // The block level editor in place of the sailing game: it ends the
        // program once it has left (Tick).
        scheduler->SetRunSwitch(true);
        m_Editor = StartGameEditor(m_MainWindow.Get());
        if (!m_Editor)
        {
            PlatformMessageBox("Could not start the game.\r\n  System error!", "Initialisation");
            s_ExitFunction(1);
            return false;
        }
    }
    else if (FindGameMode(m_CommandLine.GetText()) != nullptr)
    {
        // A game mode in place of the sailing game: m_Game stays null.
        scheduler->SetRunSwitch(true);
        if (m_DumpSchemes != 0 && OpenLogFile(SchemeLogName, false))
            scheduler->SetLayoutWatch(true);
        CMwNodRef<CGameApp> mode = StartGameMode(m_CommandLine.GetText(), m_MainWindow.Get(),
                                                 m_GameKeyboard.Get(), m_GameMouse.Get(), exitCommand.Get());
        if (!mode)
        {
            PlatformMessageBox("Could not start the game.\r\n  System error!", "Initialisation");
            s_ExitFunction(1);
            return false;
        }
        m_ModeGame = std::move(mode);
    }
    else
    {
        m_Game = new CSalvorin;
        m_Game->Init(m_MainWindow.Get(), exitCommand.Get());
        m_Game->SetInputDevice(m_GameKeyboard.Get());
        m_Game->SetInputDevice(m_GameMouse.Get());
        m_Game->m_ConfigNoBackgroundMenuScene = m_NoMenuBackground;
        m_Game->m_ConfigLogScoresToFile = m_LogScores;

        scheduler->SetRunSwitch(true);
        if (m_DumpSchemes != 0 && OpenLogFile(SchemeLogName, false))
            scheduler->SetLayoutWatch(true);
        m_Game->Start();
    }
    scheduler->SetTime(1);
    scheduler->SetTimeSpeed(1.0f);

    viewport->StartFullscreen();
    m_FrameBeganNs = ClockNanoseconds(PlatformClock());
    return true;
}

void CApplication::Tick()
{
    ++m_TickCount;
    if (m_MainWindow)
        m_MainWindow->Update();
    if (CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance())
        scheduler->Run();
    if (m_Editor && m_Editor->HasLeft())
    {
        // The frame that ran the editor's last step has returned: its own
        // reference and ours go, then the program ends.
        DropEditor();
        OnQuit();
    }
    if (g_ViewportRestorePending != 0)
    {
        CVisionEngine* vision = MwGetGlobalEngine<CVisionEngine>();
        if (vision != nullptr && vision->GetFirstViewport() != nullptr)
            vision->GetFirstViewport()->Restore();
        g_ViewportRestorePending = 0;
    }
}

s64 CApplication::GetFramePeriodNanoseconds()
{
    const CVisionViewportDx8* viewport = GetViewport();
    const u32 rate = viewport != nullptr ? viewport->m_RefreshRate : 0;
    return PlatformClockFrequency / (rate != 0 ? static_cast<s64>(rate) : DefaultFrameRate);
}

void CApplication::WaitForFrameEnd()
{
    IPlatformClock& clock = PlatformClock();
    const s64 period = GetFramePeriodNanoseconds();
    const s64 now = ClockNanoseconds(clock);
    const s64 end = m_FrameBeganNs + period;
    // A clock that went back leaves end - now above the period: the grid
    // starts again then, as after a late frame.
    if (now < end && end - now <= period)
    {
        clock.Sleep(end - now);
        m_FrameBeganNs = end;
    }
    else
    {
        m_FrameBeganNs = now;
    }
}

void CApplication::OnQuit()
{
    m_QuitPosted = true;
    PlatformPostQuitMessage(0);
}

void CApplication::DropEditor()
{
    if (!m_Editor)
        return;
    // Ours and the one the editor took on itself (handed back once it has
    // left) go together here, outside any step of its own.
    const CMwNodRef<CGameEditor> editor = std::move(m_Editor);
    if (!editor->HasLeft())
        editor->Exit();
    const CMwNodRef<CGameEditor> left = editor->TakeLeaveReference();
}

void CApplication::OnMainWindowDestroyed()
{
    // What runs is asked to leave, unless it has already (the quit message
    // is on its way) or the application has shut down (its engines are gone).
    if (!m_QuitPosted && !m_ShutDown)
    {
        if (m_Game != nullptr)
            m_Game->Exit();
        else if (m_ModeGame)
        {
            // Its exit command may drop every reference but ours.
            const CMwNodRef<CGameApp> mode = m_ModeGame;
            mode->Exit();
        }
        else if (m_Editor)
            DropEditor(); // outside any frame: no step of its own runs now
    }
    // The window is gone: the program ends, also when what ran had no exit
    // command to say so.
    if (!m_QuitPosted)
        OnQuit();
}

void CApplication::Shutdown()
{
    // What the modes hold of the engines goes while the engines live.
    m_ModeGame = nullptr;
    DropEditor();
    m_ShutDown = true;
    m_QuitPosted = false; // the loop has taken it
    m_SettingsWindow = nullptr;
    m_MainWindow = nullptr;
    m_GameKeyboardCmd = nullptr;
    m_GameKeyboard = nullptr;
    m_WindowKeyboard = nullptr;
    m_GameMouseCmd = nullptr;
    m_GameMouse = nullptr;
    m_WindowMouse = nullptr;
    m_Viewport = nullptr;

    if (m_EngineTable)
        m_EngineTable->ShutdownAll();
    m_EngineTable = nullptr;

    ModelingShutdown();
    DeleteMwIdNameTable();
    CMwCmdBufferCore::DeleteInstance();
    if (m_DumpSchemes != 0)
        CloseLogFile();
}

CSalvorin* CApplication::TakeGame()
{
    return std::exchange(m_Game, nullptr);
}

void ApplyViewportDefaults(CVisionViewportDx8* viewport, u32* result)
{
    *result = 0;
    viewport->m_Clear.m_Red = 0.f;
    viewport->m_Clear.m_Green = 0.f;
    viewport->m_Clear.m_Blue = 0.f;
    viewport->m_Clear.m_Alpha = 1.f;
    viewport->m_FullScreenModeIndex = 0;
    for (u32 i = 0; i < viewport->m_DisplayModes.size(); ++i)
    {
        const CVisionViewportDx8::SDisplayMode& mode = viewport->m_DisplayModes[i];
        if (mode.m_Words[0] == 1024 && mode.m_Words[1] == 768)
        {
            viewport->m_FullScreenModeIndex = i;
            break;
        }
    }
    viewport->m_FullScreenModeWord = 1;
    viewport->m_FullScreenMultiSample = 0;
    SetMemberByName(viewport, "MaxFiltering", 1);
    SetMemberByName(viewport, "UseWBuffer", 0);
    viewport->m_IndexationWord = 1;
}
