// The scratch data folder a fuzz target builds its files in: paths in the
// Windows form the system layer reads, and the folder's removal at exit.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

// The native path with "\" separators.
inline std::string FuzzWinPath(const std::string& native)
{
    std::string w = native;
    for (char& c : w)
        if (c == '/')
            c = '\\';
    return w;
}

// Removes the folder and all it holds; errors are ignored.
inline void FuzzRemoveFolder(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
