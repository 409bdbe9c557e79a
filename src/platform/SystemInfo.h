// Small services of the operating system: the user's name, the system
// family, a secure random source and the state of the lock keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The login name of the user running the program; false when unknown.
bool PlatformGetUserName(std::string& name);

// The platform id of the system family the program behaves as: 2, the NT
// family (files are replaced by one move).
inline constexpr std::uint32_t PlatformOsPlatformId = 2;
std::uint32_t PlatformGetOsPlatformId();

// Fills bytes from the system's secure random source; false when it fails.
bool PlatformRandomBytes(void* bytes, std::size_t count);

// The lock keys. Headless, both are off; a window backend installs a query
// that answers from its own keyboard state.
enum class EPlatformLockKey
{
    NumLock,
    CapsLock,
};
using PlatformLockKeyQuery = std::function<bool(EPlatformLockKey key)>;
bool PlatformIsLockKeyOn(EPlatformLockKey key);
// Installs query (an empty one: headless) and returns the previous one.
PlatformLockKeyQuery SetPlatformLockKeyQuery(PlatformLockKeyQuery query);

// A moment split into calendar fields.
struct SPlatformCalendar
{
    std::uint32_t m_Year = 0;
    std::uint32_t m_Month = 0;     // 1..12
    std::uint32_t m_DayOfWeek = 0; // 0..6, Sunday 0
    std::uint32_t m_Day = 0;       // 1..31
    std::uint32_t m_Hour = 0;
    std::uint32_t m_Minute = 0;
    std::uint32_t m_Second = 0;
    std::uint32_t m_Millisecond = 0;
};
// Now, in universal time or in local time.
SPlatformCalendar PlatformGetCalendarNow(bool local);
// A file time (100-nanosecond units since 1601-01-01 UTC) in local time.
SPlatformCalendar PlatformLocalCalendarOfFileTime(std::uint64_t fileTime);
