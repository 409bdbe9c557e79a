/*
 * Checks the date-time value's text parsing, its fixed-width formatting, its difference arithmetic
 * and the text of a random id. Parse answers 1 or 0 and stores fields one at a time, so a failed
 * parse can keep the fields it had already read. SetDifference stores the size of the gap and
 * reports through its flag whether the first value was the later one.
 */
#include "system/SystemDateTime.h"

#include "foundation/nod/MwId.h"

#include <gtest/gtest.h>

TEST(SystemDateTime, ParseAcceptsHour24AndStopsAtTheFirstBadValue)
{
    CSystemDateTime d;
    EXPECT_EQ(d.Parse("12/03/2003 14:05"), 1u);
    EXPECT_EQ(d.GetDay(), 12u);
    EXPECT_EQ(d.GetMonth(), 3u);
    EXPECT_EQ(d.GetYear(), 2003u);
    EXPECT_EQ(d.GetHour(), 14u);
    EXPECT_EQ(d.GetMinute(), 5u);
    // Hour 24 is a valid hour, so "24:00" parses and answers 1.
    EXPECT_EQ(d.Parse("31/12/2003 24:00"), 1u);

    CSystemDateTime e;
    EXPECT_EQ(e.Parse("32/01/2003 10:00"), 0u);
    EXPECT_EQ(e.GetDateWord(), 0u); // nothing stored
    // Day 12 is valid and is stored before month 13 is refused, so the object keeps day 12 and
    // month 0: a failed parse does not undo the fields it already wrote.
    EXPECT_EQ(e.Parse("12/13/2003 10:00"), 0u);
    EXPECT_EQ(e.GetDay(), 12u); // the day already stored
    EXPECT_EQ(e.GetMonth(), 0u);
}

TEST(SystemDateTime, FormatPadsTheYearWithBlanks)
{
    CSystemDateTime d;
    ASSERT_EQ(d.Parse("5/3/2003 9:07"), 1u);
    CFastString text;
    d.Format(text);
    EXPECT_STREQ(text.GetText(), "05/03/2003 09:07");
    // A three-digit year is padded with a blank, not a zero, so the year still fills four
    // characters.
    d.SetYear(987);
    d.Format(text);
    EXPECT_STREQ(text.GetText(), "05/03/ 987 09:07");
}

TEST(SystemDateTime, DifferenceCountsThirtyDayMonths)
{
    CSystemDateTime a, b, d;
    ASSERT_EQ(a.Parse("01/03/2003 00:00"), 1u);
    ASSERT_EQ(b.Parse("28/02/2003 23:00"), 1u);
    u32 positive = 7;
    // Months count as thirty days each, so 01/03 is day 3*30+1=91 and 28/02 is day 2*30+28=88.
    // That is 3 days apart, less 23 hours, which gives 2 days and 1 hour where the calendar would
    // give one hour.
    d.SetDifference(a, b, &positive);
    EXPECT_EQ(positive, 1u);
    EXPECT_EQ(d.GetYear(), 0u);
    EXPECT_EQ(d.GetMonth(), 0u);
    EXPECT_EQ(d.GetDay(), 2u);
    EXPECT_EQ(d.GetHour(), 1u);
    CSystemDateTime r;
    // The reversed order gives the same size with the flag 0, and equal values also give 0, so the
    // flag is 1 only when the first value is strictly later.
    r.SetDifference(b, a, &positive);
    EXPECT_EQ(positive, 0u);
    EXPECT_EQ(r.GetDateWord(), d.GetDateWord());
    EXPECT_EQ(r.GetTimeWord(), d.GetTimeWord());
    r.SetDifference(a, a, &positive);
    EXPECT_EQ(positive, 0u);
}

TEST(SystemDateTime, UuidIsLowerCaseVersion4Text)
{
    MwId id;
    CreateUuidId(id);
    CFastString text;
    id.GetNameInto(text);
    ASSERT_EQ(text.GetLength(), 36u);
    EXPECT_EQ(text.GetText()[14], '4');
    // The text is grouped 8-4-4-4-12, so the dashes sit at 8, 13, 18 and 23, and the digit at
    // index 14 marks version 4.
    for (u32 i = 0; i < 36; ++i)
    {
        const char c = text.GetText()[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(c, '-');
        else
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << text.GetText();
    }
    // A name of the second kind: the same id as the second-kind name of its text.
    EXPECT_EQ(id.GetKind(), MwId::KindName2);
    EXPECT_EQ(id, MwId(MwId::FromName(text.GetText()) | MwId::KindName2));
}
