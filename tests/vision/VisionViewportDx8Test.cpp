// The Vision engine's viewports, the Direct3D viewport's class records and
// member table, and what its member writes do on a recording device.
#include "VisionTestViewport.h"

#include "foundation/engine/MwEngineTable.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberInfo.h"
#include "hms/HmsCamera.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileGen.h"
#include "system/SystemWindow.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/VisionEngine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace
{
// Builds a window node with a handle and a client size. The engine finds viewports by this handle,
// not by the node.
CMwNodRef<CSystemWindow> MakeWindow(uptr handle, u32 width, u32 height)
{
    CMwNodRef<CSystemWindow> window = new CSystemWindow;
    window->SetHwnd(reinterpret_cast<void*>(handle));
    window->m_SizeX = width;
    window->m_SizeY = height;
    return window;
}

// GetViewport hands out a reference, and Adopt takes it without adding one. After a and b the
// count is 3: the engine's list plus two callers. After c, Shutdown drops the list's reference,
// which again leaves 3, now a, b and c.
TEST(VisionEngine, OneViewportPerWindowHandedOutWithAReferenceEach)
{
    CVisionEngine engine;
    CMwNodRef<CSystemWindow> first = MakeWindow(0x10, 640, 480);
    CMwNodRef<CSystemWindow> second = MakeWindow(0x20, 800, 600);

    auto a = CMwNodRef<CVisionViewportDx8>::Adopt(engine.GetViewport(first.Get()));
    auto b = CMwNodRef<CVisionViewportDx8>::Adopt(engine.GetViewport(first.Get()));
    ASSERT_NE(a.Get(), nullptr);
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(a->GetRefCount(), 3u); // the list and two callers
    EXPECT_EQ(a->GetWindow(), first.Get());
    EXPECT_EQ(a->m_ClientWidth, 640u);
    EXPECT_EQ(a->m_ClientHeight, 480u);

    // Another window node with the same handle finds the same viewport.
    CMwNodRef<CSystemWindow> sameHandle = MakeWindow(0x10, 1, 1);
    auto c = CMwNodRef<CVisionViewportDx8>::Adopt(engine.GetViewport(sameHandle.Get()));
    EXPECT_EQ(c.Get(), a.Get());

    auto d = CMwNodRef<CVisionViewportDx8>::Adopt(engine.GetViewport(second.Get()));
    EXPECT_NE(d.Get(), a.Get());
    EXPECT_EQ(d->GetWindow(), second.Get());
    EXPECT_EQ(engine.GetViewportCount(), 2u);
    EXPECT_EQ(engine.GetFirstViewport(), a.Get());

    CMwNod* made = nullptr;
    // The engine's node factory returns null for the viewport's class id.
    EXPECT_EQ(engine.CreateNodByClassId(CVisionViewportDx8::ClassId, &made), nullptr);

    engine.Shutdown();
    EXPECT_EQ(engine.GetViewportCount(), 0u);
    EXPECT_EQ(a->GetRefCount(), 3u); // the callers' references only
}

// A camera set up on a window draws in that window's viewport: the global
// engine's, made on first use and held by the engine's list alone.
TEST(VisionEngine, CamerasOfAWindowGetItsViewportWhileAnEngineLives)
{
    // The engine is owned by the table. Setting the viewport back to null before ShutdownAll means
    // the camera holds nothing once the engine is gone.
    CMwNodRef<CSystemWindow> window = MakeWindow(0x10, 640, 480);
    CMwNodRef<CHmsCamera> camera = new CHmsCamera;
    {
        CMwNodRef<CMwEngineTable> table = new CMwEngineTable;
        auto* engine = new CVisionEngine;
        table->AddEngine(CVisionEngine::EngineId, engine);
        camera->SetViewportForWindow(window.Get());
        ASSERT_NE(camera->GetViewport(), nullptr);
        EXPECT_EQ(camera->GetViewport(), engine->GetFirstViewport());
        EXPECT_EQ(camera->GetViewport()->GetRefCount(), 1u) << "the engine's list only";
        camera->SetViewportForWindow(window.Get());
        EXPECT_EQ(engine->GetViewportCount(), 1u) << "the same viewport again";
        camera->SetViewport(nullptr);
        table->ShutdownAll();
    }
    // After the table's scope no engine is registered, so no viewport can be found or made.
    camera->SetViewportForWindow(window.Get());
    EXPECT_EQ(camera->GetViewport(), nullptr) << "no engine, no viewport";
}

// The abstract viewport class has no factory, while the Direct3D one does.
TEST(VisionViewportDx8, ClassRecordsKindsAndMemberTable)
{
    const CMwClassInfo& abstractInfo = CVisionViewport::s_MwClassInfo;
    EXPECT_STREQ(abstractInfo.GetName(), "CVisionViewport");
    EXPECT_EQ(abstractInfo.GetParent(), &CHmsViewport::s_MwClassInfo);
    EXPECT_EQ(abstractInfo.GetFactory(), nullptr);
    const CMwClassInfo& info = CVisionViewportDx8::s_MwClassInfo;
    EXPECT_STREQ(info.GetName(), "CVisionViewportDx8");
    EXPECT_EQ(info.GetParent(), &abstractInfo);
    ASSERT_NE(info.GetFactory(), nullptr);

    // Made without a device, because kinds, the member table and stored defaults do not need one.
    SVisionTestViewport viewport(RenderProfilePc2(), false);
    for (u32 id : {0x0C004000u, 0x0C001000u, 0x06010000u, 0x01001000u})
        EXPECT_TRUE(viewport->IsKindOf(id)) << std::hex << id;
    EXPECT_FALSE(viewport->IsKindOf(0x0C009000));
    EXPECT_STREQ(viewport->GetStatusText().GetText(), "[D3D8]");

    // Index 0 is the name member, and indices 1 to 63 count up from 0x06010000, so index 63 gives
    // 0x06010000 + 62 = 0x0601003E. The last seven, indices 64 to 70, are 0x0C004000 + i, each
    // with its own label.
    ASSERT_EQ(viewport->GetMemberCount(), 71u);
    EXPECT_EQ(viewport->GetMemberId(0), CMwNod::IdNameMemberId);
    EXPECT_EQ(viewport->GetMemberId(1), 0x06010000u);
    EXPECT_EQ(viewport->GetMemberId(63), 0x0601003Eu);
    const char* const labels[] = {"PointSizeMin",   "PointSizeMax", "Use SSE (PIII)", "Depth Bias factor",
                                  "Depth bilinear", "Depth 32b",    "Device Caps"};
    for (u32 i = 0; i < 7; ++i)
    {
        EXPECT_EQ(viewport->GetMemberId(64 + i), 0x0C004000u + i);
        const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(0x0C004000u + i);
        ASSERT_NE(member, nullptr);
        EXPECT_STREQ(member->m_Label, labels[i]);
    }
    // Defaults read through the member path: a bias factor of 0.1 and both depth flags on. The
    // caps member hands back the embedded caps node itself.
    EXPECT_EQ(viewport.Get<f32>(CVisionViewportDx8::Member_ShadowDepthBiasFactor), 0.1f);
    EXPECT_EQ(viewport.Get<u32>(CVisionViewportDx8::Member_ShadowDepthUseBilinear), 1u);
    EXPECT_EQ(viewport.Get<u32>(CVisionViewportDx8::Member_ShadowDepthUse32b), 1u);
    EXPECT_EQ(viewport.GetNod(CVisionViewportDx8::Member_DeviceCaps), &viewport->m_DeviceCaps);
}

TEST(VisionViewportDx8, NativeDeviceOnlyForVersionsUpTo220)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    // The recording device is returned for versions up to 220, and null above that.
    EXPECT_EQ(viewport->GetNativeDevice(220), viewport.m_Device.Get());
    EXPECT_EQ(viewport->GetNativeDevice(100), viewport.m_Device.Get());
    EXPECT_EQ(viewport->GetNativeDevice(221), nullptr);
}

TEST(VisionViewportDx8, DeviceKindIsRefusedAboveWhatTheCapsAllow)
{
    // With these caps the highest device kind is 1. Writing 2 returns a nonzero result and leaves
    // the kind at 0.
    SVisionTestViewport viewport(RenderProfilePc1());
    ASSERT_EQ(viewport->m_DeviceCaps.GetMaxDeviceKind(), 1u);
    EXPECT_NE(viewport.Set<u32>(CHmsViewport::Member_DeviceKind, 2), 0u);
    EXPECT_EQ(viewport.Get<u32>(CHmsViewport::Member_DeviceKind), 0u);

    // Kinds 0, 1 give the texture qualities 2, 1 through the member path.
    EXPECT_EQ(viewport.Set<u32>(CHmsViewport::Member_DeviceKind, 1), 0u);
    EXPECT_EQ(viewport.Get<u32>(CHmsViewport::Member_DeviceKind), 1u);
    EXPECT_EQ(CPlugBitmap::s_TextureQuality, 1u);
    EXPECT_EQ(viewport.Set<u32>(CHmsViewport::Member_DeviceKind, 0), 0u);
    EXPECT_EQ(viewport.Get<u32>(CHmsViewport::Member_BitmapQuality), 2u);
}

// A quality of 7 is clamped to 2 and stored in the global CPlugBitmap::s_TextureQuality. The
// registered bitmap is marked dirty and queued once. The global is reset at the end because it
// outlives the test.
TEST(VisionViewportDx8, BitmapQualityIsClampedAndReloadsRegisteredBitmaps)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    CPlugBitmap::s_TextureQuality = 0;
    CMwNodRef<CPlugBitmap> bitmap = WithImage(new CPlugBitmap);
    ASSERT_EQ(viewport->BitmapAdd(bitmap.Get()), 1u);
    EXPECT_EQ(viewport.Set<u32>(CHmsViewport::Member_BitmapQuality, 7), 0u);
    EXPECT_EQ(CPlugBitmap::s_TextureQuality, 2u);
    EXPECT_TRUE(bitmap->IsDirty());
    EXPECT_EQ(viewport->m_DirtyBitmaps.size(), 1u);
    CPlugBitmap::s_TextureQuality = 0;
}

namespace
{
// The texels of level 0 of a 4-byte texture, rows from the top.
std::vector<u8> TextureTexels(CRenderBaseTexture* texture, u32 width, u32 height)
{
    // Returns an empty vector when the texture is null or the read-only lock fails. Each row
    // starts pitch bytes after the previous one, because the pitch can be wider than width * 4,
    // and only width * 4 bytes of each row are copied.
    std::vector<u8> texels;
    auto* plain = static_cast<CRenderTexture*>(texture);
    SRenderLockedRect locked{};
    if (plain == nullptr || !RenderSucceeded(plain->LockRect(0, locked, nullptr, RenderLock_ReadOnly)))
        return texels;
    for (u32 y = 0; y < height; ++y)
    {
        const u8* row = static_cast<const u8*>(locked.m_Bits) + ptrdiff_t(y) * locked.m_Pitch;
        texels.insert(texels.end(), row, row + width * 4);
    }
    plain->UnlockRect(0);
    return texels;
}
} // namespace

// Writing the kind or the quality the display has already re-uploads
// nothing; a new quality makes every texture again from the same texels,
// also those of an image whose texels live only in memory (the data
// builder's textures).
TEST(VisionViewportDx8, QualityWritesKeepTheTexelsAndTheSameValuesChangeNothing)
{
    // The texels live only in the image's memory, with no file behind them. The keeper uploads
    // them as A8R8G8B8 with the same bytes.
    SVisionTestViewport viewport(RenderProfilePc2());
    CPlugBitmap::s_TextureQuality = 0;
    std::vector<u8> texels(4 * 4 * 4);
    for (u32 i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<u8>(i * 7 + 1);
    texels[3] = 0xFF;
    CMwNodRef<CPlugFileGen> image = new CPlugFileGen;
    image->GenPixels(4, 4, 4, new u8[texels.size()]);
    std::memcpy(image->GetData(), texels.data(), texels.size());
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    bitmap->SetImage(image.Get());
    bitmap->SetMipMapOptions(false, false, false, false, false);
    ASSERT_EQ(viewport->BitmapAdd(bitmap.Get()), 1u);
    const CDx8TextureKeeper* keeper = CVisionViewportDx8::GetTextureRecord(bitmap.Get());
    ASSERT_NE(keeper, nullptr);
    ASSERT_EQ(keeper->m_Format, RenderFormat_A8R8G8B8);
    EXPECT_EQ(TextureTexels(keeper->GetTexture(), 4, 4), texels);

    // Rewriting the current kind and the current quality (0, set above) marks nothing dirty and
    // queues no bitmap.
    const u32 kind = viewport.Get<u32>(CHmsViewport::Member_DeviceKind);
    EXPECT_EQ(viewport.Set<u32>(CHmsViewport::Member_DeviceKind, kind), 0u);
    EXPECT_EQ(viewport.Set<u32>(CHmsViewport::Member_BitmapQuality, 0), 0u);
    EXPECT_FALSE(bitmap->IsDirty());
    EXPECT_TRUE(viewport->m_DirtyBitmaps.empty());

    // Each value differs from the one before it, so each write dirties the bitmap.
    // BeginFrameResources re-uploads it, and the texels read back match the source bytes.
    for (u32 quality : {2u, 0u})
    {
        ASSERT_EQ(viewport.Set<u32>(CHmsViewport::Member_BitmapQuality, quality), 0u);
        EXPECT_TRUE(bitmap->IsDirty());
        viewport->BeginFrameResources();
        EXPECT_FALSE(bitmap->IsDirty());
        EXPECT_EQ(TextureTexels(keeper->GetTexture(), 4, 4), texels) << "quality " << quality;
    }
    CPlugBitmap::s_TextureQuality = 0;
}

// Each write goes to the recorded device state and reads back through the member path. Float
// states are stored as their bit patterns.
TEST(VisionViewportDx8, RenderStateMembers)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    const SRecordedState& state = viewport.Recording().GetState();

    viewport.Set<u32>(CHmsViewport::Member_IsDithering, 1);
    EXPECT_EQ(state.m_RenderStates[CVisionViewportDx8::State_DitherEnable], 1u);
    EXPECT_EQ(viewport.Get<u32>(CHmsViewport::Member_IsDithering), 1u);

    viewport.Set<f32>(CVisionViewportDx8::Member_PointSizeMin, 2.5f);
    EXPECT_EQ(state.m_RenderStates[CVisionViewportDx8::State_PointSizeMin], std::bit_cast<u32>(2.5f));
    EXPECT_EQ(viewport.Get<f32>(CVisionViewportDx8::Member_PointSizeMin), 2.5f);

    // The maximum is clamped to the reference device's.
    const f32 refMax = viewport->m_RefCaps.m_MaxPointSize;
    ASSERT_GT(refMax, 0.f);
    viewport.Set<f32>(CVisionViewportDx8::Member_PointSizeMax, refMax * 4);
    EXPECT_EQ(state.m_RenderStates[CVisionViewportDx8::State_PointSizeMax], std::bit_cast<u32>(refMax));
    EXPECT_EQ(viewport.Get<f32>(CVisionViewportDx8::Member_PointSizeMax), refMax);

    // The W-buffer flag sets the z-enable state to 2 when on and 1 when off.
    viewport.Set<u32>(CHmsViewport::Member_UseWBuffer, 1);
    EXPECT_EQ(state.m_RenderStates[CVisionViewportDx8::State_ZEnable], 2u);
    EXPECT_EQ(viewport.Get<u32>(CHmsViewport::Member_UseWBuffer), 1u);
    viewport.Set<u32>(CHmsViewport::Member_UseWBuffer, 0);
    EXPECT_EQ(state.m_RenderStates[CVisionViewportDx8::State_ZEnable], 1u);
}

// With no device the flag is only stored, and the state cache's z-enable value stays as it was.
TEST(VisionViewportDx8, UseWBufferWithoutDeviceIsOnlyStored)
{
    SVisionTestViewport viewport(RenderProfilePc2(), false);
    const u32 before = Dx8StateCache::GetRenderState(CVisionViewportDx8::State_ZEnable);
    EXPECT_EQ(viewport.Set<u32>(CHmsViewport::Member_UseWBuffer, 1), 0u);
    EXPECT_EQ(viewport.Get<u32>(CHmsViewport::Member_UseWBuffer), 1u);
    EXPECT_EQ(Dx8StateCache::GetRenderState(CVisionViewportDx8::State_ZEnable), before);
}

// A request above the caps is clamped to the caps' maximum anisotropy. It is then set once on each
// stage up to the number of simultaneous textures, so the call count equals that number.
TEST(VisionViewportDx8, AnisotropicLevelIsClampedAndSetOnEveryUsableStage)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    const SRenderCaps& caps = *viewport->m_ActiveCaps;
    ASSERT_GT(caps.m_MaxSimultaneousTextures, 1u);
    viewport.Set<u32>(CHmsViewport::Member_AnisotropicLevel, caps.m_MaxAnisotropy + 5);
    EXPECT_EQ(viewport.Get<u32>(CHmsViewport::Member_AnisotropicLevel), caps.m_MaxAnisotropy);
    const CRenderCallLog& log = viewport.Recording().GetLog();
    EXPECT_EQ(log.Count("SetTextureStageState"), caps.m_MaxSimultaneousTextures);
    for (u32 stage = 0; stage < caps.m_MaxSimultaneousTextures; ++stage)
        EXPECT_EQ(viewport.Recording().GetState().m_StageStates[stage]
                                                               [CVisionViewportDx8::StageState_MaxAnisotropy],
                  caps.m_MaxAnisotropy);

    // The same level again sets nothing.
    viewport.Recording().ClearRecords();
    // The stored global level already matches, so no stage state is written. The global is reset
    // because a device creation would otherwise start from it.
    viewport.Set<u32>(CHmsViewport::Member_AnisotropicLevel, caps.m_MaxAnisotropy);
    EXPECT_EQ(viewport.Recording().GetLog().Count("SetTextureStageState"), 0u);
    CVisionViewportDx8::s_AnisotropicLevel = 0;
}

TEST(VisionViewportDx8, MaxFilteringAndEmulationMarkEveryShaderChanged)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    // Two shader records are made so that each member write queues both of them.
    CMwNodRef<CMwNod> shaders[2] = {new CMwNod, new CMwNod};
    for (auto& shader : shaders)
        viewport->GetShaderRecord(shader.Get(), nullptr);

    // Writing 2 sets the global s_MaxFiltering to 3, while the member reads back 2.
    viewport.Set<u32>(CHmsViewport::Member_MaxFiltering, 2);
    EXPECT_EQ(CVisionViewportDx8::s_MaxFiltering, 3u);
    EXPECT_EQ(viewport.Get<u32>(CHmsViewport::Member_MaxFiltering), 2u);
    EXPECT_EQ(viewport->m_DirtyShaders.size(), 2u);

    // Each of the two writes queues every record again, so the queue holds 2 and then 4.
    // RemoveAllResources frees the records made here.
    viewport.Set<u32>(CHmsViewport::Member_IsVshEmulEnable, 0);
    EXPECT_EQ(viewport->m_IsVertexShaderEmulationEnable, 0u);
    EXPECT_EQ(viewport->m_DirtyShaders.size(), 4u);
    CVisionViewportDx8::s_MaxFiltering = 0;
    viewport->RemoveAllResources(0);
}

// The multisample write is stored as the windowed index.
TEST(VisionViewportDx8, DeviceSettingsAreStoredAcrossReleaseAndCreate)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    viewport.Set<u32>(CHmsViewport::Member_MultiSampleType, 2);
    EXPECT_EQ(viewport->m_WindowedMultiSampleIndex, 2u);
    viewport.Set<u32>(CHmsViewport::Member_IsSoftVertexProcess, 1);
    EXPECT_EQ(viewport.Get<u32>(CHmsViewport::Member_IsSoftVertexProcess), 1u);
    // Software processing makes no pure device: the flag is cleared by the creation.
    viewport.Set<u32>(CHmsViewport::Member_IsPureDevice, 1);
    EXPECT_EQ(viewport.Get<u32>(CHmsViewport::Member_IsPureDevice), 0u);
    viewport.Set<u32>(CHmsViewport::Member_IsSoftVertexProcess, 0);
    viewport.Set<u32>(CHmsViewport::Member_IsPureDevice, 1);
    EXPECT_EQ(viewport.Get<u32>(CHmsViewport::Member_IsPureDevice), 1u);
}

// Each shadow-depth write lands directly in its field.
TEST(VisionViewportDx8, ShadowDepthMembersAreStored)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    viewport.Set<u32>(CVisionViewportDx8::Member_ShadowDepthUseBilinear, 0);
    EXPECT_EQ(viewport->m_ShadowDepthUseBilinear, 0u);
    viewport.Set<u32>(CVisionViewportDx8::Member_ShadowDepthUse32b, 0);
    EXPECT_EQ(viewport->m_ShadowDepthUse32b, 0u);
    viewport.Set<f32>(CVisionViewportDx8::Member_ShadowDepthBiasFactor, 0.5f);
    EXPECT_EQ(viewport->m_ShadowDepthBiasFactor, 0.5f);
}
} // namespace
