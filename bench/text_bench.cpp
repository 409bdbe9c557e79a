// Loading a scrambled text file (".cry") of 1 MB from disk, beside reading
// its compressed block alone from memory in the same run: the load reports
// vs_block, its time per byte over the block read's (what unscrambling, the
// copy into the text and the file cost on top of unpacking).
#include "SameRunRatio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "plug/text/PlugFileText.h"

namespace
{
constexpr u32 kTextBytes = 1u << 20;

// Lines of words, numbers and separators, like the game's texts.
const CFastString& Text()
{
    static const CFastString s_Text = []
    {
        static const char* const words[] = {"Regatta", "buoy", "wind", "%%", "tack", "12", "Jib", "leeward"};
        std::string text;
        u32 state = 1;
        while (text.size() < kTextBytes)
        {
            state = state * 214013u + 2531011u;
            text += words[(state >> 16) & 7];
            text += ((state >> 20) & 7) == 0 ? "\r\n" : " ";
        }
        text.resize(kTextBytes);
        return CFastString(text.c_str());
    }();
    return s_Text;
}

// A folder holding Text.cry, removed at exit.
struct SCryFile
{
    SCryFile()
    {
        CMwClassInfo::InitAll();
        std::string pattern = (std::filesystem::temp_directory_path() / "salvorin_text_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_Folder = pattern;
        std::string win = m_Folder + "/Text.txt";
        for (char& c : win)
            if (c == '/')
                c = '\\';
        CMwNodRef<CPlugFileText> text = new CPlugFileText;
        text->SetText(Text());
        if (!text->Save(win.c_str()))
            std::abort();
        m_Path = win.substr(0, win.size() - 3) + "cry";
    }
    ~SCryFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_Folder, ec);
    }
    std::string m_Folder;
    std::string m_Path;
};

const SCryFile& CryFile()
{
    static const SCryFile s_File;
    return s_File;
}

double s_BlockSecondsPerByte = 0.0;

void BM_ReadCompressedBlock(benchmark::State& state)
{
    CMwNodRef<CPlugFileText> text = new CPlugFileText;
    text->SetText(Text());
    CClassicBufferMemory block;
    text->WriteText(block, true);
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        block.Rewind();
        std::unique_ptr<CClassicBufferMemory> raw(block.ReadCompressedBlock());
        if (!raw)
        {
            state.SkipWithError("the block did not read");
            break;
        }
        benchmark::DoNotOptimize(raw->GetData());
        bytes += raw->GetSize();
    }
    s_BlockSecondsPerByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_CryLoad(benchmark::State& state)
{
    const CFastString path(CryFile().m_Path.c_str());
    CMwNodRef<CPlugFileText> text = new CPlugFileText;
    u64 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        if (!text->Load(path) || text->GetText().GetLength() != kTextBytes)
        {
            state.SkipWithError("the file did not load");
            break;
        }
        bytes += kTextBytes;
    }
    const double perByte = clock.SecondsPer(static_cast<double>(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["vs_block"] = RatioCounter(perByte, s_BlockSecondsPerByte);
}
} // namespace

BENCHMARK(BM_ReadCompressedBlock);
BENCHMARK(BM_CryLoad);
