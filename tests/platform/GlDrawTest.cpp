// Pictures drawn by the OpenGL backend: clears, pre-transformed quads,
// culling, depth and stencil, compared pixel by pixel with what Direct3D's
// rules give at each pixel centre.
#include "GlTestHarness.h"

#include "platform/render/RenderReport.h"

#include <string>
#include <vector>

namespace
{

// The picture of a background with a rectangle of another colour.
SGlPicture Rectangle(uint32_t w, uint32_t h, uint32_t background, int x0, int y0, int x1, int y1,
                     uint32_t color)
{
    // Corners are half-open and clamped to the picture. Corners (-3, -3, 3, 2) on 8 by 8 colour
    // columns 0 to 2 of rows 0 and 1.
    SGlPicture picture(w, h, background);
    for (int y = std::max(0, y0); y < std::min<int>(h, y1); ++y)
        for (int x = std::max(0, x0); x < std::min<int>(w, x1); ++x)
            picture.Set(static_cast<uint32_t>(x), static_cast<uint32_t>(y), color);
    return picture;
}
} // namespace

TEST(GlDrawTest, ClearsColourInsideTheViewportAndTheRectangles)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(8, 6));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0), RenderOk);
    EXPECT_TRUE(
        GlSamePicture(GlReadBackBuffer(*device), SGlPicture(8, 6, kGlBlue), "clear-whole", 0, 0, true));

    // Origin (2, 1), 4 wide and 3 high, with depth range 0 to 1. The viewport covers columns 2 to
    // 5 and rows 1 to 3, the Rectangle (2, 1, 6, 4) expected below.
    const SRenderViewport viewport{2, 1, 4, 3, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(viewport), RenderOk);
    // Without rectangles only the viewport is cleared; the rest keeps its blue.
    EXPECT_EQ(device->Clear(0, nullptr, RenderClear_Target, kGlRed, 1.0f, 0), RenderOk);
    SGlPicture expected = Rectangle(8, 6, kGlBlue, 2, 1, 6, 4, kGlRed);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "clear-viewport"));

    // Rectangles are cut to the viewport.
    const SRenderRect rects[2] = {{0, 0, 3, 2}, {5, 3, 8, 6}};
    // Each rectangle is intersected with the viewport. {0, 0, 3, 2} keeps only pixel (2, 1), and
    // {5, 3, 8, 6} keeps only pixel (5, 3).
    EXPECT_EQ(device->Clear(2, rects, RenderClear_Target, kGlGreen, 1.0f, 0), RenderOk);
    expected.Set(2, 1, kGlGreen);
    expected.Set(5, 3, kGlGreen);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "clear-rects"));

    EXPECT_EQ(device->Clear(0, nullptr, RenderClear_ZBuffer, 0, 1.0f, 0), RenderErr_InvalidCall); // no depth
}

TEST(GlDrawTest, PreTransformedQuadCoversExactlyItsPixels)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(8, 8));
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_Disable);
    struct SCase
    {
        float m_X0, m_Y0, m_X1, m_Y1;
        int m_Left, m_Top, m_Right, m_Bottom;
    };
    // A pixel is covered when its integer centre lies in [x0, x1) by [y0, y1). For 1.6 to 5.4 that
    // gives columns 2 to 5, so left 2 and right 6. For 2.4 to 6.6 it gives rows 3 to 6, so top 3
    // and bottom 7.
    const SCase cases[] = {
        {0, 0, 8, 8, 0, 0, 8, 8},             // the whole target
        {2, 1, 6, 5, 2, 1, 6, 5},             // integer edges
        {1.6f, 2.4f, 5.4f, 6.6f, 2, 3, 6, 7}, // pixels whose centres (integers) lie inside
        {-3, -3, 3, 2, 0, 0, 3, 2},           // partly off the target
    };
    for (const SCase& c : cases)
    {
        // Cleared before each case, so no earlier quad can make a later picture pass.
        device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), RenderOk);
        EXPECT_EQ(GlDrawQuad(*device, c.m_X0, c.m_Y0, c.m_X1, c.m_Y1, kGlRed), RenderOk);
        device->EndScene();
        EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device),
                                  Rectangle(8, 8, kGlBlue, c.m_Left, c.m_Top, c.m_Right, c.m_Bottom, kGlRed),
                                  "quad-" + std::to_string(c.m_Left) + "-" + std::to_string(c.m_Top)));
    }
}

TEST(GlDrawTest, CullModesAsSeenWithYDown)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4));
    ASSERT_TRUE(device);
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_Disable);
    device->SetVertexShader(RenderFvf_ScreenQuad);
    // Clockwise on the target (x right, y down), then counter-clockwise.
    const SGlQuadVertex clockwise[3] = {
        {0, 0, 0, 1, kGlRed, 0, 0, 0, 0}, {4, 0, 0, 1, kGlRed, 0, 0, 0, 0}, {0, 4, 0, 1, kGlRed, 0, 0, 0, 0}};
    // Swapping the last two vertices reverses the winding and keeps the same covered pixels.
    const SGlQuadVertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
    struct SCase
    {
        uint32_t m_Cull;
        bool m_DrawsClockwise;
        bool m_DrawsCounter;
    };
    // CW culls the clockwise triangle, CCW the counter-clockwise one, and None neither.
    for (const SCase& c : {SCase{RenderCull_None, true, true}, SCase{RenderCull_CW, false, true},
                           SCase{RenderCull_CCW, true, false}})
    {
        device->SetRenderState(RenderState_CullMode, c.m_Cull);
        for (const bool isClockwise : {true, false})
        {
            device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0);
            device->BeginScene();
            device->DrawPrimitiveUP(RenderPrim_TriangleList, 1, isClockwise ? clockwise : counter,
                                    sizeof(SGlQuadVertex));
            device->EndScene();
            const bool drawn = isClockwise ? c.m_DrawsClockwise : c.m_DrawsCounter;
            const SGlPicture picture = GlReadBackBuffer(*device);
            // Pixel (0, 0) lies inside either triangle. Byte 2 is 255 when the red triangle is
            // drawn and 0 on the blue clear, as the other tests read it.
            EXPECT_EQ(picture.At(0, 0)[2], drawn ? 255 : 0)
                << "cull " << c.m_Cull << (isClockwise ? " clockwise" : " ccw");
        }
    }
}

TEST(GlDrawTest, DepthTestWritesAndReadsBackThroughALockableDepthSurface)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4));
    ASSERT_TRUE(device);
    CRenderRef<CRenderSurface> depth;
    // A separate lockable D16 surface, so the stored depths can be read back below.
    ASSERT_EQ(device->CreateDepthStencilSurface(4, 4, RenderFormat_D16Lockable, 0, depth), RenderOk);
    CRenderRef<CRenderSurface> back;
    device->GetBackBuffer(0, 0, back);
    ASSERT_EQ(device->SetRenderTarget(back.Get(), depth.Get()), RenderOk);
    device->SetRenderState(RenderState_ZEnable, RenderZb_True);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_Disable);
    // Depth is cleared to 1.0, so the first quad at 0.5 passes everywhere it covers.
    device->Clear(0, nullptr, RenderClear_Target | RenderClear_ZBuffer, kGlBlue, 1.0f, 0);
    device->BeginScene();
    GlDrawQuad(*device, 0, 0, 2, 4, kGlRed, 0.5f);    // left half at z 0.5
    GlDrawQuad(*device, 0, 0, 4, 2, kGlGreen, 0.75f); // top half behind: only its right part shows
    device->EndScene();

    // Where the quads overlap (columns 0 and 1, rows 0 and 1), the green quad's 0.75 loses to the
    // red's stored 0.5. Green shows only in columns 2 and 3 of the top rows, and the bottom right
    // keeps the blue clear.
    SGlPicture expected(4, 4, kGlBlue);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            expected.Set(x, y, x < 2 ? kGlRed : y < 2 ? kGlGreen : kGlBlue);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "depth-test"));

    SRenderLockedRect locked{};
    ASSERT_EQ(depth->LockRect(locked, nullptr, RenderLock_ReadOnly), RenderOk);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
        {
            uint16_t z = 0;
            // Each row starts at a multiple of the pitch, and each depth takes 2 bytes. The memcpy
            // reads them without assuming alignment.
            std::memcpy(&z, static_cast<const uint8_t*>(locked.m_Bits) + y * locked.m_Pitch + x * 2, 2);
            // 0.5 x 65535 = 32767.5 and 0.75 x 65535 = 49151.25, while the clear leaves 65535. The
            // tolerance of 1 accepts either rounding of these.
            const int want = x < 2 ? 32768 : y < 2 ? 49151 : 65535;
            EXPECT_NEAR(z, want, 1) << x << "," << y;
        }
    depth->UnlockRect();
}

TEST(GlDrawTest, StencilClearAndTestAndColourWriteMask)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4, RenderFormat_D24S8));
    ASSERT_TRUE(device);
    // Depth testing is off, so only the stencil decides which pixels are written.
    device->SetRenderState(RenderState_ZEnable, RenderZb_False);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_Disable);
    device->Clear(0, nullptr, RenderClear_Target | RenderClear_Stencil | RenderClear_ZBuffer, kGlBlue, 1.0f,
                  0);
    const SRenderRect left{0, 0, 2, 4};
    // Stencil 7 goes into columns 0 and 1 only; the rest keeps the 0 from the full clear.
    EXPECT_EQ(device->Clear(1, &left, RenderClear_Stencil, 0, 1.0f, 7), RenderOk);
    device->SetRenderState(RenderState_StencilEnable, 1);
    device->SetRenderState(RenderState_StencilFunc, RenderCmp_Equal);
    device->SetRenderState(RenderState_StencilRef, 7);
    // The right half fails the stencil and stays blue. In the left half, the background already
    // has full blue, and the white quad adds full red and green. The result is the white expected.
    device->SetRenderState(RenderState_ColorWriteEnable, 0x1 | 0x2); // red and green only
    device->BeginScene();
    GlDrawQuad(*device, 0, 0, 4, 4, 0xFFFFFFFF);
    device->EndScene();
    SGlPicture expected(4, 4, kGlBlue);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            expected.Set(x, y, 0xFFFFFFFF);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), expected, "stencil"));
}

TEST(GlDrawTest, AlphaTestKeepsThePixelsWhoseAlphaPassesTheFunction)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(4, 4));
    ASSERT_TRUE(device);
    // Texel i: red with alpha 17 i (0 .. 255); the reference is texel 8's alpha.
    uint32_t texels[16];
    // Texel i has alpha i x 17, so texel 15 has 255 and texel 8 has 136, the reference. Its colour
    // is pure red.
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = (i * 17) << 24 | 0xFF0000;
    CRenderRef<CRenderTexture> texture = GlColorTexture(*device, texels);
    ASSERT_TRUE(texture);
    device->SetTexture(0, texture.Get());
    // Both colour and alpha come from the texture alone, so the alpha tested is the texel's.
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_SelectArg1);
    device->SetTextureStageState(0, RenderStage_ColorArg1, RenderTa_Texture);
    device->SetTextureStageState(0, RenderStage_AlphaOp, RenderTop_SelectArg1);
    device->SetTextureStageState(0, RenderStage_AlphaArg1, RenderTa_Texture);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    device->SetRenderState(RenderState_AlphaTestEnable, 1);
    const uint32_t ref = 8 * 17;
    device->SetRenderState(RenderState_AlphaRef, ref);
    struct SCase
    {
        uint32_t m_Func;
        bool (*m_Passes)(uint32_t alpha, uint32_t ref);
    };
    const SCase cases[] = {
        {RenderCmp_Never, [](uint32_t, uint32_t) { return false; }},
        {RenderCmp_Less, [](uint32_t a, uint32_t r) { return a < r; }},
        {RenderCmp_Equal, [](uint32_t a, uint32_t r) { return a == r; }},
        {RenderCmp_LessEqual, [](uint32_t a, uint32_t r) { return a <= r; }},
        {RenderCmp_Greater, [](uint32_t a, uint32_t r) { return a > r; }},
        {RenderCmp_NotEqual, [](uint32_t a, uint32_t r) { return a != r; }},
        {RenderCmp_GreaterEqual, [](uint32_t a, uint32_t r) { return a >= r; }},
        {RenderCmp_Always, [](uint32_t, uint32_t) { return true; }},
    };
    for (const SCase& c : cases)
    {
        device->SetRenderState(RenderState_AlphaFunc, c.m_Func);
        device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0);
        device->BeginScene();
        // Shifted half a pixel, the quad covers exactly the pixel centres 0 to 3. Texel i then
        // lands on pixel (i % 4, i / 4), as the expected picture below assumes.
        EXPECT_EQ(GlDrawQuad(*device, -0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF), RenderOk);
        device->EndScene();
        SGlPicture expected(4, 4, kGlBlue);
        // Only texel 8 has alpha 136, so Equal lights pixel (0, 2) alone. Less lights texels 0 to
        // 7, the top two rows.
        for (uint32_t i = 0; i < 16; ++i)
            if (c.m_Passes(i * 17, ref))
                expected.Set(i % 4, i / 4, kGlRed);
        EXPECT_TRUE(
            GlSamePicture(GlReadBackBuffer(*device), expected, "alpha-test-" + std::to_string(c.m_Func)));
    }
}

TEST(GlDrawTest, PointScaleSizesPointsByCameraDistance)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(32, 32));
    ASSERT_TRUE(device);
    struct SVertex
    {
        float m_X, m_Y, m_Z;
        uint32_t m_Diffuse;
    };
    // Untransformed positions with a diffuse colour. Lighting is off so the colour stays red.
    device->SetVertexShader(RenderFvf_Xyz | RenderFvf_Diffuse);
    device->SetRenderState(RenderState_Lighting, 0);
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_Disable);
    // Float states are passed as their raw 32-bit pattern, copied with memcpy.
    auto setFloat = [&](uint32_t state, float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        device->SetRenderState(state, bits);
    };
    struct SCase
    {
        bool m_Scale;
        float m_A, m_B, m_C;
        float m_Z; // the camera distance (identity transforms)
        float m_Max;
        int m_Edge; // pixels along a side: 32 x 0.25 x sqrt(1 / (A + B z + C z^2)), at most max
    };
    const SCase cases[] = {
        {false, 0, 0, 1, 0.5f, 64, 1}, // unscaled: the size itself (0.25, at least 1)
        {true, 1, 0, 0, 0.5f, 64, 8},  // 32 x 0.25
        {true, 0, 0, 1, 0.5f, 64, 16}, // divided by the distance
        {true, 0, 4, 0, 0.25f, 64, 8}, // sqrt(1 / (4 x 0.25))
        {true, 0, 0, 1, 0.25f, 6, 6},  // 32 held to the maximum
    };
    // A size of 0.25 pixels raised by the minimum of 1 gives the single pixel of the unscaled
    // case.
    setFloat(RenderState_PointSize, 0.25f);
    setFloat(RenderState_PointSizeMin, 1.0f);
    for (const SCase& c : cases)
    {
        device->SetRenderState(RenderState_PointScaleEnable, c.m_Scale ? 1 : 0);
        setFloat(RenderState_PointScaleA, c.m_A);
        setFloat(RenderState_PointScaleB, c.m_B);
        setFloat(RenderState_PointScaleC, c.m_C);
        setFloat(RenderState_PointSizeMax, c.m_Max);
        // A point at the origin lands on the centre of the 32 by 32 target, so even the largest
        // square of 16 fits.
        const SVertex point{0.0f, 0.0f, c.m_Z, kGlRed};
        device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0);
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitiveUP(RenderPrim_PointList, 1, &point, sizeof(point)), RenderOk);
        device->EndScene();
        const SGlPicture picture = GlReadBackBuffer(*device);
        int lit = 0;
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x)
                lit += picture.At(x, y)[2] == 255 ? 1 : 0;
        // A square point of side edge lights edge x edge pixels. The C = 1, z = 0.5 case gives 32
        // x 0.25 x sqrt(1 / 0.25) = 16, so 256 pixels.
        EXPECT_EQ(lit, c.m_Edge * c.m_Edge)
            << "A " << c.m_A << " B " << c.m_B << " C " << c.m_C << " z " << c.m_Z;
    }
}

TEST(GlDrawTest, BufferDrawsFollowLocksAndRefuseIndicesBeyondTheVertices)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(8, 4));
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState_CullMode, RenderCull_None);
    device->SetTextureStageState(0, RenderStage_ColorOp, RenderTop_SelectArg1);
    device->SetTextureStageState(0, RenderStage_ColorArg1, RenderTa_Diffuse);
    // Two quads side by side (columns 0-3, then 4-7), four vertices each.
    auto quad = [](float x0, uint32_t color, SGlQuadVertex* out)
    {
        // Bit 0 of i picks the left or right x, and bit 1 the top or bottom y. The vertices come
        // in order (x0, 0), (x0 + 4, 0), (x0, 4), (x0 + 4, 4).
        const float xs[2] = {x0, x0 + 4};
        for (int i = 0; i < 4; ++i)
            out[i] = {xs[i & 1], (i & 2) ? 4.0f : 0.0f, 0.0f, 1.0f, color, 0, 0, 0, 0};
    };
    CRenderRef<CRenderVertexBuffer> vertices;
    CRenderRef<CRenderIndexBuffer> indices;
    ASSERT_EQ(device->CreateVertexBuffer(8 * sizeof(SGlQuadVertex), RenderUsage_WriteOnly,
                                         RenderFvf_ScreenQuad, RenderPool_Managed, vertices),
              RenderOk);
    ASSERT_EQ(device->CreateIndexBuffer(12 * 2, RenderUsage_WriteOnly, RenderFormat_Index16,
                                        RenderPool_Managed, indices),
              RenderOk);
    uint8_t* bytes = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &bytes, 0), RenderOk);
    quad(0, kGlRed, reinterpret_cast<SGlQuadVertex*>(bytes));
    quad(4, kGlGreen, reinterpret_cast<SGlQuadVertex*>(bytes) + 4);
    vertices->Unlock();
    ASSERT_EQ(indices->Lock(0, 0, &bytes, 0), RenderOk);
    // Each quad is two triangles, (0, 1, 2) and (1, 3, 2), then the same pattern offset by 4.
    const uint16_t corners[12] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
    std::memcpy(bytes, corners, sizeof(corners));
    indices->Unlock();
    device->SetVertexShader(RenderFvf_ScreenQuad);
    device->SetStreamSource(0, vertices.Get(), sizeof(SGlQuadVertex));
    device->SetIndices(indices.Get(), 0);
    auto draw = [&]
    {
        device->Clear(0, nullptr, RenderClear_Target, kGlBlue, 1.0f, 0);
        device->BeginScene();
        // Vertex indices 0 to 7 are in use, read from index 0, giving four triangles that cover
        // both quads.
        const RenderResult result = device->DrawIndexedPrimitive(RenderPrim_TriangleList, 0, 8, 0, 4);
        device->EndScene();
        return result;
    };
    ASSERT_EQ(draw(), RenderOk);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), Rectangle(8, 4, kGlRed, 4, 0, 8, 4, kGlGreen),
                              "buffer-first"));

    // Rewriting the second quad alone reaches the next draw.
    ASSERT_EQ(vertices->Lock(4 * sizeof(SGlQuadVertex), 4 * sizeof(SGlQuadVertex), &bytes, 0), RenderOk);
    // Adding the red byte to blue gives the magenta 0xFFFF00FF the next picture expects.
    quad(4, kGlBlue | 0x00FF0000, reinterpret_cast<SGlQuadVertex*>(bytes));
    vertices->Unlock();
    ASSERT_EQ(draw(), RenderOk);
    EXPECT_TRUE(GlSamePicture(GlReadBackBuffer(*device), Rectangle(8, 4, kGlRed, 4, 0, 8, 4, 0xFFFF00FF),
                              "buffer-rewritten"));

    // An index past the eight vertices refuses the draw, with a report; put
    // right, the indices draw again. A base vertex moves them past too.
    std::vector<std::string> reports;
    const RenderReportHook previous =
        SetRenderReportHook([&reports](const char* line) { reports.emplace_back(line); });
    // Byte offset 2, size 2: only the second index (value 1) is replaced. Index 8 is one past
    // vertices 0 to 7.
    ASSERT_EQ(indices->Lock(2, 2, &bytes, 0), RenderOk);
    const uint16_t beyond = 8;
    std::memcpy(bytes, &beyond, 2);
    indices->Unlock();
    EXPECT_EQ(draw(), RenderErr_InvalidCall);
    EXPECT_EQ(reports.size(), 1u);
    ASSERT_EQ(indices->Lock(2, 2, &bytes, 0), RenderOk);
    // The original second index, 1, is restored, so the draw is valid again.
    std::memcpy(bytes, &corners[1], 2);
    indices->Unlock();
    EXPECT_EQ(draw(), RenderOk);
    // A base vertex of 1 adds 1 to every index, so index 7 names vertex 8, past the buffer. A
    // second report follows.
    device->SetIndices(indices.Get(), 1);
    EXPECT_EQ(draw(), RenderErr_InvalidCall);
    EXPECT_EQ(reports.size(), 2u);
    // Restores the hook set before the test, since this one captures the local reports vector.
    SetRenderReportHook(previous);
}
