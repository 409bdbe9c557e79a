// CMwProfiler: reads the high-resolution performance counter and converts
// counter spans to milliseconds and seconds.
//
// The counter's frequency is read once per process (on first use) and kept;
// each profiler keeps the milliseconds of one counter tick. When the platform
// has no counter, the first read of the frequency shows the box "No
// Performance Timer found !" (caption "CMwProfiler") and ends the process with
// exit code -1 through a replaceable exit function.
//
// Not a registered class (it answers CMwNod's record); the foundation engine
// makes one for 0x01021000. One static instance serves the frame timer.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"

class CMwProfiler : public CMwNod
{
public:
    static constexpr u32 ClassId = 0x01021000;

    // Ends the process with a code (std::exit unless replaced).
    using ExitFunction = void (*)(int code);

    // Milliseconds per tick from the counter frequency.
    CMwProfiler();
    ~CMwProfiler() override;

    // Counts per second of the counter, read on first use; 0 when there is
    // no counter and the exit function returned.
    static s64 GetFrequency();
    // The counter now; false (and 0) when there is none.
    static bool QueryCounter(s64& counter);

    // span x ms per tick, truncated.
    s64 CounterToMs(s64 span) const;
    // span x ms per tick x 0.001.
    f64 CounterToSeconds(s64 span) const;
    // The counter now, in seconds.
    void NowSeconds(f64& seconds) const;
    f64 GetMsPerTick() const { return m_MsPerTick; }

    // The process's profiler (ms per tick filled on the first call that finds
    // a counter).
    static CMwProfiler& GetStatic();

    // Replaces the exit function (null: std::exit again); returns the previous.
    static ExitFunction SetExitFunction(ExitFunction exitFunction);
    // Forgets the frequency, so that the next use reads it again (tests that
    // swap the platform clock).
    static void ForgetFrequency();

private:
    void ComputeMsPerTick();

    f64 m_MsPerTick;
};
