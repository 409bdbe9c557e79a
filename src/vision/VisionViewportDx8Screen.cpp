// CVisionViewportDx8: switching between windowed and full-screen
// presentation, and the gamma ramp.
#include "foundation/base/Log.h"
#include "platform/Window.h"
#include "system/SystemWindow.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>

namespace
{
// The full-screen flag of the main window node and of its settings window.
void SetWindowFullScreen(CSystemWindow* window, u32 flag)
{
    if (window == nullptr)
        return;
    window->m_IsFullScreen = flag;
    if (CSystemWindow* settings = window->GetSettingsWindow())
        settings->m_IsFullScreen = flag;
}
} // namespace

u32 CVisionViewportDx8::EnterFullscreenWindow()
{
    // The flag is set first because SetupPresentParameters reads it: StopFullscreen clears it
    // before rebuilding windowed parameters and sets it back to rebuild full-screen ones.
    m_IsFullScreen = 1;
    ClampFullScreenChoice();
    const SDisplayMode* mode = GetFullScreenMode();
    if (mode != nullptr)
    {
        m_DeviceInfo.m_Width = mode->m_Words[0];
        m_DeviceInfo.m_Height = mode->m_Words[1];
    }
    // A mode word of 1 selects 32-bit colour; any other value selects 16.
    m_ColorBits = m_FullScreenModeWord == 1 ? 32 : 16;
    SetWindowFullScreen(m_Window, 1);
    // The settings window also takes the mode's size, beyond the flag SetWindowFullScreen gave it.
    if (mode != nullptr && m_Window != nullptr && m_Window->GetSettingsWindow() != nullptr)
    {
        m_Window->GetSettingsWindow()->m_SizeX = mode->m_Words[0];
        m_Window->GetSettingsWindow()->m_SizeY = mode->m_Words[1];
    }
    // The window keeps its place, without caption or frame; its style and
    // rectangle come back when full screen ends.
    if (m_FocusWindow != nullptr)
    {
        PlatformGetWindowRect(m_FocusWindow, m_SavedWindowRect);
        m_SavedWindowStyle = PlatformGetWindowStyle(m_FocusWindow);
        PlatformSetWindowStyle(m_FocusWindow, PlatformStyle_Visible);
        PlatformSetWindowRect(m_FocusWindow, m_SavedWindowRect);
    }
    // A result of 0 means the parameters could not be built, as StopFullscreen treats it.
    return SetupPresentParameters(nullptr);
}

u32 CVisionViewportDx8::StartFullscreen()
{
    // Already full screen: returns 0, the same value as a failure, and changes nothing.
    if (m_IsFullScreen != 0)
        return 0;
    if (!m_D3D)
    {
        // A viewport that never made its device only keeps the choice.
        EnterFullscreenWindow();
        // Returns 1 whatever EnterFullscreenWindow returned.
        return 1;
    }
    EnterFullscreenWindow();
    const u32 result = ResizeDevice();
    if (result != 0 && m_FocusWindow != nullptr)
        PlatformShowWindowMaximized(m_FocusWindow);

    const SDisplayMode* mode = GetFullScreenMode();
    LogLine.Clear();
    LogLine.AppendFormat("StartFullscreen %ux%u in %ub", mode != nullptr ? mode->m_Words[0] : 0,
                         mode != nullptr ? mode->m_Words[1] : 0, m_ColorBits);
    if (m_RefreshRate != 0)
        LogLine.AppendFormat(" at %uHz", m_RefreshRate);
    if (m_MultiSampleIndex != 0)
        LogLine.AppendFormat(" with Antialias(x%u)", m_PresentParams.m_MultiSampleType);
    LogLine << (result != 0 ? " ---> Succeded" : " ---> Fail") << "\r\n";
    LogFlush();
    // The flag is still 1 here, so StopFullscreen returns to windowed and restores the saved style
    // and rectangle, unless m_FailLeaveFullscreen is set.
    if (result == 0)
        StopFullscreen();
    return result;
}

void CVisionViewportDx8::StopFullscreen()
{
    if (m_IsFullScreen == 0 || m_FailLeaveFullscreen)
        return;
    m_IsFullScreen = 0;
    if (m_D3D)
    {
        CFastString message;
        // If windowed parameters fail, full-screen ones are rebuilt and the window keeps its
        // full-screen style; the message is discarded.
        if (SetupPresentParameters(&message) == 0)
        {
            m_IsFullScreen = 1;
            SetupPresentParameters(nullptr);
            return;
        }
        // The resize result is not checked; the windows revert either way.
        ResizeDevice();
    }
    SetWindowFullScreen(m_Window, 0);
    if (m_FocusWindow != nullptr)
    {
        PlatformSetWindowStyle(m_FocusWindow, m_SavedWindowStyle);
        PlatformSetWindowRect(m_FocusWindow, m_SavedWindowRect);
    }
}

void CVisionViewportDx8::SetGamma(f32 brightness, f32 contrast, f32 gamma)
{
    brightness = std::clamp(brightness, -1.f, 1.f);
    contrast = std::clamp(contrast, -1.f, 1.f);
    gamma = std::clamp(gamma, -1.f, 1.f);
    // Positive contrast raises the slope toward 50 at 1 (1/(1-0.98)); negative contrast lowers it
    // toward 0 at -1. For example, contrast 0.5 gives k ≈ 1.96.
    const f32 k = contrast > 0.f ? 1.f / (1.f - 0.98f * contrast) : 1.f + contrast;
    // This keeps the middle of the ramp at 0.5 before brightness is added: with k = 2, offset =
    // -0.5, so t runs from -0.5 to 1.5.
    const f32 offset = 0.5f - 0.5f * k + brightness;
    const f32 q = gamma > 0.f ? 1.f / (1.f - 0.98f * gamma) : 1.f + gamma;
    SRenderGammaRamp ramp{};
    for (u32 i = 0; i < 256; ++i)
    {
        const f32 t = offset + static_cast<f32>(i) * k / 255.f;
        // With q = 1 the curve is linear; t = 0 gives 0 and t = 1 gives 65535 for any q. The clamp
        // saturates values of t outside 0 to 1.
        const f32 v = std::clamp(65535.f * (1.f - q) * t * t + 65535.f * q * t, 0.f, 65535.f);
        ramp.m_Red[i] = ramp.m_Green[i] = ramp.m_Blue[i] = static_cast<u16>(v);
    }
    // Without a device the clamped values are still stored, but no ramp is applied.
    if (m_Device)
        m_Device->SetGammaRamp(0, ramp);
    m_FullScreenBrightness = brightness;
    m_FullScreenContrast = contrast;
    m_FullScreenGamma = gamma;
}
