// SDL2 backend of the window layer: the window (made for OpenGL), its events
// turned into the messages of platform/Window.h, the lock keys.
#include "platform/Cp1252.h"
#include "platform/SdlInit.h"
#include "platform/SystemInfo.h"
#include "platform/WindowBackend.h"

#include <SDL.h>

#include <string>
#include <utility>

namespace
{
// Win32 key codes of the SDL keys (0: a key the engine is not told of).
std::uint32_t VkOfSdlKey(SDL_Keycode key)
{
    // SDL keycodes for letters and digits are contiguous lowercase ASCII, so an offset maps each
    // range: SDLK_c is 'c' - 'a' = 2 past SDLK_a and gives 0x41 + 2 = 0x43.
    if (key >= SDLK_a && key <= SDLK_z)
        return 0x41 + static_cast<std::uint32_t>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return 0x30 + static_cast<std::uint32_t>(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return 0x70 + static_cast<std::uint32_t>(key - SDLK_F1);
    // Only keypad 1 to 9 form this range; keypad 0 is handled in the switch below.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return 0x61 + static_cast<std::uint32_t>(key - SDLK_KP_1);
    switch (key)
    {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 0x0D;
    case SDLK_SPACE:
        return 0x20;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return PlatformVk_Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return PlatformVk_Control;
    // Both Alt keys give the same code as PlatformVk_Menu, which TranslateKey treats as holding
    // Alt.
    case SDLK_LALT:
    case SDLK_RALT:
        return PlatformVk_Menu;
    case SDLK_ESCAPE:
        return 0x1B;
    case SDLK_UP:
        return 0x26;
    case SDLK_RIGHT:
        return 0x27;
    case SDLK_LEFT:
        return 0x25;
    case SDLK_DOWN:
        return 0x28;
    case SDLK_PAGEUP:
        return 0x21;
    case SDLK_PAGEDOWN:
        return 0x22;
    case SDLK_TAB:
        return 0x09;
    case SDLK_KP_0:
        return 0x60;
    case SDLK_KP_PLUS:
        return 0x6B;
    case SDLK_KP_MINUS:
        return 0x6D;
    case SDLK_KP_MULTIPLY:
        return 0x6A;
    case SDLK_KP_DIVIDE:
        return 0x6F;
    case SDLK_KP_PERIOD:
        return 0x6E;
    case SDLK_BACKSPACE:
        return 0x08;
    case SDLK_DELETE:
        return 0x2E;
    case SDLK_HOME:
        return 0x24;
    case SDLK_END:
        return 0x23;
    case SDLK_INSERT:
        return 0x2D;
    case SDLK_PAUSE:
        return 0x13;
    case SDLK_CAPSLOCK:
        return 0x14;
    case SDLK_NUMLOCKCLEAR:
        return 0x90;
    case SDLK_SCROLLLOCK:
        return 0x91;
    case SDLK_PRINTSCREEN:
        return 0x2C;
    case SDLK_SEMICOLON:
        return 0xBA;
    case SDLK_EQUALS:
        return 0xBB;
    case SDLK_COMMA:
        return 0xBC;
    case SDLK_MINUS:
        return 0xBD;
    case SDLK_PERIOD:
        return 0xBE;
    case SDLK_SLASH:
        return 0xBF;
    case SDLK_BACKQUOTE:
        return 0xC0;
    case SDLK_LEFTBRACKET:
        return 0xDB;
    case SDLK_BACKSLASH:
        return 0xDC;
    case SDLK_RIGHTBRACKET:
        return 0xDD;
    case SDLK_QUOTE:
        return 0xDE;
    case SDLK_EXCLAIM:
        return 0xDF;
    case SDLK_LESS:
        return 0xE2;
    default:
        return 0;
    }
}

class CSdlBackend : public IPlatformWindowBackend
{
public:
    // Start and Stop are a pair: Stop undoes these steps in reverse order. The lock-key query is
    // replaced with one that reads SDL's modifier state, and the earlier query is kept so Stop can
    // restore it.
    bool Start() override
    {
        if (!PlatformSdlInitSubSystem(SDL_INIT_VIDEO))
            return false;
        m_PreviousLockQuery = SetPlatformLockKeyQuery(
            [](EPlatformLockKey key)
            {
                const SDL_Keymod mod = SDL_GetModState();
                return (mod & (key == EPlatformLockKey::NumLock ? KMOD_NUM : KMOD_CAPS)) != 0;
            });
        // Text input must be on for SDL to send the text events that TranslateText turns into
        // character messages.
        SDL_StartTextInput();
        // Clears the scan code left over from an earlier registration, so no character message
        // takes a stale one.
        m_LastScanCode = 0;
        return true;
    }

    void Stop() override
    {
        SDL_StopTextInput();
        SetPlatformLockKeyQuery(std::move(m_PreviousLockQuery));
        m_PreviousLockQuery = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Create(SPlatformWindow& window) override
    {
        // The dummy driver (no display) has no OpenGL.
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool dummy = driver != nullptr && std::string(driver) == "dummy";
        // The window is always created hidden, matching PlatformCreateWindow's contract, and is
        // asked for OpenGL only when the driver is not dummy.
        const Uint32 flags = (dummy ? 0u : static_cast<Uint32>(SDL_WINDOW_OPENGL)) | SDL_WINDOW_HIDDEN;
        SDL_Window* native =
            SDL_CreateWindow(PlatformCp1252ToUtf8(window.m_Title).c_str(), window.m_X, window.m_Y,
                             static_cast<int>(window.m_Width), static_cast<int>(window.m_Height), flags);
        // m_Native is stored even when it is null; the false result then makes
        // PlatformCreateWindow drop the window.
        window.m_Native = native;
        return native != nullptr;
    }

    void Show(SPlatformWindow& window) override
    {
        SDL_ShowWindow(static_cast<SDL_Window*>(window.m_Native));
        window.m_Visible = true;
    }

    void ShowMaximized(SPlatformWindow& window) override
    {
        // Shows before maximising, so a hidden window becomes visible in its maximised state.
        Show(window);
        SDL_MaximizeWindow(static_cast<SDL_Window*>(window.m_Native));
        window.m_Maximized = true;
    }

    void Hide(SPlatformWindow& window) override
    {
        SDL_HideWindow(static_cast<SDL_Window*>(window.m_Native));
        window.m_Visible = false;
    }

    void SetBorderless(SPlatformWindow& window) override
    {
        SDL_SetWindowBordered(static_cast<SDL_Window*>(window.m_Native), SDL_FALSE);
        window.m_Borderless = true;
    }

    void SetBordered(SPlatformWindow& window) override
    {
        auto* native = static_cast<SDL_Window*>(window.m_Native);
        // Restores first so the window leaves the maximised state before it gets its frame back,
        // which is why m_Maximized is cleared with it.
        SDL_RestoreWindow(native);
        SDL_SetWindowBordered(native, SDL_TRUE);
        window.m_Borderless = false;
        window.m_Maximized = false;
    }

    void Place(SPlatformWindow& window) override
    {
        auto* native = static_cast<SDL_Window*>(window.m_Native);
        SDL_SetWindowPosition(native, window.m_X, window.m_Y);
        SDL_SetWindowSize(native, static_cast<int>(window.m_Width), static_cast<int>(window.m_Height));
    }

    // Through the window's own surface: black, then the picture scaled into
    // its rectangle.
    void Present(SPlatformWindow& window, const std::uint8_t* rgba, std::uint32_t width,
                 std::uint32_t height) override
    {
        auto* native = static_cast<SDL_Window*>(window.m_Native);
        // Draws in software on the window's own surface. When SDL cannot give one, nothing is
        // drawn and the picture is dropped.
        SDL_Surface* target = SDL_GetWindowSurface(native);
        if (target == nullptr)
            return;
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        // The surface wraps the caller's pixels without copying them, with four bytes per pixel
        // and a row pitch of width * 4. It is freed before returning, so rgba only has to outlive
        // this call.
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(rgba), static_cast<int>(width), static_cast<int>(height), 32,
            static_cast<int>(width * 4), SDL_PIXELFORMAT_RGBA32);
        if (picture != nullptr)
        {
            SDL_Rect rect = {window.m_PictureX, window.m_PictureY, static_cast<int>(window.m_PictureWidth),
                             static_cast<int>(window.m_PictureHeight)};
            // Scales the whole picture into the rectangle stored by PlatformPresentPicture. Parts
            // of the window outside it stay black from the fill above.
            SDL_BlitScaled(picture, nullptr, target, &rect);
            SDL_FreeSurface(picture);
        }
        SDL_UpdateWindowSurface(native);
    }

    void Destroy(SPlatformWindow& window) override
    {
        SDL_DestroyWindow(static_cast<SDL_Window*>(window.m_Native));
        // Clearing m_Native keeps PlatformFindWindowOfNative from matching this window while its
        // destroy finishes.
        window.m_Native = nullptr;
    }

    void GetClientSize(SPlatformWindow& window, std::uint32_t& width, std::uint32_t& height) override
    {
        int w = 0;
        int h = 0;
        // SDL reports the client area size, which is what the layer calls width and height.
        SDL_GetWindowSize(static_cast<SDL_Window*>(window.m_Native), &w, &h);
        width = static_cast<std::uint32_t>(w);
        height = static_cast<std::uint32_t>(h);
    }

    void Pump(bool wait) override
    {
        SDL_Event event;
        if (wait)
        {
            // Waits until an event becomes a message (some give none).
            const std::size_t before = PlatformQueuedMessageCount();
            // Some events give no message, for example an unmapped key or an event for a window
            // not in the layer, so waiting continues until the queue grows. SDL_WaitEvent
            // returning 0 on error ends the wait.
            while (PlatformQueuedMessageCount() == before && SDL_WaitEvent(&event))
                Translate(event);
        }
        // Then drains everything already pending without blocking, so one pump turns a burst of
        // events into messages together.
        while (SDL_PollEvent(&event))
            Translate(event);
    }

private:
    static PlatformWindowHandle WindowOfId(Uint32 id)
    {
        // Events from SDL windows not in the layer map to null, and Post then drops them.
        return PlatformFindWindowOfNative(SDL_GetWindowFromID(id));
    }

    static void Post(PlatformWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam)
    {
        if (window != nullptr)
            PlatformPostMessage(SPlatformMessage{window, message, wParam, lParam});
    }

    void PostSize(PlatformWindowHandle window, std::uint32_t kind)
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        // Minimised and hidden windows report 0 x 0 without asking SDL, so PlatformDispatchMessage
        // does not store a size for them.
        if (kind != PlatformSize_Minimized && kind != PlatformSize_MaxHide)
            PlatformGetClientSize(window, width, height);
        Post(window, PlatformMsg_Size, kind,
             PlatformMakeLParam(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)));
    }

    void TranslateWindowEvent(const SDL_WindowEvent& event)
    {
        PlatformWindowHandle window = WindowOfId(event.windowID);
        if (window == nullptr)
            return;
        switch (event.event)
        {
        case SDL_WINDOWEVENT_MOVED:
            Post(window, PlatformMsg_Move, 0, PlatformMakeLParam(event.data1, event.data2));
            break;
        // SDL gives the new client size in data1 and data2, so no query is needed.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            Post(window, PlatformMsg_Size, PlatformSize_Restored,
                 PlatformMakeLParam(event.data1, event.data2));
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            PostSize(window, PlatformSize_Minimized);
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            PostSize(window, PlatformSize_MaxHide);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            PostSize(window, PlatformSize_Maximized);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        // Showing a window is reported the same way as restoring it, a size message with the
        // current client size.
        case SDL_WINDOWEVENT_SHOWN:
            PostSize(window, PlatformSize_Restored);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            Post(window, PlatformMsg_Close, 0, 0);
            break;
        default:
            break;
        }
    }

    void TranslateKey(const SDL_KeyboardEvent& event)
    {
        PlatformWindowHandle window = WindowOfId(event.windowID);
        const std::uint32_t vk = VkOfSdlKey(event.keysym.sym);
        if (window == nullptr || vk == 0)
            return;
        const bool down = event.type == SDL_KEYDOWN;
        // Alt pressed or released on its own also counts as holding Alt, so releasing Alt gives a
        // system key-up even though the modifier is already cleared.
        const bool alt = (event.keysym.mod & KMOD_ALT) != 0 || vk == PlatformVk_Menu;
        // The lParam follows the layout in platform/Window.h: repeat count 1 in the low bits, the
        // scan code's low byte in bits 16 to 23, then the Alt, repeat and up bits.
        const std::uint32_t scan = static_cast<std::uint32_t>(event.keysym.scancode) & 0xFF;
        std::uint32_t lParam = 1 | (scan << 16);
        if (alt)
            lParam |= PlatformKeyBit_Alt;
        // A key-up sets both the previous-state bit and the up bit; a held key that repeats sets
        // only the previous-state bit.
        if (!down)
            lParam |= PlatformKeyBit_Repeat | PlatformKeyBit_Up;
        else if (event.repeat)
            lParam |= PlatformKeyBit_Repeat;
        // Remembered for character messages, whose text events carry no scan code.
        if (down)
            m_LastScanCode = scan;
        // Alt, F10 and keys held with Alt are system keys.
        const bool system = alt || vk == PlatformVk_F10;
        const std::uint32_t message = system ? (down ? PlatformMsg_SysKeyDown : PlatformMsg_SysKeyUp)
                                             : (down ? PlatformMsg_KeyDown : PlatformMsg_KeyUp);
        Post(window, message, vk, static_cast<std::intptr_t>(lParam));
    }

    void TranslateText(const SDL_TextInputEvent& event)
    {
        PlatformWindowHandle window = WindowOfId(event.windowID);
        // Text typed with Alt held is dropped, so Alt combinations reach the engine only as system
        // key messages.
        if (window == nullptr || (SDL_GetModState() & KMOD_ALT) != 0)
            return;
        const std::string text = event.text;
        for (std::size_t i = 0; i < text.size();)
        {
            std::size_t length = 0;
            const std::uint32_t cp = PlatformReadUtf8(text, i, length);
            // A length of 0 means the bytes at i do not start a readable code point; the loop
            // skips one byte and tries again.
            if (length == 0)
            {
                ++i;
                continue;
            }
            i += length;
            const int byte = PlatformCp1252OfCodePoint(cp);
            // Only code points with a nonzero Cp1252 byte become character messages; others are
            // skipped. Each message takes the scan code of the last key pressed.
            if (byte > 0)
                Post(window, PlatformMsg_Char, static_cast<std::uintptr_t>(byte),
                     static_cast<std::intptr_t>(1 | (m_LastScanCode << 16)));
        }
    }

    void Translate(const SDL_Event& event)
    {
        switch (event.type)
        {
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TranslateKey(event.key);
            break;
        case SDL_TEXTINPUT:
            TranslateText(event.text);
            break;
        case SDL_MOUSEMOTION:
        {
            // Left, right and middle buttons each set their own bit of wParam; other buttons are
            // not reported.
            std::uintptr_t buttons = 0;
            if (event.motion.state & SDL_BUTTON_LMASK)
                buttons |= 0x01;
            if (event.motion.state & SDL_BUTTON_RMASK)
                buttons |= 0x02;
            if (event.motion.state & SDL_BUTTON_MMASK)
                buttons |= 0x10;
            // The position is packed into the 16-bit halves of lParam, so negative coordinates
            // wrap within their half.
            Post(WindowOfId(event.motion.windowID), PlatformMsg_MouseMove, buttons,
                 PlatformMakeLParam(event.motion.x, event.motion.y));
            break;
        }
        default:
            break;
        }
    }

    // The lock-key query in place before Start, restored by Stop.
    PlatformLockKeyQuery m_PreviousLockQuery;
    // Scan code of the most recent key-down, used in the lParam of character messages.
    std::uint32_t m_LastScanCode = 0;
};
} // namespace

// One backend object, built on first call, serves every registration.
IPlatformWindowBackend& GetPlatformSdlWindowBackend()
{
    static CSdlBackend backend;
    return backend;
}
