// The radix-63 codec: round trips, the zero cases, foreign characters and
// the decoding bound.
#include "net/NetRadix63.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(NetRadix63, RoundTripsAndZeroCases)
{
    EXPECT_EQ(std::strlen(NetRadix63Alphabet), 63u);
    for (u32 i = 0; i < 63; ++i)
        EXPECT_EQ(NetRadix63Digit(NetRadix63Alphabet[i]), i);

    const std::vector<std::vector<u8>> cases = {
        {1}, {62}, {63}, {0xFF}, {0x00, 0x01}, {0x12, 0x34, 0x56, 0x78, 0x9A}, std::vector<u8>(64, 0xFF),
    };
    for (const std::vector<u8>& bytes : cases)
    {
        const CFastString text = NetRadix63Encode(bytes.data(), static_cast<u32>(bytes.size()));
        EXPECT_LE(text.GetLength(), bytes.size() * 8 / 5 + 1);
        std::vector<u8> back;
        ASSERT_TRUE(NetRadix63Decode(text.GetText(), text.GetLength(), back, 64));
        EXPECT_EQ(back, bytes);
    }
    EXPECT_STREQ(NetRadix63Encode(std::vector<u8>{62}.data(), 1).GetText(), "_");
    EXPECT_STREQ(NetRadix63Encode(std::vector<u8>{63}.data(), 1).GetText(), "01");

    // The byte 0 gives the empty text; the empty text gives no bytes.
    const u8 zero[3] = {};
    EXPECT_STREQ(NetRadix63Encode(zero, 1).GetText(), "");
    EXPECT_STREQ(NetRadix63Encode(zero, 3).GetText(), "");
    std::vector<u8> none = {9};
    EXPECT_TRUE(NetRadix63Decode("", 0, none, 64));
    EXPECT_TRUE(none.empty());
    // Top zero bytes are not carried: the reader's zero-filled buffer restores them.
    const u8 padded[4] = {5, 0, 0, 0};
    EXPECT_STREQ(NetRadix63Encode(padded, 4).GetText(), "5");
}

TEST(NetRadix63, ForeignCharactersCountZeroAndLargeNumbersAreRefused)
{
    std::vector<u8> bytes;
    std::vector<u8> same;
    ASSERT_TRUE(NetRadix63Decode("1%2", 3, bytes, 64));
    ASSERT_TRUE(NetRadix63Decode("102", 3, same, 64));
    EXPECT_EQ(bytes, same);

    // 127 digits of 62 need more than 64 bytes: refused, nothing kept.
    const std::string big(127, '_');
    EXPECT_FALSE(NetRadix63Decode(big.c_str(), static_cast<u32>(big.size()), bytes, 64));
    EXPECT_TRUE(bytes.empty());
    const std::string fits(80, '_'); // 80 digits: under 60 bytes
    EXPECT_TRUE(NetRadix63Decode(fits.c_str(), static_cast<u32>(fits.size()), bytes, 64));
    EXPECT_LE(bytes.size(), 64u);
}
