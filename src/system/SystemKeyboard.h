// CSystemKeyboard: the state of the keyboard as the window's messages give
// it: for each of the 93 keys of the engine (engine key codes 0..92) whether
// it is down and whether it was struck, the two lock keys, and the queue of
// key events in order (typed text and editing keys). The window keyboard is
// written by the window procedure; the game keyboard copies it once a frame
// and computes the strokes.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/param/MwMemberInfo.h"
#include "system/NodSystem.h"

class CSystemWindow;

// One key event: the engine key code (for a key without one, its Win32 key
// code; -1 while not known), the character (0 while not known) and the scan
// code (bits 16..23 of the message's lParam).
struct SSystemKeyEvent
{
    s32 m_Code = -1;
    u8 m_Char = 0;
    u8 m_ScanCode = 0;
};

inline constexpr u32 SystemKeyCount = 93;

// The key name of an engine key code ("Enter" ... "Square"); null beyond 92.
const char* GetSystemKeyName(u32 code);
// The Win32 key code of an engine key code; 0 beyond 92.
u32 GetSystemKeyVk(u32 code);
// The engine key code of a Win32 key code; -1 for a key without one.
s32 GetSystemKeyCodeOfVk(u32 vk);

class CSystemKeyboard : public CNodSystem
{
    MW_DECLARE_CLASS(CSystemKeyboard, 0x0B002000)
    MW_DECLARE_MEMBERS();

public:
    CSystemKeyboard();
    ~CSystemKeyboard() override;

    // The source keyboard is the source window's; without one nothing
    // happens. Strokes against it, a copy of its state, then its queue and
    // its strokes are emptied.
    void Update() override;
    // IsStroke = down there, or gone down there since the last update (a
    // tap shorter than a frame), and not down here. Update then clears the
    // source's strokes.
    void UpdateStrokes(CSystemKeyboard* source);
    // The down states, the lock flags and an exact copy of the event queue.
    void CopyState(CSystemKeyboard* source);
    // Every key up and unstruck; the lock flags from the platform.
    void Reset();

    u32 IsDown(u32 code) const { return code < SystemKeyCount ? m_KeyWords[2 * code] : 0; }
    u32 IsStroke(u32 code) const { return code < SystemKeyCount ? m_KeyWords[2 * code + 1] : 0; }
    const CFastBuffer<SSystemKeyEvent>& GetEvents() const { return m_Events; }
    CFastBuffer<SSystemKeyEvent>& GetEvents() { return m_Events; }
    CSystemWindow* GetSourceWindow() const { return m_SourceWindow; }
    void SetSourceWindow(CSystemWindow* window) { m_SourceWindow = window; }

    u32 m_IsOnVkNumlock;
    u32 m_IsOnVkCapslock;

private:
    friend void SystemKeyboardOnKeyDown(CSystemKeyboard*, u32, u32);
    friend void SystemKeyboardOnKeyUp(CSystemKeyboard*, u32, u32);

    CSystemWindow* m_SourceWindow; // not owned
    // Per engine key code: IsDown at 2 x code, IsStroke at 2 x code + 1.
    u32 m_KeyWords[2 * SystemKeyCount];
    CFastBuffer<SSystemKeyEvent> m_Events;
};

// Window procedure entry points writing the window keyboard (wParam: the
// Win32 key code, or the character in its low byte; lParam: the message's,
// with the scan code in bits 16..23).
// Key down (auto-repeats too): a listed key is down and struck; the queue's
// last record takes the code when it waits for it (same scan code, code -1),
// else a record {code, 0, scan code} is appended.
void SystemKeyboardOnKeyDown(CSystemKeyboard* keyboard, u32 wParam, u32 lParam);
// Key up: a listed key is no longer down; strokes and queue are untouched.
void SystemKeyboardOnKeyUp(CSystemKeyboard* keyboard, u32 wParam, u32 lParam);
// Character: the queue's last record takes it when it waits for it (same
// scan code, character 0), else a record {-1, character, scan code}.
void SystemKeyboardOnChar(CSystemKeyboard* keyboard, u32 wParam, u32 lParam);
