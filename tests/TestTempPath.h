// Test helper: paths in a temporary folder of the test process, made on the
// first call in GoogleTest's temporary folder (testing::TempDir(): under
// ctest the test's own folder) and removed, with everything the tests wrote
// in it, when the process ends, whether its tests passed or failed. ctest
// runs tests in parallel processes, each with its own folder, so fixed names
// are never opened, truncated or removed by two processes at once.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class CTestTempFolder
{
public:
    // The folder's path, ending with '/'.
    static const std::string& Get()
    {
        static const CTestTempFolder s_Folder;
        return s_Folder.m_Prefix;
    }
    ~CTestTempFolder()
    {
        // A child the process forked and that returns from main leaves its
        // parent's folder alone.
        if (m_Folder.empty() || ::getpid() != m_Owner)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    CTestTempFolder(const CTestTempFolder&) = delete;
    CTestTempFolder& operator=(const CTestTempFolder&) = delete;

private:
    CTestTempFolder() : m_Owner(::getpid())
    {
        std::string pattern = testing::TempDir() + "salvorin_test_XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
        {
            m_Folder = pattern;
            m_Prefix = pattern + "/";
        }
        else // the tests that write fail on their own
            m_Prefix = testing::TempDir() + std::to_string(m_Owner) + "_";
    }

    pid_t m_Owner;
    std::string m_Folder;
    std::string m_Prefix;
};

inline std::string TestTempPath(const std::string& name)
{
    return CTestTempFolder::Get() + name;
}
