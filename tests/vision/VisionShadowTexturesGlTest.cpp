// The shadow pass on the OpenGL backend (Mesa's software rasteriser): two
// casters of one group under a directional light are drawn into the
// group's level-0 colour texture in the light's grey, the gap between them
// and the one-texel border left at the clear colour. The OpenGL backend has
// no depth textures: only the colour path runs.
#include "../platform/GlTestHarness.h"

#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsLight.h"
#include "hms/HmsZone.h"
#include "light/GxLightDirectional.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/ShadowRecord.h"
#include "vision/VisionViewportDx8.h"

#include <cstdlib>
#include <vector>

namespace
{
// The device, the viewport and group 1's shadow texture all take this size, so the read-back
// texture is 32 x 32 texels, and a one-texel border leaves 30 x 30 inside.
constexpr u32 TextureSize = 32;

class VisionShadowTexturesGl : public testing::Test
{
protected:
    // Class info is set up before any node is made. The device is created with a D24S8 depth
    // format, and the viewport draws on it at the same size. A whole-device view rect and a
    // default model state are pushed so that its stacks already hold an entry when the shadow pass
    // pushes its own.
    void SetUp() override
    {
        setenv("SALVORIN_HEADLESS", "1", 1);
        CMwClassInfo::InitAll();
        GL_TEST_SYSTEM(system);
        m_Device = GlTestDevice(system, GlTestParameters(TextureSize, TextureSize, RenderFormat_D24S8));
        ASSERT_TRUE(m_Device);
        m_Viewport = new CVisionViewportDx8;
        CVisionViewportDx8& v = *m_Viewport.Get();
        v.SetDeviceForTests(system, m_Device.Get());
        v.m_DeviceInfo.m_Width = TextureSize;
        v.m_DeviceInfo.m_Height = TextureSize;
        v.CreateDynamicBuffers();
        v.CreateDeviceResources();
        v.m_VideoByteFree = 32 << 20;
        CHmsViewRect whole;
        v.RectToPixels(whole);
        v.PushViewRect(whole);
        v.PushModel(CHmsModelState{});
    }
    // The viewport's shadow, visit, corpus and draw-list state is emptied before its resources go.
    // References are then dropped from items to device. Last, the static state cache is detached
    // and reset, so that it keeps no pointer to the released device into the next test.
    void TearDown() override
    {
        if (m_Viewport)
        {
            m_Viewport->m_ZoneShadows.clear();
            m_Viewport->m_ZoneVisits.Clear();
            m_Viewport->m_CurrentCorpus = nullptr;
            m_Viewport->ClearDrawLists();
            m_Viewport->RemoveAllResources(0);
        }
        m_Items.clear();
        m_Zone = nullptr;
        m_Viewport = nullptr;
        m_Device = nullptr;
        Dx8StateCache::SetDevice(nullptr);
        Dx8StateCache::Reset(false, 1.f, Dx8StateCache::StageCount);
    }

    // A caster of group 1: a square of half size 1 about (x, 0, 10), tilted
    // so that its box has depth, each face drawn both ways round.
    void Caster(f32 x)
    {
        CMwNodRef<CPlugVisualIndexedTriangles> visual = new CPlugVisualIndexedTriangles;
        visual->SetVertexCount(4);
        visual->SetUseNormal(true);
        // The z of -0.5 and 0.5 at x -1 and 1 tilt the square. Its box, centre (0, 0, 0) and half
        // extents (1, 1, 0.5), matches the corners' span.
        const f32 corners[4][3] = {
            {-1.f, -1.f, -0.5f}, {1.f, -1.f, 0.5f}, {-1.f, 1.f, -0.5f}, {1.f, 1.f, 0.5f}};
        for (u32 i = 0; i < 4; ++i)
            visual->GetVertices()[i] = {
                {corners[i][0], corners[i][1], corners[i][2]}, {0.f, 0.f, -1.f}, {1.f, 1.f, 1.f, 1.f}};
        // The second pair of triangles repeats the first with the winding reversed, so the square
        // is drawn whichever face culling keeps.
        for (u16 index : {0, 2, 1, 1, 2, 3, 0, 1, 2, 1, 3, 2})
            visual->GetIndices().Add(index);
        visual->SetBBox({{0.f, 0.f, 0.f}, {1.f, 1.f, 0.5f}});
        auto* tree = new CPlugTree;
        tree->SetVisual(visual.Get(), m_Shader.Get(), false);
        tree->SetFlag(CPlugTree::Flag_IsVisible, true);
        tree->SetFlag(CPlugTree::Flag_TestBBoxVisibility, false);
        tree->SetBBox({{0.f, 0.f, 0.f}, {1.f, 1.f, 0.5f}});
        CMwNodRef<CPlugSolid> solid = new CPlugSolid;
        solid->SetTree(tree);
        auto* item = new CHmsItem;
        m_Items.emplace_back(item);
        item->SetSolid(solid.Get());
        // One shadow texture cast, in group 1, which the test sets up as groups[1].
        item->SetCountShadowTexCasted(1, false);
        item->SetShadowCasterGroupId(1);
        GmIso4 location = GmIso4Identity;
        location.m_Trans = {x, 0.f, 10.f};
        m_Zone->AddItem(item, location);
        // AddItem appends the item's corpus, so the last one is the one moved into the
        // shadow-caster category.
        m_Zone->MoveCorpusToCategory(item->GetCorpus(item->GetCorpusCount() - 1),
                                     EHmsCorpusCategory_ShadowCaster);
    }

    CRenderRef<CRenderDevice> m_Device;
    CMwNodRef<CVisionViewportDx8> m_Viewport;
    CMwNodRef<CHmsZone> m_Zone = new CHmsZone;
    CMwNodRef<CPlugShaderApply> m_Shader = new CPlugShaderApply;
    CMwNodRef<CHmsLight> m_Light;
    std::vector<CMwNodRef<CHmsItem>> m_Items;
};
} // namespace

TEST_F(VisionShadowTexturesGl, CastersAreDrawnGreyIntoTheColourTexture)
{
    CVisionViewportDx8& v = *m_Viewport.Get();
    ASSERT_NE(v.m_DeviceCaps.m_RenderTargetTextureFormats.GetCount(), 0u);
    CExactArray<CHmsShadowGroup>& groups = v.GetShadowGroups();
    // Group 1 starts as a copy of group 0, resized to the texture. Self shadow and levels of
    // detail are turned off, so only level 0 is drawn.
    const CHmsShadowGroup first = groups[0];
    groups.SetCount(2);
    groups[1] = first;
    groups[1].SetSize(TextureSize, TextureSize);
    groups[1].SetFlag(CHmsShadowGroup::Flag_Self, false);
    groups[1].SetFlag(CHmsShadowGroup::Flag_UseLod, false);

    // The group's box spans x -3..3: the casters its outer thirds.
    Caster(-2.f);
    Caster(2.f);
    auto* sun = new GxLightDirectional;
    // The expected grey of 191 matches 255 x (1 - 0.25).
    sun->SetColor({1.f, 1.f, 1.f}, 0.25f);
    sun->m_Flags |= GxLight::Flag_IsShadowGen;
    m_Light = new CHmsLight;
    m_Light->SetGxLight(sun);
    m_Zone->AddLight(m_Light.Get(), GmIso4Identity); // shining along +z

    v.m_ZoneVisits.AddZone(m_Zone.Get());
    ASSERT_EQ(m_Device->BeginScene(), RenderOk);
    // The pass binds its targets above this pushed entry, so popping returns to the device's own
    // target.
    ASSERT_EQ(v.PushRenderTarget(), 1u);
    v.RenderShadowTextures();
    v.PopRenderTarget();
    m_Device->EndScene();

    ASSERT_EQ(m_Zone->m_FrameShadows.size(), 1u);
    const auto* record = dynamic_cast<Dx8ShadowGroupRecord*>(m_Zone->m_FrameShadows[0]);
    ASSERT_NE(record, nullptr);
    const CPlugBitmap* bitmap = record->GetShadowBitmap();
    ASSERT_NE(bitmap, nullptr);
    const auto* texture = static_cast<const CDx8TextureKeeper*>(bitmap->m_RendererData);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->GetTexture(), nullptr);
    std::vector<u8> rgb(TextureSize * TextureSize * 3);
    ASSERT_EQ(CVisionViewportDx8::ReadSurfaceRgb(texture->GetTexture()->GetSurface(0, 0), rgb.data(), false),
              1u);

    // Grey 191 where a caster is, white elsewhere; nothing else.
    u32 grey = 0;
    u32 white = 0;
    // A texel that is neither white nor the grey is counted by neither, which fails the sum check
    // below.
    for (u32 i = 0; i < TextureSize * TextureSize; ++i)
    {
        const u8* p = &rgb[i * 3];
        if (p[0] == 255 && p[1] == 255 && p[2] == 255)
            ++white;
        else if (std::abs(p[0] - 191) <= 2 && p[0] == p[1] && p[1] == p[2])
            ++grey;
    }
    EXPECT_EQ(grey + white, TextureSize * TextureSize);
    // Two thirds of the 30 x 30 inside, give or take an edge column each.
    EXPECT_NEAR(static_cast<f64>(grey), 600.0, 60.0);
    // Texels are row-major, with three bytes each.
    auto at = [&](u32 x, u32 y) { return &rgb[(y * TextureSize + x) * 3]; };
    for (u32 i = 0; i < TextureSize; ++i)
    {
        EXPECT_EQ(at(i, 0)[0], 255) << "border row, column " << i;
        EXPECT_EQ(at(0, i)[0], 255) << "border column, row " << i;
    }
    // Texel (16, 16) lies at zone x 0, in the gap between the casters.
    EXPECT_EQ(at(TextureSize / 2, TextureSize / 2)[0], 255); // the gap between the casters
}
