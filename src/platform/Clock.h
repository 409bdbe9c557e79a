// The platform clock: one monotonic time source that serves both as the
// high-resolution performance counter (counts of nanoseconds, frequency 1e9)
// and as the millisecond timer (the same clock in whole milliseconds, as a
// wrapping u32).
//
// The engine reads time only through PlatformClock(); tests swap in a
// CPlatformClockManual to set and step time by hand, or to play a machine
// without a performance counter.
#pragma once

#include "foundation/MwTypes.h"

class IPlatformClock
{
public:
    virtual ~IPlatformClock() = default;

    // Counts per second of the performance counter; false when there is none.
    virtual bool QueryFrequency(s64& frequency) = 0;
    // The performance counter now; false when there is none.
    virtual bool QueryCounter(s64& counter) = 0;
    // Milliseconds of the same clock, wrapping after about 49 days.
    virtual u32 GetMilliseconds() = 0;
};

// Counts per second of every counter of this layer.
inline constexpr s64 PlatformClockFrequency = 1000000000;

// The real clock: CLOCK_MONOTONIC in nanoseconds.
class CPlatformClockMonotonic : public IPlatformClock
{
public:
    bool QueryFrequency(s64& frequency) override;
    bool QueryCounter(s64& counter) override;
    u32 GetMilliseconds() override;
};

// A clock that moves only when told to. Starts at 0 with a counter.
class CPlatformClockManual : public IPlatformClock
{
public:
    bool QueryFrequency(s64& frequency) override;
    bool QueryCounter(s64& counter) override;
    u32 GetMilliseconds() override;

    void SetNanoseconds(s64 ns) { m_Nanoseconds = ns; }
    void StepNanoseconds(s64 ns) { m_Nanoseconds += ns; }
    void SetMilliseconds(s64 ms) { m_Nanoseconds = ms * 1000000; }
    void StepMilliseconds(s64 ms) { m_Nanoseconds += ms * 1000000; }
    s64 GetNanoseconds() const { return m_Nanoseconds; }

    // With false, the counter and its frequency can no longer be queried
    // (the millisecond timer still runs).
    void SetHasCounter(bool hasCounter) { m_HasCounter = hasCounter; }

private:
    s64 m_Nanoseconds = 0;
    bool m_HasCounter = true;
};

// The process-wide current clock (the monotonic clock unless replaced).
IPlatformClock& PlatformClock();

// Makes clock the current clock (null: back to the monotonic clock) and
// returns the previous one. The caller keeps clock alive while it is current.
IPlatformClock* SetPlatformClock(IPlatformClock* clock);

// Makes a clock current for the life of the scope, then restores the previous.
class CPlatformClockScope
{
public:
    explicit CPlatformClockScope(IPlatformClock& clock) : m_Previous(SetPlatformClock(&clock)) {}
    ~CPlatformClockScope() { SetPlatformClock(m_Previous); }
    CPlatformClockScope(const CPlatformClockScope&) = delete;
    CPlatformClockScope& operator=(const CPlatformClockScope&) = delete;

private:
    IPlatformClock* m_Previous;
};
