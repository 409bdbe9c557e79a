/*
 * Tests CClassicBufferMemory, an in-memory byte stream with a size, a read/write position and a
 * capacity that grows in multiples of a step. Writes overwrite in place, raise the size when they
 * pass it and fill any gap with zeros. A read must fit wholly in the remaining bytes, or it throws
 * CClassicBufferException with code 0 and changes nothing. The tests also cover 32-bit position
 * overflow, Reserve, Clear, Close and comparing content.
 */
#include "foundation/base/ClassicBufferMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

std::vector<u8> Bytes(u32 n, u8 first = 1)
{
    // n bytes counting up from first, wrapping past 255 since they are u8.
    std::vector<u8> bytes(n);
    for (u32 i = 0; i < n; ++i)
        bytes[i] = static_cast<u8>(first + i);
    return bytes;
}

std::vector<u8> Content(const CClassicBufferMemory& stream)
{
    return std::vector<u8>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Expects a short read: code 0, empty text, nothing read and the position kept.
void ExpectShortRead(CClassicBufferMemory& stream, u32 n)
{
    const u32 position = stream.GetPosition();
    // The buffer is capped at 64 bytes because some tests pass huge n; the 0xEE fill shows that
    // the read wrote nothing.
    std::vector<u8> dst(n < 64 ? n : 64, 0xEE);
    try
    {
        stream.Read(dst.data(), n);
        ADD_FAILURE() << "read of " << n << " bytes at " << position << " did not throw";
    }
    catch (const CClassicBufferException& e)
    {
        EXPECT_EQ(e.m_Code, 0);
        EXPECT_EQ(e.m_Text.GetLength(), 0u);
    }
    EXPECT_EQ(stream.GetPosition(), position);
    for (u8 b : dst)
        EXPECT_EQ(b, 0xEE);
}

} // namespace

TEST(ClassicBufferMemory, GrowsByMultiplesOfTheStep)
{
    CClassicBufferMemory stream;
    // A fresh stream has no block and a step of 1.
    EXPECT_EQ(stream.GetCapacity(), 0u);
    EXPECT_EQ(stream.GetStep(), 1u);

    const std::vector<u8> first = Bytes(10);
    EXPECT_EQ(stream.Write(first.data(), 10), 10u);
    EXPECT_EQ(stream.GetCapacity(), 11u); // (0 + 10) / 1 + 1
    // The step becomes the new capacity, so the next growth is in blocks of 11.
    EXPECT_EQ(stream.GetStep(), 11u);

    const std::vector<u8> second = Bytes(5, 100);
    stream.Write(second.data(), 5);
    EXPECT_EQ(stream.GetCapacity(), 22u); // 11 * (15 / 11 + 1)
    EXPECT_EQ(stream.GetSize(), 15u);
    EXPECT_EQ(stream.GetPosition(), 15u);

    std::vector<u8> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(Content(stream), expected);
}

TEST(ClassicBufferMemory, WriteInsideContentKeepsSizeAndWritePastItRaisesIt)
{
    CClassicBufferMemory stream;
    const std::vector<u8> ten = Bytes(10);
    stream.Write(ten.data(), 10);

    stream.SetPosition(2);
    const std::vector<u8> three = Bytes(3, 50);
    stream.Write(three.data(), 3);
    EXPECT_EQ(stream.GetSize(), 10u);
    // Overwriting bytes 2 to 4 moves the position to 5 and leaves the size at 10.
    EXPECT_EQ(stream.GetPosition(), 5u);
    const std::vector<u8> afterThree = {1, 2, 50, 51, 52, 6, 7, 8, 9, 10};
    EXPECT_EQ(Content(stream), afterThree);

    stream.SetPosition(2);
    const std::vector<u8> twenty = Bytes(20, 200);
    stream.Write(twenty.data(), 20);
    // Twenty bytes written from position 2 end at 22, which becomes the size.
    EXPECT_EQ(stream.GetSize(), 22u);
    std::vector<u8> expected = {1, 2};
    expected.insert(expected.end(), twenty.begin(), twenty.end());
    EXPECT_EQ(Content(stream), expected);
}

TEST(ClassicBufferMemory, ReadsExactlyTheRemainingBytesAndNoMore)
{
    CClassicBufferMemory stream;
    const std::vector<u8> six = Bytes(6);
    stream.Write(six.data(), 6);
    stream.Rewind();

    u8 two[2];
    EXPECT_EQ(stream.Read(two, 2), 2u);
    EXPECT_EQ(stream.GetRemaining(), 4u);
    // Asks for 5 bytes when 4 remain: it throws and reads nothing.
    ExpectShortRead(stream, 5);

    u8 four[4];
    EXPECT_EQ(stream.Read(four, 4), 4u);
    EXPECT_EQ(four[0], 3);
    EXPECT_EQ(four[3], 6);
    EXPECT_EQ(stream.GetRemaining(), 0u);
    ExpectShortRead(stream, 1);
    // A zero-length read at the end returns 0 without throwing.
    EXPECT_EQ(stream.Read(four, 0), 0u);

    stream.Clear();
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_EQ(stream.GetCapacity(), 7u); // the block stays
    ExpectShortRead(stream, 1);

    CClassicBufferMemory empty;
    // A stream that never had a block also throws.
    ExpectShortRead(empty, 1);
}

// A position past the size (SetPosition, Skip) must not let position + n wrap
// around to an apparently valid range.
TEST(ClassicBufferMemory, PositionPastTheSizeNeverReads)
{
    CClassicBufferMemory stream;
    const std::vector<u8> ten = Bytes(10);
    stream.Write(ten.data(), 10);

    stream.SetPosition(12);
    // A position beyond the size leaves 0 remaining, not a wrapped large count.
    EXPECT_EQ(stream.GetRemaining(), 0u);
    ExpectShortRead(stream, 1);

    stream.SetPosition(0xFFFFFFF0u);
    ExpectShortRead(stream, 0x20); // 0xFFFFFFF0 + 0x20 wraps to 0x10
    // 0xFFFFFFF0 + 0x11 wraps to 1, which lies inside the 10 bytes.
    ExpectShortRead(stream, 0x11);

    stream.SetPosition(4);
    // Skip returns the full count, but 4 + 0xFFFFFFFF would wrap to 3, which is inside the
    // content.
    EXPECT_EQ(stream.Skip(0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_GE(stream.GetPosition(), 10u) << "Skip wrapped back into the content";
    ExpectShortRead(stream, 1);

    stream.SetPosition(2);
    // 2 + 0xFFFFFFFF wraps to 1.
    ExpectShortRead(stream, 0xFFFFFFFFu);
}

TEST(ClassicBufferMemory, WriteAfterAGapFillsItWithZeros)
{
    CClassicBufferMemory stream;
    const std::vector<u8> four = Bytes(4);
    stream.Write(four.data(), 4);
    stream.SetPosition(8);
    const u8 last = 0x77;
    stream.Write(&last, 1);
    // Bytes 4 to 7 of the gap become zeros.
    const std::vector<u8> expected = {1, 2, 3, 4, 0, 0, 0, 0, 0x77};
    EXPECT_EQ(Content(stream), expected);
}

TEST(ClassicBufferMemory, ReserveKeepsTheWholeContent)
{
    CClassicBufferMemory stream;
    const std::vector<u8> ten = Bytes(10);
    stream.Write(ten.data(), 10);

    // Position inside the content.
    stream.SetPosition(3);
    // Reserve sets both capacity and step to the request.
    ASSERT_TRUE(stream.Reserve(100));
    EXPECT_EQ(stream.GetCapacity(), 100u);
    EXPECT_EQ(stream.GetStep(), 100u);
    EXPECT_EQ(stream.GetSize(), 10u);
    EXPECT_EQ(Content(stream), ten);

    // Position beyond the old block.
    stream.SetPosition(500);
    ASSERT_TRUE(stream.Reserve(1000));
    EXPECT_EQ(Content(stream), ten);

    // A smaller request changes nothing but the step.
    ASSERT_TRUE(stream.Reserve(10));
    EXPECT_EQ(stream.GetCapacity(), 1000u);
    EXPECT_EQ(Content(stream), ten);
}

TEST(ClassicBufferMemory, ReserveZeroStillLetsTheStreamGrow)
{
    CClassicBufferMemory stream;
    ASSERT_TRUE(stream.Reserve(0));
    const std::vector<u8> ten = Bytes(10);
    EXPECT_EQ(stream.Write(ten.data(), 10), 10u);
    // Capacity 11 is the same a fresh stream reaches, so a zero request still leaves room to grow.
    EXPECT_EQ(stream.GetCapacity(), 11u);
    EXPECT_EQ(Content(stream), ten);
}

TEST(ClassicBufferMemory, RefusesAWriteBeyondFourGigabytes)
{
    CClassicBufferMemory stream;
    const std::vector<u8> bytes = Bytes(32);
    stream.Write(bytes.data(), 4);
    stream.SetPosition(0xFFFFFFF0u);
    // Position + 32 would pass 2^32, so the write returns 0 and changes nothing.
    EXPECT_EQ(stream.Write(bytes.data(), 32), 0u);
    EXPECT_EQ(stream.GetSize(), 4u);
    // Capacity 5 comes from the first 4-byte write: (0 + 4) / 1 + 1.
    EXPECT_EQ(stream.GetCapacity(), 5u);
}

TEST(ClassicBufferMemory, CloseRewindsAndIsEqualComparesContent)
{
    CClassicBufferMemory a;
    CClassicBufferMemory b;
    EXPECT_TRUE(a.IsEqual(b));
    const std::vector<u8> five = Bytes(5);
    a.Write(five.data(), 5);
    EXPECT_FALSE(a.IsEqual(b));
    b.Write(five.data(), 4);
    EXPECT_FALSE(a.IsEqual(b));
    const u8 other = 9;
    b.Write(&other, 1);
    // Same size with a different last byte is still unequal.
    EXPECT_FALSE(a.IsEqual(b));
    b.SetPosition(4);
    b.Write(&five[4], 1);
    EXPECT_TRUE(a.IsEqual(b));

    // Close returns 1 and rewinds but keeps the content; a memory stream is not temporary.
    EXPECT_EQ(a.Close(), 1u);
    EXPECT_EQ(a.GetPosition(), 0u);
    EXPECT_EQ(a.GetSize(), 5u);
    EXPECT_FALSE(a.IsTemporary());
}
