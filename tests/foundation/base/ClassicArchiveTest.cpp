/*
 * Tests CClassicArchive, which moves numbers, flags, reals, strings and raw data through a
 * CClassicBuffer stream in either a binary form or a text form made of CR LF ended lines. Each
 * Archive call reads or writes according to the writing flag, while the Read and Write calls go
 * one way. Binary values are little-endian with no separators, and strings carry a 32-bit length
 * before them. In text, '|' is doubled and an embedded CR LF gets a '|' before it. The tests cover
 * exact layouts, round trips, parsing rules, the line length limit, short reads that throw code 0,
 * and which streams the archive destroys.
 */
#include "foundation/base/ClassicArchive.h"
#include "TestPrecondition.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

// An archive over a memory stream it owns, with helpers to fill the stream
// with given bytes and to look at what was written.
struct ArchiveFixture
{
    CClassicArchive archive;
    // Made with new because SetBuffer hands the stream to the archive, which deletes it along with
    // itself (see OnlyAGivenStreamDiesWithTheArchive).
    CClassicBufferMemory* stream = new CClassicBufferMemory();

    ArchiveFixture(bool text, bool writing)
    {
        archive.SetBuffer(stream);
        archive.SetText(text);
        archive.SetWriting(writing);
    }

    // Replaces the content with the given bytes and rewinds.
    void Load(const std::string& bytes)
    {
        // Drops the old content; Rewind then puts the position back at 0, so the next read starts
        // at the first given byte.
        stream->Clear();
        stream->Write(bytes.data(), static_cast<u32>(bytes.size()));
        stream->Rewind();
    }

    std::string Written() const
    {
        // All bytes in the stream, whatever the current position.
        return std::string(reinterpret_cast<const char*>(stream->GetData()), stream->GetSize());
    }
};

std::string Str(const CFastString& s)
{
    // Uses the stored length rather than the terminator, so the comparison holds for any content.
    return std::string(s.GetText(), s.GetLength());
}

CFastString Fast(const std::string& s)
{
    CFastString out;
    // Builds the string from an explicit byte count, so special characters such as '|' and CR LF
    // go in as they are.
    out.SetBytes(static_cast<u32>(s.size()), s.data());
    return out;
}

// Passes only when the read throws CClassicBufferException with code 0, the code the short-read
// tests expect; an exception of any other type leaves the helper and fails the test.
template <typename F>
void ExpectShortRead(F&& read)
{
    try
    {
        read();
        ADD_FAILURE() << "read did not throw";
    }
    catch (const CClassicBufferException& e)
    {
        EXPECT_EQ(e.m_Code, 0);
    }
}

} // namespace

TEST(ClassicArchive, BinaryLayoutIsLittleEndianWithoutSeparators)
{
    {
        ArchiveFixture f(false, true);
        u32 values[2] = {1, 0x0102};
        f.archive.ArchiveNat32(values, 2);
        // 1 becomes 01 00 00 00 and 0x0102 becomes 02 01 00 00, with nothing between the two
        // values.
        EXPECT_EQ(f.Written(), std::string("\x01\x00\x00\x00\x02\x01\x00\x00", 8));
    }
    {
        ArchiveFixture f(false, true);
        u32 flags[2] = {1, 7}; // held as they are
        f.archive.ArchiveBool(flags, 2);
        EXPECT_EQ(f.Written(), std::string("\x01\x00\x00\x00\x07\x00\x00\x00", 8));
    }
    {
        ArchiveFixture f(false, true);
        CFastString strings[2] = {CFastString("abc"), CFastString()};
        f.archive.ArchiveString(strings, 2);
        // Length 3 then "abc"; the empty string is only its zero length.
        EXPECT_EQ(f.Written(), std::string("\x03\x00\x00\x00"
                                           "abc"
                                           "\x00\x00\x00\x00",
                                           11));
    }
    {
        ArchiveFixture f(false, true);
        u16 half = 0xA1B2;
        u8 byte = 0xC3;
        s32 minus = -2;
        f32 real = 1.0f;
        f.archive.ArchiveNat16(&half);
        f.archive.ArchiveNat8(&byte);
        f.archive.ArchiveInt32(&minus);
        f.archive.ArchiveReal(&real);
        f.archive.WriteData("xyz", 3);
        // 0xA1B2 is B2 A1, then C3, then -2 as FE FF FF FF, then 1.0f (bits 0x3F800000) as 00 00
        // 80 3F; WriteData adds "xyz" with no length, 2+1+4+4+3 = 14 bytes.
        EXPECT_EQ(f.Written(), std::string("\xB2\xA1\xC3\xFE\xFF\xFF\xFF\x00\x00\x80\x3F"
                                           "xyz",
                                           14));
    }
}

TEST(ClassicArchive, RoundTripsEveryKindInBothForms)
{
    for (bool text : {false, true})
    {
        SCOPED_TRACE(text ? "text" : "binary");
        ArchiveFixture f(text, true);
        u8 n8[3] = {0, 0x7F, 0xFF};
        u16 n16[2] = {0, 0xFFFF};
        u32 n32[2] = {0, 0xFFFFFFFFu};
        u32 hex = 0xDEADBEEFu;
        s32 i32[3] = {-2147483647 - 1, -1, 2147483647};
        s32 i32hex = -1;
        f32 reals[3] = {0.5f, -1234.25f, 0.0f};
        u32 bools[2] = {1, 0};
        // The third string holds '|' and CR LF, the characters the text form escapes.
        CFastString strings[3] = {CFastString("plain"), CFastString(), Fast("a|b\r\nc|")};
        // Raw data also holds CR, LF, '|' and a NUL, which ArchiveData must carry unescaped in
        // both forms.
        char data[4] = {'\r', '\n', '|', 0};

        f.archive.ArchiveNat8(n8, 3);
        f.archive.ArchiveNat8(n8, 3, true);
        f.archive.ArchiveNat16(n16, 2);
        f.archive.ArchiveNat32(n32, 2, true);
        f.archive.ArchiveNat32Hex(&hex);
        f.archive.ArchiveInt32(i32, 3);
        f.archive.ArchiveInt32(&i32hex, 1, true);
        f.archive.ArchiveReal(reals, 3);
        f.archive.ArchiveBool(bools, 2);
        f.archive.ArchiveString(strings, 3);
        f.archive.ArchiveData(data, 4);
        const u32 size = f.stream->GetSize();

        f.stream->Rewind();
        f.archive.SetWriting(false);
        u8 r8[3] = {};
        u8 r8hex[3] = {};
        u16 r16[2] = {};
        u32 r32[2] = {};
        u32 rhex = 0;
        s32 ri32[3] = {};
        s32 ri32hex = 0;
        f32 rreals[3] = {};
        // Read targets start with other values (7s, "old"), so an element the read leaves
        // untouched makes a check fail.
        u32 rbools[2] = {7, 7};
        CFastString rstrings[3] = {CFastString("old"), CFastString("old"), CFastString()};
        char rdata[4] = {};
        f.archive.ArchiveNat8(r8, 3);
        f.archive.ArchiveNat8(r8hex, 3, true);
        f.archive.ArchiveNat16(r16, 2);
        f.archive.ArchiveNat32(r32, 2, true);
        f.archive.ArchiveNat32Hex(&rhex);
        f.archive.ArchiveInt32(ri32, 3);
        f.archive.ArchiveInt32(&ri32hex, 1, true);
        f.archive.ArchiveReal(rreals, 3);
        f.archive.ArchiveBool(rbools, 2);
        f.archive.ArchiveString(rstrings, 3);
        f.archive.ArchiveData(rdata, 4);

        // Reads consumed exactly what was written: no line left over and nothing read beyond.
        EXPECT_EQ(f.stream->GetPosition(), size);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(r8[i], n8[i]);
            EXPECT_EQ(r8hex[i], n8[i]);
            EXPECT_EQ(ri32[i], i32[i]);
            EXPECT_EQ(rreals[i], reals[i]);
            EXPECT_EQ(Str(rstrings[i]), Str(strings[i]));
            // A string read back is NUL-terminated after its length.
            EXPECT_EQ(rstrings[i].GetText()[rstrings[i].GetLength()], '\0');
        }
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(r16[i], n16[i]);
            EXPECT_EQ(r32[i], n32[i]);
            EXPECT_EQ(rbools[i], bools[i]);
        }
        EXPECT_EQ(rhex, hex);
        // Written in hex as ffffffff, it reads back as -1.
        EXPECT_EQ(ri32hex, -1);
        EXPECT_EQ(std::string(rdata, 4), std::string(data, 4));
    }
}

TEST(ClassicArchive, TextLinesHaveTheirFormats)
{
    struct Case
    {
        const char* name;
        void (*write)(CClassicArchive&);
        const char* expected;
    };
    // The fixture is made for reading, so these cases show that the Write calls write whatever the
    // flag says.
    const Case cases[] = {
        {"nat32 hex",
         [](CClassicArchive& a)
         {
             const u32 v = 0x0A0B;
             a.WriteNat32Hex(&v);
         },
         "a0b\r\n"},
        {"nat32 with hex flag",
         [](CClassicArchive& a)
         {
             const u32 v = 0xABCDEF;
             a.WriteNat32(&v, 1, true);
         },
         "abcdef\r\n"},
        {"nat32",
         [](CClassicArchive& a)
         {
             const u32 v[2] = {4294967295u, 12};
             a.WriteNat32(v, 2);
         },
         "4294967295\r\n12\r\n"},
        {"nat8 hex",
         [](CClassicArchive& a)
         {
             const u8 v = 0xAB;
             a.WriteNat8(&v, 1, true);
         },
         "ab\r\n"},
        {"nat16",
         [](CClassicArchive& a)
         {
             const u16 v = 65535;
             a.WriteNat16(&v);
         },
         "65535\r\n"},
        {"int32",
         [](CClassicArchive& a)
         {
             const s32 v = -5;
             a.WriteInt32(&v);
         },
         "-5\r\n"},
        {"int32 hex",
         [](CClassicArchive& a)
         {
             const s32 v = -1;
             a.WriteInt32(&v, 1, true);
         },
         "ffffffff\r\n"},
        {"real",
         [](CClassicArchive& a)
         {
             // ArchiveReal follows the writing flag, so this case sets it first.
             f32 v = 0.1f;
             a.SetWriting(true);
             a.ArchiveReal(&v);
         },
         "0.100000\r\n"},
        {"real negative",
         [](CClassicArchive& a)
         {
             const f32 v = -2.5f;
             a.WriteReal(&v);
         },
         "-2.500000\r\n"},
        {"bool",
         [](CClassicArchive& a)
         {
             // Any nonzero value, 42 included, is written as True.
             const u32 v[3] = {1, 0, 42};
             a.WriteBool(v, 3);
         },
         "True\r\nFalse\r\nTrue\r\n"},
        {"string with bar",
         [](CClassicArchive& a)
         {
             const CFastString s("a|b");
             a.WriteString(&s);
         },
         "a||b\r\n"},
        {"string ending in bar",
         [](CClassicArchive& a)
         {
             const CFastString s("ab|");
             a.WriteString(&s);
         },
         "ab||\r\n"},
        {"string with CR LF",
         [](CClassicArchive& a)
         {
             const CFastString s("x\r\ny");
             a.WriteString(&s);
         },
         "x|\r\ny\r\n"},
        {"string with lone CR and LF",
         [](CClassicArchive& a)
         {
             const CFastString s("a\rb\nc\r");
             a.WriteString(&s);
         },
         "a\rb\nc\r\r\n"},
        {"empty string",
         [](CClassicArchive& a)
         {
             const CFastString s;
             a.WriteString(&s);
         },
         "\r\n"},
        {"data", [](CClassicArchive& a) { a.WriteData("ab\r", 3); }, "ab\r"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArchiveFixture f(true, false);
        c.write(f.archive);
        EXPECT_EQ(f.Written(), c.expected);
    }
}

TEST(ClassicArchive, TextReadsParseLinesAsTheirKind)
{
    ArchiveFixture f(true, false);

    // Lines starting with an uppercase 'T' read 1; lowercase "true", "False" and the empty line
    // read 0.
    f.Load("T\r\nTx\r\ntrue\r\nFalse\r\n\r\n");
    u32 bools[5] = {9, 9, 9, 9, 9};
    f.archive.ReadBool(bools, 5);
    EXPECT_EQ(bools[0], 1u);
    EXPECT_EQ(bools[1], 1u);
    EXPECT_EQ(bools[2], 0u);
    EXPECT_EQ(bools[3], 0u);
    EXPECT_EQ(bools[4], 0u);

    // 8-bit values go through 16 bits and keep the low byte.
    f.Load("300\r\n1ff\r\n");
    u8 bytes[2] = {};
    f.archive.ReadNat8(bytes, 1);
    f.archive.ReadNat8(bytes + 1, 1, true);
    // 300 is 0x12C, so its low byte is 0x2C; "1ff" read as hex is 511, whose low byte is 0xFF.
    EXPECT_EQ(bytes[0], 300 & 0xFF);
    EXPECT_EQ(bytes[1], 0xFF);

    // Unparsable integers read 0; numbers stop at the first non-digit.
    f.Load("abc\r\n\r\n 17 apples\r\n-12\r\nzz\r\n");
    u32 nats[3] = {5, 5, 5};
    s32 ints[2] = {5, 5};
    f.archive.ReadNat32(nats, 3);
    f.archive.ReadInt32(ints, 2);
    // "abc" and the empty line give 0, and " 17 apples" gives 17, so a leading space is passed
    // over.
    EXPECT_EQ(nats[0], 0u);
    EXPECT_EQ(nats[1], 0u);
    EXPECT_EQ(nats[2], 17u);
    EXPECT_EQ(ints[0], -12);
    EXPECT_EQ(ints[1], 0);

    // Floats accept any notation; a line that does not parse reads 0.
    // Texts just above the largest float (its nine-digit form among them)
    // still round to it; only what lies beyond the range is infinite.
    f.Load("1e2\r\n-0.25\r\nnothing\r\n1e300\r\n3.40282347e+38\r\n-3.4028235e38\r\n-1e39\r\n");
    f32 reals[7] = {5, 5, 5, 5, 5, 5, 5};
    f.archive.ReadReal(reals, 7);
    EXPECT_EQ(reals[0], 100.0f);
    EXPECT_EQ(reals[1], -0.25f);
    EXPECT_EQ(reals[2], 0.0f);
    // 1e300 lies beyond the float range and reads as infinity.
    EXPECT_EQ(reals[3], std::numeric_limits<f32>::infinity());
    EXPECT_EQ(reals[4], std::numeric_limits<f32>::max());
    EXPECT_EQ(reals[5], -std::numeric_limits<f32>::max());
    EXPECT_EQ(reals[6], -std::numeric_limits<f32>::infinity());
}

TEST(ClassicArchive, TextStringsReadBackUnchanged)
{
    const std::string cases[] = {
        "a|b", "ab|", "|", "||", "x\r\ny", "x\r\n", "\r\n", "\r\n\r\n", "a\rb", "a\nb", "c\r", "|\r\n|", "",
    };
    for (const std::string& text : cases)
    {
        SCOPED_TRACE(text);
        ArchiveFixture f(true, true);
        CFastString value = Fast(text);
        // A value written after the string; reading back 77 shows that the string read consumed
        // exactly its own lines.
        const u32 after = 77;
        f.archive.ArchiveString(&value);
        // ArchiveNat32 takes a non-const pointer even when writing.
        f.archive.ArchiveNat32(const_cast<u32*>(&after));
        f.stream->Rewind();
        f.archive.SetWriting(false);
        // Preloaded content shows that a read replaces it; the "" case must come back empty.
        CFastString read("previous content");
        u32 next = 0;
        f.archive.ArchiveString(&read);
        f.archive.ArchiveNat32(&next);
        EXPECT_EQ(Str(read), text);
        EXPECT_EQ(next, 77u) << "the string read took the wrong number of lines";
    }
}

TEST(ClassicArchive, LongTextLineIsCutAt1999Characters)
{
    std::string line;
    // 2100 characters cycling through A to Z, all on one line.
    for (int i = 0; i < 2100; ++i)
        line += static_cast<char>('A' + i % 26);
    ArchiveFixture f(true, false);
    f.Load(line + "\r\n");

    CFastString first;
    CFastString second;
    f.archive.ReadString(&first);
    f.archive.ReadString(&second);
    // The first read returns 1999 characters; index 1999 is dropped and the second read returns
    // from index 2000 to the end, 100 characters.
    EXPECT_EQ(Str(first), line.substr(0, 1999));
    EXPECT_EQ(Str(second), line.substr(2000)); // the 2000th character is lost
    // Nothing is left, so the second read also took the closing CR LF.
    EXPECT_EQ(f.stream->GetRemaining(), 0u);
}

// A line of exactly the longest length is cut right on its CR: the LF after it
// ends the same physical line and is not read as a line of its own, so such a
// string and the values after it read back intact.
TEST(ClassicArchive, LineOfTheLongestLengthReadsBackWhole)
{
    const std::string text(1999, 'x');
    CClassicBufferMemory stream;
    CClassicArchive writer;
    writer.SetText(true);
    writer.OpenWrite(&stream);
    CFastString value(text.c_str());
    writer.WriteString(&value);
    u32 flag = 1;
    writer.WriteBool(&flag);
    writer.CloseWrite();

    CClassicArchive reader;
    reader.SetText(true);
    reader.OpenRead(&stream);
    CFastString back;
    reader.ReadString(&back);
    u32 flagBack = 0;
    // Reads 1 only if the LF after the cut did not count as an empty line, which would read as
    // false.
    reader.ReadBool(&flagBack);
    reader.CloseRead();
    EXPECT_EQ(Str(back), text);
    EXPECT_EQ(flagBack, 1u);
}

TEST(ClassicArchive, LongStringIsWrittenWhole)
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += static_cast<char>(i % 7 == 0 ? '|' : 'a' + i % 26);
    std::string escaped;
    for (char c : text)
    {
        if (c == '|')
            escaped += '|';
        escaped += c;
    }
    ArchiveFixture f(true, true);
    const CFastString value = Fast(text);
    f.archive.WriteString(&value);
    // When writing there is no cut at 1999: the 5000 characters and the 715 doubled bars go out as
    // one line.
    EXPECT_EQ(f.Written(), escaped + "\r\n");

    // A long run of continued lines reads back whole.
    std::string lines;
    std::string multi;
    // Fifty pieces of 1500 characters each stay under the line limit and are joined by '|' CR LF;
    // the expected text joins them with a plain CR LF.
    for (int i = 0; i < 50; ++i)
    {
        lines += std::string(1500, static_cast<char>('a' + i % 26));
        multi += std::string(1500, static_cast<char>('a' + i % 26));
        if (i + 1 < 50)
        {
            lines += "\r\n";
            multi += "|\r\n";
        }
    }
    // The last CR LF, with no '|' before it, ends the string.
    f.Load(multi + "\r\n");
    CFastString read;
    f.archive.ReadString(&read);
    EXPECT_EQ(Str(read), lines);
}

TEST(ClassicArchive, ReadingAnEmptyStreamThrows)
{
    for (bool text : {false, true})
    {
        SCOPED_TRACE(text ? "text" : "binary");
        ArchiveFixture f(text, false);
        u8 n8;
        u32 n32;
        f32 real;
        CFastString s;
        char data;
        ExpectShortRead([&] { f.archive.ReadNat8(&n8); });
        ExpectShortRead([&] { f.archive.ReadNat32(&n32); });
        ExpectShortRead([&] { f.archive.ReadReal(&real); });
        ExpectShortRead([&] { f.archive.ReadBool(&n32); });
        ExpectShortRead([&] { f.archive.ReadString(&s); });
        ExpectShortRead([&] { f.archive.ReadData(&data, 1); });
    }
    // A text line cut off by the end of the stream, also after a '|'.
    ArchiveFixture f(true, false);
    CFastString s;
    // A line with no CR LF, one cut after its CR, and one ending in a continuation '|' all run out
    // of stream before the string ends.
    for (const char* cut : {"12", "12\r", "ab|", "ab|\r"})
    {
        f.Load(cut);
        ExpectShortRead([&] { f.archive.ReadString(&s); });
    }
}

// A string length from the stream is checked against the bytes left before
// anything is allocated for it; the string is untouched and the stream usable.
TEST(ClassicArchive, BinaryStringLengthBeyondTheStreamThrowsWithoutAllocating)
{
    ArchiveFixture f(false, false);
    // Length 0xFFFFFFF0 followed by only four bytes.
    f.Load(std::string("\xF0\xFF\xFF\xFF"
                       "abcd",
                       8));
    CFastString value("kept");
    const char* const before = value.GetText();
    ExpectShortRead([&] { f.archive.ReadString(&value); });
    // The same pointer shows that nothing was reallocated for the oversized length.
    EXPECT_EQ(value.GetText(), before) << "the string was reallocated";
    EXPECT_EQ(Str(value), "kept");
    // The four length bytes were consumed; the four data bytes are still readable.
    EXPECT_EQ(f.stream->GetRemaining(), 4u);
    char rest[4];
    f.archive.ReadData(rest, 4);
    EXPECT_EQ(std::string(rest, 4), "abcd");

    // One byte short.
    f.Load(std::string("\x05\x00\x00\x00"
                       "abcd",
                       8));
    ExpectShortRead([&] { f.archive.ReadString(&value); });
    EXPECT_EQ(Str(value), "kept");

    // A count whose byte size does not fit in 32 bits must not wrap to a small read.
    f.Load(std::string(16, '\x01'));
    u32 values[4] = {};
    ExpectShortRead([&] { f.archive.ReadNat32(values, 0x40000001u); });
    EXPECT_EQ(f.stream->GetPosition(), 0u);
}

TEST(ClassicArchive, OpenAndCloseHandTheStreamBack)
{
    CClassicBufferMemory stream;
    const u32 old = 0x11111111;
    stream.Write(&old, 4);

    CClassicArchive archive;
    archive.OpenWrite(&stream, true);
    EXPECT_TRUE(archive.IsWriting());
    u32 value = 0x22;
    archive.ArchiveNat32(&value);
    EXPECT_EQ(archive.CloseWrite(), &stream);
    EXPECT_EQ(stream.GetSize(), 4u) << "OpenWrite with clear keeps nothing of the old content";

    // Without clear the content is kept and the value lands after the existing 4 bytes, giving
    // size 8.
    archive.OpenWrite(&stream, false);
    archive.ArchiveNat32(&value);
    EXPECT_EQ(archive.CloseWrite(), &stream);
    EXPECT_EQ(stream.GetSize(), 8u);

    // With true, reading starts at the beginning, as the two values read back show.
    archive.OpenRead(&stream, true);
    EXPECT_FALSE(archive.IsWriting());
    u32 read[2] = {};
    archive.ArchiveNat32(read, 2);
    EXPECT_EQ(read[0], 0x22u);
    EXPECT_EQ(read[1], 0x22u);
    EXPECT_EQ(archive.CloseRead(), &stream);
    // After CloseRead the archive holds no stream.
    EXPECT_EQ(archive.GetBuffer(), nullptr);

    // With false, reading starts at the stream's own position, here 4.
    stream.SetPosition(4);
    archive.OpenRead(&stream, false);
    archive.ArchiveNat32(read, 1);
    // DetachBuffer returns the stream and leaves its position where the last read put it: 4 + 4 =
    // 8.
    EXPECT_EQ(archive.DetachBuffer(), &stream);
    EXPECT_EQ(stream.GetPosition(), 8u);
}

namespace
{
// A memory stream that counts its destructions.
class CCountedStream : public CClassicBufferMemory
{
public:
    // Keeps a reference to a counter owned by the test, so destructions can still be counted after
    // the stream is gone.
    explicit CCountedStream(int& destroyed) : m_Destroyed(destroyed) {}
    ~CCountedStream() override { ++m_Destroyed; }

private:
    int& m_Destroyed;
};
} // namespace

// A stream lent through OpenRead/OpenWrite stays the caller's even when the
// archive goes without CloseRead/CloseWrite (a read that throws); a stream
// given to the archive (SetBuffer, the unique_ptr forms) dies with it, once,
// unless it was detached first.
TEST(ClassicArchive, OnlyAGivenStreamDiesWithTheArchive)
{
    int destroyed = 0;
    {
        CCountedStream lent(destroyed);
        const u8 half[2] = {1, 2};
        // Only two bytes, so the four-byte read below throws.
        lent.Write(half, 2);
        {
            CClassicArchive archive;
            archive.OpenRead(&lent, true);
            EXPECT_FALSE(archive.OwnsBuffer());
            u32 value = 0;
            // The archive then goes out of scope without CloseRead.
            ExpectShortRead([&] { archive.ReadNat32(&value); });
        }
        EXPECT_EQ(destroyed, 0);
        {
            CClassicArchive archive;
            archive.OpenWrite(&lent, false);
            u32 value = 7;
            archive.WriteNat32(&value);
        }
        EXPECT_EQ(destroyed, 0);
        // Written at the start, where the failed read left the position.
        EXPECT_EQ(lent.GetSize(), 4u);
        // The lowest byte of 7 comes first in the little-endian layout.
        EXPECT_EQ(lent.GetData()[0], 7u);
    }
    // Destroyed once, by its own scope and not by either archive.
    EXPECT_EQ(destroyed, 1);

    destroyed = 0;
    {
        CClassicArchive archive;
        // The unique_ptr form gives the stream to the archive.
        archive.OpenRead(std::make_unique<CCountedStream>(destroyed), true);
        EXPECT_TRUE(archive.OwnsBuffer());
    }
    {
        CClassicArchive archive;
        archive.OpenWrite(std::make_unique<CCountedStream>(destroyed), true);
        // CloseWrite hands the given stream back to the caller.
        std::unique_ptr<CClassicBuffer> back(archive.CloseWrite());
        EXPECT_FALSE(archive.OwnsBuffer());
    }
    {
        CClassicArchive archive;
        archive.SetBuffer(new CCountedStream(destroyed));
        EXPECT_TRUE(archive.OwnsBuffer());
    }
    // Three destructions: the OpenRead stream, the one handed back through `back`, and the
    // SetBuffer stream.
    EXPECT_EQ(destroyed, 3);
    {
        CClassicArchive archive;
        archive.SetBuffer(new CCountedStream(destroyed));
        std::unique_ptr<CClassicBuffer> kept(archive.DetachBuffer());
        // Detached, so the archive does not delete it; `kept` does at the end of the scope, making
        // 4.
        EXPECT_EQ(destroyed, 3);
    }
    EXPECT_EQ(destroyed, 4);
}

TEST(ClassicArchive, TextNumbersIgnoreTheProcessLocale)
{
    CCommaDecimalLocale locale;
    // Skipped when the helper cannot give the process a decimal comma; otherwise reals must still
    // be written and read with a point.
    SKIP_UNLESS_PRECONDITION(locale.HasDecimalComma(), "no locale with a decimal comma can be set up here");

    ArchiveFixture f(true, true);
    f32 real = 0.5f;
    u32 big = 1234567;
    f.archive.ArchiveReal(&real);
    f.archive.ArchiveNat32(&big);
    // A point before the decimals and no grouping of thousands.
    EXPECT_EQ(f.Written(), "0.500000\r\n1234567\r\n");

    f.Load("1.75\r\n");
    f.archive.SetWriting(false);
    f.archive.ArchiveReal(&real);
    EXPECT_EQ(real, 1.75f);
}
