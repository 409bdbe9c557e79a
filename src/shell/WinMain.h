// The process: the single-instance guard, the command-line switches, the
// Spanish data set's language, the intro video, the 640 x 480 main window
// "Orq2", the application object, then the message loop that lets the
// application run one frame whenever no message is waiting.
#pragma once

#include "foundation/base/MwTypes.h"
#include "platform/Window.h"

#include <cstdint>

// The active flag: 1 while the main window is neither minimised nor hidden.
extern u32 g_AppActive;

// The accelerator command that toggles full screen (Alt+Enter).
inline constexpr u32 AppCommandToggleFullscreen = 35000;

// The exit code of a second copy that finds the single-instance lock held.
inline constexpr int AppExitSecondInstance = 2;

// The process entry; returns 0 (1 when the game could not start and the exit
// function returned; AppExitSecondInstance for a second copy, which says why
// on the standard error).
int SalvorinWinMain(void* instance, const char* commandLine, s32 showCommand);

// The main window's procedure.
std::intptr_t MainWndProc(PlatformWindowHandle window, u32 message, std::uintptr_t wParam,
                          std::intptr_t lParam);
