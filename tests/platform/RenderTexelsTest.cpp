/*
 * Checks that packing a row of B, G, R, A texels into a render-target colour format and expanding
 * it back gives the expected bytes, and that unsupported formats return false. It also checks that
 * creating the render system with the headless variable set makes that system the startup system.
 */
#include "platform/render/RenderTexels.h"
#include "platform/render/RenderStartup.h"

#include <gtest/gtest.h>

#include <array>

TEST(RenderTexelsTest, PacksTheColourFormatsOfRenderTargetsAndExpandsThemBack)
{
    // B, G, R, A in; the packed texel; and what expanding it gives back.
    struct SCase
    {
        uint32_t m_Format;
        std::array<uint8_t, 4> m_In;
        std::vector<uint8_t> m_Packed;
        std::array<uint8_t, 4> m_Back;
    };
    // Worked R5G6B5 case: R 0x7F>>3 = 0x0F, G 0x84>>2 = 0x21 and B 0xFF>>3 = 0x1F pack to 0x7C3F,
    // stored low byte first. The expected expansion repeats high bits into the low ones: 0x21
    // gives 0x86 and 0x0F gives 0x7B. Alpha comes back as 255 when the format has no alpha bits or
    // only one set bit, and an X8 byte is written as 255 whatever came in.
    const SCase cases[] = {
        {RenderFormat_A8R8G8B8, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {RenderFormat_X8R8G8B8, {1, 2, 3, 4}, {1, 2, 3, 255}, {1, 2, 3, 255}},
        {RenderFormat_R5G6B5, {0xFF, 0x84, 0x7F, 0}, {0x3F, 0x7C}, {0xFF, 0x86, 0x7B, 255}},
        {RenderFormat_A1R5G5B5, {0x08, 0, 0xFF, 0x80}, {0x01, 0xFC}, {0x08, 0, 0xFF, 255}},
        {RenderFormat_A4R4G4B4, {0x10, 0x20, 0x30, 0x7F}, {0x21, 0x73}, {0x11, 0x22, 0x33, 0x77}},
    };
    for (const SCase& c : cases)
    {
        // Sized from the expected bytes: four for the 32-bit formats, two for the 16-bit ones.
        std::vector<uint8_t> packed(c.m_Packed.size());
        ASSERT_TRUE(RenderPackTexelRow(c.m_Format, c.m_In.data(), 1, packed.data())) << c.m_Format;
        EXPECT_EQ(packed, c.m_Packed) << c.m_Format;
        std::array<uint8_t, 4> back{};
        // A null palette is enough for these formats; P8 below fails for lack of one.
        ASSERT_TRUE(RenderExpandTexelRow(c.m_Format, packed.data(), 1, nullptr, back.data()));
        EXPECT_EQ(back, c.m_Back) << c.m_Format;
    }
    uint8_t out[4];
    const uint8_t in[4] = {};
    // A block-compressed format cannot be packed per texel, and neither V8U8 nor P8 without a
    // palette can be expanded, so each call returns false.
    EXPECT_FALSE(RenderPackTexelRow(RenderFormat_DXT1, in, 1, out));
    EXPECT_FALSE(RenderExpandTexelRow(RenderFormat_V8U8, in, 1, nullptr, out));
    EXPECT_FALSE(RenderExpandTexelRow(RenderFormat_P8, in, 1, nullptr, out)); // no palette
}

TEST(RenderStartupTest, HeadlessEnvironmentGivesTheRecordingBackend)
{
    // ctest runs every test with SALVORIN_HEADLESS=1.
    ::setenv("SALVORIN_HEADLESS", "1", 1);
    // Sets the variable here too, so the result does not depend on how the test is launched.
    CRenderRef<CRenderSystem> system = RenderCreateSystem(RenderSdkVersion);
    ASSERT_TRUE(system);
    // The created system must be the one the startup getter returns: the same pointer.
    EXPECT_EQ(GetRenderStartupSystem(), system.Get());
}
