// Ratios to a baseline measured in the same run. The baseline benchmark times
// its loop with a CBenchLoopClock (the thread's CPU time, so that other
// processes on the machine move the ratio less) and keeps its seconds per item; a benchmark
// registered after it reports a ratio of its own seconds per item to the
// baseline's (0 when the baseline did not run, e.g. filtered out).
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

class CBenchLoopClock
{
public:
    CBenchLoopClock() : m_Start(Now()) {}

    double SecondsPer(double items) const { return items > 0 ? (Now() - m_Start) / items : 0.0; }

private:
    static double Now()
    {
        timespec now;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    double m_Start;
};

// numerator / denominator as a counter; 0 when either is missing.
inline benchmark::Counter RatioCounter(double numerator, double denominator)
{
    return benchmark::Counter(numerator > 0 && denominator > 0 ? numerator / denominator : 0.0);
}
