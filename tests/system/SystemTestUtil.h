// A temporary folder for a test, in the Windows form the engine uses.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Holds the path of a folder made for one test under the system's temporary directory; the
// destructor removes it with everything inside it.
class CSystemTempFolder
{
public:
    CSystemTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "salvorin_sys_XXXXXX").string();
        // mkdtemp fills in the trailing XXXXXX in place and returns null on failure, in which case
        // m_Native stays empty and Win() gives a lone "\".
        m_Native = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~CSystemTempFolder()
    {
        std::error_code ec;
        // Owner permissions are added back to the folder before removal, so a test that took them
        // away doesn't block remove_all. Errors go into ec, so the destructor never throws.
        std::filesystem::permissions(m_Native, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_Native, ec);
    }
    // The folder as the engine writes it, ending with "\".
    std::string Win() const
    {
        std::string w = m_Native;
        for (char& c : w)
            if (c == '/')
                c = '\\';
        return w + "\\";
    }
    const std::string& Native() const { return m_Native; }
    void Write(const std::string& rel, const std::string& bytes) const
    {
        const std::filesystem::path p = std::filesystem::path(m_Native) / rel;
        std::filesystem::create_directories(p.parent_path());
        // The parent folders are created first; the temporary stream flushes and closes at the end
        // of the statement.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& rel) const
    {
        std::ifstream in(std::filesystem::path(m_Native) / rel, std::ios::binary);
        // A file that can't be opened reads as an empty string.
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string m_Native;
};
