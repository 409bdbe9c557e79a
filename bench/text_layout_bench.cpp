// Laying out 256 characters on a text visual (what a display does every
// frame), beside copying the same quad bytes with memcpy in the same run: the
// layout reports vs_memcpy, its time per character over the copy's.
#include "SameRunRatio.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "foundation/nod/MwClassInfo.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/visual/PlugVisualTextQuaded.h"

namespace
{
constexpr u32 kCharacters = 256;
constexpr u32 kQuadBytes = 4 * sizeof(CPlugVertex2D);
constexpr f32 kWhite[4] = {1, 1, 1, 1};

// Printable characters with a line feed now and then.
const char* Text()
{
    static const std::vector<char> s_Text = []
    {
        std::vector<char> text(kCharacters);
        u32 state = 7;
        for (char& c : text)
        {
            state = state * 214013u + 2531011u;
            const u32 r = (state >> 16) & 0x7FFF;
            c = r % 40 == 0 ? '\n' : static_cast<char>(' ' + r % 95);
        }
        return text;
    }();
    return s_Text.data();
}

// One glyph per printable code on a 16 x 6 grid.
CMwNodRef<CPlugFontBitmap> NewFont()
{
    CMwClassInfo::InitAll();
    std::vector<SPlugGlyph> glyphs;
    for (u32 c = ' '; c < 127; ++c)
    {
        const f32 u = static_cast<f32>(c % 16) / 16.f;
        const f32 v = static_cast<f32>(c / 16 - 2) / 6.f;
        glyphs.push_back(SPlugGlyph{static_cast<u8>(c), {}, u, v, u + 1.f / 16, v + 1.f / 6, 10 + c % 7});
    }
    CMwNodRef<CPlugFontBitmap> font = new CPlugFontBitmap;
    font->SetMetrics(32, 24);
    font->SetGlyphs(glyphs.data(), static_cast<u32>(glyphs.size()));
    return font;
}

double s_CopySecondsPerCharacter = 0.0;

void BM_CopyQuadBytes(benchmark::State& state)
{
    std::vector<u8> from(kCharacters * kQuadBytes, 1), to(kCharacters * kQuadBytes);
    u64 characters = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        characters += kCharacters;
    }
    s_CopySecondsPerCharacter = clock.SecondsPer(static_cast<double>(characters));
    state.SetItemsProcessed(static_cast<int64_t>(characters));
}

void BM_SetText256(benchmark::State& state)
{
    CMwNodRef<CPlugFontBitmap> font = NewFont();
    CMwNodRef<CPlugVisualTextQuaded> visual = new CPlugVisualTextQuaded;
    visual->AddTexCoords(1, 1, 0, 0);
    visual->SetFont(font.Get());
    visual->SetText(kCharacters, Text(), {16, 1}, kWhite);
    u64 characters = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        visual->SetText(kCharacters, Text(), {16, 1}, kWhite);
        benchmark::DoNotOptimize(visual->GetVertex2D(0).m_Position.x);
        characters += kCharacters;
    }
    const double perCharacter = clock.SecondsPer(static_cast<double>(characters));
    state.SetItemsProcessed(static_cast<int64_t>(characters));
    state.counters["vs_memcpy"] = RatioCounter(perCharacter, s_CopySecondsPerCharacter);
}
} // namespace

BENCHMARK(BM_CopyQuadBytes);
BENCHMARK(BM_SetText256);
