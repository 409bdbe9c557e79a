// The camera drawer's blur on the OpenGL backend (Mesa's software
// rasteriser): a one-texel white line spread by the blur's weights, read
// back from the texture.
#include "../platform/GlTestHarness.h"

#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShader.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/VisionCameraDrawer.h"
#include "vision/VisionPlugShaderFile.h"
#include "vision/VisionViewportDx8.h"

#include <cstdlib>
#include <string>

namespace
{
// Both the textures and the render surface are 16 x 16.
constexpr u32 Size = 16;
// The column that is cleared to white before the blur.
constexpr u32 Line = 8;

class VisionCameraDrawerGl : public testing::Test
{
protected:
    // The order matters: the headless flag is set before the device is made, the viewport is bound
    // to the device before its sizes are set, and the dynamic buffers and device resources exist
    // before the records, the shader hooks and the view rect.
    void SetUp() override
    {
        setenv("SALVORIN_HEADLESS", "1", 1);
        CMwClassInfo::InitAll();
        GL_TEST_SYSTEM(system);
        m_Device = GlTestDevice(system, GlTestParameters(Size, Size, RenderFormat_D24S8));
        ASSERT_TRUE(m_Device);
        m_Viewport = new CVisionViewportDx8;
        CVisionViewportDx8& v = *m_Viewport.Get();
        v.SetDeviceForTests(system, m_Device.Get());
        v.m_DeviceInfo.m_Width = Size;
        v.m_DeviceInfo.m_Height = Size;
        v.CreateDynamicBuffers();
        v.CreateDeviceResources();
        // 32 << 20 = 33554432 free bytes, far more than the two 16 x 16 textures take.
        v.m_VideoByteFree = 32 << 20;
        v.PrepareDefaultRecords();
        InstallPlugShaderFileHooks(&v);
        CPlugShader::s_MaxPixelShaderVersion = 0x101;
        CHmsViewRect whole;
        v.RectToPixels(whole);
        v.PushViewRect(whole);
    }
    // The hooks and resources are released while the viewport and device still exist. The static
    // state cache is reset last so that the next test does not see this device.
    void TearDown() override
    {
        if (m_Viewport)
        {
            ClearPlugShaderFileHooks(m_Viewport.Get());
            m_Viewport->RemoveAllResources(0);
        }
        m_Bitmaps.clear();
        m_Viewport = nullptr;
        m_Device = nullptr;
        Dx8StateCache::SetDevice(nullptr);
        Dx8StateCache::Reset(false, 1.f, Dx8StateCache::StageCount);
        CPlugShader::s_MaxPixelShaderVersion = 0;
    }
    // A registered 16 x 16 static render image, held in m_Bitmaps until TearDown.
    CPlugBitmap* Texture()
    {
        CPlugBitmap* bitmap = new CPlugBitmap;
        m_Bitmaps.emplace_back(bitmap);
        bitmap->InitRenderImage(Size, Size, 1, false, CPlugBitmap::Kind_Static);
        bitmap->SetMipMapOptions(false, false, false, false, false);
        EXPECT_EQ(m_Viewport->BitmapAdd(bitmap), 1u);
        return bitmap;
    }
    static CRenderSurface* Level0(CPlugBitmap* bitmap)
    {
        return CVisionViewportDx8::GetTextureRecord(bitmap)->GetTexture()->GetSurface(0, 0);
    }

    CRenderRef<CRenderDevice> m_Device;
    CMwNodRef<CVisionViewportDx8> m_Viewport;
    std::vector<CMwNodRef<CPlugBitmap>> m_Bitmaps;
};

// Five taps of falloff 4: the pairs fetch texels (-2, -1) and (0, 1)
// bilinearly and the single tap the texel itself, so a white column at L
// becomes 0.0858 at L + 2, 0.2426 at L + 1 and L - 1 and 0.4289 at L; the
// vertical pass keeps each column, its weights summing to 1.
TEST_F(VisionCameraDrawerGl, BlurSpreadsALineByItsWeights)
{
    CVisionViewportDx8& v = *m_Viewport.Get();
    CPlugBitmap* source = Texture();
    CPlugBitmap* work = Texture();
    ASSERT_EQ(m_Device->BeginScene(), RenderOk);
    ASSERT_EQ(v.PushRenderTarget(), 1u);
    ASSERT_EQ(v.SetRenderTargetTexture(source, 0, false), 1u);
    const SRenderRect line{s32(Line), 0, s32(Line + 1), s32(Size)};
    // The target is first cleared to black, and then only the one-texel column at Line, over its
    // full height, is cleared to white.
    ASSERT_EQ(m_Device->Clear(0, nullptr, RenderClear_Target, 0xFF000000u, 1.f, 0), RenderOk);
    ASSERT_EQ(m_Device->Clear(1, &line, RenderClear_Target, 0xFFFFFFFFu, 1.f, 0), RenderOk);

    CVisionCameraDrawer drawer(&v, nullptr);
    drawer.Blur(source, work, 5, 4.f, 1.f);
    // RenderCamera closes the target that the blur opened before the scene ends.
    drawer.RenderCamera();
    v.PopRenderTarget();
    m_Device->EndScene();

    const SGlPicture picture = GlReadSurface(*m_Device, *Level0(source));
    const f32 expected[Size] = {0, 0, 0, 0, 0, 0, 0, 0.2426f, 0.4289f, 0.2426f, 0.0858f, 0, 0, 0, 0, 0};
    // The middle row is kept only for the failure message.
    std::string row;
    for (u32 x = 0; x < Size; ++x)
        row += std::to_string(picture.At(x, Size / 2)[2]) + " ";
    // Rows 0, 5, 10 and 15 are each checked on three channels against expected * 255, with a
    // tolerance of 6.
    for (u32 y = 0; y < Size; y += 5)
        for (u32 x = 0; x < Size; ++x)
            for (u32 channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(picture.At(x, y)[channel], expected[x] * 255.f, 6.f)
                    << "texel (" << x << ", " << y << ") channel " << channel << "; row: " << row;
}
} // namespace
