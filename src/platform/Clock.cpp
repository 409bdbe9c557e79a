/*
 * Implements the two clocks and the process-wide switch between them. The monotonic clock reads
 * CLOCK_MONOTONIC as nanoseconds; the manual clock returns a stored count that only its setters
 * and Sleep move. Both get milliseconds from nanoseconds through one helper. PlatformClock reads
 * an atomic pointer that SetPlatformClock swaps, and that pointer starts on the monotonic clock.
 */
#include "platform/Clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace
{
std::int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds scaled by the frequency of 1e9 plus the nanosecond part: tv_sec 2 and tv_nsec 5 give
    // 2000000005.
    return static_cast<std::int64_t>(now.tv_sec) * PlatformClockFrequency + now.tv_nsec;
}

// For example, 4294967296000000 ns is 4294967296 ms, which wraps to 0 in 32 bits.
std::uint32_t NanosecondsToMilliseconds(std::int64_t ns)
{
    // Truncated to whole milliseconds, then wrapped into 32 bits.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ns / 1000000));
}

CPlatformClockMonotonic g_MonotonicClock;
// Atomic so that a swap made on one thread is seen by readers on others; the acquire load pairs
// with the release half of the exchange.
std::atomic<IPlatformClock*> g_CurrentClock{&g_MonotonicClock};
} // namespace

bool CPlatformClockMonotonic::QueryFrequency(std::int64_t& frequency)
{
    frequency = PlatformClockFrequency;
    return true;
}

bool CPlatformClockMonotonic::QueryCounter(std::int64_t& counter)
{
    counter = MonotonicNanoseconds();
    return true;
}

std::uint32_t CPlatformClockMonotonic::GetMilliseconds()
{
    return NanosecondsToMilliseconds(MonotonicNanoseconds());
}

void CPlatformClockMonotonic::Sleep(std::int64_t nanoseconds)
{
    if (nanoseconds <= 0)
        return;
    // Splits the wait into whole seconds and a remainder: 1500000000 ns becomes 1 s and 500000000
    // ns.
    timespec wait{static_cast<time_t>(nanoseconds / PlatformClockFrequency),
                  static_cast<long>(nanoseconds % PlatformClockFrequency)};
    // Receives the unslept time when a signal interrupts; clock_nanosleep returns the error number
    // rather than setting errno, hence the direct comparison with EINTR.
    timespec rest{};
    // A signal cuts the wait short: the rest is waited out.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &wait, &rest) == EINTR)
        wait = rest;
}

bool CPlatformClockManual::QueryFrequency(std::int64_t& frequency)
{
    // Without a counter both queries zero their output and return false; GetMilliseconds ignores
    // this flag.
    if (!m_HasCounter)
    {
        frequency = 0;
        return false;
    }
    frequency = PlatformClockFrequency;
    return true;
}

bool CPlatformClockManual::QueryCounter(std::int64_t& counter)
{
    if (!m_HasCounter)
    {
        counter = 0;
        return false;
    }
    counter = m_Nanoseconds;
    return true;
}

std::uint32_t CPlatformClockManual::GetMilliseconds()
{
    return NanosecondsToMilliseconds(m_Nanoseconds);
}

void CPlatformClockManual::Sleep(std::int64_t nanoseconds)
{
    // Zero and negative waits neither move the time nor count as a sleep.
    if (nanoseconds <= 0)
        return;
    m_Nanoseconds += nanoseconds;
    ++m_SleepCount;
    m_SleptNanoseconds += nanoseconds;
}

IPlatformClock& PlatformClock()
{
    return *g_CurrentClock.load(std::memory_order_acquire);
}

IPlatformClock* SetPlatformClock(IPlatformClock* clock)
{
    // Null maps back to the monotonic clock, so the current pointer is never null and
    // PlatformClock can dereference it.
    if (clock == nullptr)
        clock = &g_MonotonicClock;
    return g_CurrentClock.exchange(clock, std::memory_order_acq_rel);
}
