// Test helper: switches the process to a locale with a decimal comma for one
// scope, so tests can check that number texts ignore the process locale.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// Switches the process to a locale with a decimal comma for one scope,
// building one from the system's locale sources when none is installed.
class CCommaDecimalLocale
{
public:
    CCommaDecimalLocale()
    {
        m_Previous = std::setlocale(LC_ALL, nullptr);
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr)
            return;
        if (std::system("command -v localedef >/dev/null 2>&1") != 0)
            return;
        std::error_code noTemp;
        std::string dir = (std::filesystem::temp_directory_path(noTemp) / "archive_locale_XXXXXX").string();
        if (noTemp || mkdtemp(dir.data()) == nullptr)
            return;
        m_Folder = dir;
        const std::string command =
            "localedef -i de_DE -f UTF-8 " + m_Folder + "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        const char* path = std::getenv("LOCPATH");
        m_HadPath = path != nullptr;
        if (m_HadPath)
            m_OldPath = path;
        setenv("LOCPATH", m_Folder.c_str(), 1);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    ~CCommaDecimalLocale()
    {
        std::setlocale(LC_ALL, m_Previous.c_str());
        if (m_HadPath)
            setenv("LOCPATH", m_OldPath.c_str(), 1);
        else
            unsetenv("LOCPATH");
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
    std::string m_Previous;
    std::string m_Folder;
    std::string m_OldPath;
    bool m_HadPath = false;
};
