// CSystemWindow: the state of a window as its messages give it: size,
// position, their change flags, the ratio of the size, the status text and
// the full-screen flag. The settings window is written by the window
// procedure; the main window node takes its values over once a frame.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/param/MwMemberInfo.h"
#include "system/NodSystem.h"

class CSystemKeyboard;
class CSystemMouse;

class CSystemWindow : public CNodSystem
{
    MW_DECLARE_CLASS(CSystemWindow, 0x0B003000)
    MW_DECLARE_MEMBERS();

public:
    // The ratio of a window without height.
    static constexpr f32 NoHeightRatio = 0.12345679f;

    CSystemWindow();
    ~CSystemWindow() override;

    // Without a settings window nothing happens. Else ApplySettings, and on a
    // change of size or position Ratio = SizeX / SizeY.
    void Update() override;
    // Copies the change flags, the first extra flag, the full-screen flag and
    // the further word; on a change the size and position too, and the
    // settings window's change flags are cleared.
    void ApplySettings(CSystemWindow* settings);
    void SetHwnd(void* handle) { m_Hwnd = handle; }
    void* GetHwnd() const { return m_Hwnd; }

    CSystemMouse* GetSourceMouse() const { return m_SourceMouse; }
    void SetSourceMouse(CSystemMouse* mouse) { m_SourceMouse = mouse; }
    CSystemKeyboard* GetSourceKeyboard() const { return m_SourceKeyboard; }
    void SetSourceKeyboard(CSystemKeyboard* keyboard) { m_SourceKeyboard = keyboard; }
    CSystemWindow* GetSettingsWindow() const { return m_SettingsWindow; }
    void SetSettingsWindow(CSystemWindow* settings) { m_SettingsWindow = settings; }

    u32 m_SizeX;
    u32 m_SizeY;
    u32 m_PosX;
    u32 m_PosY;
    f32 m_Ratio;
    u32 m_HasSizeChanged;
    u32 m_HasPosChanged;
    u32 m_ExtraFlag1; // copied from the settings window on every update
    u32 m_ExtraFlag2; // not copied
    CFastString m_StatusString;
    u32 m_IsFullScreen;
    u32 m_ExtraWord;      // copied from the settings window on every update
    u32 m_FrameCount = 0; // raised by the viewport at every frame begin

private:
    CSystemMouse* m_SourceMouse;       // not owned: the window mouse
    CSystemKeyboard* m_SourceKeyboard; // not owned: the window keyboard
    CSystemWindow* m_SettingsWindow;   // not owned
    void* m_Hwnd;                      // opaque platform handle
};

// Window procedure entry points writing the settings window.
// The kinds of size message that leave the window unchanged.
inline constexpr u32 SystemSizeMinimized = 1;
inline constexpr u32 SystemSizeMaxHide = 4;
// The size message (kind, lParam): the size and HasSizeChanged, unless the
// window was minimised or hidden by another one's maximisation. Answers
// whether the application is active.
bool SystemWindowOnSize(CSystemWindow* settings, u32 kind, u32 lParam);
// The move message (lParam): the position and HasPosChanged.
void SystemWindowOnMove(CSystemWindow* settings, u32 lParam);
