// One 48-byte line through the log into its collector: with the collector
// nearly empty, and with it full at its 1 MiB bound (so each line drops the
// oldest). The full case reports its time per line over the empty case's.
#include "SameRunRatio.h"

#include "foundation/base/Log.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
constexpr char kLine[] = "Boat 12 rounds the windward mark at 00:03:17.25\n";
static_assert(sizeof(kLine) - 1 == 48);

double s_EmptySecondsPerLine = 0.0;

void WriteLine()
{
    LogLine.Clear();
    LogLine << kLine;
    LogFlush();
}

CLogStreamBuf& FreshCollector()
{
    CLog& log = GetLog();
    log.SetOutput(&log.GetCollectorStream());
    log.GetCollector().SetTextLimit(CLogStreamBuf::DefaultTextLimit);
    log.GetCollector().Reset();
    return log.GetCollector();
}

// The collector holds under 64 KiB: it is emptied every 1365 lines.
void BM_LogLineToEmptyLog(benchmark::State& state)
{
    CLogStreamBuf& collector = FreshCollector();
    constexpr u32 LinesBeforeReset = 64 * 1024 / 48;
    u32 lines = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        WriteLine();
        if (++lines == LinesBeforeReset)
        {
            collector.Reset();
            lines = 0;
        }
    }
    s_EmptySecondsPerLine = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLineToEmptyLog);

void BM_LogLineToFullLog(benchmark::State& state)
{
    CLogStreamBuf& collector = FreshCollector();
    while (collector.GetText().GetLength() + 48 <= CLogStreamBuf::DefaultTextLimit)
        WriteLine();
    const CBenchLoopClock clock;
    for (auto _ : state)
        WriteLine();
    const double perLine = clock.SecondsPer(static_cast<double>(state.iterations()));
    if (collector.GetText().GetLength() + 48 <= CLogStreamBuf::DefaultTextLimit)
        state.SkipWithError("the collector was not full");
    state.SetItemsProcessed(state.iterations());
    state.counters["ratio_to_empty"] = RatioCounter(perLine, s_EmptySecondsPerLine);
    collector.Reset();
}
BENCHMARK(BM_LogLineToFullLog);
} // namespace
