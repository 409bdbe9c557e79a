// The platform's main window and its message pump, shaped as the Win32 calls
// the shell makes: a window class with one window procedure, windows, a
// message queue read by peeking or waiting, an accelerator table, the quit
// message. Messages carry the Win32 numbers and packing (positions and sizes
// in the two 16-bit halves of lParam, the key code in wParam, the scan code in
// bits 16..23 of lParam, Alt in bit 29).
//
// Two backends: SDL2 (a real window made for OpenGL) and a headless one that
// has no display and is driven by a script of messages (tests, CI). The
// backend is chosen when the window class is registered: headless when
// SALVORIN_HEADLESS is set (not "0") or no display is present, unless a
// backend was selected explicitly.
//
// Everything runs on the main thread.
#pragma once

#include "platform/WindowHandle.h"

#include <cstdint>
#include <functional>

// Message numbers.
inline constexpr std::uint32_t PlatformMsg_Destroy = 0x0002;
inline constexpr std::uint32_t PlatformMsg_Move = 0x0003;
inline constexpr std::uint32_t PlatformMsg_Size = 0x0005;
// Asks the window to close: the default procedure destroys it.
inline constexpr std::uint32_t PlatformMsg_Close = 0x0010;
inline constexpr std::uint32_t PlatformMsg_Quit = 0x0012;
inline constexpr std::uint32_t PlatformMsg_KeyDown = 0x0100;
inline constexpr std::uint32_t PlatformMsg_KeyUp = 0x0101;
inline constexpr std::uint32_t PlatformMsg_Char = 0x0102;
inline constexpr std::uint32_t PlatformMsg_SysKeyDown = 0x0104;
inline constexpr std::uint32_t PlatformMsg_SysKeyUp = 0x0105;
inline constexpr std::uint32_t PlatformMsg_Command = 0x0111;
inline constexpr std::uint32_t PlatformMsg_MouseMove = 0x0200;

// wParam kinds of the size message.
inline constexpr std::uint32_t PlatformSize_Restored = 0;
inline constexpr std::uint32_t PlatformSize_Minimized = 1;
inline constexpr std::uint32_t PlatformSize_Maximized = 2;
inline constexpr std::uint32_t PlatformSize_MaxHide = 4;

// Key-message lParam bits.
inline constexpr std::uint32_t PlatformKeyBit_Alt = 1u << 29;
inline constexpr std::uint32_t PlatformKeyBit_Repeat = 1u << 30;
inline constexpr std::uint32_t PlatformKeyBit_Up = 1u << 31;

// A few Win32 key codes the pump itself uses.
inline constexpr std::uint32_t PlatformVk_Return = 0x0D;
inline constexpr std::uint32_t PlatformVk_Shift = 0x10;
inline constexpr std::uint32_t PlatformVk_Control = 0x11;
inline constexpr std::uint32_t PlatformVk_Menu = 0x12;
inline constexpr std::uint32_t PlatformVk_F10 = 0x79;

// The two 16-bit halves of lParam (low: x or width, high: y or height).
constexpr std::intptr_t PlatformMakeLParam(std::int32_t low, std::int32_t high)
{
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(high & 0xFFFF) << 16) |
                                      static_cast<std::uint32_t>(low & 0xFFFF));
}

struct SPlatformMessage
{
    PlatformWindowHandle m_Window = nullptr;
    std::uint32_t m_Message = 0;
    std::uintptr_t m_WParam = 0;
    std::intptr_t m_LParam = 0;
};

using PlatformWindowProc = std::intptr_t (*)(PlatformWindowHandle window, std::uint32_t message,
                                             std::uintptr_t wParam, std::intptr_t lParam);

// One accelerator: a key pressed with Alt (or without) gives a command.
struct SPlatformAccelerator
{
    std::uint32_t m_Vk;
    bool m_Alt;
    std::uint16_t m_Command;
};

enum class EPlatformWindowBackend
{
    Auto,
    Sdl,
    Headless,
};
// The backend the next registration takes (Auto: by the environment).
void PlatformSelectWindowBackend(EPlatformWindowBackend backend);
// True when the environment asks for no display (SALVORIN_HEADLESS, or
// neither DISPLAY nor WAYLAND_DISPLAY set).
bool PlatformEnvironmentIsHeadless();
// True while the registered class runs on the headless backend.
bool PlatformWindowIsHeadless();

// Starts the backend (SDL: its video subsystem) and records the class; false
// when the backend cannot start.
bool PlatformRegisterWindowClass(const char* className, PlatformWindowProc proc);
// Ends the backend; windows still open are destroyed first.
void PlatformUnregisterWindowClass(const char* className);

// A window of the registered class, hidden until shown; null on failure.
PlatformWindowHandle PlatformCreateWindow(const char* className, const char* title, std::int32_t x,
                                          std::int32_t y, std::int32_t width, std::int32_t height);
void PlatformShowWindow(PlatformWindowHandle window);
// Shows the window maximised.
void PlatformShowWindowMaximized(PlatformWindowHandle window);
void PlatformHideWindow(PlatformWindowHandle window);
// No caption and no frame: the client area is the whole window.
void PlatformSetWindowBorderless(PlatformWindowHandle window);
// Window style bits, with the Win32 values: visible, caption and frame, maximised.
inline constexpr std::uint32_t PlatformStyle_Visible = 0x10000000;
inline constexpr std::uint32_t PlatformStyle_Maximize = 0x01000000;
inline constexpr std::uint32_t PlatformStyle_Caption = 0x00C00000;
// The window's style bits; 0 for no window.
std::uint32_t PlatformGetWindowStyle(PlatformWindowHandle window);
// Frame, visibility and maximised state after the style bits.
void PlatformSetWindowStyle(PlatformWindowHandle window, std::uint32_t style);
// The window's position and client size.
struct SPlatformWindowRect
{
    std::int32_t m_X = 0;
    std::int32_t m_Y = 0;
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
};
// False for no window.
bool PlatformGetWindowRect(PlatformWindowHandle window, SPlatformWindowRect& rect);
// Moves the window and sizes its client area.
void PlatformSetWindowRect(PlatformWindowHandle window, const SPlatformWindowRect& rect);
// Paints the client area black with the picture (RGBA rows, top row first,
// width x height pixels) scaled into the rectangle at (x, y).
void PlatformPresentPicture(PlatformWindowHandle window, const std::uint8_t* rgba, std::uint32_t width,
                            std::uint32_t height, std::int32_t x, std::int32_t y, std::uint32_t destWidth,
                            std::uint32_t destHeight);
// Sends the destroy message to the window's procedure, then destroys it.
void PlatformDestroyWindow(PlatformWindowHandle window);
// The client area's size; false for no window.
bool PlatformGetClientSize(PlatformWindowHandle window, std::uint32_t& width, std::uint32_t& height);

// Takes the next message without waiting; false when none is waiting. With
// remove false the message stays in the queue.
bool PlatformPeekMessage(SPlatformMessage& message, bool remove);
// Waits for the next message; false when it is the quit message.
bool PlatformGetMessage(SPlatformMessage& message);
// A key-down matching an accelerator is sent to the window's procedure as the
// command message (wParam: 1 << 16 | command); true when it was one.
bool PlatformTranslateAccelerator(PlatformWindowHandle window, const SPlatformAccelerator* table,
                                  std::uint32_t count, const SPlatformMessage& message);
// Characters come with the backend's text input: nothing to translate.
void PlatformTranslateMessage(const SPlatformMessage& message);
// Hands the message to its window's procedure and returns the result.
std::intptr_t PlatformDispatchMessage(const SPlatformMessage& message);
// The default handling: the close message destroys the window; 0.
std::intptr_t PlatformDefWindowProc(PlatformWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                    std::intptr_t lParam);
// Appends a message to the queue.
void PlatformPostMessage(const SPlatformMessage& message);
// Appends the quit message with the exit code in wParam.
void PlatformPostQuitMessage(std::int32_t exitCode);

// Headless: the script is called whenever the queue is empty (waiting true
// when the caller waits for a message); it may post messages. A wait that
// still finds nothing ends as a quit message with exit code 0.
using PlatformHeadlessScript = std::function<void(bool waiting)>;
PlatformHeadlessScript SetPlatformHeadlessScript(PlatformHeadlessScript script);
