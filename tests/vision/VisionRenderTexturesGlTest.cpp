// A mirror texture drawn on the OpenGL backend (Mesa's software rasteriser)
// and read back: a red square above the mirror plane y = 0, seen by a camera
// above the plane, shows below the middle of the mirror's picture.
#include "../platform/GlTestHarness.h"

#include "hms/HmsCamera.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/VisionViewportDx8.h"

#include <cstdlib>
#include <string>

namespace
{
// Width and height in texels of both the device's back buffer and the mirror texture.
constexpr u32 TargetSize = 32;

class VisionRenderTexturesGl : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before class initialisation and device creation, so both run headless.
        setenv("SALVORIN_HEADLESS", "1", 1);
        CMwClassInfo::InitAll();
        GL_TEST_SYSTEM(system);
        // The viewport is built by hand rather than through Init. The steps set the device size,
        // dynamic buffers, device resources, a 32 MiB budget and the default records, then push
        // one view rectangle covering the whole target.
        m_Device = GlTestDevice(system, GlTestParameters(TargetSize, TargetSize, RenderFormat_D24S8));
        ASSERT_TRUE(m_Device);
        m_Viewport = new CVisionViewportDx8;
        CVisionViewportDx8& v = *m_Viewport.Get();
        v.SetDeviceForTests(system, m_Device.Get());
        v.m_DeviceInfo.m_Width = TargetSize;
        v.m_DeviceInfo.m_Height = TargetSize;
        v.CreateDynamicBuffers();
        v.CreateDeviceResources();
        v.m_VideoByteFree = 32 << 20;
        v.PrepareDefaultRecords();
        // The default rectangle is converted to pixels and pushed as the base rectangle that a
        // render-target push copies.
        CHmsViewRect whole;
        v.RectToPixels(whole);
        v.PushViewRect(whole);
    }
    void TearDown() override
    {
        if (m_Viewport)
        {
            // Zone visits, the current corpus and zone, and the draw lists are all cleared before
            // the viewport's resources are removed.
            m_Viewport->m_ZoneVisits.Clear();
            m_Viewport->m_CurrentCorpus = nullptr;
            m_Viewport->m_CurrentZone = nullptr;
            m_Viewport->ClearDrawLists();
            m_Viewport->RemoveAllResources(0);
        }
        m_Items.clear();
        m_Bitmap = nullptr;
        m_Address = nullptr;
        m_Camera = nullptr;
        m_Zone = nullptr;
        m_Viewport = nullptr;
        m_Device = nullptr;
        // The static state cache is detached from the device and reset, so the next test starts
        // from a fresh cache.
        Dx8StateCache::SetDevice(nullptr);
        Dx8StateCache::Reset(false, 1.f, Dx8StateCache::StageCount);
    }

    // A red square of half size h facing the camera at (0, y, z), drawn both ways round.
    void Square(f32 y, f32 z, f32 h)
    {
        CMwNodRef<CPlugVisualIndexedTriangles> visual = new CPlugVisualIndexedTriangles;
        visual->SetVertexCount(4);
        visual->SetUseNormal(true);
        // The four corners lie in the item's xy plane, with normal -z and white colour. Indices
        // 0,2,1 and 1,2,3 form two triangles.
        const f32 corners[4][2] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
        for (u32 i = 0; i < 4; ++i)
            visual->GetVertices()[i] = {
                {corners[i][0], corners[i][1], 0.f}, {0.f, 0.f, -1.f}, {1.f, 1.f, 1.f, 1.f}};
        for (u16 index : {0, 2, 1, 1, 2, 3})
            visual->GetIndices().Add(index);
        visual->SetBBox({{0.f, 0.f, 0.f}, {h, h, 0.01f}});
        auto* tree = new CPlugTree;
        tree->SetVisual(visual.Get(), m_Shader.Get(), false);
        tree->SetFlag(CPlugTree::Flag_IsVisible, true);
        // Turned off, so the square is drawn regardless of its box.
        tree->SetFlag(CPlugTree::Flag_TestBBoxVisibility, false);
        tree->SetBBox({{0.f, 0.f, 0.f}, {h, h, 0.01f}});
        CMwNodRef<CPlugSolid> solid = new CPlugSolid;
        solid->SetTree(tree);
        auto* item = new CHmsItem;
        m_Items.emplace_back(item);
        item->SetSolid(solid.Get());
        GmIso4 location = GmIso4Identity;
        location.m_Trans = {0.f, y, z};
        // The item is placed at (0, y, z) in the zone, and m_Items keeps it alive.
        m_Zone->AddItem(item, location);
    }

    CRenderRef<CRenderDevice> m_Device;
    CMwNodRef<CVisionViewportDx8> m_Viewport;
    CMwNodRef<CHmsZone> m_Zone = new CHmsZone;
    CMwNodRef<CHmsCamera> m_Camera = new CHmsCamera;
    CMwNodRef<CPlugShaderApply> m_Shader = new CPlugShaderApply;
    CMwNodRef<CPlugBitmap> m_Bitmap = new CPlugBitmap;
    CMwNodRef<CPlugBitmapAddress> m_Address = new CPlugBitmapAddress;
    std::vector<CMwNodRef<CHmsItem>> m_Items;
};

// The camera 2 above the plane looking along +z; the square 3 above the
// plane at depth 10 seen from the mirror camera (2 below, upside down) lies
// 5 below its axis: slopes -0.8 to -0.2 of the 90-degree mirror frustum,
// rows 19 to 28 of 32 counted from the top, columns 11 to 20.
TEST_F(VisionRenderTexturesGl, MirrorShowsTheSceneUpsideDown)
{
    CVisionViewportDx8& v = *m_Viewport.Get();
    constexpr f32 red[3] = {1.f, 0.f, 0.f};
    // Ambient and diffuse are off and the emissive colour is red, so the square's colour does not
    // depend on lighting.
    m_Shader->SetUseAmbientDiffuse(false, false);
    m_Shader->SetEmissive(true, red, false);
    m_Shader->SetIsDoubleSided(true);
    Square(3.f, 10.f, 3.f);
    GmFrustum frustum{};
    frustum.SetPerspective(-1.f, -1.f, 1.f, 1.f, 1.f, 100.f);
    m_Camera->SetFrustum(frustum);
    GmIso4 at = GmIso4Identity;
    at.SetTranslation(0.f, 2.f, 0.f);
    m_Camera->SetZoneAndLocation(m_Zone.Get(), at);

    // A 32x32 render-target bitmap without mip maps, drawn with a z-buffer and cleared to its
    // clear colour first.
    m_Bitmap->InitRenderImage(TargetSize, TargetSize, 1, false, CPlugBitmap::Kind_RenderTarget);
    m_Bitmap->SetMipMapOptions(false, false, false, false, false);
    SPlugBitmapRender* settings = m_Bitmap->GetRenderRecord();
    settings->SetFlag(SPlugBitmapRender::Flag_LightOnly, false);
    settings->SetFlag(SPlugBitmapRender::Flag_UseZBuffer, true);
    settings->m_ClearColor = 0xFF0000FFu;
    ASSERT_EQ(v.BitmapAdd(m_Bitmap.Get()), 1u);
    // The viewport's record for the bitmap is told which zone, camera and address to render.
    CDx8TextureKeeper* record = CVisionViewportDx8::GetTextureRecord(m_Bitmap.Get());
    record->m_RenderZone = m_Zone.Get();
    record->m_RenderCamera = m_Camera.Get();
    record->m_RenderAddress = m_Address.Get();

    // The zone is listed as visited, and the target is pushed inside a scene before
    // RenderCameraTexture draws into the bitmap's texture.
    v.m_ZoneVisits.AddZone(m_Zone.Get());
    ASSERT_EQ(m_Device->BeginScene(), RenderOk);
    ASSERT_EQ(v.PushRenderTarget(), 1u);
    v.RenderCameraTexture(m_Bitmap.Get());
    v.PopRenderTarget();
    m_Device->EndScene();

    const SGlPicture picture = GlReadSurface(*m_Device, *record->GetTexture()->GetSurface(0, 0));
    // Channels 2 and 0 of the middle column, collected for the failure message.
    std::string column;
    for (u32 y = 0; y < TargetSize; ++y)
        column += std::to_string(picture.At(TargetSize / 2, y)[2]) + "," +
                  std::to_string(picture.At(TargetSize / 2, y)[0]) + " ";
    for (u32 y = 0; y < TargetSize; ++y)
        for (u32 x = 0; x < TargetSize; ++x)
        {
            // Inside is one texel in from the expected rows 19 to 28 and columns 11 to 20. Outside
            // is at least two texels out. The border texels between the two are not checked.
            const bool inside = y >= 20 && y <= 27 && x >= 12 && x <= 19;
            const bool outside = y <= 17 || y >= 30 || x <= 9 || x >= 22;
            if (!inside && !outside)
                continue;
            const u8* p = picture.At(x, y);
            // Channel 2 high with channel 0 low counts as the square; the reverse counts as the
            // clear colour.
            const bool isRed = p[2] > 200 && p[0] < 50;
            const bool isClear = p[0] > 200 && p[2] < 50;
            EXPECT_TRUE(inside ? isRed : isClear)
                << "texel (" << x << ", " << y << "); middle column: " << column;
        }
}
} // namespace
