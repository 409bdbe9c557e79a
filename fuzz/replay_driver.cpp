// Replays fuzz inputs without libFuzzer: `fuzz_replay <target> <files or
// folders>...` hands every file named on the command line, or every file
// inside a named folder, to the target's entry once.
#include "replay_driver.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Reads the whole file into memory and passes it to the target's entry once, ignoring the entry's
// return value; returns 1 only when the file cannot be opened, so callers can add up failures.
static int RunFile(const SFuzzReplayTarget& target, const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    target.m_Entry(bytes.data(), bytes.size());
    return 0;
}

// Searches the table linearly for an exact name match, returning null when no target has that
// name.
static const SFuzzReplayTarget* FindTarget(const char* name)
{
    for (size_t i = 0; i < g_FuzzReplayTargetCount; ++i)
    {
        if (std::strcmp(g_FuzzReplayTargets[i].m_Name, name) == 0)
            return &g_FuzzReplayTargets[i];
    }
    return nullptr;
}

int main(int argc, char** argv)
{
    // A missing or unknown target name prints the usage line and every known target's name, then
    // exits with 2.
    const SFuzzReplayTarget* target = argc > 1 ? FindTarget(argv[1]) : nullptr;
    if (target == nullptr)
    {
        std::fprintf(stderr, "usage: %s <target> <files or folders>...\ntargets:", argv[0]);
        for (size_t i = 0; i < g_FuzzReplayTargetCount; ++i)
            std::fprintf(stderr, " %s", g_FuzzReplayTargets[i].m_Name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    int failures = 0;
    int count = 0;
    for (int i = 2; i < argc; ++i)
    {
        std::filesystem::path arg(argv[i]);
        // Folders are walked recursively and only their regular files run; any other argument is
        // run as a file, so a path that cannot be opened counts as a failure.
        if (std::filesystem::is_directory(arg))
        {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
            {
                if (entry.is_regular_file())
                {
                    failures += RunFile(*target, entry.path());
                    ++count;
                }
            }
        }
        else
        {
            failures += RunFile(*target, arg);
            ++count;
        }
    }
    std::printf("replayed %d inputs of %s\n", count, target->m_Name);
    // Exits 0 only if at least one input ran and every file opened; an empty folder gives a count
    // of 0 and so exit 1.
    return failures == 0 && count > 0 ? 0 : 1;
}
