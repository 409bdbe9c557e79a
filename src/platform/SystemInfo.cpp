// POSIX backend of the small system services.
#include "platform/SystemInfo.h"

#include <cerrno>
#include <ctime>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// The query is a function-local static, so it is built on first use whatever order other statics
// start in. It starts empty, which PlatformIsLockKeyOn reads as both keys off.
PlatformLockKeyQuery& LockKeyQuery()
{
    static PlatformLockKeyQuery query;
    return query;
}
} // namespace

bool PlatformGetUserName(std::string& name)
{
    // sysconf answers -1 when it knows no limit, and then 16384 bytes are tried. getpwuid_r
    // answers ERANGE while the buffer is too small, so the loop doubles it until the entry fits.
    // Any other error, or no entry for the uid, leaves found null and gives false.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_name)
        return false;
    name = found->pw_name;
    return true;
}

std::uint32_t PlatformGetOsPlatformId()
{
    return PlatformOsPlatformId;
}

bool PlatformRandomBytes(void* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count)
    {
        // getrandom may fill fewer bytes than asked or be interrupted by a signal. EINTR retries,
        // and a short fill advances done and asks for the rest. Any other error or a zero count
        // returns false with the buffer partly written.
        const ssize_t n = getrandom(static_cast<char*>(bytes) + done, count - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool PlatformIsLockKeyOn(EPlatformLockKey key)
{
    const PlatformLockKeyQuery& query = LockKeyQuery();
    // An empty std::function tests false, so every key reads off until a query is installed.
    return query ? query(key) : false;
}

PlatformLockKeyQuery SetPlatformLockKeyQuery(PlatformLockKeyQuery query)
{
    // std::exchange moves the new query into the static and hands back the old one, so a caller
    // can put it back later.
    return std::exchange(LockKeyQuery(), std::move(query));
}

namespace
{
SPlatformCalendar CalendarOf(std::int64_t seconds, std::uint32_t milliseconds, bool local)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm parts
    {
    };
    // struct tm counts years from 1900 and months from 0, hence the +1900 and +1 below. tm_wday
    // already counts from Sunday as 0. The milliseconds are carried through because tm has none.
    if (local)
        localtime_r(&t, &parts);
    else
        gmtime_r(&t, &parts);
    SPlatformCalendar c;
    c.m_Year = static_cast<std::uint32_t>(parts.tm_year + 1900);
    c.m_Month = static_cast<std::uint32_t>(parts.tm_mon + 1);
    c.m_DayOfWeek = static_cast<std::uint32_t>(parts.tm_wday);
    c.m_Day = static_cast<std::uint32_t>(parts.tm_mday);
    c.m_Hour = static_cast<std::uint32_t>(parts.tm_hour);
    c.m_Minute = static_cast<std::uint32_t>(parts.tm_min);
    c.m_Second = static_cast<std::uint32_t>(parts.tm_sec);
    c.m_Millisecond = milliseconds;
    return c;
}
} // namespace

SPlatformCalendar PlatformGetCalendarNow(bool local)
{
    struct timespec now
    {
    };
    clock_gettime(CLOCK_REALTIME, &now);
    // tv_nsec is below one second, so dividing by 1000000 keeps the milliseconds within 0..999.
    return CalendarOf(now.tv_sec, static_cast<std::uint32_t>(now.tv_nsec / 1000000), local);
}

SPlatformCalendar PlatformLocalCalendarOfFileTime(std::uint64_t fileTime)
{
    // The seconds between 1601-01-01 and the Unix epoch. For example, fileTime 116444736000000000
    // divides by 10^7 to 11644473600 s, and subtracting the delta gives 0, which is 1970-01-01
    // 00:00:00 UTC shown in local time. The remainder holds 100-ns units, and dividing it by 10000
    // gives milliseconds.
    constexpr std::uint64_t EpochDelta = 11644473600ull;
    const std::int64_t seconds =
        static_cast<std::int64_t>(fileTime / 10000000ull) - static_cast<std::int64_t>(EpochDelta);
    return CalendarOf(seconds, static_cast<std::uint32_t>((fileTime % 10000000ull) / 10000), true);
}
