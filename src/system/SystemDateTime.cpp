/*
 * Fills the packed date and time from the platform calendar, and reads and writes it as text. It
 * also computes durations between two values and archives the two words as bytes. Every field goes
 * through the masked setters, so a value too wide for its field keeps only its low bits. The free
 * functions wrap platform services: the user name, the program path taken from a command line,
 * random version-4 ids made into name identifiers, and the system family id.
 */
#include "system/SystemDateTime.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/nod/MwId.h"
#include "platform/SystemInfo.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Each calendar field goes through its masked setter, so for example a millisecond of 1024 would
// be stored as 0.
void SetFromCalendar(CSystemDateTime& d, const SPlatformCalendar& c)
{
    d.SetYear(c.m_Year);
    d.SetMonth(c.m_Month);
    d.SetDayOfWeek(c.m_DayOfWeek);
    d.SetDay(c.m_Day);
    d.SetHour(c.m_Hour);
    d.SetMinute(c.m_Minute);
    d.SetSecond(c.m_Second);
    d.SetMillisecond(c.m_Millisecond);
}

// The next token as an integer within [min, max]; false when missing or bad.
bool NextValue(const CFastString& text, CFastStringTokenizer& tokens, s32 min, s32 max, s32& value)
{
    if (!text.NextToken(tokens))
        return false;
    const CFastString& t = tokens.m_Token;
    const char* s = t.GetText();
    // An empty token must be refused here, because strtol on empty text returns 0 and leaves end
    // at the terminator, which the check below would accept.
    if (*s == 0)
        return false;
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    // A character left after the digits (as in "12a") or a value outside [min, max] makes the read
    // fail.
    if (*end != 0 || v < min || v > max)
        return false;
    value = static_cast<s32>(v);
    return true;
}
} // namespace

void CSystemDateTime::SetUtcNow()
{
    SetFromCalendar(*this, PlatformGetCalendarNow(false));
}

void CSystemDateTime::SetLocalNow()
{
    SetFromCalendar(*this, PlatformGetCalendarNow(true));
}

void CSystemDateTime::SetFromFileTime(u64 fileTime)
{
    SetFromCalendar(*this, PlatformLocalCalendarOfFileTime(fileTime));
}

void CSystemDateTime::ClearUnused()
{
    // The masks keep date bits 0..27 (up to Day) and time bits 0..26 (up to Millisecond), which
    // matches the field layout.
    m_Date &= 0x0FFFFFFFu;
    m_Time &= 0x07FFFFFFu;
}

u32 CSystemDateTime::Parse(const char* text)
{
    // Null text is read as empty, so the first value is missing and Parse returns 0.
    const CFastString source(text ? text : "");
    CFastStringTokenizer tokens(" /:");
    s32 v = 0;
    if (!NextValue(source, tokens, 1, 31, v))
        return 0;
    SetDay(static_cast<u32>(v));
    if (!NextValue(source, tokens, 1, 12, v))
        return 0;
    SetMonth(static_cast<u32>(v));
    // Any year that fits an s32 is accepted, but SetYear keeps only the low 16 bits; for example
    // -1 becomes 0xFFFFFFFF and is stored as 65535.
    if (!NextValue(source, tokens, -0x7FFFFFFF, 0x7FFFFFFF, v))
        return 0;
    SetYear(static_cast<u32>(v));
    // The hour range is 0 to 24.
    if (!NextValue(source, tokens, 0, 24, v))
        return 0;
    SetHour(static_cast<u32>(v));
    if (!NextValue(source, tokens, 0, 59, v))
        return 0;
    SetMinute(static_cast<u32>(v));
    // The day of the week is cleared because Parse does not compute it; the second and millisecond
    // are not touched.
    SetDayOfWeek(0);
    return 1;
}

void CSystemDateTime::Format(CFastString& out) const
{
    // The widths are minimums, so a larger value is printed in full; a year below 1000 is padded
    // with blanks.
    out.Format("%02u/%02u/%4u %02u:%02u", GetDay(), GetMonth(), GetYear(), GetHour(), GetMinute());
}

void CSystemDateTime::SetDifference(const CSystemDateTime& later, const CSystemDateTime& earlier,
                                    u32* isPositive)
{
    // Each field difference is taken as signed 64-bit, so a smaller later field just borrows from
    // the total. Months count 30 days and years 360 days, which gives a total in milliseconds. For
    // example, later being 1 day and 2 hours after earlier gives 93600000.
    auto diff = [](u32 a, u32 b) { return static_cast<s64>(a) - static_cast<s64>(b); };
    s64 total = diff(later.GetYear(), earlier.GetYear()) * 12 + diff(later.GetMonth(), earlier.GetMonth());
    total = total * 30 + diff(later.GetDay(), earlier.GetDay());
    total = total * 24 + diff(later.GetHour(), earlier.GetHour());
    total = total * 60 + diff(later.GetMinute(), earlier.GetMinute());
    total = total * 60 + diff(later.GetSecond(), earlier.GetSecond());
    total = total * 1000 + diff(later.GetMillisecond(), earlier.GetMillisecond());
    if (isPositive)
        *isPositive = total > 0 ? 1 : 0;
    u64 rest = static_cast<u64>(total < 0 ? -total : total);
    // 360 days and 30 days in milliseconds, then a day, an hour, a minute and a second; the
    // division splits 93600000 into 1 day and 2 hours.
    const u64 units[] = {31104000000ull, 2592000000ull, 86400000ull, 3600000ull, 60000ull, 1000ull};
    u64 parts[7];
    for (u32 i = 0; i < 6; ++i)
    {
        parts[i] = rest / units[i];
        rest %= units[i];
    }
    parts[6] = rest;
    SetYear(static_cast<u32>(parts[0]));
    SetMonth(static_cast<u32>(parts[1]));
    SetDay(static_cast<u32>(parts[2]));
    SetHour(static_cast<u32>(parts[3]));
    SetMinute(static_cast<u32>(parts[4]));
    SetSecond(static_cast<u32>(parts[5]));
    SetMillisecond(static_cast<u32>(parts[6]));
}

void CSystemDateTime::Archive(CClassicArchive& ar)
{
    // The bytes are filled from the current words even on reading; the archive then overwrites
    // them.
    u8 bytes[8];
    for (u32 i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<u8>(m_Date >> (8 * i));
        bytes[4 + i] = static_cast<u8>(m_Time >> (8 * i));
    }
    ar.ArchiveData(bytes, sizeof(bytes));
    if (!ar.IsWriting())
    {
        // The words are rebuilt least-significant byte first, so the stored form does not depend
        // on the host's byte order.
        m_Date = m_Time = 0;
        for (u32 i = 0; i < 4; ++i)
        {
            m_Date |= static_cast<u32>(bytes[i]) << (8 * i);
            m_Time |= static_cast<u32>(bytes[4 + i]) << (8 * i);
        }
    }
}

bool GetUserNameText(CFastString& out)
{
    std::string name;
    if (!PlatformGetUserName(name))
        return false;
    out.SetBytes(static_cast<u32>(name.size()), name.data());
    return true;
}

void GetProgramPath(const char* commandLine, CFastString& out)
{
    CFastString line(commandLine ? commandLine : "");
    line.TrimLeft();
    if (line.GetLength() > 0 && line.GetText()[0] == '"')
    {
        // Drops the opening quote, so the truncation at the next quote keeps just the quoted path.
        line.KeepRight(line.GetLength() - 1);
        line.TruncateAtChar('"', true);
    }
    else
    {
        line.TruncateAtChar(' ', true);
        // Trailing blanks are removed so that a line with only a path and no arguments comes out
        // the same.
        line.TrimRight();
    }
    out.SetString(line);
}

namespace
{
// The second name kind: the name-table index with the top bit set.
MwId SecondKindName(const char* text)
{
    return MwId(MwId::FromName(text) | MwId::KindName2);
}
} // namespace

MwId& CreateUuidId(MwId& out)
{
    u8 b[16];
    // On a failure of the random source, the id is the fixed error text and no id is made from
    // partial bytes.
    if (!PlatformRandomBytes(b, sizeof(b)))
    {
        out = SecondKindName("UUID: (error)");
        return out;
    }
    // Sets the version nibble to 4 and the variant bits to binary 10, as the RFC 4122 random-id
    // layout requires.
    b[6] = static_cast<u8>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<u8>((b[8] & 0x3F) | 0x80);
    // 32 hex digits, 4 dashes and the terminator make 37.
    char text[37];
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    out = SecondKindName(text);
    return out;
}

u32 GetOsPlatformId()
{
    return PlatformGetOsPlatformId();
}
