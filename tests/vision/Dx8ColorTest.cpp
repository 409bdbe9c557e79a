#include "vision/Dx8Color.h"

#include <gtest/gtest.h>

#include <limits>

TEST(Dx8Color, ChannelBytes)
{
    struct Case
    {
        f32 value;
        u32 byte;
    };
    const Case cases[] = {
        {0.0f, 0},
        {1.0f, 255},
        {0.5f, 127},  // 127.5 truncated
        {1.5f, 126},  // 382 mod 256
        {-0.5f, 129}, // -127 keeps its low 8 bits
        {2.0f, 254},
        {1e30f, 0}, // beyond the 64-bit range
        {-1e30f, 0},
        {std::numeric_limits<f32>::infinity(), 0},
        {std::numeric_limits<f32>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dx8ColorByte(c.value), c.byte) << c.value;
}

TEST(Dx8Color, WordLayoutAndNoSpill)
{
    EXPECT_EQ(Dx8ColorWord(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u);
    EXPECT_EQ(Dx8ColorWord(0.0f, 0.0f, 1.0f, 0.0f), 0x000000FFu);
    // A negative or huge channel stays inside its own byte.
    EXPECT_EQ(Dx8ColorWord(0.0f, -0.5f, 0.0f, 0.0f), 0x00008100u);
    EXPECT_EQ(Dx8ColorWord(0.0f, 0.0f, 1e30f, 1.5f), 0x7E000000u);
    EXPECT_EQ(Dx8ColorWordOpaque(0.2f, 0.4f, 0.6f), 0xFF336699u);
}
