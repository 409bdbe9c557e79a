// Resolving 10 000 mixed-case Windows paths of a generated folder tree through
// the platform layer's case-insensitive resolver (with its listing cache),
// beside stat of the same paths spelt exactly, in the same run: "ratio" is
// the cost of the layer.
#include "platform/Files.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
constexpr int FolderCount = 10;
constexpr int SubFolderCount = 10;
// Ten folders of ten sub-folders of 100 files each make 10 × 10 × 100 = 10 000 paths, and each one
// is kept twice: spelt exactly and spelt the Windows way.
constexpr int FileCount = 100; // per sub-folder: 10 000 files

// The generated tree, removed at exit.
struct STree
{
    STree()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "salvorin_resolve_XXXXXX").string();
        // mkdtemp overwrites the trailing XXXXXX in the buffer with a unique name and creates that
        // folder. Without it there is no tree to measure, so the process aborts.
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_Root = pattern;
        // The seed is fixed, so every run produces the same casing for every path. random yields
        // 15 bits, and only the low bit is used, to decide whether a letter flips case.
        unsigned state = 12345;
        auto random = [&state]
        {
            state = state * 214013u + 2531011u;
            return (state >> 16) & 0x7FFF;
        };
        char name[64];
        for (int f = 0; f < FolderCount; ++f)
            for (int s = 0; s < SubFolderCount; ++s)
            {
                std::snprintf(name, sizeof(name), "/Folder%02d/SubFolder%02d", f, s);
                const std::string folder = m_Root + name;
                std::filesystem::create_directories(folder);
                for (int i = 0; i < FileCount; ++i)
                {
                    std::snprintf(name, sizeof(name), "/Boat%03d.Solid.Knv", i);
                    const std::string exact = folder + name;
                    // Each file holds a single byte, because only its existence matters to the
                    // resolver and to stat.
                    std::ofstream(exact) << "x";
                    m_Exact.push_back(exact);
                    // The whole path, temp root included, is rewritten: each slash becomes a
                    // backslash and each letter has an even chance of flipping case. The resolver
                    // therefore has to match names without regard to case.
                    std::string windows = exact;
                    for (char& c : windows)
                    {
                        if (c == '/')
                            c = '\\';
                        else if (c >= 'a' && c <= 'z' && (random() & 1))
                            c = static_cast<char>(c - 'a' + 'A');
                        else if (c >= 'A' && c <= 'Z' && (random() & 1))
                            c = static_cast<char>(c - 'A' + 'a');
                    }
                    m_Windows.push_back(windows);
                }
            }
    }
    ~STree() { std::filesystem::remove_all(m_Root); }

    std::string m_Root;
    std::vector<std::string> m_Exact;
    std::vector<std::string> m_Windows;
};

STree& Tree()
{
    // The tree is built once, on the first call, outside the timed loop, and is shared by every
    // run of the benchmark.
    static STree s_Tree;
    return s_Tree;
}

using Clock = std::chrono::steady_clock;

void BM_ResolveMixedCaseBesideStat(benchmark::State& state)
{
    STree& tree = Tree();
    // Listings cached by an earlier run are dropped, so the first pass of this run pays for the
    // listings.
    PlatformForgetFolderListings();
    std::string native;
    double resolveSeconds = 0.0;
    double statSeconds = 0.0;
    std::size_t found = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (const std::string& path : tree.m_Windows)
            found += PlatformResolvePath(path, native) ? 1 : 0;
        // A single clock reading between the two loops splits each iteration into resolve time and
        // stat time.
        const Clock::time_point middle = Clock::now();
        struct stat st;
        for (const std::string& path : tree.m_Exact)
            found += stat(path.c_str(), &st) == 0 ? 1 : 0;
        const Clock::time_point end = Clock::now();
        resolveSeconds += std::chrono::duration<double>(middle - start).count();
        statSeconds += std::chrono::duration<double>(end - middle).count();
    }
    benchmark::DoNotOptimize(found);
    // Every path is counted once by the resolver and once by stat, so three iterations must reach
    // 2 × 10 000 × 3 = 60 000.
    if (found != 2 * tree.m_Exact.size() * static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("a path did not resolve");
    const double paths = static_cast<double>(tree.m_Exact.size()) * static_cast<double>(state.iterations());
    // This is the mean per path: the summed seconds × 1e9 over 10 000 × iterations.
    state.counters["resolve_ns"] = resolveSeconds * 1e9 / paths;
    state.counters["stat_ns"] = statSeconds * 1e9 / paths;
    // The ratio falls back to 0 when no stat time was measured, which keeps the division away from
    // zero.
    state.counters["ratio"] = statSeconds > 0.0 ? resolveSeconds / statSeconds : 0.0;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tree.m_Exact.size()));
}
BENCHMARK(BM_ResolveMixedCaseBesideStat)->Unit(benchmark::kMillisecond);
} // namespace
