// The window layer's windows and message queue, and its headless backend.
#include "platform/Window.h"

#include "platform/WindowBackend.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Headless backend: it keeps every state change in the SPlatformWindow fields and draws nothing.
// Client size is read back from m_Width and m_Height, so the headless size is whatever
// PlatformCreateWindow, PlatformSetWindowRect or a dispatched size message last stored.
class CHeadlessBackend : public IPlatformWindowBackend
{
public:
    bool Start() override { return true; }
    void Stop() override {}
    bool Create(SPlatformWindow&) override { return true; }
    void Show(SPlatformWindow& window) override { window.m_Visible = true; }
    void ShowMaximized(SPlatformWindow& window) override
    {
        window.m_Visible = true;
        window.m_Maximized = true;
    }
    void Hide(SPlatformWindow& window) override { window.m_Visible = false; }
    void SetBorderless(SPlatformWindow& window) override { window.m_Borderless = true; }
    // Clears m_Maximized as well as the border flag, the same way the SDL backend leaves the
    // maximised state when bordered. PlatformSetWindowStyle relies on this and applies the frame
    // before the visibility.
    void SetBordered(SPlatformWindow& window) override
    {
        window.m_Borderless = false;
        window.m_Maximized = false;
    }
    void Place(SPlatformWindow&) override {}
    void Present(SPlatformWindow&, const std::uint8_t*, std::uint32_t, std::uint32_t) override {}
    void Destroy(SPlatformWindow&) override {}
    void GetClientSize(SPlatformWindow& window, std::uint32_t& width, std::uint32_t& height) override
    {
        width = window.m_Width;
        height = window.m_Height;
    }
    void Pump(bool wait) override;

    // Called from Pump whenever the queue is empty. It may post messages; an empty function is
    // skipped.
    PlatformHeadlessScript m_Script;
};

// All state of the window layer. m_Backend is null while no class is registered, and most calls
// check that first. m_Windows owns every window, and a handle is the raw pointer to one of them.
// m_Queue is the first-in, first-out message queue.
struct SWindowLayer
{
    EPlatformWindowBackend m_Selected = EPlatformWindowBackend::Auto;
    IPlatformWindowBackend* m_Backend = nullptr;
    std::string m_ClassName;
    PlatformWindowProc m_Proc = nullptr;
    std::vector<std::unique_ptr<SPlatformWindow>> m_Windows;
    std::deque<SPlatformMessage> m_Queue;
    CHeadlessBackend m_Headless;
};

// Built on first use and shared by every function in this file and by the backends that post into
// it.
SWindowLayer& Layer()
{
    static SWindowLayer layer;
    return layer;
}

// A waiting pump that still finds the queue empty after the script has run posts a quit message.
// Without it, PlatformGetMessage would loop forever on a headless backend with nothing to report.
void CHeadlessBackend::Pump(bool wait)
{
    if (m_Script)
        m_Script(wait);
    if (wait && Layer().m_Queue.empty())
        PlatformPostQuitMessage(0);
}

// Unset and empty variables both count as not set.
bool EnvSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}
} // namespace

void PlatformSelectWindowBackend(EPlatformWindowBackend backend)
{
    Layer().m_Selected = backend;
}

// Any non-empty value except exactly "0" forces headless; for example "1" or "yes" does, while "0"
// or "" falls through to the display check.
bool PlatformEnvironmentIsHeadless()
{
    const char* headless = std::getenv("SALVORIN_HEADLESS");
    if (headless != nullptr && headless[0] != '\0' && std::strcmp(headless, "0") != 0)
        return true;
    return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
}

bool PlatformWindowIsHeadless()
{
    return Layer().m_Backend == &Layer().m_Headless;
}

// Only one class can be registered at a time: a second call fails until
// PlatformUnregisterWindowClass. Auto defers to PlatformEnvironmentIsHeadless, Headless forces the
// headless backend, and Sdl takes the SDL backend.
bool PlatformRegisterWindowClass(const char* className, PlatformWindowProc proc)
{
    SWindowLayer& layer = Layer();
    if (layer.m_Backend != nullptr)
        return false;
    bool headless = layer.m_Selected == EPlatformWindowBackend::Headless;
    if (layer.m_Selected == EPlatformWindowBackend::Auto)
        headless = PlatformEnvironmentIsHeadless();
    IPlatformWindowBackend* backend =
        headless ? static_cast<IPlatformWindowBackend*>(&layer.m_Headless) : &GetPlatformSdlWindowBackend();
    // Nothing is recorded when Start fails, so the layer stays unregistered and the call may be
    // retried.
    if (!backend->Start())
        return false;
    layer.m_Backend = backend;
    // A null name is stored as the empty string. Later calls compare the same way, so null and ""
    // name the same class.
    layer.m_ClassName = className ? className : "";
    layer.m_Proc = proc;
    layer.m_Queue.clear();
    return true;
}

void PlatformUnregisterWindowClass(const char* className)
{
    SWindowLayer& layer = Layer();
    // Only the registered class name unregisters; any other name is ignored.
    if (layer.m_Backend == nullptr || layer.m_ClassName != (className ? className : ""))
        return;
    // Each destroy erases its window from m_Windows, so this loop ends. Windows go newest first,
    // and all are gone before Stop, because PlatformDestroyWindow still calls into the backend.
    while (!layer.m_Windows.empty())
        PlatformDestroyWindow(layer.m_Windows.back().get());
    layer.m_Backend->Stop();
    layer.m_Backend = nullptr;
    layer.m_Proc = nullptr;
    layer.m_ClassName.clear();
    layer.m_Queue.clear();
}

PlatformWindowHandle PlatformCreateWindow(const char* className, const char* title, std::int32_t x,
                                          std::int32_t y, std::int32_t width, std::int32_t height)
{
    SWindowLayer& layer = Layer();
    // Negative sizes are refused before the cast to unsigned, which would otherwise turn -1 into a
    // huge width.
    if (layer.m_Backend == nullptr || layer.m_ClassName != (className ? className : "") || width < 0 ||
        height < 0)
        return nullptr;
    auto window = std::make_unique<SPlatformWindow>();
    window->m_Title = title ? title : "";
    window->m_X = x;
    window->m_Y = y;
    window->m_Width = static_cast<std::uint32_t>(width);
    window->m_Height = static_cast<std::uint32_t>(height);
    // On failure the unique_ptr frees the window, and it never becomes live.
    if (!layer.m_Backend->Create(*window))
        return nullptr;
    layer.m_Windows.push_back(std::move(window));
    return layer.m_Windows.back().get();
}

void PlatformShowWindow(PlatformWindowHandle window)
{
    if (PlatformWindowIsLive(window))
        Layer().m_Backend->Show(*window);
}

void PlatformShowWindowMaximized(PlatformWindowHandle window)
{
    if (PlatformWindowIsLive(window))
        Layer().m_Backend->ShowMaximized(*window);
}

void PlatformHideWindow(PlatformWindowHandle window)
{
    if (PlatformWindowIsLive(window))
        Layer().m_Backend->Hide(*window);
}

void PlatformSetWindowBorderless(PlatformWindowHandle window)
{
    if (PlatformWindowIsLive(window))
        Layer().m_Backend->SetBorderless(*window);
}

std::uint32_t PlatformGetWindowStyle(PlatformWindowHandle window)
{
    if (!PlatformWindowIsLive(window))
        return 0;
    // The caption bit stands for caption and frame together; it is set exactly when the window is
    // not borderless.
    std::uint32_t style = window->m_Borderless ? 0 : PlatformStyle_Caption;
    if (window->m_Visible)
        style |= PlatformStyle_Visible;
    if (window->m_Maximized)
        style |= PlatformStyle_Maximize;
    return style;
}

void PlatformSetWindowStyle(PlatformWindowHandle window, std::uint32_t style)
{
    if (!PlatformWindowIsLive(window))
        return;
    IPlatformWindowBackend& backend = *Layer().m_Backend;
    // The frame is applied before the visibility because SetBordered leaves the maximised state.
    // Maximising first would be undone by it.
    if ((style & PlatformStyle_Caption) != 0)
        backend.SetBordered(*window);
    else
        backend.SetBorderless(*window);
    // Visible takes precedence: without the visible bit the window is hidden, and the maximise bit
    // is ignored.
    if ((style & PlatformStyle_Visible) == 0)
        backend.Hide(*window);
    else if ((style & PlatformStyle_Maximize) != 0)
        backend.ShowMaximized(*window);
    else
        backend.Show(*window);
}

bool PlatformGetWindowRect(PlatformWindowHandle window, SPlatformWindowRect& rect)
{
    if (!PlatformWindowIsLive(window))
        return false;
    // The position comes from the recorded fields, while the size is asked of the backend; on SDL
    // that is the real window size.
    rect = {window->m_X, window->m_Y, 0, 0};
    Layer().m_Backend->GetClientSize(*window, rect.m_Width, rect.m_Height);
    return true;
}

void PlatformSetWindowRect(PlatformWindowHandle window, const SPlatformWindowRect& rect)
{
    if (!PlatformWindowIsLive(window))
        return;
    window->m_X = rect.m_X;
    window->m_Y = rect.m_Y;
    window->m_Width = rect.m_Width;
    window->m_Height = rect.m_Height;
    Layer().m_Backend->Place(*window);
}

void PlatformPresentPicture(PlatformWindowHandle window, const std::uint8_t* rgba, std::uint32_t width,
                            std::uint32_t height, std::int32_t x, std::int32_t y, std::uint32_t destWidth,
                            std::uint32_t destHeight)
{
    if (!PlatformWindowIsLive(window) || rgba == nullptr)
        return;
    // The destination rectangle is stored before Present because the SDL backend reads it from
    // these fields, not from the arguments.
    window->m_PictureX = x;
    window->m_PictureY = y;
    window->m_PictureWidth = destWidth;
    window->m_PictureHeight = destHeight;
    ++window->m_PicturesPresented;
    Layer().m_Backend->Present(*window, rgba, width, height);
}

void PlatformDestroyWindow(PlatformWindowHandle window)
{
    SWindowLayer& layer = Layer();
    // m_Destroying stops a second destroy of the same window that starts while the destroy message
    // is being handled, for example from the window procedure.
    if (!PlatformWindowIsLive(window) || window->m_Destroying)
        return;
    window->m_Destroying = true;
    if (layer.m_Proc)
        layer.m_Proc(window, PlatformMsg_Destroy, 0, 0);
    layer.m_Backend->Destroy(*window);
    // Queued messages for the window are dropped so no later peek or get hands out its freed
    // handle. The window is freed last, after the procedure and backend have used it.
    std::erase_if(layer.m_Queue, [&](const SPlatformMessage& m) { return m.m_Window == window; });
    std::erase_if(layer.m_Windows,
                  [&](const std::unique_ptr<SPlatformWindow>& w) { return w.get() == window; });
}

bool PlatformGetClientSize(PlatformWindowHandle window, std::uint32_t& width, std::uint32_t& height)
{
    if (!PlatformWindowIsLive(window))
        return false;
    Layer().m_Backend->GetClientSize(*window, width, height);
    return true;
}

// Liveness is membership in m_Windows. This is a linear search, so a stale or foreign pointer is
// rejected without being dereferenced.
bool PlatformWindowIsLive(PlatformWindowHandle window)
{
    const auto& windows = Layer().m_Windows;
    return window != nullptr &&
           std::any_of(windows.begin(), windows.end(),
                       [&](const std::unique_ptr<SPlatformWindow>& w) { return w.get() == window; });
}

PlatformWindowHandle PlatformFindWindowOfNative(const void* native)
{
    for (const auto& window : Layer().m_Windows)
        if (window->m_Native == native)
            return window.get();
    return nullptr;
}

std::size_t PlatformQueuedMessageCount()
{
    return Layer().m_Queue.size();
}

// Pumps the backend without waiting, and only when the queue is empty, so queued messages are
// always returned before new events are fetched.
bool PlatformPeekMessage(SPlatformMessage& message, bool remove)
{
    SWindowLayer& layer = Layer();
    if (layer.m_Queue.empty() && layer.m_Backend != nullptr)
        layer.m_Backend->Pump(false);
    if (layer.m_Queue.empty())
        return false;
    message = layer.m_Queue.front();
    if (remove)
        layer.m_Queue.pop_front();
    return true;
}

bool PlatformGetMessage(SPlatformMessage& message)
{
    SWindowLayer& layer = Layer();
    // Without a backend the call returns a quit message at once instead of blocking. Otherwise
    // each pump may add messages or, when headless, the quit message.
    while (layer.m_Queue.empty())
    {
        if (layer.m_Backend == nullptr)
        {
            message = SPlatformMessage{nullptr, PlatformMsg_Quit, 0, 0};
            return false;
        }
        layer.m_Backend->Pump(true);
    }
    message = layer.m_Queue.front();
    layer.m_Queue.pop_front();
    // A quit message is still removed from the queue and copied out. Its wParam carries the exit
    // code.
    return message.m_Message != PlatformMsg_Quit;
}

bool PlatformTranslateAccelerator(PlatformWindowHandle window, const SPlatformAccelerator* table,
                                  std::uint32_t count, const SPlatformMessage& message)
{
    if (message.m_Message != PlatformMsg_KeyDown && message.m_Message != PlatformMsg_SysKeyDown)
        return false;
    // Alt must match exactly: an entry without Alt does not fire for the same key pressed with
    // Alt.
    const bool alt = (static_cast<std::uint32_t>(message.m_LParam) & PlatformKeyBit_Alt) != 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (table[i].m_Vk == message.m_WParam && table[i].m_Alt == alt)
        {
            // A matching key is reported as handled even when the window is not live or no
            // procedure is set. Command 5 arrives as wParam 0x10005.
            if (PlatformWindowIsLive(window) && Layer().m_Proc)
                Layer().m_Proc(window, PlatformMsg_Command, (1u << 16) | table[i].m_Command, 0);
            return true;
        }
    }
    return false;
}

void PlatformTranslateMessage(const SPlatformMessage&) {}

std::intptr_t PlatformDispatchMessage(const SPlatformMessage& message)
{
    SWindowLayer& layer = Layer();
    if (!PlatformWindowIsLive(message.m_Window) || layer.m_Proc == nullptr)
        return 0;
    // Only the headless backend stores sizes here, because its GetClientSize reads these fields.
    // For example, lParam 0x01E00280 gives width 640 and height 480. Minimised and hidden size
    // messages carry 0 x 0 and are not stored.
    if (message.m_Message == PlatformMsg_Size && message.m_WParam != PlatformSize_Minimized &&
        message.m_WParam != PlatformSize_MaxHide && PlatformWindowIsHeadless())
    {
        message.m_Window->m_Width = static_cast<std::uint32_t>(message.m_LParam) & 0xFFFF;
        message.m_Window->m_Height = (static_cast<std::uint32_t>(message.m_LParam) >> 16) & 0xFFFF;
    }
    if (message.m_Message == PlatformMsg_Move)
    {
        // Each half is read as a signed 16-bit value, so a low half of 0xFFF6 becomes x = -10 on a
        // screen left of the primary one.
        message.m_Window->m_X = static_cast<std::int16_t>(message.m_LParam & 0xFFFF);
        message.m_Window->m_Y = static_cast<std::int16_t>((message.m_LParam >> 16) & 0xFFFF);
    }
    return layer.m_Proc(message.m_Window, message.m_Message, message.m_WParam, message.m_LParam);
}

std::intptr_t PlatformDefWindowProc(PlatformWindowHandle window, std::uint32_t message, std::uintptr_t,
                                    std::intptr_t)
{
    if (message == PlatformMsg_Close)
        PlatformDestroyWindow(window);
    return 0;
}

void PlatformPostMessage(const SPlatformMessage& message)
{
    Layer().m_Queue.push_back(message);
}

void PlatformPostQuitMessage(std::int32_t exitCode)
{
    // The exit code goes through uint32_t first, so -1 becomes 0xFFFFFFFF rather than being
    // sign-extended to the full pointer width.
    PlatformPostMessage(SPlatformMessage{
        nullptr, PlatformMsg_Quit, static_cast<std::uintptr_t>(static_cast<std::uint32_t>(exitCode)), 0});
}

PlatformHeadlessScript SetPlatformHeadlessScript(PlatformHeadlessScript script)
{
    // Returns the previous script so a caller can put it back.
    return std::exchange(Layer().m_Headless.m_Script, std::move(script));
}
