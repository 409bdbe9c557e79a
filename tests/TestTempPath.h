// Test helper: a path in the test temp folder that no other test process
// uses at the same time. ctest runs each test in its own process, in
// parallel, so fixed names would be opened, truncated and removed by
// several tests at once.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

inline std::string TestTempPath(const std::string& name)
{
    return testing::TempDir() + std::to_string(getpid()) + "_" + name;
}
