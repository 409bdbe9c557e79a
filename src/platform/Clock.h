// The platform clock: one monotonic time source that serves both as the
// high-resolution performance counter (counts of nanoseconds, frequency 1e9)
// and as the millisecond timer (the same clock in whole milliseconds, as a
// wrapping 32-bit value).
//
// The engine reads time only through PlatformClock(), and waits through it
// too; tests swap in a CPlatformClockManual to set and step time by hand (a
// wait then moves its time at once), or to play a machine without a
// performance counter.
#pragma once

#include <cstdint>

class IPlatformClock
{
public:
    virtual ~IPlatformClock() = default;

    // Counts per second of the performance counter; false when there is none.
    virtual bool QueryFrequency(std::int64_t& frequency) = 0;
    // The performance counter now; false when there is none.
    virtual bool QueryCounter(std::int64_t& counter) = 0;
    // Milliseconds of the same clock, wrapping after about 49 days.
    virtual std::uint32_t GetMilliseconds() = 0;
    // Returns after that many nanoseconds of this clock; at once for 0 or less.
    virtual void Sleep(std::int64_t nanoseconds) = 0;
};

// Counts per second of every counter of this layer.
inline constexpr std::int64_t PlatformClockFrequency = 1000000000;

// The real clock: CLOCK_MONOTONIC in nanoseconds.
class CPlatformClockMonotonic : public IPlatformClock
{
public:
    bool QueryFrequency(std::int64_t& frequency) override;
    bool QueryCounter(std::int64_t& counter) override;
    std::uint32_t GetMilliseconds() override;
    void Sleep(std::int64_t nanoseconds) override;
};

// A clock that moves only when told to. Starts at 0 with a counter.
class CPlatformClockManual : public IPlatformClock
{
public:
    bool QueryFrequency(std::int64_t& frequency) override;
    bool QueryCounter(std::int64_t& counter) override;
    std::uint32_t GetMilliseconds() override;
    // Moves the time on by the wait and counts it.
    void Sleep(std::int64_t nanoseconds) override;

    void SetNanoseconds(std::int64_t ns) { m_Nanoseconds = ns; }
    void StepNanoseconds(std::int64_t ns) { m_Nanoseconds += ns; }
    void SetMilliseconds(std::int64_t ms) { m_Nanoseconds = ms * 1000000; }
    void StepMilliseconds(std::int64_t ms) { m_Nanoseconds += ms * 1000000; }
    std::int64_t GetNanoseconds() const { return m_Nanoseconds; }

    // With false, the counter and its frequency can no longer be queried
    // (the millisecond timer still runs).
    void SetHasCounter(bool hasCounter) { m_HasCounter = hasCounter; }

    // The waits asked for (of more than 0 ns) and their sum.
    std::int64_t GetSleepCount() const { return m_SleepCount; }
    std::int64_t GetSleptNanoseconds() const { return m_SleptNanoseconds; }

private:
    std::int64_t m_Nanoseconds = 0;
    std::int64_t m_SleepCount = 0;
    std::int64_t m_SleptNanoseconds = 0;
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
