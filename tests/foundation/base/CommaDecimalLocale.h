// Test helper: switches the process to a locale with a decimal comma for one
// scope, so tests can check that number texts ignore the process locale.
#pragma once

#include "platform/EnvironmentScope.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Switches the process to a locale with a decimal comma for one scope,
// building one from the system's locale sources when none is installed, or
// always when SALVORIN_TEST_BUILD_COMMA_LOCALE is set (the ctest entry that
// checks the building, cmake/SpacedTmpFolder.sh).
class CCommaDecimalLocale
{
public:
    CCommaDecimalLocale()
    {
        m_Previous = std::setlocale(LC_ALL, nullptr);
        if (std::getenv("SALVORIN_TEST_BUILD_COMMA_LOCALE") == nullptr &&
            std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr)
            return;
        std::error_code noTemp;
        std::string dir = (std::filesystem::temp_directory_path(noTemp) / "archive_locale_XXXXXX").string();
        if (noTemp || mkdtemp(dir.data()) == nullptr)
            return;
        m_Folder = dir;
        // No localedef (a spawn that fails) leaves the process locale as it was.
        if (!RunQuietly({"localedef", "-i", "de_DE", "-f", "UTF-8", m_Folder + "/de_DE.UTF-8"}))
            return;
        m_LocalePath.emplace("LOCPATH", m_Folder.c_str());
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    ~CCommaDecimalLocale()
    {
        std::setlocale(LC_ALL, m_Previous.c_str());
        m_LocalePath.reset();
        if (!m_Folder.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_Folder, ignored);
        }
    }
    bool HasDecimalComma() const
    {
        const struct lconv* conv = std::localeconv();
        return conv != nullptr && conv->decimal_point != nullptr && conv->decimal_point[0] == ',';
    }

private:
    // Runs a program found on PATH with these arguments (the first one names
    // it), without a shell, its output and errors going to /dev/null, and
    // waits for it: true when it ran and exited with 0.
    static bool RunQuietly(std::vector<std::string> arguments)
    {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init(&actions) != 0)
            return false;
        const bool quiet =
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0;
        pid_t child = 0;
        const bool spawned =
            quiet && posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (!spawned)
            return false;
        int status = 0;
        while (waitpid(child, &status, 0) < 0)
        {
            if (errno != EINTR)
                return false;
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string m_Previous;
    std::string m_Folder;
    // LOCPATH names the built locale's folder while the scope lives.
    std::optional<CEnvironmentScope> m_LocalePath;
};
