// Textured pictures of the OpenGL backend: every texture format read at its
// texel centres, point and linear filtering at centres and at Direct3D's
// corners, the seven built-in state sets of the renderer, render targets
// (texture levels and cube faces) drawn into and read back.
#include "GlTestHarness.h"

#include "platform/render/DxtBlock.h"

#include <array>
#include <functional>

namespace
{
// Locks one level and hands each row to fill, moving down by the locked pitch rather than by width
// times size. The row count comes from RenderRowCount, so block formats get as many rows as it
// reports for their height. A failed ASSERT here returns only from this helper, not from the
// calling test.
void FillLevel(CRenderTexture& texture, uint32_t level,
               const std::function<void(uint8_t* row, uint32_t y)>& fill)
{
    SRenderLockedRect locked{};
    ASSERT_EQ(texture.LockRect(level, locked, nullptr, 0), RenderOk);
    SRenderSurfaceDesc desc{};
    texture.GetLevelDesc(level, desc);
    for (uint32_t y = 0; y < RenderRowCount(desc.m_Format, desc.m_Height); ++y)
        fill(static_cast<uint8_t*>(locked.m_Bits) + y * locked.m_Pitch, y);
    ASSERT_EQ(texture.UnlockRect(level), RenderOk);
}

// A 4x4 A8R8G8B8 texture whose texel (x, y) is colors[y * 4 + x].
CRenderRef<CRenderTexture> ColorTexture(CRenderDevice& device, const std::array<uint32_t, 16>& colors)
{
    CRenderRef<CRenderTexture> texture;
    EXPECT_EQ(device.CreateTexture(4, 4, 1, 0, RenderFormat_A8R8G8B8, RenderPool_Managed, texture), RenderOk);
    // Row y copies the four 32-bit colours colors[y * 4] to colors[y * 4 + 3], 16 bytes, from the
    // start of the row.
    FillLevel(*texture, 0, [&](uint8_t* row, uint32_t y) { std::memcpy(row, &colors[y * 4], 16); });
    return texture;
}

// The colours of stage 0 when it selects the texture (colour and alpha).
void SelectTexture(CRenderDevice& device, uint32_t stage = 0)
{
    // Both colour and alpha come straight from the texture, so the picture shows the sampled
    // texels and ignores the quad's diffuse colour.
    device.SetTextureStageState(stage, RenderStage_ColorOp, RenderTop_SelectArg1);
    device.SetTextureStageState(stage, RenderStage_ColorArg1, RenderTa_Texture);
    device.SetTextureStageState(stage, RenderStage_AlphaOp, RenderTop_SelectArg1);
    device.SetTextureStageState(stage, RenderStage_AlphaArg1, RenderTa_Texture);
}

// Texel (x, y) of the pattern textures is Pattern[y * 4 + x]. The alphas vary and include both
// 0x00 and 0xFF, so alpha handling shows in the read-back.
const std::array<uint32_t, 16> Pattern = {
    0xFF102030, 0x80405060, 0xFF708090, 0x40A0B0C0, 0xFFD0E0F0, 0x00112233, 0xFF445566, 0xC0778899,
    0xFFAABBCC, 0x20DDEEFF, 0xFF123456, 0x90789ABC, 0xFFFEDCBA, 0x10987654, 0xFF000000, 0xFFFFFFFF};

// Point sampling each texel centre should give exactly this picture.
SGlPicture PatternPicture()
{
    SGlPicture picture(4, 4);
    for (uint32_t i = 0; i < 16; ++i)
        picture.Set(i % 4, i / 4, Pattern[i]);
    return picture;
}

// Byte c of an 0xAARRGGBB value: 0 blue, 1 green, 2 red, 3 alpha. That is the byte order of
// SGlPicture, so the result can index At(x, y)[c] directly.
uint8_t TextureChannel(uint32_t color, int c)
{
    return static_cast<uint8_t>(color >> (8 * c));
}
} // namespace

TEST(GlTextureTest, EveryFormatReadAtItsTexelCentres)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4));
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    SelectTexture(*device);
    SRenderPaletteEntry palette[256] = {};
    // The P8 expectations read each entry as red, green, blue, alpha. Entry 1 is expected as
    // 0xFFFF0000, and every entry not set here is zero.
    palette[1] = {0xFF, 0x00, 0x00, 0xFF};
    palette[2] = {0x10, 0x20, 0x30, 0x80};
    palette[7] = {0x00, 0xFF, 0x40, 0x00};
    // The entries are loaded into palette 3, and palette 3 is made current before any P8 or A8P8
    // texture is drawn.
    ASSERT_EQ(device->SetPaletteEntries(3, palette), RenderOk);
    ASSERT_EQ(device->SetCurrentTexturePalette(3), RenderOk);

    // Plain formats: a 2x2 tile of texels (bytes as stored) and the colours they read as (ARGB).
    struct SCase
    {
        uint32_t m_Format;
        std::vector<uint8_t> m_Texels; // four texels
        std::array<uint32_t, 4> m_Expected;
    };
    // The texels are little-endian as stored. For example R5G6B5's fourth texel, 0x8410, has red
    // 16 and blue 16, which expand to (16 << 3) | (16 >> 2) = 0x84, and green 32, which expands to
    // 0x82. A4R4G4B4's 0x1234 reads as 0x11223344.
    const SCase cases[] = {
        {RenderFormat_A8R8G8B8,
         {0x30, 0x20, 0x10, 0x40, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 0x80},
         {0x40102030, 0x00000000, 0xFFFFFFFF, 0x80030201}},
        {RenderFormat_X8R8G8B8,
         {0x30, 0x20, 0x10, 0x40, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 0x80},
         {0xFF102030, 0xFF000000, 0xFFFFFFFF, 0xFF030201}},
        {RenderFormat_R8G8B8,
         {0x30, 0x20, 0x10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 1, 2, 3},
         {0xFF102030, 0xFF000000, 0xFFFFFFFF, 0xFF030201}},
        {RenderFormat_R5G6B5,
         {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84},
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF848284}},
        {RenderFormat_A1R5G5B5,
         {0x00, 0x7C, 0x1F, 0x80, 0xE0, 0x83, 0xFF, 0xFF},
         {0x00FF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF}},
        {RenderFormat_X1R5G5B5,
         {0x00, 0x7C, 0x1F, 0x00, 0xE0, 0x03, 0x00, 0x00},
         {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFF000000}},
        {RenderFormat_A4R4G4B4,
         {0xF0, 0xF0, 0x0F, 0x0F, 0x34, 0x12, 0x00, 0x00},
         {0xFF00FF00, 0x00FF00FF, 0x11223344, 0x00000000}},
        {RenderFormat_A8, {0x00, 0x80, 0xFF, 0x01}, {0x00000000, 0x80000000, 0xFF000000, 0x01000000}},
        {RenderFormat_L8, {0x00, 0x40, 0xFF, 0x81}, {0xFF000000, 0xFF404040, 0xFFFFFFFF, 0xFF818181}},
        {RenderFormat_A8L8,
         {0x30, 0x90, 0xFF, 0x00, 0x00, 0xFF, 0x12, 0x34},
         {0x90303030, 0x00FFFFFF, 0xFF000000, 0x34121212}},
        {RenderFormat_A4L4, {0xF0, 0x0F, 0x5A, 0x00}, {0xFF000000, 0x00FFFFFF, 0x55AAAAAA, 0x00000000}},
        {RenderFormat_P8, {0x01, 0x02, 0x07, 0x00}, {0xFFFF0000, 0x80102030, 0x0000FF40, 0x00000000}},
        {RenderFormat_A8P8,
         {0x01, 0x40, 0x02, 0xFF, 0x07, 0x80, 0x00, 0x00},
         {0x40FF0000, 0xFF102030, 0x8000FF40, 0x00000000}},
    };
    for (const SCase& c : cases)
    {
        CRenderRef<CRenderTexture> texture;
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, c.m_Format, RenderPool_Managed, texture), RenderOk)
            << c.m_Format;
        const uint32_t bpp = RenderFormatBytesPerPixel(c.m_Format);
        FillLevel(*texture, 0,
                  [&](uint8_t* row, uint32_t y)
                  {
                      // Texel (x, y) takes tile texel (y & 1) * 2 + (x & 1), so the 2x2 tile
                      // repeats over the 4x4 level, with bpp bytes copied for each texel.
                      for (uint32_t x = 0; x < 4; ++x)
                          std::memcpy(row + x * bpp, &c.m_Texels[((y & 1) * 2 + (x & 1)) * bpp], bpp);
                  });
        SGlPicture expected(4, 4);
        // The expected picture uses the same tile index as the texels, so each pixel names the
        // texel its centre lands on.
        for (uint32_t i = 0; i < 16; ++i)
            expected.Set(i % 4, i / 4, c.m_Expected[((i / 4) & 1) * 2 + (i & 1)]);
        device->SetTexture(0, texture.Get());
        // The clear colour matches none of the expected colours, so any pixel the quad misses
        // shows up as a difference.
        device->Clear(0, nullptr, RenderClear_Target, 0xFF336699, 1.0f, 0);
        device->BeginScene();
        // Shifting the quad by half a pixel puts each pixel centre on a texel centre. Pixel x gets
        // u = (x + 0.5) / 4, so pixel 0 reads texel 0 at u = 0.125, and filtering cannot mix
        // neighbours.
        EXPECT_EQ(GlDrawQuad(*device, -0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF), RenderOk);
        device->EndScene();
        // The texture is unbound so it is not left bound when the next case replaces it.
        device->SetTexture(0, nullptr);
        // Every plain format must decode exactly: no tolerance, alpha included.
        EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "format-" + std::to_string(c.m_Format),
                                  0, 0, true));
    }

    // Block formats: one 4x4 block, compared with the layer's own decoder. The
    // endpoint colours keep to channel values whose 5:6:5 expansion is the same
    // with and without bit replication (the graphics library replicates, the
    // layer's software decoder does not).
    const uint8_t dxt1[8] = {0xE3, 0x19, 0x00, 0x00, 0xE4, 0x1B, 0x4E, 0xB1};
    // The memcpy below reads RenderFormatBlockBytes(format) bytes from these arrays, so each must
    // hold at least one whole block of its format.
    const uint8_t dxt5[16] = {0xF0, 0x10, 0x88, 0xC6, 0xFA, 0x05, 0xB1, 0x1D,
                              0xE3, 0x19, 0xE2, 0x08, 0xE4, 0x1B, 0x4E, 0xB1};
    // Each pair holds a block format and its block. The loop walks an initializer list of pairs.
    for (const auto& [format, block] :
         {std::pair{uint32_t(RenderFormat_DXT1), static_cast<const uint8_t*>(dxt1)},
          std::pair{uint32_t(RenderFormat_DXT5), static_cast<const uint8_t*>(dxt5)}})
    {
        CRenderRef<CRenderTexture> texture;
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, format, RenderPool_Managed, texture), RenderOk);
        const uint32_t size = RenderFormatBlockBytes(format);
        // Every row FillLevel visits gets the same block bytes.
        FillLevel(*texture, 0, [&](uint8_t* row, uint32_t) { std::memcpy(row, block, size); });
        uint8_t texels[64];
        // The decoder's 64 bytes are 16 texels of 4 bytes, copied straight into the picture. Its
        // output must therefore be B, G, R, A, top row first.
        ASSERT_TRUE(DecodeDxtBlock(format, block, texels));
        SGlPicture expected(4, 4);
        std::memcpy(expected.m_Bgra.data(), texels, 64);
        device->SetTexture(0, texture.Get());
        // No clear is made: the quad covers every pixel, so the previous case's picture is fully
        // overwritten.
        device->BeginScene();
        GlDrawQuad(*device, -0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
        device->EndScene();
        device->SetTexture(0, nullptr);
        // The interpolated block colours may round one step apart between decoders.
        EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "format-dxt", 1, 0, true));
    }
}

TEST(GlTextureTest, PointAndLinearAtTexelCentresAndAtCorners)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4));
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    SelectTexture(*device);
    // Made in system memory and copied to the device, as the renderer's loaders do.
    CRenderRef<CRenderTexture> staging;
    // The staging texture is filled in system memory; only the default-pool copy is ever sampled.
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, RenderFormat_A8R8G8B8, RenderPool_SystemMem, staging),
              RenderOk);
    FillLevel(*staging, 0, [&](uint8_t* row, uint32_t y) { std::memcpy(row, &Pattern[y * 4], 16); });
    CRenderRef<CRenderTexture> texture;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, RenderFormat_A8R8G8B8, RenderPool_Default, texture),
              RenderOk);
    // UpdateTexture is the only way the pattern reaches the default-pool texture, so this also
    // checks that copy.
    ASSERT_EQ(device->UpdateTexture(staging.Get(), texture.Get()), RenderOk);
    device->SetTexture(0, texture.Get());
    // Clamp addressing makes edge taps repeat the edge texel. The corner expectation below relies
    // on this instead of wrapping to the opposite side.
    device->SetTextureStageState(0, RenderStage_AddressU, RenderAddress_Clamp);
    device->SetTextureStageState(0, RenderStage_AddressV, RenderAddress_Clamp);

    // Point filtering must match exactly. Linear filtering at texel centres should weigh one texel
    // fully but is allowed two steps of rounding.
    for (const uint32_t filter : {uint32_t(RenderFilter_Point), uint32_t(RenderFilter_Linear)})
    {
        device->SetTextureStageState(0, RenderStage_MagFilter, filter);
        device->SetTextureStageState(0, RenderStage_MinFilter, filter);
        device->BeginScene();
        GlDrawQuad(*device, -0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
        device->EndScene();
        EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), PatternPicture(),
                                  filter == RenderFilter_Point ? "centres-point" : "centres-linear",
                                  filter == RenderFilter_Point ? 0 : 2, 0, true));
    }

    // From (0, 0) each pixel centre falls on a texel's top-left corner: the
    // four texels around it mix by halves (clamped at the edges).
    device->BeginScene();
    // With the quad from 0 to 4, pixel x gets u = x / 4, the left edge of texel x. Pixel (1, 1)
    // therefore averages Pattern[0], [1], [4] and [5].
    GlDrawQuad(*device, 0.0f, 0.0f, 4.0f, 4.0f, 0xFFFFFFFF);
    device->EndScene();
    SGlPicture expected(4, 4);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
            {
                // At the top or left edge the neighbour index stays at 0, as clamp addressing
                // does: the two taps outside the texture read the edge texel again.
                const uint32_t x0 = x == 0 ? 0 : x - 1;
                const uint32_t y0 = y == 0 ? 0 : y - 1;
                const int sum =
                    TextureChannel(Pattern[y0 * 4 + x0], c) + TextureChannel(Pattern[y0 * 4 + x], c) +
                    TextureChannel(Pattern[y * 4 + x0], c) + TextureChannel(Pattern[y * 4 + x], c);
                // Adding 2 before dividing rounds the average of four to the nearest value. For
                // blue at pixel (1, 0): 2 * 0x30 + 2 * 0x60 = 288, and (288 + 2) / 4 = 72, which
                // is 0x48.
                expected.At(x, y)[c] = static_cast<uint8_t>((sum + 2) / 4);
            }
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "corners-linear", 2, 0, true));
}

TEST(GlTextureTest, TheSevenBuiltInStateSets)
{
    GL_TEST_SYSTEM(system);
    // The second texture is an opaque grey ramp: texel i has i * 0x0F in each colour channel, from
    // 0x00 up to 0xE1.
    std::array<uint32_t, 16> second{};
    for (uint32_t i = 0; i < 16; ++i)
        second[i] = 0xFF000000 | (i * 0x0F0F0F);
    // The background, diffuse and factor all have partial alpha, so a blending set and a replacing
    // set give different pictures.
    const uint32_t background = 0x80204060;
    const uint32_t diffuse = 0x60C0A020;
    const uint32_t factor = 0x40FF8000;

    // The states of each set (render states, stage 0, stage 1), as the renderer records them.
    using SStates = std::vector<std::pair<uint32_t, uint32_t>>;
    // The state numbers and values are applied raw and in list order. What each set must produce
    // is fixed only by expect below.
    const SStates blendAlpha = {{137, 0}, {15, 0}, {27, 1}, {19, 5}, {20, 6}};
    const SStates modulate = {{2, 2},  {5, 2},  {1, 4},  {4, 4},  {3, 1},  {6, 1},  {16, 2},
                              {17, 2}, {18, 2}, {13, 1}, {14, 1}, {11, 0}, {24, 0}, {19, 0}};
    const SStates disabled0 = {{11, 0}, {1, 1}, {4, 1}};
    const SStates disabled1 = {{11, 1}, {1, 1}, {4, 1}};
    struct SSet
    {
        SStates m_Render, m_Stage0, m_Stage1;
    };
    // Set i pairs its render states with its stage 0 and stage 1 states. blendAlpha is shared by
    // sets 0 and 1, and modulate by sets 4 and 5.
    const SSet sets[7] = {
        {blendAlpha, disabled0, disabled1},
        {blendAlpha, {{11, 0}, {2, 3}, {1, 2}, {5, 3}, {4, 2}}, disabled1},
        {{{8, 3}, {22, 1}, {27, 0}}, disabled0, disabled1},
        {{{8, 3}, {22, 1}, {27, 1}, {19, 5}, {20, 6}}, disabled0, disabled1},
        {{{8, 3}, {22, 1}, {27, 0}}, modulate, disabled1},
        {{{8, 3}, {22, 1}, {27, 1}, {19, 2}, {20, 2}}, modulate, disabled1},
        {{{8, 3}, {22, 1}, {27, 0}},
         {{2, 2},
          {5, 2},
          {1, 2},
          {4, 2},
          {3, 1},
          {6, 1},
          {16, 1},
          {17, 1},
          {18, 1},
          {13, 1},
          {14, 1},
          {11, 0},
          {24, 0},
          {19, 0}},
         {{2, 2},
          {5, 2},
          {1, 12},
          {4, 12},
          {3, 1},
          {6, 1},
          {16, 1},
          {17, 1},
          {18, 1},
          {13, 1},
          {14, 1},
          {11, 1},
          {24, 0},
          {19, 0}}},
    };
    // What each set makes of a pixel: the source, then the blend with the background.
    const auto expect = [&](int set, uint32_t i, int c) -> int
    {
        // Works in 0..255 integers, with (x + 127) / 255 as rounded division. For set 0 blue: (32
        // * 96 + 96 * 159 + 127) / 255 = 72.
        const int d = TextureChannel(diffuse, c);
        const int da = TextureChannel(diffuse, 3);
        const int t0 = TextureChannel(Pattern[i], c);
        const int t1 = TextureChannel(second[i], c);
        const int bg = TextureChannel(background, c);
        int source = d;
        // Set 1 draws the factor, sets 4 and 5 the pattern times diffuse, and set 6 the second
        // texture over the pattern weighted by diffuse alpha. Every other set draws the diffuse
        // colour.
        if (set == 1)
            source = TextureChannel(factor, c);
        else if (set == 4 || set == 5)
            source = (t0 * d + 127) / 255;
        else if (set == 6)
            source = (t1 * da + t0 * (255 - da) + 127) / 255;
        // Only set 1 blends by the factor's alpha; the others blend by the diffuse alpha.
        const int sourceAlpha = set == 1 ? TextureChannel(factor, 3) : da;
        // Sets 0, 1 and 3 blend over the background and set 5 adds to it, saturating at 255. Sets
        // 2, 4 and 6 replace it.
        if (set == 0 || set == 1 || set == 3)
            return (source * sourceAlpha + bg * (255 - sourceAlpha) + 127) / 255;
        if (set == 5)
            return std::min(255, source + bg);
        return source;
    };
    // Each set on a new device, as the renderer records it over the defaults.
    for (int set = 0; set < 7; ++set)
    {
        // A new device for each set means every set starts from the device defaults, with no state
        // left over from the previous set.
        CRenderRef<CRenderDevice> fresh = GlTestDevice(system, GlTestParameters(4, 4));
        ASSERT_TRUE(fresh);
        // Both textures are made on each new device, since each one is created by and bound to
        // that device.
        CRenderRef<CRenderTexture> t0 = ColorTexture(*fresh, Pattern);
        CRenderRef<CRenderTexture> t1 = ColorTexture(*fresh, second);
        // The factor is set before the set's own states, so a set that sets the same state
        // overrides it.
        fresh->SetRenderState(RenderState_TextureFactor, factor);
        for (const auto& [state, value] : sets[set].m_Render)
            fresh->SetRenderState(state, value);
        for (const auto& [state, value] : sets[set].m_Stage0)
            fresh->SetTextureStageState(0, state, value);
        for (const auto& [state, value] : sets[set].m_Stage1)
            fresh->SetTextureStageState(1, state, value);
        // The pattern texture is bound only for sets 4 to 6 and the ramp only for set 6; the other
        // sets draw untextured.
        fresh->SetTexture(0, set >= 4 ? t0.Get() : nullptr);
        fresh->SetTexture(1, set == 6 ? t1.Get() : nullptr);
        uint32_t passes = 0;
        // Every set must validate on the device, including those that bind no texture.
        EXPECT_EQ(fresh->ValidateDevice(passes), RenderOk) << "set " << set;
        fresh->Clear(0, nullptr, RenderClear_Target, background, 1.0f, 0);
        fresh->BeginScene();
        EXPECT_EQ(GlDrawQuad(*fresh, -0.5f, -0.5f, 3.5f, 3.5f, diffuse), RenderOk);
        fresh->EndScene();
        SGlPicture expected(4, 4);
        for (uint32_t i = 0; i < 16; ++i)
            for (int c = 0; c < 4; ++c)
                expected.At(i % 4, i / 4)[c] = static_cast<uint8_t>(expect(set, i, c));
        // Two steps of tolerance cover rounding in the blends. Alpha is not compared, since
        // withAlpha is left false.
        EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*fresh), expected, "state-set-" + std::to_string(set), 2));
    }
}

TEST(GlTextureTest, TextureLevelAndCubeFaceAsTargetsReadBackTopRowFirst)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4));
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    CRenderRef<CRenderSurface> back;
    // The back buffer is kept so it can be made the render target again after drawing into the
    // texture.
    device->GetBackBuffer(0, 0, back);

    // Drawn into: the top-left quadrant red over blue.
    SGlPicture drawn(4, 4, 0xFF0000FF);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            drawn.Set(x, y, 0xFFFF0000);
    // Disabling stage 0's colour operation leaves the quad its diffuse red over the blue clear.
    // The quad from 0 to 2 takes pixels 0 and 1 in each direction, which matches the 2x2 quadrant
    // of drawn.
    const auto drawInto = [&](CRenderSurface* target)
    {
        // A failed ASSERT inside the lambda returns only from the lambda, and the test goes on.
        ASSERT_EQ(device->SetRenderTarget(target, nullptr), RenderOk);
        device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_Disable);
        device->Clear(0, nullptr, RenderClear_Target, 0xFF0000FF, 1.0f, 0);
        device->BeginScene();
        GlDrawQuad(*device, 0, 0, 2, 2, 0xFFFF0000);
        device->EndScene();
    };

    CRenderRef<CRenderTexture> texture;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, RenderUsage_RenderTarget, RenderFormat_A8R8G8B8,
                                    RenderPool_Default, texture),
              RenderOk);
    CRenderRef<CRenderSurface> level;
    ASSERT_EQ(texture->GetSurfaceLevel(0, level), RenderOk);
    drawInto(level.Get());
    // The texture level must read back top row first with alpha included, so the red quadrant must
    // come back at the top left, not flipped to the bottom.
    EXPECT_TRUE(GlSamePicture(GlReadSurface(*device, *level), drawn, "target-texture", 0, 0, true));
    // Then sampled on the back buffer.
    ASSERT_EQ(device->SetRenderTarget(back.Get(), nullptr), RenderOk);
    SelectTexture(*device);
    device->SetTexture(0, texture.Get());
    device->BeginScene();
    GlDrawQuad(*device, -0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
    device->EndScene();
    device->SetTexture(0, nullptr);
    // Sampling the target texel for texel onto the back buffer must reproduce the same quadrant.
    // Alpha is not compared here.
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), drawn, "sampled-target"));

    CRenderRef<CRenderCubeTexture> cube;
    // The cube is X8R8G8B8, so the face comparisons leave alpha out.
    ASSERT_EQ(device->CreateCubeTexture(4, 1, RenderUsage_RenderTarget, RenderFormat_X8R8G8B8,
                                        RenderPool_Default, cube),
              RenderOk);
    CRenderRef<CRenderSurface> face;
    // Only the +Y face is drawn into; -Y is read later to check that drawing into one face leaves
    // the others alone.
    ASSERT_EQ(cube->GetCubeMapSurface(RenderCubeFace_PositiveY, 0, face), RenderOk);
    drawInto(face.Get());
    EXPECT_TRUE(GlSamePicture(GlReadSurface(*device, *face), drawn, "target-cube-face"));
    CRenderRef<CRenderSurface> other;
    ASSERT_EQ(cube->GetCubeMapSurface(RenderCubeFace_NegativeY, 0, other), RenderOk);
    // The -Y face was never cleared or drawn, so black is expected in its colour channels.
    EXPECT_TRUE(
        GlSamePicture(GlReadSurface(*device, *other), SGlPicture(4, 4, 0xFF000000), "untouched-face"));
}

// A render texture of the back buffer's size that is no power of two, with
// one level and clamp addressing (what the device reports as conditionally
// allowed): drawn into, then sampled texel for texel onto the back buffer.
TEST(GlTextureTest, NonPowerOfTwoRenderTextureDrawnAndSampled)
{
    GL_TEST_SYSTEM(system);
    // Six by five is a power of two in neither direction.
    constexpr uint32_t W = 6;
    constexpr uint32_t H = 5;
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(W, H));
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    CRenderRef<CRenderSurface> back;
    device->GetBackBuffer(0, 0, back);

    CRenderRef<CRenderTexture> texture;
    ASSERT_EQ(device->CreateTexture(W, H, 1, RenderUsage_RenderTarget, RenderFormat_A8R8G8B8,
                                    RenderPool_Default, texture),
              RenderOk);
    CRenderRef<CRenderSurface> level;
    ASSERT_EQ(texture->GetSurfaceLevel(0, level), RenderOk);
    SGlPicture drawn(W, H, 0xFF0000FF);
    // Red covers columns 0 to 4 and rows 0 to 2, matching the quad from (0, 0) to (5, 3) drawn
    // below.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            drawn.Set(x, y, 0xFFFF0000);
    ASSERT_EQ(device->SetRenderTarget(level.Get(), nullptr), RenderOk);
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_Disable);
    device->Clear(0, nullptr, RenderClear_Target, 0xFF0000FF, 1.0f, 0);
    device->BeginScene();
    GlDrawQuad(*device, 0, 0, 5, 3, 0xFFFF0000);
    device->EndScene();
    EXPECT_TRUE(GlSamePicture(GlReadSurface(*device, *level), drawn, "npot-target", 0, 0, true));

    ASSERT_EQ(device->SetRenderTarget(back.Get(), nullptr), RenderOk);
    SelectTexture(*device);
    // Clamp addressing is kept, since the device allows this size only under that condition.
    device->SetTextureStageState(0, RenderStage_AddressU, RenderAddress_Clamp);
    device->SetTextureStageState(0, RenderStage_AddressV, RenderAddress_Clamp);
    device->SetTexture(0, texture.Get());
    device->BeginScene();
    // The half-pixel shift puts pixel x at u = (x + 0.5) / 6, the centre of texel x, so the
    // sampled picture must equal the drawn one.
    GlDrawQuad(*device, -0.5f, -0.5f, W - 0.5f, H - 0.5f, 0xFFFFFFFF);
    device->EndScene();
    device->SetTexture(0, nullptr);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), drawn, "npot-sampled"));
}

// A render-target cube drawn into face by face, then sampled: each face shows
// what was drawn into it, whichever cube texture the device last bound.
TEST(GlTextureTest, CubeFacesDrawnIntoThenSampled)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4));
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    CRenderRef<CRenderSurface> back;
    device->GetBackBuffer(0, 0, back);
    CRenderRef<CRenderCubeTexture> cube;
    ASSERT_EQ(device->CreateCubeTexture(4, 1, RenderUsage_RenderTarget, RenderFormat_X8R8G8B8,
                                        RenderPool_Default, cube),
              RenderOk);
    // Another cube made after it, and sampled once, is the one bound last.
    CRenderRef<CRenderCubeTexture> other;
    // This managed cube is bound and drawn with once, so it is the cube bound last before faces of
    // the first cube are drawn into and sampled.
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, RenderFormat_X8R8G8B8, RenderPool_Managed, other), RenderOk);
    SelectTexture(*device);
    device->SetTexture(0, other.Get());
    device->BeginScene();
    GlDrawQuad(*device, -0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
    device->EndScene();
    device->SetTexture(0, nullptr);

    // +X cleared red, -X drawn green over a blue clear, the rest cleared blue.
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_Disable);
    // The loop treats face numbers 0 to 5 as the face indices GetCubeMapSurface takes.
    for (uint32_t f = 0; f < 6; ++f)
    {
        CRenderRef<CRenderSurface> face;
        ASSERT_EQ(cube->GetCubeMapSurface(f, 0, face), RenderOk);
        ASSERT_EQ(device->SetRenderTarget(face.Get(), nullptr), RenderOk);
        // Every face is cleared, +X to red and the rest to blue. Only -X then gets a green quad
        // covering it whole.
        device->Clear(0, nullptr, RenderClear_Target, f == RenderCubeFace_PositiveX ? kGlRed : kGlBlue, 1.0f,
                      0);
        if (f == RenderCubeFace_NegativeX)
        {
            device->BeginScene();
            GlDrawQuad(*device, 0, 0, 4, 4, kGlGreen);
            device->EndScene();
        }
    }

    // Sampled along +X on the left half of the picture, along -X on the right.
    ASSERT_EQ(device->SetRenderTarget(back.Get(), nullptr), RenderOk);
    SelectTexture(*device);
    device->SetTexture(0, cube.Get());
    device->BeginScene();
    // Every vertex of the left quad carries the same coordinates, 1 and 0 on both pairs, so the
    // whole quad samples along +X. The right quad uses -1 for -X.
    GlDrawQuad(*device, 0, 0, 2, 4, 0xFFFFFFFF, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    GlDrawQuad(*device, 2, 0, 4, 4, 0xFFFFFFFF, 0.0f, -1.0f, 0.0f, -1.0f, 0.0f);
    device->EndScene();
    device->SetTexture(0, nullptr);
    // The expected picture is the left two columns red from +X and the right two green from -X.
    // Blue here would mean a face drawn into was not the one sampled.
    SGlPicture expected(4, 4, kGlRed);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 2; x < 4; ++x)
            expected.Set(x, y, kGlGreen);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "sampled-cube-faces"));
}
