/*
 * Checks that debug output reaches stderr byte for byte, including a bare CR LF, that a null text
 * adds nothing, and that stdout stays empty.
 */
#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>

TEST(PlatformDebugOutput, WritesTheTextAsItIsToStderrAndNothingToStdout)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    PlatformDebugOutput("Assert Failed in a.cpp Line 3");
    PlatformDebugOutput("\r\n");
    PlatformDebugOutput(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "Assert Failed in a.cpp Line 3\r\n");
    EXPECT_EQ(out, "");
}
