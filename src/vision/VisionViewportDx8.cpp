#include "vision/VisionViewportDx8.h"

#include "foundation/base/Log.h"
#include "system/SystemWindow.h"

VisionViewportDefaultsHook g_VisionViewportDefaultsHook = nullptr;
u32 g_VisionShaderCopy = 1;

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

CVisionViewportDx8::CVisionViewportDx8(CSystemWindow* window) : m_Window(window) {}

CVisionViewportDx8::~CVisionViewportDx8() = default;

void CVisionViewportDx8::CreateDevice()
{
    if (m_DisplayModes.empty())
    {
        LogLine.Clear();
        LogLine << "No display modes found.\r\n";
        LogFlush();
    }
    if (g_VisionViewportDefaultsHook)
    {
        u32 result = 0;
        g_VisionViewportDefaultsHook(this, &result);
    }
}

const CVisionViewportDx8::SDisplayMode* CVisionViewportDx8::GetFullScreenMode() const
{
    return m_FullScreenModeIndex < m_DisplayModes.size() ? &m_DisplayModes[m_FullScreenModeIndex] : nullptr;
}

void CVisionViewportDx8::StartFullscreen()
{
    const SDisplayMode* mode = GetFullScreenMode();
    m_IsFullScreen = 1;
    SetWindowFullScreen(m_Window, 1);
    if (mode != nullptr)
    {
        LogLine.Clear();
        LogLine.AppendFormat("Full screen mode: %ux%u\r\n", mode->m_Words[0], mode->m_Words[1]);
        LogFlush();
        if (m_Window != nullptr && m_Window->GetSettingsWindow() != nullptr)
        {
            m_Window->GetSettingsWindow()->m_SizeX = mode->m_Words[0];
            m_Window->GetSettingsWindow()->m_SizeY = mode->m_Words[1];
        }
    }
}

void CVisionViewportDx8::StopFullscreen()
{
    if (m_IsFullScreen == 0 || m_FailLeaveFullscreen)
        return;
    m_IsFullScreen = 0;
    SetWindowFullScreen(m_Window, 0);
}

u32 CVisionViewportDx8::Restore()
{
    ++m_RestoreCount;
    return m_DeviceUsable ? 1 : 0;
}
