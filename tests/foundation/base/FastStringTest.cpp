/*
 * Tests CFastString storage, appending, number rendering and parsing, comparison, search, editing
 * and tokenizing. Results are read through the Text helper, which takes GetLength characters,
 * while GetSize checks count the terminator too. Several tests keep a GetText pointer across a
 * call to show whether the buffer was kept or replaced.
 */
#include "foundation/base/FastString.h"
#include "TestPrecondition.h"
#include "foundation/base/CommaDecimalLocale.h"
#include "foundation/base/FastStringText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

TEST(FastString, ConstructionAndStorageKeepTheTerminatedExactBuffer)
{
    CFastString empty;
    // A default string already owns a one-byte buffer holding only the terminator, and Clear keeps
    // that buffer.
    ASSERT_NE(empty.GetText(), nullptr);
    EXPECT_EQ(empty.GetSize(), 1u);
    EXPECT_EQ(empty.GetText()[0], 0);
    const char* buffer = empty.GetText();
    empty.Clear();
    EXPECT_EQ(empty.GetText(), buffer) << "Clear on the empty string keeps its buffer";

    // A null text gives the empty string; among three parts an empty one adds nothing, but a null
    // one empties the whole result.
    EXPECT_EQ(CFastString(static_cast<const char*>(nullptr)).GetSize(), 1u);
    EXPECT_EQ(Text(CFastString("ab", "", "cd")), "abcd");
    EXPECT_EQ(CFastString("ab", nullptr, "cd").GetSize(), 1u);

    CFastString s("hello");
    EXPECT_EQ(s.GetSize(), 6u);
    EXPECT_EQ(s.GetLength(), 5u);
    buffer = s.GetText();
    s.Set("world");
    // "hello" and "world" both have size 6, so Set reuses the buffer.
    EXPECT_EQ(s.GetText(), buffer) << "same size: no reallocation";
    EXPECT_EQ(Text(s), "world");
    s.Set("hi");
    EXPECT_EQ(s.GetSize(), 3u);
    s.Set(nullptr);
    EXPECT_EQ(s.GetSize(), 1u);

    s = "abc";
    s = s; // self-assignment does nothing
    EXPECT_EQ(Text(s), "abc");

    // SetBytes keeps embedded zeros; a copy takes all size bytes.
    s.SetBytes(3, "a\0b");
    // Three given bytes plus a terminator make size 4, and the copy takes all 4, so the 'b' after
    // the embedded zero survives.
    EXPECT_EQ(s.GetSize(), 4u);
    CFastString copy(s);
    EXPECT_EQ(copy.GetSize(), 4u);
    EXPECT_EQ(std::memcmp(copy.GetText(), "a\0b\0", 4), 0);
}

TEST(FastString, ResizeAndMoveFrom)
{
    CFastString s("abcdef");
    // Resize(n) sets the size to n + 1: from "abcdef" (size 7) Resize(3) keeps 4 bytes, so 'd'
    // stays where a terminator would be, and the test writes the zero at index 3 itself.
    s.Resize(3);
    EXPECT_EQ(s.GetSize(), 4u);
    EXPECT_EQ(std::memcmp(s.GetText(), "abcd", 4), 0) << "keeps min(old size, n + 1) bytes, no terminator";
    s.GetData()[3] = 0;
    // Growing to size 7 keeps the 4 old bytes; later bytes are not checked, and index 6 is zeroed
    // by hand before the next step.
    s.Resize(6);
    EXPECT_EQ(s.GetSize(), 7u);
    EXPECT_EQ(std::memcmp(s.GetText(), "abc\0", 4), 0);
    s.GetData()[6] = 0;
    s.Resize(0xFFFFFFFFu); // refused
    EXPECT_EQ(s.GetSize(), 7u);

    CFastString source("moved");
    const char* buffer = source.GetText();
    CFastString target("old");
    // MoveFrom takes over the source's buffer pointer and leaves the source with none and size 0,
    // unlike Clear, which leaves a one-byte empty text.
    target.MoveFrom(source);
    EXPECT_EQ(target.GetText(), buffer);
    EXPECT_EQ(target.GetSize(), 6u);
    EXPECT_EQ(source.GetText(), nullptr);
    EXPECT_EQ(source.GetSize(), 0u);
    source = target; // a moved-from string may be assigned again
    EXPECT_EQ(Text(source), "moved");
    CFastString again;
    again.MoveFrom(source);
    source.Clear();
    EXPECT_EQ(source.GetSize(), 1u);
    again.MoveFrom(source);
    // the moved-from string is destroyed here without a buffer
}

TEST(FastString, AppendingAndStreaming)
{
    CFastString s("b");
    s.AppendChar('c');
    s.AppendBytes(2, "de");
    s.Append(CFastString("f"));
    s.Prepend(CFastString("a"));
    EXPECT_EQ(Text(s), "abcdef");
    EXPECT_EQ(s.GetSize(), 7u);
    s.Append(s); // own text
    EXPECT_EQ(Text(s), "abcdefabcdef");

    CFastString lines("x");
    lines.AppendOnNewLine("y");
    lines.AppendLine("z");
    EXPECT_EQ(Text(lines), "x\r\nyz\r\n");

    CFastString out;
    // Integers stream with space-separated groups of three and floats with three significant
    // digits, so 3.14159 becomes 3.14 while 0.5 stays 0.5.
    out << "n=" << 1234567u << " i=" << -1234 << " f=" << 3.14159f << " h=" << 0.5f << CFastString("!");
    EXPECT_EQ(Text(out), "n=1 234 567 i=-1 234 f=3.14 h=0.5!");
}

TEST(FastString, SetNaturalRendersGroupsWidthsAndHex)
{
    struct Case
    {
        u32 value;
        bool grouping;
        u32 minWidth;
        bool zeroPad;
        bool hex;
        const char* expected;
    };
    // Hex digits group by four from the right after "0x", so 0x12345 gives "0x1 2345". The width
    // counts prefix and separators and pads on the left: "1 234" has 5 characters, so width 7 adds
    // two spaces and width 3 none; zero padding goes before "0x".
    const Case cases[] = {
        {1234567, true, 0, false, false, "1 234 567"},
        {123, true, 0, false, false, "123"},
        {1000, true, 0, false, false, "1 000"},
        {0, true, 0, false, false, "0"},
        {0x12345, true, 0, false, true, "0x1 2345"},
        {0xABCDEF01, true, 0, false, true, "0xABCD EF01"},
        {0x1F, false, 0, false, true, "0x1F"},
        {5, false, 2, true, false, "05"},
        {7, false, 3, false, false, "  7"},
        {0x1F, false, 6, true, true, "000x1F"},
        {1234, true, 7, false, false, "  1 234"},
        {1234, true, 3, false, false, "1 234"},
        // values from 2^31 up render unsigned
        {0x80000000u, false, 0, false, false, "2147483648"},
        {0xFFFFFFFFu, true, 0, false, false, "4 294 967 295"},
    };
    for (const Case& c : cases)
    {
        CFastString s("previous");
        s.SetNatural(c.value, c.grouping, c.minWidth, c.zeroPad, c.hex);
        EXPECT_EQ(Text(s), c.expected) << c.value;
        EXPECT_EQ(s.GetSize(), std::strlen(c.expected) + 1);
    }
}

TEST(FastString, SetIntegerKeepsTheSignWithTheDigits)
{
    struct Case
    {
        s32 value;
        bool grouping;
        u32 minWidth;
        const char* expected;
    };
    // INT_MIN is spelled -2147483647 - 1 because the literal 2147483648 is not an int in C++.
    // Padding goes before the minus sign, so -123 at width 6 gives two spaces then "-123".
    const Case cases[] = {
        {-123456, true, 0, "-123 456"},
        {-123, true, 6, "  -123"},
        {-123456789, true, 0, "-123 456 789"},
        {-2147483647 - 1, true, 0, "-2 147 483 648"},
        {123456, false, 0, "123456"},
        {42, false, 5, "   42"},
        {0, true, 0, "0"},
    };
    for (const Case& c : cases)
    {
        CFastString s;
        s.SetInteger(c.value, c.grouping, c.minWidth);
        EXPECT_EQ(Text(s), c.expected) << c.value;
    }
}

TEST(FastString, SetRealUsesSignificantDigits)
{
    CFastString s;
    // The second argument counts significant digits: 1234567 at 3 digits switches to exponent form
    // "1.23e+06", and 0.1f at 9 digits shows the float's stored value "0.100000001".
    s.SetReal(0.5f, 3);
    EXPECT_EQ(Text(s), "0.5");
    s.SetReal(3.14159f, 3);
    EXPECT_EQ(Text(s), "3.14");
    s.SetReal(1234567.0f, 3);
    EXPECT_EQ(Text(s), "1.23e+06");
    s.SetReal(0.1f, 9);
    EXPECT_EQ(Text(s), "0.100000001");
}

TEST(FastString, NumberTextsIgnoreTheProcessLocale)
{
    CCommaDecimalLocale locale;
    SKIP_UNLESS_PRECONDITION(locale.HasDecimalComma(), "no locale with a decimal comma can be set up here");
    char probe[16];
    std::snprintf(probe, sizeof(probe), "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale should use a decimal comma";

    CFastString s;
    s.SetReal(0.5f, 3);
    EXPECT_EQ(Text(s), "0.5");
    // Format, AppendFormat and ToReal must still write and read a dot while the comma locale is
    // active.
    s.Format("%.2f", 1.25);
    EXPECT_EQ(Text(s), "1.25");
    s.AppendFormat("|%g", 2.5);
    EXPECT_EQ(Text(s), "1.25|2.5");
    f32 real = 0;
    EXPECT_TRUE(CFastString("2.75").ToReal(real));
    EXPECT_EQ(real, 2.75f);
}

TEST(FastString, FormatRendersLongOutputWhole)
{
    const std::string longText(3000, 'a');
    CFastString s("old");
    s.Format("<%s>%d", longText.c_str(), 42);
    EXPECT_EQ(Text(s), "<" + longText + ">42");
    // 3000 letters plus "<", ">" and "42" give length 3004 and size 3005, well past the scratch
    // size.
    EXPECT_EQ(s.GetSize(), 3000u + 5u);

    CFastString t("x");
    t.AppendFormat("%s|%u", longText.c_str(), 7u);
    EXPECT_EQ(Text(t), "x" + longText + "|7");

    // Around the scratch size: 1023 characters fit with the terminator, 1024 do not.
    for (size_t length : {1023u, 1024u, 1025u})
    {
        const std::string text(length, 'b');
        CFastString f;
        f.Format("%s", text.c_str());
        EXPECT_EQ(Text(f), text) << length;
        CFastString g("y");
        g.AppendFormat("%s", text.c_str());
        EXPECT_EQ(Text(g), "y" + text) << length;
    }

    // The own text may be an argument.
    CFastString self("in");
    // The argument points into the buffer Format replaces, yet the result "[in]" holds the whole
    // old text; AppendFormat then doubles it.
    self.Format("[%s]", self.GetText());
    EXPECT_EQ(Text(self), "[in]");
    self.AppendFormat("%s", self.GetText());
    EXPECT_EQ(Text(self), "[in][in]");
}

TEST(FastString, ToIntegerAcceptsOnlyRealZeros)
{
    struct Case
    {
        const char* text;
        bool hex;
        s32 value;
        bool result;
    };
    // Blanks, tabs and line ends inside the digits are skipped ("1 2" reads 12), reading stops at
    // another character ("12abc"), and large values clamp to the s32 limits. A result of 0 passes
    // only for zeros, blanks or empty text, so "x", "zz" and "-0" fail.
    const Case cases[] = {
        {"1 2", false, 12, true},
        {"x", false, 0, false},
        {"", false, 0, true},
        {" 0\t0\r\n", false, 0, true},
        {"-0", false, 0, false},
        {"-42", false, -42, true},
        {"12abc", false, 12, true},
        {"99999999999", false, 2147483647, true},
        {"-99999999999", false, -2147483647 - 1, true},
        {"0x1F", true, 31, true},
        {"ff", true, 255, true},
        {"00", true, 0, true},
        {"zz", true, 0, false},
    };
    for (const Case& c : cases)
    {
        CFastString s(c.text);
        s32 value = 1234;
        const bool result = c.hex ? s.ToIntegerOrHex(value, true) : s.ToInteger(value);
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(result, c.result) << '"' << c.text << '"';
        EXPECT_EQ(Text(s), c.text) << "the string is left unchanged";
    }
}

TEST(FastString, ToRealAcceptsOnlyRealZeros)
{
    struct Case
    {
        const char* text;
        f32 value;
        bool result;
    };
    // Blanks are skipped here too, so " 2 .5" reads 2.5. For a result of 0 the return tells
    // whether the text spelled a zero: "0.0e5", "-0", "+.0" and "" pass, "0x", "0.0.0" and "abc"
    // fail.
    const Case cases[] = {
        {"0.0e5", 0.0f, true},  {"-0", 0.0f, true},   {"0x", 0.0f, false},      {"1.5", 1.5f, true},
        {" 2 .5", 2.5f, true},  {"", 0.0f, true},     {"+.0", 0.0f, true},      {"0d7", 0.0f, true},
        {"0.0.0", 0.0f, false}, {"abc", 0.0f, false}, {"-0.25E1", -2.5f, true},
    };
    for (const Case& c : cases)
    {
        CFastString s(c.text);
        f32 value = 99.0f;
        EXPECT_EQ(s.ToReal(value), c.result) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(Text(s), c.text);
    }
}

TEST(FastString, CompareWithAndWithoutLength)
{
    const CFastString abc("abc");
    const CFastString abd("abd");
    EXPECT_EQ(abc.Compare(abd), -1);
    EXPECT_EQ(abd.Compare(abc), 1);
    EXPECT_EQ(abc.Compare(CFastString("abc")), 0);
    EXPECT_EQ(abc.Compare(CFastString("ab")), 1);
    EXPECT_EQ(CFastString("\xE9").Compare(CFastString("a")), 1) << "bytes compare unsigned";
    // With a length only the first n bytes count, so "abc" and "abd" are equal at 2; at 4, not
    // below either size of 4, even abc against itself gives -1.
    EXPECT_EQ(abc.Compare(abd, 3), -1);
    EXPECT_EQ(abd.Compare(abc, 3), 1);
    EXPECT_EQ(abc.Compare(abd, 2), 0);
    EXPECT_EQ(abc.Compare(abd, 4), -1) << "n not below both sizes";
    EXPECT_EQ(abd.Compare(abc, 4), -1);
    EXPECT_EQ(abc.Compare(abc, 4), -1);

    // "abd" against "ABC" without case is equal over 2 bytes and 1 over 3, where 'd' follows 'c'.
    EXPECT_EQ(CFastString("ABC").CompareNoCase(abc), 0);
    EXPECT_EQ(CFastString("ABC").CompareNoCase(abd), -1);
    EXPECT_EQ(abd.CompareNoCase(CFastString("ABC"), 2), 0);
    EXPECT_EQ(abd.CompareNoCase(CFastString("ABC"), 3), 1);
    EXPECT_EQ(abc.CompareNoCase(CFastString("ABC"), 4), -1);
}

TEST(FastString, Search)
{
    const CFastString s("a.b.c");
    EXPECT_EQ(s.FindChar('.'), 1);
    EXPECT_EQ(s.FindChar('.', 2), 3);
    EXPECT_EQ(s.FindChar('a', 5), -1);
    EXPECT_EQ(s.FindChar('z'), -1);
    // ReverseFindChar searches backward from the start index including it, so '.' from 2 finds
    // index 1 and from 0 finds nothing.
    EXPECT_EQ(s.ReverseFindChar('.'), 3);
    EXPECT_EQ(s.ReverseFindChar('.', 2), 1);
    EXPECT_EQ(s.ReverseFindChar('c', 100), 4) << "start clamped to the last character";
    EXPECT_EQ(s.ReverseFindChar('.', 0), -1);
    EXPECT_EQ(CFastString().ReverseFindChar('a'), -1);
    EXPECT_EQ(s.FindOneOf("cb"), 2);
    EXPECT_EQ(s.FindOneOf("cb", 3), 4);
    EXPECT_EQ(s.FindOneOf("xy"), -1);
    EXPECT_EQ(s.FindOneOf("a", 5), -1);

    const CFastString path("Data\\Menus\\Main.Knv");
    // Find is case-sensitive unless the third argument is false; "Knv" begins at 16, so a search
    // from 17 misses it.
    EXPECT_EQ(path.Find("Menus"), 5);
    EXPECT_EQ(path.Find("menus"), -1);
    EXPECT_EQ(path.Find("menus", 0, false), 5);
    EXPECT_EQ(path.Find("\\", 5), 10);
    EXPECT_EQ(path.Find("knv", 16, false), 16);
    EXPECT_EQ(path.Find("knv", 17, false), -1);
    EXPECT_EQ(path.Find("", path.GetLength()), static_cast<s32>(path.GetLength()));
    EXPECT_EQ(path.Find("a", path.GetLength() + 1), -1);
}

TEST(FastString, CuttingAndEditing)
{
    struct KeepCase
    {
        bool left;
        u32 n;
        const char* expected;
    };
    const KeepCase keeps[] = {
        {true, 2, "ab"},  {true, 3, "abc"},  {true, 9, "abc"},  {true, 0, ""},
        {false, 2, "bc"}, {false, 3, "abc"}, {false, 4, "abc"}, {false, 0, ""},
    };
    for (const KeepCase& k : keeps)
    {
        CFastString s("abc");
        k.left ? s.KeepLeft(k.n) : s.KeepRight(k.n);
        EXPECT_EQ(Text(s), k.expected) << (k.left ? "KeepLeft " : "KeepRight ") << k.n;
    }
    CFastString same("abc");
    const char* buffer = same.GetText();
    same.KeepLeft(3);
    same.KeepRight(4);
    EXPECT_EQ(same.GetText(), buffer) << "nothing happens";

    CFastString t("key=value=x");
    // TruncateAtChar cuts after the first '=', keeping it unless the second argument is true, and
    // returns false when the character is absent.
    EXPECT_TRUE(t.TruncateAtChar('='));
    EXPECT_EQ(Text(t), "key=");
    t = "key=value=x";
    EXPECT_TRUE(t.TruncateAtChar('=', true));
    EXPECT_EQ(Text(t), "key");
    EXPECT_FALSE(t.TruncateAtChar('='));
    t = "key=value=x";
    EXPECT_TRUE(t.KeepAfterChar('='));
    EXPECT_EQ(Text(t), "=value=x");
    t = "key=value=x";
    EXPECT_TRUE(t.KeepAfterChar('=', true));
    EXPECT_EQ(Text(t), "value=x");
    EXPECT_FALSE(CFastString("none").KeepAfterChar('='));

    CFastString p(" \t#define  X");
    // With both flags true the leading blanks go although "#include" does not match; the next call
    // removes "#define" and the two blanks after it, leaving "X".
    EXPECT_FALSE(p.RemovePrefix("#include", true, true));
    EXPECT_EQ(Text(p), "#define  X") << "the first trim still happens";
    EXPECT_TRUE(p.RemovePrefix("#define", false, true));
    EXPECT_EQ(Text(p), "X");
    CFastString q("abcd");
    EXPECT_TRUE(q.RemovePrefix("ab"));
    EXPECT_EQ(Text(q), "cd");
    EXPECT_FALSE(q.RemovePrefix("cde"));
    EXPECT_FALSE(CFastString(" ab").RemovePrefix("ab"));

    CFastString r("--ab-c--");
    // TrimLeft and TrimRight remove set characters from one end only; RemoveChars removes them
    // everywhere, so "ab-c" loses '-' and 'b'.
    r.TrimLeft("-");
    EXPECT_EQ(Text(r), "ab-c--");
    r.TrimRight("-");
    EXPECT_EQ(Text(r), "ab-c");
    r.RemoveChars("-b");
    EXPECT_EQ(Text(r), "ac");
    CFastString blanks(" \r\n\t ");
    blanks.TrimLeft();
    EXPECT_EQ(blanks.GetSize(), 1u);

    CFastString c("hello world");
    // MakeUpper and MakeLower take a start and a count: 3 characters from 6 give "WOR", a count
    // past the end stops there, and a start at the length changes nothing.
    c.MakeUpper(6, 3);
    EXPECT_EQ(Text(c), "hello WORld");
    c.MakeUpper();
    EXPECT_EQ(Text(c), "HELLO WORLD");
    c.MakeLower(3, 100);
    EXPECT_EQ(Text(c), "HELlo world");
    c.MakeLower(11);
    EXPECT_EQ(Text(c), "HELlo world");
}

TEST(FastString, ReplaceRestartsAtTheMatch)
{
    CFastString s("a.b.c.d");
    EXPECT_TRUE(s.Replace(".", "_"));
    EXPECT_EQ(Text(s), "a_b.c.d") << "a count of 0 makes one replacement";
    EXPECT_TRUE(s.Replace(".", "::", 0, 10));
    EXPECT_EQ(Text(s), "a_b::c::d");
    EXPECT_FALSE(s.Replace("#", "x", 0, 10));
    // From index 5 the "::" at 3 is not searched, so only the one at 6 goes.
    EXPECT_TRUE(s.Replace("::", "", 5, 10));
    EXPECT_EQ(Text(s), "a_b::cd") << "the search starts at start";

    // The next search begins at the index of the previous match, so a
    // replacement can take part in the next match.
    CFastString t("abbbc");
    // "abbbc" becomes "abbc", "abc", then "ac", each new match found at index 0; a limit of 2
    // stops at "abc".
    EXPECT_TRUE(t.Replace("ab", "a", 0, 10));
    EXPECT_EQ(Text(t), "ac");
    CFastString limited("abbbc");
    EXPECT_TRUE(limited.Replace("ab", "a", 0, 2));
    EXPECT_EQ(Text(limited), "abc");

    EXPECT_FALSE(t.Replace("", "x", 0, 5)) << "an empty pattern replaces nothing";
    EXPECT_EQ(Text(t), "ac");
}

TEST(FastString, GetTokenCountsDelimiterRuns)
{
    const CFastString s(" a  b");
    CFastString out("unchanged");
    u32 index = 0;
    // index names the token to fetch and rises by one per success. A leading space gives an empty
    // token 0, while the two spaces before "b" separate once, so "b" is token 2.
    ASSERT_TRUE(s.GetToken(index, out, " "));
    EXPECT_EQ(Text(out), "");
    EXPECT_EQ(index, 1u);
    ASSERT_TRUE(s.GetToken(index, out, " "));
    EXPECT_EQ(Text(out), "a");
    ASSERT_TRUE(s.GetToken(index, out, " "));
    EXPECT_EQ(Text(out), "b");
    EXPECT_EQ(index, 3u);
    out = "unchanged";
    EXPECT_FALSE(s.GetToken(index, out, " "));
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(Text(out), "unchanged");

    u32 first = 0;
    EXPECT_TRUE(CFastString("x,y;z").GetToken(first, out, ",;"));
    EXPECT_EQ(Text(out), "x");
    u32 second = 1;
    EXPECT_FALSE(CFastString("x, ").GetToken(second, out, ", ")) << "trailing delimiters give no token";
    u32 none = 0;
    EXPECT_FALSE(CFastString().GetToken(none, out, " "));
}

TEST(FastString, NextTokenWalksAndRestarts)
{
    const CFastString s(" a  bc");
    CFastStringTokenizer walk(" ");
    const char* expected[] = {"", "a", "bc"};
    // Each round raises m_Count per token and sets m_AtEnd with the last; the call after it
    // returns false and resets the tokenizer, so the second round starts over.
    for (int round = 0; round < 2; ++round)
    {
        for (u32 i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(s.NextToken(walk)) << i;
            EXPECT_EQ(Text(walk.m_Token), expected[i]);
            EXPECT_EQ(walk.m_Count, i + 1);
            EXPECT_EQ(walk.m_AtEnd, i == 2 ? 1u : 0u);
        }
        EXPECT_FALSE(s.NextToken(walk));
        EXPECT_EQ(walk.m_Count, 0u);
        EXPECT_EQ(walk.m_Position, 0u);
        EXPECT_EQ(walk.m_AtEnd, 0u);
        EXPECT_EQ(walk.m_Token.GetSize(), 1u);
    }

    CFastStringTokenizer empty(" ");
    EXPECT_FALSE(CFastString().NextToken(empty));

    // Setting the count back to 0 restarts the walk from the first token;
    // delimiters after the last token still mark the end.
    const CFastString tail("x,y,,");
    CFastStringTokenizer restart(",");
    ASSERT_TRUE(tail.NextToken(restart));
    ASSERT_TRUE(tail.NextToken(restart));
    EXPECT_EQ(Text(restart.m_Token), "y");
    EXPECT_EQ(restart.m_AtEnd, 1u);
    restart.m_Count = 0;
    ASSERT_TRUE(tail.NextToken(restart));
    EXPECT_EQ(Text(restart.m_Token), "x");
    EXPECT_EQ(restart.m_Count, 1u);
    // m_Position 2 is where "y" begins, just past the comma after "x".
    EXPECT_EQ(restart.m_Position, 2u);
}
