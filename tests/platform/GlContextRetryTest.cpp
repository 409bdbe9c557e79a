// The OpenGL start's retry while an X display is slow to answer, driven by
// a scripted attempt (no display needed).
#include "platform/render/GlContext.h"

#include <gtest/gtest.h>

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
} // namespace
