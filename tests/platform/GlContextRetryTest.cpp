// The OpenGL start's retry while an X display is slow to answer, driven by
// a scripted attempt (no display needed).
#include "platform/render/GlContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct SRetryCase
{
    const char* m_What;
    int m_Attempts;
    std::vector<EGlOpenTry> m_Answers; // of the scripted attempt, in order
    EGlOpenTry m_Result;
    int m_Calls;
};

TEST(GlContextRetry, BusyDisplayIsTriedAgainABoundedNumberOfTimes)
{
    const SRetryCase cases[] = {
        {"ready at once", GlOpenMaxAttempts, {EGlOpenTry::Ready}, EGlOpenTry::Ready, 1},
        {"busy twice, then ready",
         GlOpenMaxAttempts,
         {EGlOpenTry::DisplayBusy, EGlOpenTry::DisplayBusy, EGlOpenTry::Ready},
         EGlOpenTry::Ready,
         3},
        {"busy throughout", GlOpenMaxAttempts, std::vector<EGlOpenTry>(10, EGlOpenTry::DisplayBusy),
         EGlOpenTry::DisplayBusy, GlOpenMaxAttempts},
        {"a context without what the backend uses is final",
         GlOpenMaxAttempts,
         {EGlOpenTry::Failed, EGlOpenTry::Ready},
         EGlOpenTry::Failed,
         1},
        {"headless: one try", 1, {EGlOpenTry::DisplayBusy, EGlOpenTry::Ready}, EGlOpenTry::DisplayBusy, 1},
    };
    for (const SRetryCase& c : cases)
    {
        int calls = 0;
        std::vector<int> pauses;
        const EGlOpenTry result = GlRetryWhileDisplayBusy(
            c.m_Attempts, [&] { return c.m_Answers[static_cast<size_t>(calls++)]; },
            [&](int done) { pauses.push_back(GlOpenPauseMs(done)); });
        EXPECT_EQ(result, c.m_Result) << c.m_What;
        EXPECT_EQ(calls, c.m_Calls) << c.m_What;
        // A pause between two tries, growing, none after the last.
        std::vector<int> expected;
        for (int done = 1; done < c.m_Calls; ++done)
            expected.push_back(250 * done);
        EXPECT_EQ(pauses, expected) << c.m_What;
    }
}

// Only a display the environment names is waited for.
TEST(GlContextRetry, OnlyANamedDisplayIsWaitedFor)
{
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const std::string savedDisplay = display ? display : "";
    const std::string savedDriver = driver ? driver : "";

    ::setenv("DISPLAY", ":99", 1);
    ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(GlOpenAttempts(), GlOpenMaxAttempts);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_EQ(GlOpenAttempts(), 1);
    ::unsetenv("SDL_VIDEODRIVER");
    ::setenv("DISPLAY", "", 1);
    EXPECT_EQ(GlOpenAttempts(), 1);
    ::unsetenv("DISPLAY");
    EXPECT_EQ(GlOpenAttempts(), 1);

    if (display)
        ::setenv("DISPLAY", savedDisplay.c_str(), 1);
    if (driver)
        ::setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
}
// A start that finds no display names each try: when it came, what failed,
// the video driver SDL took, SDL's error and the display the environment
// named. Run in a child process of its own, since the start is made once a
// process; a display number no server takes fails at once.
TEST(GlContextRetryDeathTest, AFailedStartNamesEveryTry)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("DISPLAY", ":65123", 1);
            ::unsetenv("SDL_VIDEODRIVER");
            ::unsetenv("WAYLAND_DISPLAY");
            std::string why;
            const bool opened = GlContextOpen(why);
            std::fprintf(stderr, "why: %s\n", why.c_str());
            std::fflush(stderr);
            std::_Exit(opened ? 1 : 0);
        },
        testing::ExitedWithCode(0),
        "why: no display \\(SDL video driver without OpenGL\\) after 6 tries: "
        "try 1 of 6 at 0\\.00 s \\([0-9]+ ms\\): no display \\(SDL video driver without OpenGL\\), "
        "SDL video driver \"offscreen\", SDL error (none|\"[^\"]*\"), DISPLAY \":65123\", "
        "X sockets of display 65123: abstract refused \\([^)]*\\), file missing \\([^)]*\\); "
        "try 2 of 6 at [0-9]+\\.[0-9][0-9] s .*"
        "try 6 of 6 at [0-9]+\\.[0-9][0-9] s .*DISPLAY \":65123\", X sockets of display 65123: [^;]*\n");
}

TEST(GlContextRetry, ATryWithoutDriverOrDisplaySaysSo)
{
    SGlTryReport report;
    report.m_Attempt = 1;
    report.m_Attempts = 1;
    report.m_StartMs = 0;
    report.m_LengthMs = 3;
    report.m_What = "no display";
    report.m_SdlError = "No available video device";
    report.m_VideoWasRunning = true;
    EXPECT_EQ(GlDescribeTry(report),
              "try 1 of 1 at 0.00 s (3 ms): no display, SDL video driver none, SDL error "
              "\"No available video device\", DISPLAY not set, SDL video already started "
              "in this process");
}
} // namespace
