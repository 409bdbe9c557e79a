// One real frame on the OpenGL backend: a clear and flat-coloured screen
// quads, captured through the screenshot request into a TGA file.
#include "VisionTestViewport.h"
#include "platform/GlTestHarness.h"
#include "system/KnvTestUtil.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
constexpr u32 Width = 32;
constexpr u32 Height = 16;

// A pixel-aligned rectangle: columns x0 to x1 - 1, rows y0 to y1 - 1.
struct SPixelRect
{
    u32 m_X0, m_Y0, m_X1, m_Y1;
    u32 m_Color;
};

// The quad rectangle whose edges lie half a pixel outside the pixels'
// centres (x = 1 - 2 X / W, y = 1 - 2 Y / H), so no centre is on an edge.
void ToQuadRect(const SPixelRect& r, f32 rect[4])
{
    rect[0] = 1.f - 2.f * (f32(r.m_X0) - 0.5f) / Width;
    rect[1] = 1.f - 2.f * (f32(r.m_Y0) - 0.5f) / Height;
    rect[2] = 1.f - 2.f * (f32(r.m_X1) - 0.5f) / Width;
    rect[3] = 1.f - 2.f * (f32(r.m_Y1) - 0.5f) / Height;
}

TEST(VisionScreenShotGl, AFrameOfQuadsIsWrittenBottomRowFirst)
{
    GL_TEST_SYSTEM(system);
    CRenderRef<CRenderDevice> device = GlTestDevice(system, GlTestParameters(Width, Height));
    ASSERT_TRUE(device);
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    std::filesystem::create_directories(root.Native() + "/GameData");
    std::filesystem::create_directories(root.Native() + "/Shots");

    CMwNodRef<CVisionViewportDx8> viewport = new CVisionViewportDx8;
    viewport->SetDeviceForTests(system, device.Get());
    viewport->CreateDeviceResources();

    constexpr u32 Clear = 0xFF204060;
    const SPixelRect quads[] = {
        {0, 0, 16, 8, 0xFF10C0E0}, {24, 12, 32, 16, 0xFFE02010}, {5, 3, 9, 14, 0xFF808000}};
    ASSERT_EQ(device->BeginScene(), RenderOk);
    device->Clear(0, nullptr, RenderClear_Target, Clear, 1.f, 0);
    ASSERT_EQ(viewport->BeginQuads(3), 1u);
    const f32 uv[4] = {0.f, 0.f, 1.f, 1.f};
    for (const SPixelRect& q : quads)
    {
        f32 rect[4];
        ToQuadRect(q, rect);
        viewport->AddQuad(q.m_Color, rect, 0.f, 1.f, uv);
    }
    viewport->FlushQuads(&viewport->m_StateSets[2]);
    viewport->m_ScreenShotFileName = "Shots\\Shot0000";
    viewport->ScreenShotDoCapture();
    viewport->EndFrame();

    std::ifstream in(root.Native() + "/Shots/Shot0000.tga", std::ios::binary);
    const std::vector<u8> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::vector<u8> header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, Width, 0, Height, 0, 24, 0};
    ASSERT_EQ(file.size(), 18u + Width * Height * 3);
    EXPECT_EQ(std::vector<u8>(file.begin(), file.begin() + 18), header);

    // The picture the frame must give, later quads over earlier ones.
    SGlPicture expected(Width, Height, Clear);
    for (const SPixelRect& q : quads)
        for (u32 y = q.m_Y0; y < q.m_Y1; ++y)
            for (u32 x = q.m_X0; x < q.m_X1; ++x)
                expected.Set(x, y, q.m_Color);
    // The file's rows run from the bottom, B, G, R.
    SGlPicture captured(Width, Height);
    for (u32 row = 0; row < Height; ++row)
        for (u32 x = 0; x < Width; ++x)
        {
            const u8* p = file.data() + 18 + (size_t(row) * Width + x) * 3;
            captured.Set(x, Height - 1 - row, 0xFF000000u | u32(p[2]) << 16 | u32(p[1]) << 8 | p[0]);
        }
    EXPECT_TRUE(GlSamePicture(captured, expected, "screenshot-quads"));

    viewport->RemoveAllResources(0);
    viewport = nullptr;
    Dx8StateCache::SetDevice(nullptr);
    Dx8StateCache::Reset(false, 1.f, Dx8StateCache::StageCount);
}
} // namespace
