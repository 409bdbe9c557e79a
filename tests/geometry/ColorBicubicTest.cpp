// Colour conversions between RGB, HSL and HSV; bicubic height grids.
#include <gtest/gtest.h>

#include "GmExpectNear.h"
#include "geometry/GmColor.h"
#include "geometry/GxBicubicGrid.h"

namespace
{
::testing::AssertionResult RgbNear(const GmColorRgbAlpha& c, const GmVec3& rgb, f32 tol = 1e-5f)
{
    return VecNear({c.r, c.g, c.b}, rgb.x, rgb.y, rgb.z, tol);
}
} // namespace

TEST(GmColorTest, KnownColours)
{
    struct SCase
    {
        GmVec3 m_Rgb;
        GmVec3 m_Hsl; // hue, lightness, saturation
        GmVec3 m_Hsv; // hue, saturation, value
    };
    const SCase cases[] = {
        {{1, 0, 0}, {0, 0.5f, 1}, {0, 1, 1}},
        {{0, 1, 0}, {1.0f / 3, 0.5f, 1}, {1.0f / 3, 1, 1}},
        {{0, 0, 1}, {2.0f / 3, 0.5f, 1}, {2.0f / 3, 1, 1}},
        {{1, 0, 1}, {5.0f / 6, 0.5f, 1}, {5.0f / 6, 1, 1}},
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}}, // grey
        {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}},
        {{0.75f, 0.5f, 0.25f}, {1.0f / 12, 0.5f, 0.5f}, {1.0f / 12, 2.0f / 3, 0.75f}},
        {{0.2f, 0.4f, 0.9f}, {0.6190476f, 0.55f, 0.7777778f}, {0.6190476f, 0.7777778f, 0.9f}},
    };
    for (const SCase& c : cases)
    {
        GmVec3 hsl{}, hsv{};
        GmColorRgbToHsl(c.m_Rgb, hsl);
        GmColorRgbToHsv(c.m_Rgb, hsv);
        EXPECT_TRUE(VecNear(hsl, c.m_Hsl.x, c.m_Hsl.y, c.m_Hsl.z));
        EXPECT_TRUE(VecNear(hsv, c.m_Hsv.x, c.m_Hsv.y, c.m_Hsv.z));

        GmColorRgbAlpha back{};
        GmColorHslToRgb(hsl, 0xAABBCCDDu, back);
        EXPECT_TRUE(RgbNear(back, c.m_Rgb));
        EXPECT_EQ(back.alpha, 0xAABBCCDDu);
        GmColorRgbAlpha back2{};
        GmColorHsvToRgb(hsv, 7u, back2);
        EXPECT_TRUE(RgbNear(back2, c.m_Rgb));
        EXPECT_EQ(back2.alpha, 7u);
    }
}

TEST(GmColorTest, HueToChannelAndOutOfRangeHues)
{
    EXPECT_FLOAT_EQ(GmColorHueToChannel(0.2f, 0.8f, 0.1f), 0.2f + 0.6f * 6.0f * 0.1f);
    EXPECT_FLOAT_EQ(GmColorHueToChannel(0.2f, 0.8f, 0.3f), 0.8f);
    EXPECT_FLOAT_EQ(GmColorHueToChannel(0.2f, 0.8f, 0.6f), 0.2f + 0.6f * (0.6666667f - 0.6f) * 6.0f);
    EXPECT_FLOAT_EQ(GmColorHueToChannel(0.2f, 0.8f, 0.9f), 0.2f);
    EXPECT_FLOAT_EQ(GmColorHueToChannel(0.2f, 0.8f, 1.3f), 0.8f);  // brought back to 0.3
    EXPECT_FLOAT_EQ(GmColorHueToChannel(0.2f, 0.8f, -0.7f), 0.8f); // brought up to 0.3

    // A hue within 0.00001 of 1 is 0 (red); a hue of 2 names no sector.
    GmColorRgbAlpha out{0.1f, 0.2f, 0.3f, 0};
    GmColorHsvToRgb({1.0f, 1, 1}, 5u, out);
    EXPECT_TRUE(RgbNear(out, {1, 0, 0}));
    out = {0.1f, 0.2f, 0.3f, 0};
    GmColorHsvToRgb({2.0f, 1, 1}, 5u, out);
    EXPECT_TRUE(RgbNear(out, {0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(out.alpha, 5u);
}

// ---------------------------------------------------------------------------
namespace
{
// A unit square patch in the xy plane facing +z: V0 at the origin, V3 at
// (1, 1); E0, E1 from V0 and E2, E3 (back towards V0) from V3.
void SetSquarePatch(CGxBicubicGrid& grid)
{
    grid.m_Corners[0] = {0, 0, 0};
    grid.m_Corners[1] = {1, 0, 0};
    grid.m_Corners[2] = {0, 1, 0};
    grid.m_Corners[3] = {1, 1, 0};
    grid.m_Normal = {0, 0, 1};
    grid.m_Edges[0] = {1, 0, 0};
    grid.m_Edges[1] = {0, 1, 0};
    grid.m_Edges[2] = {-1, 0, 0};
    grid.m_Edges[3] = {0, -1, 0};
}
} // namespace

TEST(GxBicubicGridTest, DefaultGridLiftsItsCentre)
{
    CGxBicubicGrid grid;
    SetSquarePatch(grid);
    grid.m_HeightScale = 3.0f;
    grid.SetDefault(); // the scale goes back to 1
    EXPECT_EQ(grid.m_GridCount, 1u);
    EXPECT_EQ(grid.m_SelectedGrid, 0u);
    grid.m_HeightScale = 2.0f;
    SGxBicubicVertex out[9];
    ASSERT_EQ(grid.GenerateVertices(out, 0), 9u);
    EXPECT_TRUE(VecNear(out[4].m_Position, 0.5f, 0.5f, 0.2f * 2.0f));
    EXPECT_TRUE(VecNear(out[4].m_Normal, 0, 0, 1)); // a peak: flat slopes on top
    EXPECT_TRUE(VecNear(out[0].m_Position, 0, 0, 0));
    EXPECT_TRUE(VecNear(out[8].m_Position, 1, 1, 0));
    EXPECT_TRUE(VecNear(out[5].m_Position, 1, 0.5f, 0));
    // Beside the peak the surface tilts away from it.
    EXPECT_LT(out[3].m_Normal.x, 0.0f);
    EXPECT_GT(out[5].m_Normal.x, 0.0f);
    EXPECT_NEAR(out[3].m_Normal.GetLength(), 1.0f, 1e-5f);
    for (const SGxBicubicVertex& v : out)
        EXPECT_TRUE(FloatsNear(v.m_Extra, {1, 1, 1, 1}));
}

TEST(GxBicubicGridTest, Tangents)
{
    CGxBicubicGrid grid;
    // One column of five: no slope along u, one-sided then half central along v.
    ASSERT_TRUE(grid.SetGridSize(0, 1, 5));
    const f32 column[5] = {0, 1, 4, 9, 16};
    for (u32 j = 0; j < 5; ++j)
        grid.GetSample(0, 0, j).m_Height = column[j];
    // A 4 x 3 grid with a valley along u in its middle row.
    ASSERT_TRUE(grid.SetGridSize(1, 4, 3));
    const f32 heights[3][4] = {{0, 1, 2, 3}, {5, 1, 4, 6}, {0, 0, 0, 8}};
    for (u32 j = 0; j < 3; ++j)
        for (u32 i = 0; i < 4; ++i)
            grid.GetSample(1, i, j).m_Height = heights[j][i];
    grid.ComputeTangents();

    const f32 slopeV[5] = {1, 2, 4, 6, 7}; // the column is a border line
    for (u32 j = 0; j < 5; ++j)
    {
        EXPECT_EQ(grid.GetSample(0, 0, j).m_SlopeU, 0.0f);
        EXPECT_FLOAT_EQ(grid.GetSample(0, 0, j).m_SlopeV, slopeV[j]) << j;
    }
    // First row: along u one-sided at the corners, half central between.
    EXPECT_FLOAT_EQ(grid.GetSample(1, 0, 0).m_SlopeU, 1.0f);
    EXPECT_FLOAT_EQ(grid.GetSample(1, 1, 0).m_SlopeU, 1.0f);
    EXPECT_FLOAT_EQ(grid.GetSample(1, 3, 0).m_SlopeU, 1.0f);
    // Across the first row: one-sided towards the inside.
    EXPECT_FLOAT_EQ(grid.GetSample(1, 1, 0).m_SlopeV, 0.0f);
    EXPECT_FLOAT_EQ(grid.GetSample(1, 0, 0).m_SlopeV, 5.0f);
    // First column, middle row: across (u) one-sided, along (v) half central.
    EXPECT_FLOAT_EQ(grid.GetSample(1, 0, 1).m_SlopeU, -4.0f);
    EXPECT_FLOAT_EQ(grid.GetSample(1, 0, 1).m_SlopeV, 0.0f);
    // Interior: the valley at (1, 1) takes its left rise; (2, 1) the full central difference.
    EXPECT_FLOAT_EQ(grid.GetSample(1, 1, 1).m_SlopeU, 4.0f);
    EXPECT_FLOAT_EQ(grid.GetSample(1, 1, 1).m_SlopeV, -1.0f);
    EXPECT_FLOAT_EQ(grid.GetSample(1, 2, 1).m_SlopeU, 5.0f);
    EXPECT_FLOAT_EQ(grid.GetSample(1, 2, 1).m_SlopeV, -2.0f);
}

TEST(GxBicubicGridTest, EmptyGridsAndArchive)
{
    CGxBicubicGrid grid;
    SGxBicubicVertex out[1];
    EXPECT_EQ(grid.GenerateVertices(out, 0), 0u); // no grid
    ASSERT_TRUE(grid.SetGridSize(2, 3, 0));
    EXPECT_EQ(grid.m_GridCount, 3u);
    EXPECT_EQ(grid.GenerateVertices(out, 2), 0u);
    EXPECT_FALSE(grid.SetGridSize(CGxBicubicGrid::MaxGrids, 1, 1));
}
