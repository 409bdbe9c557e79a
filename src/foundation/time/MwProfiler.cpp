/*
 * Reads the performance counter and converts spans using a cached tick length. The frequency is
 * cached process-wide in s_Frequency, and each instance keeps its own ms per tick. GetStatic
 * returns one function-local instance and retries ComputeMsPerTick on each call, so it is filled
 * once a counter is found. A missing counter shows a message box and calls the exit function.
 */
#include "foundation/time/MwProfiler.h"

#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <cstdlib>

namespace
{
void ExitProcess(int code)
{
    std::exit(code);
}

// 0 means not read yet.
s64 s_Frequency = 0;
CMwProfiler::ExitFunction s_ExitFunction = &ExitProcess;
} // namespace

CMwProfiler::CMwProfiler() : m_MsPerTick(0.0)
{
    ComputeMsPerTick();
}

CMwProfiler::~CMwProfiler() = default;

void CMwProfiler::ComputeMsPerTick()
{
    // A tick length already found is kept.
    if (m_MsPerTick != 0.0)
        return;
    const s64 frequency = GetFrequency();
    // A non-positive frequency leaves 0, so the conversions give 0.
    if (frequency > 0)
        m_MsPerTick = 1000.0 / static_cast<f64>(frequency);
}

s64 CMwProfiler::GetFrequency()
{
    if (s_Frequency > 0)
        return s_Frequency;
    s64 frequency = 0;
    if (!PlatformClock().QueryFrequency(frequency) || frequency <= 0)
    {
        PlatformMessageBox("No Performance Timer found !", "CMwProfiler");
        s_ExitFunction(-1);
        // Reached only when a replaced exit function returns.
        return 0;
    }
    // Cached only on success, so a failed read is tried again on the next call.
    s_Frequency = frequency;
    return s_Frequency;
}

bool CMwProfiler::QueryCounter(s64& counter)
{
    return PlatformClock().QueryCounter(counter);
}

s64 CMwProfiler::CounterToMs(s64 span) const
{
    // e.g. a frequency of 10,000,000 gives 0.0001 ms per tick, so a span of 25,000,000 ticks gives
    // 2500 ms.
    return static_cast<s64>(static_cast<f64>(span) * m_MsPerTick);
}

f64 CMwProfiler::CounterToSeconds(s64 span) const
{
    return static_cast<f64>(span) * m_MsPerTick * 0.001;
}

void CMwProfiler::NowSeconds(f64& seconds) const
{
    s64 counter = 0;
    // A failed read leaves the counter at 0, so the result is 0 seconds.
    QueryCounter(counter);
    seconds = CounterToSeconds(counter);
}

CMwProfiler& CMwProfiler::GetStatic()
{
    static CMwProfiler s_Profiler;
    s_Profiler.ComputeMsPerTick();
    return s_Profiler;
}

CMwProfiler::ExitFunction CMwProfiler::SetExitFunction(ExitFunction exitFunction)
{
    const ExitFunction previous = s_ExitFunction;
    // Null restores the std::exit default.
    s_ExitFunction = exitFunction ? exitFunction : &ExitProcess;
    return previous;
}

void CMwProfiler::ForgetFrequency()
{
    s_Frequency = 0;
}
