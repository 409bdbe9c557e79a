// CSystemDateTime: a date and time packed in two 32-bit words, and the small
// identity services of the operating system (user name, program path,
// unique ids, system family).
//
// First word: Year bits 0..15, Month 16..19, DayOfWeek 20..22, Day 23..27.
// Second word: Hour bits 0..4, Minute 5..10, Second 11..16, Millisecond 17..26.
// The other bits are kept 0. A duration (SetDifference) uses the same fields
// with months of 30 days and years of 360 days.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

class CClassicArchive;
class MwId;

class CSystemDateTime
{
public:
    CSystemDateTime() = default;

    u32 GetYear() const { return Field(m_Date, 0, 16); }
    u32 GetMonth() const { return Field(m_Date, 16, 4); }
    u32 GetDayOfWeek() const { return Field(m_Date, 20, 3); }
    u32 GetDay() const { return Field(m_Date, 23, 5); }
    u32 GetHour() const { return Field(m_Time, 0, 5); }
    u32 GetMinute() const { return Field(m_Time, 5, 6); }
    u32 GetSecond() const { return Field(m_Time, 11, 6); }
    u32 GetMillisecond() const { return Field(m_Time, 17, 10); }

    // Each value is masked to the width of its field.
    void SetYear(u32 v) { SetField(m_Date, 0, 16, v); }
    void SetMonth(u32 v) { SetField(m_Date, 16, 4, v); }
    void SetDayOfWeek(u32 v) { SetField(m_Date, 20, 3, v); }
    void SetDay(u32 v) { SetField(m_Date, 23, 5, v); }
    void SetHour(u32 v) { SetField(m_Time, 0, 5, v); }
    void SetMinute(u32 v) { SetField(m_Time, 5, 6, v); }
    void SetSecond(u32 v) { SetField(m_Time, 11, 6, v); }
    void SetMillisecond(u32 v) { SetField(m_Time, 17, 10, v); }

    u32 GetDateWord() const { return m_Date; }
    u32 GetTimeWord() const { return m_Time; }
    void SetWords(u32 date, u32 time)
    {
        m_Date = date;
        m_Time = time;
    }

    void SetUtcNow();
    void SetLocalNow();
    // A file time (100-nanosecond units since 1601) in local time.
    void SetFromFileTime(u64 fileTime);
    // Clears the bits of both words that hold no field.
    void ClearUnused();

    // "day/month/year hour:minute" (separators " /:"): 1 when all five were
    // read; 0 at the first missing, unreadable or out-of-range value, the
    // fields stored before it staying changed.
    u32 Parse(const char* text);
    // "dd/mm/yyyy hh:mm", the year padded on the left with blanks to 4.
    void Format(CFastString& out) const;
    // This value becomes the duration between later and earlier;
    // isPositive (when given) is 1 when later is after earlier.
    void SetDifference(const CSystemDateTime& later, const CSystemDateTime& earlier, u32* isPositive);
    // The 8 bytes: first word, then second, each little-endian.
    void Archive(CClassicArchive& ar);

private:
    static u32 Field(u32 word, u32 shift, u32 bits) { return (word >> shift) & ((1u << bits) - 1u); }
    static void SetField(u32& word, u32 shift, u32 bits, u32 v)
    {
        const u32 mask = ((1u << bits) - 1u) << shift;
        word = (word & ~mask) | ((v << shift) & mask);
    }

    u32 m_Date = 0;
    u32 m_Time = 0;
};

// The user's login name; false (text unchanged) when it is unknown.
bool GetUserNameText(CFastString& out);
// The program's path from a command line: leading blanks removed; the text
// between the first two double quotes, else the text up to the first blank.
void GetProgramPath(const char* commandLine, CFastString& out);
// A new random (version 4) unique id as a name-kind identifier of its text
// (lower-case hexadecimal groups, no braces); "UUID: (error)" when no random
// bytes could be drawn.
MwId& CreateUuidId(MwId& out);
// The platform id of the system family (2: the NT family).
u32 GetOsPlatformId();
