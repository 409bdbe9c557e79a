// Test helper: a test whose precondition the machine lacks (a locale, a tool)
// is skipped on a developer's machine but fails in continuous integration
// (the environment variable CI is "true"), where every precondition must be
// installed (tools/install-deps.sh).
//
//     SKIP_UNLESS_PRECONDITION(locale.HasDecimalComma(), "no locale with a decimal comma");
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// True under continuous integration (CI=true): missing preconditions fail.
inline bool TestPreconditionsRequired()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// Ends the test when condition is false: a skip, or under CI=true a failure,
// either with the reason.
#define SKIP_UNLESS_PRECONDITION(condition, reason)                                 \
    do                                                                              \
    {                                                                               \
        if (!(condition))                                                           \
        {                                                                           \
            if (TestPreconditionsRequired())                                        \
                GTEST_FAIL() << "precondition missing under CI=true: " << (reason); \
            else                                                                    \
                GTEST_SKIP() << (reason);                                           \
        }                                                                           \
    } while (false)
