// A fixture for whole-zone pixel checks on the OpenGL backend (Mesa's
// software rasteriser): a viewport on a small GL device, a camera at the
// origin looking along +z (identity view) whose frustum's slopes run from
// -0.5 to 0.5, a zone, and flat squares facing the camera. A square of half
// size 2.5 at depth 5 fills the picture. The picture's world x runs from +x
// at the left column to -x at the right (the screen pass mirrors x).
#pragma once
#include "../platform/GlTestHarness.h"

#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsLight.h"
#include "hms/HmsZone.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "vision/Dx8ShadowPass.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionPlugShaderFile.h"
#include "vision/VisionViewportDx8.h"

#include <cstdlib>
#include <vector>

class VisionZoneGl : public testing::Test
{
protected:
    static constexpr u32 Size = 32;

    void SetUp() override
    {
        setenv("SALVORIN_HEADLESS", "1", 1);
        CMwClassInfo::InitAll();
        GL_TEST_SYSTEM(system);
        m_Device = GlTestDevice(system, GlTestParameters(Size, Size, RenderFormat_D24S8));
        ASSERT_TRUE(m_Device);
        m_Viewport = new CVisionViewportDx8;
        CVisionViewportDx8& v = V();
        v.SetDeviceForTests(system, m_Device.Get());
        v.m_IsSkinningDoneByKernova = 0;
        v.m_DeviceInfo.m_Width = Size;
        v.m_DeviceInfo.m_Height = Size;
        v.CreateDynamicBuffers();
        v.CreateDeviceResources();
        InstallPlugShaderFileHooks(&v);
        v.m_VideoByteFree = 32 << 20;
        Dx8ShadowPass::ResetState();

        CHmsViewRect whole;
        v.RectToPixels(whole);
        v.PushViewRect(whole);
        GmFrustum frustum{};
        frustum.SetPerspective(-0.5f, -0.5f, 0.5f, 0.5f, 1.f, 100.f);
        v.PushFrustum(frustum);
        v.PushView(CHmsView{});
        v.PushModel(CHmsModelState{});
        CHmsProjectionMatrix projection;
        v.UpdateProjection(projection, frustum);
        v.PushProjection(projection);
        v.m_ZoneVisits.AddZone(m_Zone.Get());
    }
    void TearDown() override
    {
        Dx8ShadowPass::ResetState();
        if (m_Viewport)
        {
            V().m_ZoneShadows.clear();
            V().m_ZoneVisits.Clear();
            V().m_CurrentZone = nullptr;
            V().m_CurrentCorpus = nullptr;
            V().m_ProjectorQueues.clear();
            V().ClearDrawLists();
            ClearPlugShaderFileHooks(m_Viewport.Get());
            V().RemoveAllResources(0);
        }
        m_Items.clear();
        m_Lights.clear();
        m_Zone = nullptr;
        m_Viewport = nullptr;
        m_Device = nullptr;
        Dx8StateCache::SetDevice(nullptr);
        Dx8StateCache::Reset(false, 1.f, Dx8StateCache::StageCount);
    }

    CVisionViewportDx8& V() { return *m_Viewport.Get(); }

    // A shader of these flags drawing unlit vertex colours.
    CPlugShaderApply* Shader(bool shadowReceiver, bool projectorReceiver)
    {
        auto* shader = new CPlugShaderApply;
        m_Shaders.emplace_back(shader);
        shader->SetReceivers(shadowReceiver, projectorReceiver);
        return shader;
    }
    // A square of that half size about centre in the zone, facing the
    // camera, of one colour, in the corpus bucket given of the fixture's zone
    // or the one given; both faces drawn when twoSided (a caster seen from
    // the light's side).
    CHmsItem* Square(const GmVec3& centre, f32 half, const f32 (&colour)[4], CPlugShader* shader, u32 bucket,
                     bool twoSided = false, CHmsZone* zone = nullptr)
    {
        CMwNodRef<CPlugVisualIndexedTriangles> visual = new CPlugVisualIndexedTriangles;
        visual->SetVertexCount(4);
        visual->SetUseNormal(true);
        visual->SetUseColorVertex(true);
        const f32 corners[4][2] = {{-half, -half}, {half, -half}, {-half, half}, {half, half}};
        for (u32 i = 0; i < 4; ++i)
            visual->GetVertices()[i] = {{corners[i][0], corners[i][1], 0.f},
                                        {0.f, 0.f, -1.f},
                                        {colour[0], colour[1], colour[2], colour[3]}};
        for (u16 index : {0, 2, 1, 1, 2, 3})
            visual->GetIndices().Add(index);
        if (twoSided)
            for (u16 index : {0, 1, 2, 1, 3, 2})
                visual->GetIndices().Add(index);
        visual->SetBBox({{0.f, 0.f, 0.f}, {half, half, 0.f}});
        auto* tree = new CPlugTree;
        tree->SetVisual(visual.Get(), shader, false);
        tree->SetFlag(CPlugTree::Flag_IsVisible, true);
        tree->SetFlag(CPlugTree::Flag_TestBBoxVisibility, false);
        tree->SetBBox({{0.f, 0.f, 0.f}, {half, half, 0.f}});
        CMwNodRef<CPlugSolid> solid = new CPlugSolid;
        solid->SetTree(tree);
        auto* item = new CHmsItem;
        m_Items.emplace_back(item);
        item->SetSolid(solid.Get());
        GmIso4 location = GmIso4Identity;
        location.m_Trans = centre;
        zone = zone != nullptr ? zone : m_Zone.Get();
        zone->AddItem(item, location);
        zone->MoveCorpusToCategory(item->GetCorpus(item->GetCorpusCount() - 1), bucket);
        return item;
    }
    // A light of the zone at that location.
    template <class T>
    T* Light(const GmIso4& location)
    {
        T* gx = new T;
        m_Lights.emplace_back(new CHmsLight);
        m_Lights.back()->SetGxLight(gx);
        m_Zone->AddLight(m_Lights.back().Get(), location);
        return gx;
    }
    // A bitmap of 8 x 8 texels of one colour.
    CPlugBitmap* PlainBitmap(const f32 (&rgba)[4])
    {
        auto* bitmap = new CPlugBitmap;
        m_Bitmaps.emplace_back(bitmap);
        bitmap->InitPlainImage(rgba, 8, 8, 4, CPlugBitmap::Color);
        return bitmap;
    }
    // One frame of the zone: the shadow pass (shadow textures and
    // projector records), the back buffer cleared, the zone drawn, read back.
    SGlPicture Frame(u32 clear = 0xFF000000u)
    {
        CVisionViewportDx8& v = V();
        EXPECT_EQ(m_Device->BeginScene(), RenderOk);
        EXPECT_EQ(v.PushRenderTarget(), 1u);
        v.RenderShadowTextures();
        v.PopRenderTarget();
        m_Device->Clear(0, nullptr, RenderClear_Target | RenderClear_ZBuffer, clear, 1.f, 0);
        v.RenderZone(m_Zone.Get());
        v.EndZone(m_Zone.Get());
        m_Device->EndScene();
        return GlReadBackBuffer(*m_Device);
    }
    static f32 Channel(const SGlPicture& picture, u32 x, u32 y, u32 c)
    {
        return picture.At(x, y)[c] / 255.f; // B, G, R
    }

    CRenderRef<CRenderDevice> m_Device;
    CMwNodRef<CVisionViewportDx8> m_Viewport;
    CMwNodRef<CHmsZone> m_Zone = new CHmsZone;
    std::vector<CMwNodRef<CHmsItem>> m_Items;
    std::vector<CMwNodRef<CHmsLight>> m_Lights;
    std::vector<CMwNodRef<CPlugShaderApply>> m_Shaders;
    std::vector<CMwNodRef<CPlugBitmap>> m_Bitmaps;
};
