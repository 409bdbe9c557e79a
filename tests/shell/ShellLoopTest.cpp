/*
 * Tests of the main loop driven through Run. The headless backend calls the script on each loop
 * pass; a call posts window messages, and later calls read what handling them changed, so a result
 * is usually checked one or two calls after the message that caused it. Posting Close ends the run
 * with code 0. The manual clock replaces the platform clock where frame pacing is measured, and
 * the fixture's viewport maker gives access to the viewport the game uses.
 */
#include "ShellFixture.h"

#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "platform/Clock.h"
#include "system/SystemKeyboard.h"
#include "system/SystemMouse.h"
#include "system/SystemWindow.h"

TEST_F(ShellTest, NoViewportShowsTheBoxAndEndsWithCodeOneBeforeTheGame)
{
    // Covers both failure kinds: a maker that returns null, and a viewport whose device finds no
    // modes.
    for (bool noViewport : {true, false})
    {
        m_NoViewport = noViewport;
        m_Modes.clear(); // a viewport without display modes fails the same way
        m_Boxes.clear();
        // The script fails the test if it is ever called, because the run must end before the
        // loop. Code 1 is both returned and passed to the exit function.
        EXPECT_EQ(Run("", [](int, bool) { FAIL() << "no loop expected"; }), 1);
        EXPECT_EQ(s_ExitCode, 1);
        EXPECT_EQ(CApplication::Get().GetGame(), nullptr);
        // A viewport without modes first says why its device failed.
        ASSERT_EQ(m_Boxes.size(), noViewport ? 1u : 2u);
        if (!noViewport)
        {
            EXPECT_NE(m_Boxes[0].m_Text.find("'No display modes found.'"), std::string::npos);
            EXPECT_EQ(m_Boxes[0].m_Caption, "DirectX Initialisation");
        }
        EXPECT_EQ(m_Boxes.back().m_Text, "Could not start the game.\r\n  System error!");
        EXPECT_EQ(m_Boxes.back().m_Caption, "Initialisation");
        // Each iteration stops at StartGame, so the lock and window class are freed before the
        // next Run.
        EndStoppedRun();
    }
}

TEST_F(ShellTest, GameStartsWithDevicesClockAndFullScreen)
{
    ASSERT_EQ(Run("",
                  [&](int call, bool)
                  {
                      // Checked only on the first pass, when the game has just been started.
                      if (call != 0)
                          return;
                      CApplication& app = CApplication::Get();
                      CSalvorin* game = app.GetGame();
                      ASSERT_NE(game, nullptr);
                      EXPECT_EQ(game->GetKeyboard(), app.GetGameKeyboard());
                      EXPECT_EQ(game->GetMouse(), app.GetGameMouse());
                      EXPECT_EQ(game->GetViewport(), m_Viewport);
                      EXPECT_NE(game->GetAudioPort(), nullptr);
                      // The game keyboard's command writes to the device-input scheme buffer.
                      EXPECT_EQ(app.GetGameKeyboardCommand()->GetBuffer(),
                                CMwCmdBufferCore::GetInstance()->GetSchemeBuffer(EMwScheme_DeviceInput));
                      EXPECT_TRUE(app.GetGameMouseCommand()->IsInstalled());
                      CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance();
                      EXPECT_TRUE(scheduler->GetRunSwitch());
                      EXPECT_TRUE(scheduler->IsTimeRunning());
                      EXPECT_EQ(scheduler->GetPeriodByClass(0), 50u); // the game's period table
                      // The defaults hook (black opaque clear colour), then the game's
                      // new configuration applied at its start: resolution option 0,
                      // the 640 x 480 mode.
                      EXPECT_EQ(m_Viewport->m_FullScreenModeIndex, 0u);
                      EXPECT_EQ(m_Viewport->m_Clear.m_Alpha, 1.f);
                      EXPECT_EQ(m_Viewport->m_FullScreenModeWord, 1u);
                      EXPECT_EQ(m_Viewport->m_IndexationWord, 1u);
                      EXPECT_EQ(m_Viewport->m_IsFullScreen, 1u);
                      // The main window is full screen too, and the settings window holds the 640
                      // x 480 width of option 0.
                      EXPECT_EQ(app.GetMainWindow()->m_IsFullScreen, 1u);
                      EXPECT_EQ(app.GetSettingsWindow()->m_SizeX, 640u);
                      PostClose();
                  }),
              0);
}

TEST_F(ShellTest, KeysCharactersAndMouseReachTheNodes)
{
    // 0x41 is the virtual key for A; a is the system key code it maps to.
    const u32 a = GetSystemKeyCodeOfVk(0x41);
    std::vector<SSystemKeyEvent> windowQueue;
    u32 gameDown = 0;
    f32 coordX = -1.f;
    f32 coordY = -1.f;
    ASSERT_EQ(Run("",
                  [&](int call, bool)
                  {
                      CApplication& app = CApplication::Get();
                      if (call == 0)
                      {
                          Post(PlatformMsg_KeyDown, 0x41, 1 | (0x1E << 16));
                          Post(PlatformMsg_Char, 'a', 1 | (0x1E << 16));
                          Post(PlatformMsg_MouseMove, 0, PlatformMakeLParam(160, 120));
                      }
                      else if (call == 1)
                      {
                          // Read on call 1, after the pass that handled call 0's posts. KeyDown
                          // and Char together give a single event carrying both the code and the
                          // character.
                          const auto& events = app.GetWindowKeyboard()->GetEvents();
                          for (u32 i = 0; i < events.GetCount(); ++i)
                              windowQueue.push_back(events[i]);
                          // With the 640 x 480 start mode, x 160 gives 160 / 640 = 0.25, and y 120
                          // gives 1 - 120 / 480 = 0.75, so y is measured from the bottom.
                          coordX = app.GetWindowMouse()->m_CoordX;
                          coordY = app.GetWindowMouse()->m_CoordY;
                      }
                      else if (call == 2)
                      {
                          // The game keyboard is read one pass later than the window keyboard.
                          gameDown = app.GetGameKeyboard()->IsDown(a);
                          PostClose();
                      }
                  }),
              0);
    ASSERT_EQ(windowQueue.size(), 1u);
    EXPECT_EQ(windowQueue[0].m_Code, static_cast<s32>(a));
    EXPECT_EQ(windowQueue[0].m_Char, 'a');
    EXPECT_EQ(windowQueue[0].m_ScanCode, 0x1E);
    EXPECT_EQ(gameDown, 1u);
    EXPECT_FLOAT_EQ(coordX, 0.25f);
    EXPECT_FLOAT_EQ(coordY, 0.75f);
}

TEST_F(ShellTest, MinimisingStopsTicksUntilRestored)
{
    std::vector<u32> ticksWhileWaiting;
    u32 ticksBefore = 0;
    u32 pendingWidth = 0;
    u32 mainWidth = 0;
    int waits = 0;
    ASSERT_EQ(Run("",
                  [&](int call, bool waiting)
                  {
                      CApplication& app = CApplication::Get();
                      if (call == 0)
                      {
                          // Ticks before minimising; every call made while waiting must see this
                          // same count.
                          ticksBefore = app.GetTickCount();
                          Post(PlatformMsg_Size, PlatformSize_Minimized, 0);
                      }
                      else if (waiting)
                      {
                          ticksWhileWaiting.push_back(app.GetTickCount());
                          // Messages are handled while minimised; they make no frame.
                          if (++waits == 3)
                              Post(PlatformMsg_Size, PlatformSize_Restored, PlatformMakeLParam(800, 600));
                          else
                              Post(PlatformMsg_MouseMove, 0, PlatformMakeLParam(1, 1));
                      }
                      else if (waits == 3)
                      {
                          // On the first frame after the restore, the settings window already
                          // holds the 800 width.
                          pendingWidth = app.GetSettingsWindow()->m_SizeX;
                          ++waits;
                      }
                      else if (waits == 4)
                      {
                          // One frame later, the main window has taken the 800 width as well.
                          mainWidth = app.GetMainWindow()->m_SizeX;
                          PostClose();
                          ++waits;
                      }
                  }),
              0);
    ASSERT_EQ(ticksWhileWaiting.size(), 3u);
    for (u32 ticks : ticksWhileWaiting)
        EXPECT_EQ(ticks, ticksBefore);
    // Ticks resume once the window is restored.
    EXPECT_GT(CApplication::Get().GetTickCount(), ticksBefore);
    EXPECT_EQ(pendingWidth, 800u);
    EXPECT_EQ(mainWidth, 800u);
}

TEST_F(ShellTest, AltEnterTwiceReturnsToTheStartingMode)
{
    std::vector<u32> states;
    ASSERT_EQ(Run("",
                  [&](int call, bool)
                  {
                      // Recorded on every call: 1 at start, then each Alt+Enter flips it, giving
                      // 1, 0, 1.
                      states.push_back(m_Viewport->m_IsFullScreen);
                      // Calls 0 and 1 each post Alt+Enter (repeat count 1 with the Alt bit); call
                      // 2 closes the window.
                      if (call < 2)
                          Post(PlatformMsg_SysKeyDown, PlatformVk_Return, 1 | PlatformKeyBit_Alt);
                      else
                          PostClose();
                  }),
              0);
    EXPECT_EQ(states, (std::vector<u32>{1, 0, 1}));
}

TEST_F(ShellTest, ClosingTheWindowExitsTheGameThroughItsExitCommand)
{
    // Emptied so the search below only sees this run's log text.
    GetLog().GetCollector().Reset();
    ASSERT_EQ(Run("",
                  [&](int call, bool)
                  {
                      if (call == 0)
                          PostClose();
                  }),
              0);
    // The exit command is gone once it has run and logged its line.
    EXPECT_EQ(CApplication::Get().GetGame()->GetExitCommand(), nullptr);
    EXPECT_NE(std::string(GetLog().GetCollector().GetText().GetText()).find("Exiting Game.\r\n"),
              std::string::npos);

    // Without a game object the destroy message posts the quit message at once.
    delete CApplication::Get().TakeGame();
    // Called directly with a null handle; with the game deleted, the quit message is posted at
    // once.
    MainWndProc(nullptr, PlatformMsg_Destroy, 0, 0);
    SPlatformMessage message;
    // Passing true removes the message from the queue as it is read.
    ASSERT_TRUE(PlatformPeekMessage(message, true));
    EXPECT_EQ(message.m_Message, PlatformMsg_Quit);
    EXPECT_EQ(message.m_WParam, 0u);
}

// Without a display nothing paces the frames: after each frame the loop waits
// out the rest of the frame period on the platform clock (here the manual
// one, which a wait moves on at once). Each phase runs a few frames of the
// given length (the script's own step stands for the frame's work).
TEST_F(ShellTest, HeadlessFramesWaitOutTheRestOfTheirPeriod)
{
    struct SPhase
    {
        u32 m_RefreshRate; // the viewport's; 0 when it knows none
        s64 m_WorkNs;
        s64 m_FrameNs; // from one frame's start to the next
        bool m_Waits;
    };
    // Nanoseconds per millisecond.
    constexpr s64 Ms = 1000000;
    // At 60 Hz the period is 16666666 ns, so 10 ms of work leaves about 6666666 ns of wait. 25 ms
    // of work overruns the period, so the frame lasts 25 ms with no sleep. At 100 Hz the period is
    // 10 ms, and 4 ms of work waits 6 ms. Work of exactly one period makes no sleep.
    const SPhase phases[] = {
        {0, 0, 16666666, true},       // 60 Hz without a refresh rate
        {0, 10 * Ms, 16666666, true}, // the rest of the period after 10 ms of work
        {0, 25 * Ms, 25 * Ms, false}, // a frame past its period: no wait
        {100, 4 * Ms, 10 * Ms, true}, // one refresh of the viewport's display
        {0, 16666666, 16666666, false},
    };
    constexpr int CallsPerPhase = 4;
    CPlatformClockManual clock;
    // A nonzero start time for the manual clock.
    clock.SetMilliseconds(5000);
    // The platform uses the manual clock for the rest of this test.
    CPlatformClockScope clockScope(clock);
    std::vector<s64> starts;
    std::vector<s64> sleeps;
    ASSERT_EQ(Run("",
                  [&](int call, bool waiting)
                  {
                      // Nothing minimises the window here, so no call should come from a wait.
                      ASSERT_FALSE(waiting);
                      const int phase = call / CallsPerPhase;
                      if (phase >= static_cast<int>(std::size(phases)))
                      {
                          // Close is posted once, on the first call after the last phase; later
                          // calls only return.
                          if (phase == static_cast<int>(std::size(phases)) && call % CallsPerPhase == 0)
                              PostClose();
                          return;
                      }
                      m_Viewport->m_RefreshRate = phases[phase].m_RefreshRate;
                      starts.push_back(clock.GetNanoseconds());
                      sleeps.push_back(clock.GetSleepCount());
                      // Stepping the clock stands for the frame's work; the loop's wait then moves
                      // the clock to the end of the period.
                      clock.StepNanoseconds(phases[phase].m_WorkNs);
                  }),
              0);
    // Five phases of four calls give 20 starts.
    ASSERT_EQ(starts.size(), std::size(phases) * CallsPerPhase);
    for (std::size_t p = 0; p < std::size(phases); ++p)
    {
        // The first frame of a phase follows the previous phase's last.
        for (std::size_t k = p * CallsPerPhase + 1; k + 1 < (p + 1) * CallsPerPhase; ++k)
        {
            // The sleep count rises by one only in phases with time left in the period.
            EXPECT_EQ(starts[k + 1] - starts[k], phases[p].m_FrameNs) << "phase " << p << ", frame " << k;
            EXPECT_EQ(sleeps[k + 1] - sleeps[k], phases[p].m_Waits ? 1 : 0)
                << "phase " << p << ", frame " << k;
        }
    }
}

// The application object owns its keyboards and mice through counted
// references: Shutdown drops its own, and a holder of another keeps the node.
TEST_F(ShellTest, ShutdownReleasesTheDevicesHeldElsewhereWithoutDeletingThem)
{
    CMwNodRef<CSystemKeyboard> keyboard;
    CMwNodRef<CSystemMouse> mouse;
    ASSERT_EQ(Run("",
                  [&](int call, bool)
                  {
                      if (call != 0)
                          return;
                      // Assigning to a counted reference adds a holder, so the node outlives the
                      // application's own reference.
                      keyboard = CApplication::Get().GetGameKeyboard();
                      mouse = CApplication::Get().GetWindowMouse();
                      PostClose();
                  }),
              0);
    // Shutdown has cleared the application's pointers.
    EXPECT_EQ(CApplication::Get().GetGameKeyboard(), nullptr);
    EXPECT_EQ(CApplication::Get().GetWindowMouse(), nullptr);
    ASSERT_TRUE(keyboard);
    ASSERT_TRUE(mouse);
    // Only the test's reference is left, so the node is still alive.
    EXPECT_EQ(keyboard->GetRefCount(), 1u);
    EXPECT_EQ(mouse->GetRefCount(), 1u);
    // The keyboard still works after shutdown because this reference kept it.
    keyboard->Reset();
    EXPECT_FALSE(keyboard->IsDown(0));
}
