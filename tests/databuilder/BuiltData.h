// Test helper: a fresh copy of the data folder this build made (the build
// runs the data builder before the tests), in a temporary folder of the test
// process, for tests that load the game's files or let the game write there.
#pragma once

#include "TestTempPath.h"
#include "SalvorinPaths.h"

#include <filesystem>
#include <string>

inline std::filesystem::path CopyBuiltData(const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path root = TestTempPath(name);
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(SALVORIN_BUILT_DATA, root, fs::copy_options::recursive);
    return root;
}
