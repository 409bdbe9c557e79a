// Inside the window layer: the windows, the message queue and the two
// backends behind platform/Window.h.
#pragma once

#include "platform/Window.h"

#include <cstdint>
#include <string>

struct SPlatformWindow
{
    std::string m_Title;
    std::int32_t m_X = 0;
    std::int32_t m_Y = 0;
    std::uint32_t m_Width = 0; // client area
    std::uint32_t m_Height = 0;
    bool m_Visible = false;
    bool m_Maximized = false;
    bool m_Borderless = false;
    // The last picture presented: its rectangle and how many were.
    std::int32_t m_PictureX = 0;
    std::int32_t m_PictureY = 0;
    std::uint32_t m_PictureWidth = 0;
    std::uint32_t m_PictureHeight = 0;
    std::uint32_t m_PicturesPresented = 0;
    bool m_Destroying = false;
    void* m_Native = nullptr; // the backend's window
};

class IPlatformWindowBackend
{
public:
    virtual ~IPlatformWindowBackend() = default;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual bool Create(SPlatformWindow& window) = 0;
    virtual void Show(SPlatformWindow& window) = 0;
    virtual void ShowMaximized(SPlatformWindow& window) = 0;
    virtual void Hide(SPlatformWindow& window) = 0;
    virtual void SetBorderless(SPlatformWindow& window) = 0;
    // Gives the window its caption and frame back, out of the maximised state.
    virtual void SetBordered(SPlatformWindow& window) = 0;
    // Places the window at m_X, m_Y with the client size m_Width x m_Height.
    virtual void Place(SPlatformWindow& window) = 0;
    virtual void Present(SPlatformWindow& window, const std::uint8_t* rgba, std::uint32_t width,
                         std::uint32_t height) = 0;
    virtual void Destroy(SPlatformWindow& window) = 0;
    virtual void GetClientSize(SPlatformWindow& window, std::uint32_t& width, std::uint32_t& height) = 0;
    // Turns what the backend has into posted messages; waits for at least one
    // when asked to.
    virtual void Pump(bool wait) = 0;
};

IPlatformWindowBackend& GetPlatformSdlWindowBackend();

// The live window whose backend window is native, or null.
PlatformWindowHandle PlatformFindWindowOfNative(const void* native);
// True for a window not yet destroyed.
bool PlatformWindowIsLive(PlatformWindowHandle window);
// Messages waiting in the queue.
std::size_t PlatformQueuedMessageCount();
