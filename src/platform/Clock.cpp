#include "platform/Clock.h"

#include <atomic>
#include <ctime>

namespace
{
s64 MonotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<s64>(now.tv_sec) * PlatformClockFrequency + now.tv_nsec;
}

u32 NanosecondsToMilliseconds(s64 ns)
{
    // Truncated to whole milliseconds, then wrapped into 32 bits.
    return static_cast<u32>(static_cast<u64>(ns / 1000000));
}

CPlatformClockMonotonic g_MonotonicClock;
std::atomic<IPlatformClock*> g_CurrentClock {&g_MonotonicClock};
} // namespace

bool CPlatformClockMonotonic::QueryFrequency(s64& frequency)
{
    frequency = PlatformClockFrequency;
    return true;
}

bool CPlatformClockMonotonic::QueryCounter(s64& counter)
{
    counter = MonotonicNanoseconds();
    return true;
}

u32 CPlatformClockMonotonic::GetMilliseconds()
{
    return NanosecondsToMilliseconds(MonotonicNanoseconds());
}

bool CPlatformClockManual::QueryFrequency(s64& frequency)
{
    if (!m_HasCounter)
    {
        frequency = 0;
        return false;
    }
    frequency = PlatformClockFrequency;
    return true;
}

bool CPlatformClockManual::QueryCounter(s64& counter)
{
    if (!m_HasCounter)
    {
        counter = 0;
        return false;
    }
    counter = m_Nanoseconds;
    return true;
}

u32 CPlatformClockManual::GetMilliseconds()
{
    return NanosecondsToMilliseconds(m_Nanoseconds);
}

IPlatformClock& PlatformClock()
{
    return *g_CurrentClock.load(std::memory_order_acquire);
}

IPlatformClock* SetPlatformClock(IPlatformClock* clock)
{
    if (clock == nullptr)
        clock = &g_MonotonicClock;
    return g_CurrentClock.exchange(clock, std::memory_order_acq_rel);
}
