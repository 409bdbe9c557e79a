// The SDL window backend without a display, under SDL's dummy video driver:
// events pushed into SDL reach the window procedure as the messages the
// shell expects.
#include "platform/SystemInfo.h"
#include "platform/Window.h"
#include "platform/WindowBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Shared between RecordingProc and the tests: every dispatched message is appended here, and SetUp
// empties it after draining the messages the window's creation and showing produced, so each test
// sees only what its own pushed events cause.
std::vector<SPlatformMessage> g_Received;

std::intptr_t RecordingProc(PlatformWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam)
{
    g_Received.push_back(SPlatformMessage{window, message, wParam, lParam});
    // Each message is recorded before the default procedure handles it, so any message that
    // handling sends back to the window is recorded after it, in order.
    return PlatformDefWindowProc(window, message, wParam, lParam);
}

class WindowSdlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The dummy driver is named before the backend is chosen, so SDL, which reads
        // SDL_VIDEODRIVER when its video starts, needs no display.
        PlatformSelectWindowBackend(EPlatformWindowBackend::Sdl);
        ASSERT_TRUE(PlatformRegisterWindowClass("Orq2", &RecordingProc));
        m_Window = PlatformCreateWindow("Orq2", "Orq2", 0, 0, 640, 480);
        ASSERT_NE(m_Window, nullptr);
        PlatformShowWindow(m_Window);
        Drain();
        g_Received.clear();
        // Pushed events name their window by this SDL id, read from the SDL_Window that m_Native
        // holds.
        m_Id = SDL_GetWindowID(static_cast<SDL_Window*>(m_Window->m_Native));
    }
    void TearDown() override
    {
        PlatformUnregisterWindowClass("Orq2");
        // Undoes SetUp in reverse order: the class first, then the backend choice and the driver
        // variable.
        PlatformSelectWindowBackend(EPlatformWindowBackend::Auto);
        ::unsetenv("SDL_VIDEODRIVER");
    }
    // Dispatches every message waiting, as the shell's loop does.
    void Drain()
    {
        SPlatformMessage message;
        while (PlatformPeekMessage(message, true))
        {
            // The single accelerator maps Return, with its flag set, to command 35000; in the key
            // test only the Return pushed with Left Alt turns into that command.
            const SPlatformAccelerator accel = {PlatformVk_Return, true, 35000};
            // A message the accelerator consumes is not dispatched, so Alt+Enter reaches
            // RecordingProc only as the Command message, never as a key-down.
            if (!PlatformTranslateAccelerator(m_Window, &accel, 1, message))
                PlatformDispatchMessage(message);
        }
    }
    void PushKey(Uint32 type, SDL_Keycode key, SDL_Scancode scan, Uint16 mod)
    {
        SDL_Event event = {};
        event.type = type;
        event.key.windowID = m_Id;
        // The state follows the type, pressed for a key-down and released otherwise, so one helper
        // serves both.
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        // The scancode ends up in bits 16 and up of the message's lParam, as the expected values
        // below show.
        event.key.keysym.scancode = scan;
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void PushWindow(Uint8 kind, Sint32 a = 0, Sint32 b = 0)
    {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = m_Id;
        event.window.event = kind;
        // data1 and data2 carry the new position or size; minimize and close leave them 0.
        event.window.data1 = a;
        event.window.data2 = b;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    PlatformWindowHandle m_Window = nullptr;
    Uint32 m_Id = 0;
};
} // namespace

TEST_F(WindowSdlTest, KeysAndTextBecomeKeyAndCharacterMessages)
{
    PushKey(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, 0);
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = m_Id;
    std::strcpy(text.text.text, "a\xC3\xB1\xE2\x82\xAC\xE4\xB8\x80"); // a, n tilde, euro, a character outside
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    PushKey(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, 0);
    PushKey(SDL_KEYDOWN, SDLK_MINUS, SDL_SCANCODE_MINUS, 0);
    PushKey(SDL_KEYDOWN, SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 0);
    PushKey(SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10, 0);
    // With Left Alt held, Return matches the accelerator in Drain and yields the Command message
    // at the end of the table instead of a key-down.
    PushKey(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    Drain();

    const std::uint32_t scanA = SDL_SCANCODE_A;
    // The four characters of the text give three Char messages: the euro arrives as 0x80 and the
    // last character sends none, and each Char reuses the scancode of the key pressed before it.
    // The key-up adds the repeat and up bits, the right shift reports plain Shift, and F10 without
    // Alt is a system key-down.
    const struct
    {
        std::uint32_t m_Message;
        std::uintptr_t m_WParam;
        std::uint32_t m_LParam;
    } expected[] = {
        {PlatformMsg_KeyDown, 0x41, 1 | (scanA << 16)},
        {PlatformMsg_Char, 'a', 1 | (scanA << 16)},
        {PlatformMsg_Char, 0xF1, 1 | (scanA << 16)},
        {PlatformMsg_Char, 0x80, 1 | (scanA << 16)},
        {PlatformMsg_KeyUp, 0x41, 1 | (scanA << 16) | PlatformKeyBit_Repeat | PlatformKeyBit_Up},
        {PlatformMsg_KeyDown, 0xBD, 1 | (SDL_SCANCODE_MINUS << 16)},
        {PlatformMsg_KeyDown, PlatformVk_Shift, 1 | (SDL_SCANCODE_RSHIFT << 16)},
        {PlatformMsg_SysKeyDown, PlatformVk_F10, 1 | (SDL_SCANCODE_F10 << 16)},
        {PlatformMsg_Command, (1u << 16) | 35000, 0}, // Alt+Enter through the accelerator
    };
    // The size is asserted first so the loop below never indexes past the messages received.
    ASSERT_EQ(g_Received.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        // Streaming i names the failing row.
        EXPECT_EQ(g_Received[i].m_Message, expected[i].m_Message) << i;
        EXPECT_EQ(g_Received[i].m_WParam, expected[i].m_WParam) << i;
        EXPECT_EQ(static_cast<std::uint32_t>(g_Received[i].m_LParam), expected[i].m_LParam) << i;
    }
}

TEST_F(WindowSdlTest, WindowEventsBecomeMoveSizeMouseAndDestroy)
{
    PushWindow(SDL_WINDOWEVENT_MOVED, 30, 40);
    PushWindow(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    PushWindow(SDL_WINDOWEVENT_MINIMIZED);
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = m_Id;
    motion.motion.x = 10;
    motion.motion.y = 20;
    motion.motion.state = SDL_BUTTON_LMASK;
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    PushWindow(SDL_WINDOWEVENT_CLOSE);
    Drain();

    // A move packs its position into lParam; a size change is Size with Restored and the new size;
    // minimizing is Size with Minimized and lParam 0; motion with the left button held gives
    // wParam 1; and Close is followed by Destroy.
    const struct
    {
        std::uint32_t m_Message;
        std::uintptr_t m_WParam;
        std::intptr_t m_LParam;
    } expected[] = {
        {PlatformMsg_Move, 0, PlatformMakeLParam(30, 40)},
        {PlatformMsg_Size, PlatformSize_Restored, PlatformMakeLParam(800, 600)},
        {PlatformMsg_Size, PlatformSize_Minimized, 0},
        {PlatformMsg_MouseMove, 1, PlatformMakeLParam(10, 20)},
        {PlatformMsg_Close, 0, 0},
        {PlatformMsg_Destroy, 0, 0},
    };
    ASSERT_EQ(g_Received.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(g_Received[i].m_Message, expected[i].m_Message) << i;
        EXPECT_EQ(g_Received[i].m_WParam, expected[i].m_WParam) << i;
        EXPECT_EQ(g_Received[i].m_LParam, expected[i].m_LParam) << i;
    }
    // After that Destroy the handle no longer refers to a live window.
    EXPECT_FALSE(PlatformWindowIsLive(m_Window));
}

// SDL leaves SIGINT and SIGTERM alone: they end the program as they end any
// other (SDL's own handlers queue a quit event that nothing reads).
TEST_F(WindowSdlTest, TerminationSignalsKeepTheirDefaultAction)
{
    for (int signal : {SIGINT, SIGTERM})
    {
        struct sigaction current = {};
        // A null new action makes sigaction only read the current handler, so the check changes
        // nothing.
        ASSERT_EQ(::sigaction(signal, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << signal;
    }
}

TEST_F(WindowSdlTest, LockKeysComeFromSdl)
{
    // The lock-key query reads SDL's modifier state, which SDL_SetModState sets directly without
    // any key event.
    SDL_SetModState(KMOD_CAPS);
    EXPECT_TRUE(PlatformIsLockKeyOn(EPlatformLockKey::CapsLock));
    EXPECT_FALSE(PlatformIsLockKeyOn(EPlatformLockKey::NumLock));
    // Clearing the state shows the query follows SDL back off, and leaves no Caps Lock for later
    // tests.
    SDL_SetModState(KMOD_NONE);
    EXPECT_FALSE(PlatformIsLockKeyOn(EPlatformLockKey::CapsLock));
}
