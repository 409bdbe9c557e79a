// CVisionViewportDx8: the Direct3D viewport of a window. Least form: what the
// application and the window procedure use of it (the display-mode list, the
// full-screen state and its switches, the fields the viewport-defaults hook
// writes, the restore operation); the renderer completes it in place.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"

#include <vector>

class CSystemWindow;
class CVisionViewportDx8;

// The process-wide viewport-defaults hook (null by default): called once
// while a viewport creates its device, after it has listed its display modes,
// with the viewport and a result word.
using VisionViewportDefaultsHook = void (*)(CVisionViewportDx8* viewport, u32* result);
extern VisionViewportDefaultsHook g_VisionViewportDefaultsHook;
// The shader-copy option, read when a shader's device record is made.
extern u32 g_VisionShaderCopy;

class CVisionViewportDx8 : public CMwNod
{
public:
    // One display mode: twelve words, width and height first.
    struct SDisplayMode
    {
        u32 m_Words[12];
    };

    // The viewport of the main window node (not counted).
    explicit CVisionViewportDx8(CSystemWindow* window);
    ~CVisionViewportDx8() override;

    // Lists the display modes (the least form keeps those it was given; an
    // empty list logs "No display modes found."), then runs the defaults hook.
    void CreateDevice();
    // Full screen in the chosen mode: the viewport's flag, the main window
    // node's and its settings window's full-screen flags to 1, the mode's
    // size into the settings window's SizeX and SizeY.
    void StartFullscreen();
    // Back to windowed mode; nothing when not in full screen. When the switch
    // succeeds the three flags return to 0; when it fails all stay 1.
    void StopFullscreen();
    // Re-creates the device records of the shaders marked for restoration:
    // 1, or 0 when the device is not usable.
    u32 Restore();

    CSystemWindow* GetWindow() const { return m_Window; }
    const SDisplayMode* GetFullScreenMode() const;

    std::vector<SDisplayMode> m_DisplayModes;
    u32 m_IsFullScreen = 0;
    f32 m_ClearColor[4] = {0.f, 0.f, 0.f, 0.f}; // red, green, blue, alpha
    u32 m_FullScreenModeIndex = 0;
    u32 m_FullScreenModeWord = 0; // the word after FullScreenModeIndex
    u32 m_FullScreenMultiSample = 0;
    u32 m_BytesUsedByIndexation = 0;
    u32 m_IndexationWord = 0; // the word after BytesUsedByIndexation
    // Least form: whether the device is usable, whether leaving full screen
    // fails, and the calls made to Restore.
    bool m_DeviceUsable = true;
    bool m_FailLeaveFullscreen = false;
    u32 m_RestoreCount = 0;

private:
    CSystemWindow* m_Window;
};
