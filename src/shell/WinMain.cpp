/*
 * Runs the process from entry to exit. It takes the single-instance lock, reads switches from the
 * lower-cased command line, may play the intro video, then creates the main window and initialises
 * and starts the application. The message loop then runs a frame whenever the queue is empty and
 * the window is active. MainWndProc hands the window's messages to the application's settings
 * window, keyboard and mouse nodes, and toggles full screen on the accelerator command.
 */
#include "shell/WinMain.h"

#include "foundation/base/ExceptionReport.h"
#include "foundation/base/FastString.h"
#include "foundation/base/Log.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "regatta/OrqLanguages.h"
#include "shell/Application.h"
#include "shell/IntroVideo.h"
#include "system/SystemFileStream.h"
#include "system/SystemKeyboard.h"
#include "system/SystemMouse.h"
#include "system/SystemWindow.h"
#include "vision/VisionViewportDx8.h"

#include <cstring>
#include <string>

// The size message clears this when the window is minimised or hidden, and while it is 0 the loop
// blocks waiting for messages instead of running frames.
u32 g_AppActive = 1;

namespace
{
constexpr const char* s_MainWindowClassName = "Orq2";
constexpr const char* s_InstanceLockName = "LumeronMutexUnique";

// A second copy ends before it opens any window: it says why on the standard
// error, and how a second copy is run beside the first.
void ReportSecondInstance()
{
    // The text includes the lock's path, so the player can see which lock is already held.
    const std::string text =
        "Salvorin 2 is already running: another copy holds the single-instance lock " +
        PlatformGetInstanceLockPath(s_InstanceLockName) +
        ".\nTo run a second copy on this machine, give it its own runtime and configuration folders, "
        "for example:\n"
        "  mkdir -p /tmp/salvorin2/config && mkdir -p -m 700 /tmp/salvorin2/run\n"
        "  XDG_CONFIG_HOME=/tmp/salvorin2/config XDG_RUNTIME_DIR=/tmp/salvorin2/run ./run.sh\n";
    PlatformDebugOutput(text.c_str());
}

// The registry's notices (a damaged file kept aside) go to the log, and to
// the debug output as before, where a player starting the game from a
// terminal reads them.
void LogRegistryNotice(const char* line)
{
    // LogLine is cleared first so that the notice is not joined to earlier text, and the flush
    // writes it out at once.
    LogLine.Clear();
    LogLine << line << "\r\n";
    LogFlush();
    PlatformRegistryNoticeToDebugOutput(line);
}

// Accelerator table 102: Alt+Enter toggles full screen.
constexpr SPlatformAccelerator s_Accelerators[] = {
    {PlatformVk_Return, true, static_cast<std::uint16_t>(AppCommandToggleFullscreen)}};

// With the Spanish main menu alone in the data folder, the game's language
// is Spanish.
void ApplySpanishDataSet()
{
    // The language is written only when the Spanish menu is present and the English one is absent;
    // otherwise the stored language stays as it was.
    if (FileExists("GameData\\Menus\\Menu\\MainMenu_es.Menu.Knv") &&
        !FileExists("GameData\\Menus\\Menu\\MainMenu_en.Menu.Knv"))
        PlatformRegSetValue(OrqRegistryKey, "Language", PlatformReg_String, "Espa\xF1ol");
}

s32 LowHalf(std::intptr_t lParam)
{
    // Takes the low 16 bits and sign-extends them through int16_t, so a position left of the
    // client area comes out negative: 0x0000FFFF gives -1.
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(lParam) & 0xFFFF);
}

s32 HighHalf(std::intptr_t lParam)
{
    // Takes the next 16 bits and sign-extends them the same way: 0xFFF60010 gives -10.
    return static_cast<std::int16_t>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFF);
}
} // namespace

std::intptr_t MainWndProc(PlatformWindowHandle window, u32 message, std::uintptr_t wParam,
                          std::intptr_t lParam)
{
    // Messages can arrive before Init has made the nodes, so every case below checks its getter
    // for null first.
    CApplication& app = CApplication::Get();
    const u32 lParam32 = static_cast<u32>(lParam);
    switch (message)
    {
    // The running game, game mode or editor is asked to leave, and the message still goes on to
    // the default procedure.
    case PlatformMsg_Destroy:
        app.OnMainWindowDestroyed();
        break;
    case PlatformMsg_Move:
        if (app.GetSettingsWindow() != nullptr)
            SystemWindowOnMove(app.GetSettingsWindow(), lParam32);
        break;
    case PlatformMsg_Size:
        // Minimised, or hidden by another window's maximise: the loop stops running frames until a
        // later size message sets the flag again.
        if (wParam == PlatformSize_Minimized || wParam == PlatformSize_MaxHide)
        {
            g_AppActive = 0;
        }
        else
        {
            g_AppActive = 1;
            if (app.GetSettingsWindow() != nullptr)
                SystemWindowOnSize(app.GetSettingsWindow(), static_cast<u32>(wParam), lParam32);
        }
        break;
    case PlatformMsg_KeyDown:
    case PlatformMsg_KeyUp:
    case PlatformMsg_Char:
        if (app.GetWindowKeyboard() != nullptr)
        {
            // Keyboard messages share one path; the message id picks the handler, and each handler
            // gets the same key code and flags.
            const auto handler = message == PlatformMsg_KeyDown ? &SystemKeyboardOnKeyDown
                                 : message == PlatformMsg_KeyUp ? &SystemKeyboardOnKeyUp
                                                                : &SystemKeyboardOnChar;
            handler(app.GetWindowKeyboard(), static_cast<u32>(wParam), lParam32);
        }
        break;
    case PlatformMsg_Command:
        // The command id is in the low word of wParam, where the accelerator puts it.
        if ((wParam & 0xFFFF) == AppCommandToggleFullscreen)
        {
            if (CVisionViewportDx8* viewport = app.GetViewport())
            {
                // The viewport's own flag chooses the direction, so the same command switches full
                // screen on and off.
                if (viewport->m_IsFullScreen != 0)
                    viewport->StopFullscreen();
                else
                    viewport->StartFullscreen();
            }
        }
        break;
    case PlatformMsg_MouseMove:
        if (app.GetMainWindow() != nullptr && app.GetWindowMouse() != nullptr)
        {
            u32 width = 0;
            u32 height = 0;
            // The current client size is passed along with the signed position.
            PlatformGetClientSize(window, width, height);
            SystemMouseOnMove(app.GetWindowMouse(), LowHalf(lParam), HighHalf(lParam), width, height);
        }
        break;
    default:
        break;
    }
    // Every message goes on to the default procedure, whether a case above handled it or not.
    return PlatformDefWindowProc(window, message, wParam, lParam);
}

int SalvorinWinMain(void* instance, const char* commandLine, s32 /*showCommand*/)
{
    // A zero result means another copy holds the lock. Nothing has been created yet, so nothing
    // needs releasing.
    if (PlatformAcquireInstanceLock(s_InstanceLockName) == 0)
    {
        ReportSecondInstance();
        return AppExitSecondInstance;
    }

    CApplication& app = CApplication::Get();
    // A null command line is read as empty. Switches are found as substrings after lower-casing,
    // so "/NoVideo" also matches.
    CFastString line(commandLine != nullptr ? commandLine : "");
    line.MakeLower();
    const char* text = line.GetText() != nullptr ? line.GetText() : "";
    const bool noVideo = std::strstr(text, "/novideo") != nullptr;
    app.m_NoMenuBackground = std::strstr(text, "/nomenubg") != nullptr ? 1 : 0;
    app.m_LogScores = std::strstr(text, "/logscores") != nullptr ? 1 : 0;
    app.m_DumpSchemes = std::strstr(text, "/dumpschemes") != nullptr ? 1 : 0;
    app.m_CommandLine.Set(text);

    // The notice hook is set before the first registry write below, so notices from that write
    // reach the log.
    SetPlatformRegistryNotice(&LogRegistryNotice);
    ApplySpanishDataSet();
    // Every text the game shows from its own code comes from these tables.
    COrqLanguages::Get().BuildBuiltInTables();

    // The video plays in its own window and message loop before the main window exists, and its
    // exit code is not used.
    if (!noVideo && FileExists("Orq2.mpeg"))
        PlayIntroVideo(instance, "Orq2.mpeg");

    app.m_InstanceHandle = instance;
    if (!PlatformRegisterWindowClass(s_MainWindowClassName, &MainWndProc))
    {
        PlatformMessageBox("Window Registration Failed!", "Error!", EPlatformMessageBoxIcon::Exclamation);
        // Each failure after the lock is taken releases the lock before returning 0.
        PlatformReleaseInstanceLock();
        return 0;
    }
    PlatformWindowHandle window =
        PlatformCreateWindow(s_MainWindowClassName, s_MainWindowClassName, 0, 0, 640, 480);
    if (window == nullptr)
    {
        PlatformMessageBox("Window Creation Failed!", "Error!", EPlatformMessageBoxIcon::Exclamation);
        PlatformUnregisterWindowClass(s_MainWindowClassName);
        PlatformReleaseInstanceLock();
        return 0;
    }

    // The flag is set to 1 again before the loop, since size messages from the video's window
    // could have changed it.
    g_AppActive = 1;
    app.m_WindowHandle = window;
    // Init relies on the window handle stored just above.
    app.Init();
    PlatformShowWindow(window);
    // StartGame has already called the exit function when it fails; 1 is returned only if that
    // function comes back.
    if (!app.StartGame())
        return 1;

    InstallExceptionTranslator();

    // Without a display nothing is presented, so nothing holds the frames
    // back: the loop sleeps out the rest of each frame period.
    const bool paced = PlatformWindowIsHeadless();
    SPlatformMessage message;
    // A peek that removes nothing gives message a value, so the loop's quit test has something to
    // read before the first message is taken.
    PlatformPeekMessage(message, false);
    while (message.m_Message != PlatformMsg_Quit)
    {
        // When active, a removing peek returns false on an empty queue. When inactive, the loop
        // blocks until a message arrives and counts it as taken, so no frame runs while minimised.
        const bool taken =
            g_AppActive != 0 ? PlatformPeekMessage(message, true) : (PlatformGetMessage(message), true);
        if (taken)
        {
            // A translated accelerator (Alt+Enter) is turned into the command message and is not
            // dispatched again.
            if (!PlatformTranslateAccelerator(window, s_Accelerators, 1, message))
            {
                PlatformTranslateMessage(message);
                PlatformDispatchMessage(message);
            }
        }
        else if (g_AppActive != 0)
        {
            // A frame runs only when the queue is empty, so waiting messages always go first.
            app.Tick();
            if (paced)
                app.WaitForFrameEnd();
        }
    }

    // Once the quit message has been read, the engines shut down before the window class is
    // unregistered and the lock released.
    app.Shutdown();
    PlatformUnregisterWindowClass(s_MainWindowClassName);
    PlatformReleaseInstanceLock();
    return 0;
}
