/*
 * Exercises the Direct3D viewport's frame cycle on the recording backend: frame begin and clears,
 * multisample, cull and depth states, texture-memory polling, picking and lens-flare fading.
 * Through CSchedulerFixture, Frame(ms) advances the scheduler and runs whatever render command the
 * test installed. Results are read back from the device's call log and from Dx8StateCache, whose
 * render states carry over from frame to frame. OneFrame opens a frame and closes its scene
 * directly, so a test can run several frames without the render command. Picking tests push view,
 * frustum and model state by hand and pop them in reverse order.
 */
#include "VisionTestViewport.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "hms/HmsCamera.h"
#include "hms/HmsPicker.h"
#include "hms/HmsZone.h"
#include "light/GxLightBall.h"
#include "platform/render/RenderProfile.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "vision/Dx8MaterialTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A viewport on the recording backend with a scheduler on a manual clock.
class VisionFrame : public CSchedulerFixture
{
protected:
    // 640 × 480 is the device size that the rectangle and clear checks rely on. Zero stencil bits
    // make the default frame ignore stencil requests. Both statics keep their values across tests,
    // so each test starts the texture-memory timer and the motion-blur sample counter at zero.
    VisionFrame() : m_View(RenderProfilePc2())
    {
        m_View->m_DeviceInfo.m_Width = 640;
        m_View->m_DeviceInfo.m_Height = 480;
        m_View->m_StencilBits = 0;
        CVisionViewportDx8::s_TextureMemPollTime = 0.f;
        CVisionViewportDx8::s_MotionBlurSample = 0;
    }

    CRecordingDevice& Device() { return m_View.Recording(); }
    const CRenderCallLog& Log() { return m_View.Recording().GetLog(); }

    // The names of the logged calls among the given ones, in order.
    std::vector<std::string> CallsAmong(std::initializer_list<const char*> names)
    {
        std::vector<std::string> out;
        // The outer loop runs over the log and keeps its order. A call is pushed once for each
        // name it matches.
        for (const SRenderCall& call : Log().GetCalls())
            for (const char* name : names)
                if (call.m_Name == name)
                    out.push_back(call.m_Name);
        return out;
    }

    // One frame begin followed by the scene's end, as the end of frame does.
    bool OneFrame()
    {
        // A failed BeginFrame leaves no scene open, so EndScene is sent only on success.
        const bool ok = m_View->BeginFrame();
        if (ok)
            Device().EndScene();
        return ok;
    }

    SVisionTestViewport m_View;
};
} // namespace

TEST_F(VisionFrame, RenderCommandDrivesFrameAndCameraInOrder)
{
    // The fields are the colour, depth and stencil flags, then red, green, blue and alpha. (1,
    // 0.5, 0, 1) gives the word 0xFFFF7F00 checked below, since 0.5 × 255 truncates to 0x7F.
    m_View->m_Clear = {1, 0, 0, 1.f, 0.5f, 0.f, 1.f};
    CHmsCamera camera;
    camera.SetDrawRect(0.f, 0.f, 1.f, 1.f);
    // Colour and depth with colour (0, 0, 1, 0): this is the last clear, with Target | ZBuffer and
    // the word 0x000000FF.
    camera.m_Clear = {1, 1, 0, 0.f, 0.f, 1.f, 0.f};
    camera.SetViewport(m_View.m_Viewport.Get());
    m_View->CameraAdd(&camera);
    m_View->InstallRenderCommand();
    const s32 material = Dx8MaterialTable::Acquire(SRenderMaterial{});
    // A material set through the state cache before the frame shows up as the first logged call,
    // ahead of BeginScene.
    Dx8StateCache::SetMaterial(material);
    Device().ClearRecords();
    const u32 frames = m_View->m_FrameCount;

    Frame(250);
    EXPECT_EQ(m_View->m_FrameCount, frames + 1);
    // There are two SetViewport/Clear pairs: the viewport's own clear, then the camera's.
    EXPECT_EQ(CallsAmong({"SetMaterial", "BeginScene", "SetViewport", "Clear", "EndScene"}),
              (std::vector<std::string>{"SetMaterial", "BeginScene", "SetViewport", "Clear", "SetViewport",
                                        "Clear", "EndScene"}));
    // The viewport clear covers the whole target with its colour word.
    const SRenderCall* clear = nullptr;
    for (const SRenderCall& call : Log().GetCalls())
        if (clear == nullptr && call.m_Name == "Clear")
            clear = &call;
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->m_Args[1], u64(RenderClear_Target));
    EXPECT_EQ(clear->m_Args[2], 0xFFFF7F00u);
    EXPECT_EQ(Log().Last("Clear")->m_Args[1], u64(RenderClear_Target | RenderClear_ZBuffer));
    EXPECT_EQ(Log().Last("Clear")->m_Args[2], 0x000000FFu);
    // The current camera is cleared once the cameras are drawn.
    EXPECT_EQ(m_View->GetCurrentCamera(), nullptr);
    EXPECT_GT(m_View->m_FrameSeconds, 0.f);
    // After one frame the accumulated time holds only this frame's seconds.
    EXPECT_FLOAT_EQ(m_View->m_AccumulatedTime, m_View->m_FrameSeconds);
    // The camera leaves its own rectangle as the only one.
    ASSERT_EQ(m_View->GetViewRectCount(), 1u);
    // The camera's rectangle from 0 to 1 comes out as 320 pixels of the 640-pixel width.
    EXPECT_EQ(m_View->GetTopViewRect()->m_Width, 320u);
    // The cache stops using the material before the table releases it.
    Dx8StateCache::SetMaterial(-1);
    Dx8MaterialTable::Release(material);
}

TEST_F(VisionFrame, FailedBeginSceneEndsTheFrameWithoutEndScene)
{
    SRenderProfile profile = RenderProfilePc2();
    // The profile's fault count makes the first BeginScene fail.
    profile.m_Faults.m_BeginSceneFailures = 1;
    SVisionTestViewport failing(profile);
    // A colour clear is requested, so any Clear in the log would show that the frame went on past
    // the failure.
    failing->m_Clear.m_ClearColor = 1;
    const u32 frames = failing->m_FrameCount;
    EXPECT_FALSE(failing->BeginFrame());
    EXPECT_EQ(failing.Recording().GetLog().Count("EndScene"), 0u);
    EXPECT_EQ(failing.Recording().GetLog().Count("Clear"), 0u);
    EXPECT_EQ(failing->m_FrameCount, frames);
}

TEST_F(VisionFrame, ClearFlagsAndStencilAlignment)
{
    // No flag: neither SetViewport nor Clear.
    m_View->m_Clear = {};
    // With every flag off, no SetViewport is sent either, not only no Clear.
    ASSERT_TRUE(OneFrame());
    EXPECT_EQ(Log().Count("SetViewport"), 0u);
    EXPECT_EQ(Log().Count("Clear"), 0u);

    // Without stencil bits the stencil flag is ignored and the record kept.
    m_View->m_Clear = {0, 0, 1, 0.f, 0.f, 0.f, 0.f};
    Device().ClearRecords();
    ASSERT_TRUE(OneFrame());
    EXPECT_EQ(Log().Count("Clear"), 0u);
    // The request is left as it was: stencil is still set and depth is not added.
    EXPECT_EQ(m_View->m_Clear.m_ClearDepth, 0u);
    EXPECT_EQ(m_View->m_Clear.m_ClearStencil, 1u);

    // With stencil bits depth and stencil go together.
    m_View->m_StencilBits = 8;
    m_View->m_Clear = {0, 1, 0, 0.f, 0.f, 0.f, 0.f};
    // Asking for depth alone with 8 stencil bits returns both flags and also sets the stencil
    // field in the record.
    EXPECT_EQ(m_View->AlignClearFlags(m_View->m_Clear), u32(RenderClear_ZBuffer | RenderClear_Stencil));
    EXPECT_EQ(m_View->m_Clear.m_ClearStencil, 1u);
}

TEST_F(VisionFrame, MultisampleStates)
{
    const u32 antialias = CVisionViewportDx8::State_MultiSampleAntialias;
    const u32 mask = CVisionViewportDx8::State_MultiSampleMask;
    // Index 2 picks the 4-sample type.
    m_View->m_MultiSampleTypes = {0, 2, 4};
    m_View->m_UseMultiSampleForMotionBlur = 1;

    // Index 0, or a device that stretch-blits multisampled surfaces: untouched.
    m_View->m_MultiSampleIndex = 0;
    // Index 0 picks no multisample type. The next frame uses index 2 but has the stretch-blit cap.
    ASSERT_TRUE(OneFrame());
    m_View->m_MultiSampleIndex = 2;
    m_View->m_DeviceCaps.m_HalCaps.m_RasterCaps |= CVisionViewportDx8::RasterCaps_StretchBltMultiSample;
    ASSERT_TRUE(OneFrame());
    // Neither frame may have sent either multisample state, and the motion-blur counter stays at
    // zero.
    for (const SRenderCall& call : Log().GetCalls())
    {
        if (call.m_Name == "SetRenderState")
        {
            EXPECT_TRUE(call.m_Args[0] != antialias && call.m_Args[0] != mask);
        }
    }
    EXPECT_EQ(CVisionViewportDx8::s_MotionBlurSample, 0u);

    // Motion blur with 4 samples: the counter is raised before use.
    m_View->m_DeviceCaps.m_HalCaps.m_RasterCaps &= ~CVisionViewportDx8::RasterCaps_StretchBltMultiSample;
    std::vector<u32> masks;
    // Each frame raises the counter first and then sets the mask to 1 << (counter mod 4). Counters
    // 1 to 5 give 2, 4, 8, 1, 2.
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(OneFrame());
        masks.push_back(Dx8StateCache::GetRenderState(mask));
        // Antialiasing stays off while the samples are spread out for motion blur.
        EXPECT_EQ(Dx8StateCache::GetRenderState(antialias), 0u);
    }
    EXPECT_EQ(masks, (std::vector<u32>{2, 4, 8, 1, 2}));

    m_View->m_UseMultiSampleForMotionBlur = 0;
    // Without motion blur the frame uses ordinary antialiasing with every sample enabled.
    ASSERT_TRUE(OneFrame());
    EXPECT_EQ(Dx8StateCache::GetRenderState(antialias), 1u);
    EXPECT_EQ(Dx8StateCache::GetRenderState(mask), 0xFFFFFFFFu);
}

TEST_F(VisionFrame, TextureMemoryPolledOnceTheTimerPassesOneSecond)
{
    // With the render command installed, each Frame(100) runs one viewport frame of 0.1 s.
    m_View->InstallRenderCommand();
    std::vector<size_t> polls;
    for (int i = 0; i < 12; ++i)
    {
        Frame(100);
        Device().EndScene();
        // The log is never cleared in this loop, so each entry is the running total of memory
        // queries.
        polls.push_back(Log().Count("GetAvailableTextureMem"));
    }
    // Frames of 0.1 s: nothing before a full second, then one query.
    EXPECT_EQ(polls[8], 0u);
    EXPECT_EQ(polls[11], 1u);
    // After the poll the timer is back under 0.35 instead of holding the whole 1.2 s.
    EXPECT_LT(CVisionViewportDx8::s_TextureMemPollTime, 0.35f);
    EXPECT_EQ(m_View->m_VideoByteFreeAndAGP, Device().GetAvailableTextureMem());
}

TEST_F(VisionFrame, PrepareFrameEmptiesZoneListsWithoutShadowPass)
{
    CHmsZone zone;
    // The viewport only fills the lists; the test checks only that they are emptied.
    zone.m_FrameProjectors.push_back(m_View.m_Viewport.Get());
    zone.m_FrameShadows.push_back(m_View.m_Viewport.Get());
    // The zone is the frame's through the camera that stands in it.
    CHmsCamera camera;
    camera.SetZone(&zone);
    camera.SetViewport(m_View.m_Viewport.Get());
    m_View->CameraAdd(&camera);
    ASSERT_TRUE(OneFrame());
    EXPECT_TRUE(zone.m_FrameProjectors.empty());
    EXPECT_TRUE(zone.m_FrameShadows.empty());
}

TEST_F(VisionFrame, CullModeFollowsMirrorParityAndProjectionMirror)
{
    struct Case
    {
        u32 parity;
        bool mirrorX;
        u32 cull;
        u32 opposite;
    };
    // The cull value is 2 when parity and mirror agree and 3 when exactly one of them is set. The
    // opposite value is the other one.
    const Case cases[] = {{0, false, 2, 3}, {1, false, 3, 2}, {0, true, 3, 2}, {1, true, 2, 3}};
    for (const Case& c : cases)
    {
        CHmsView view;
        view.m_MirrorParity = c.parity;
        m_View->PushView(view);
        m_View->m_ProjectionMirrorX = c.mirrorX;
        m_View->ApplyViewState();
        EXPECT_EQ(m_View->m_CullMode, c.cull) << c.parity << c.mirrorX;
        EXPECT_EQ(m_View->m_OppositeCullMode, c.opposite);
        EXPECT_EQ(Dx8StateCache::GetRenderState(CVisionViewportDx8::State_CullMode), c.cull);
        // Applying the view clears its changed flag.
        EXPECT_FALSE(m_View->GetTopView()->m_IsChanged);
        m_View->PopView();
    }
    // An unchanged view sends nothing.
    CHmsView view;
    view.m_IsChanged = false;
    m_View->PushView(view);
    Device().ClearRecords();
    m_View->ApplyViewState();
    EXPECT_EQ(Log().Count("SetTransform"), 0u);
}

TEST_F(VisionFrame, DepthTestOfAChangedProjection)
{
    struct Case
    {
        bool hasDepth;
        bool camera;
        u32 useZ;
        bool wBuffer;
        bool ortho;
        u32 zEnable;
    };
    // Only the first case gives 2: depth buffer, camera, z use, W-buffer and a perspective
    // frustum. An orthographic frustum or no W-buffer gives 1. No depth buffer, no camera or z off
    // gives 0.
    const Case cases[] = {
        {true, true, 1, true, false, 2},  {true, true, 1, true, true, 1},   {true, true, 1, false, false, 1},
        {false, true, 1, true, false, 0}, {true, false, 1, true, false, 0}, {true, true, 0, true, false, 0},
    };
    CHmsCamera camera;
    for (const Case& c : cases)
    {
        camera.m_UseZBuffer = c.useZ;
        m_View->BeginCamera(c.camera ? &camera : nullptr, camera.m_Clear);
        m_View->m_HasDepthBuffer = c.hasDepth;
        m_View->m_DeviceInfo.m_UseWBuffer = c.wBuffer;
        GmFrustum frustum = camera.m_Frustum;
        if (c.ortho)
            frustum.SetOrtho({{0.f, 0.f, 5.f}, {1.f, 1.f, 5.f}});
        m_View->PushFrustum(frustum);
        m_View->PushProjection(CHmsProjectionMatrix{});
        Device().ClearRecords();
        m_View->ApplyViewState();
        EXPECT_EQ(Dx8StateCache::GetRenderState(CVisionViewportDx8::State_ZEnable), c.zEnable)
            << c.hasDepth << c.camera << c.useZ << c.wBuffer << c.ortho;
        // Each case's newly pushed projection is sent with exactly one SetTransform.
        EXPECT_EQ(Log().Count("SetTransform"), 1u);
        m_View->PopProjection();
        m_View->PopFrustum();
    }
}

TEST_F(VisionFrame, PickerResetAndPickRays)
{
    CHmsPicker* picker = new CHmsPicker;
    CMwNodRef<CHmsPicker> keep(picker);
    m_View->SetPicker(picker);
    CMwNodRef<CPlugTree> anyTree = new CPlugTree;
    picker->m_TreePicked = anyTree.Get();
    picker->m_PickZInCamera = 3.f;
    // A frame resets the picker: nothing picked, pick z at the float maximum and depth 1.
    ASSERT_TRUE(OneFrame());
    EXPECT_EQ(picker->m_TreePicked, nullptr);
    EXPECT_EQ(picker->m_PickZInCamera, std::numeric_limits<f32>::max());
    EXPECT_EQ(picker->m_Depth, 1.f);

    picker->m_IsEnabled = 1;
    CHmsCamera camera;
    camera.m_Frustum.SetPerspective(-1.f, -0.5f, 1.f, 0.5f, 1.f, 100.f);
    CHmsViewRect rect;
    rect.m_X0 = -0.5f;
    rect.m_X1 = 0.5f;
    // The pushed rectangle spans x from -0.5 to 0.5.
    m_View->PushViewRect(rect);

    // On the rectangle's edge: outside, no ray.
    picker->m_InputPosInViewport = {0.5f, 0.f};
    m_View->BeginCamera(&camera, camera.m_Clear);
    // x 0.5 sits on the rectangle's upper edge and counts as outside, so the picker gets no
    // camera.
    EXPECT_FALSE(m_View->m_IsPickInRect);
    EXPECT_EQ(picker->m_Camera, nullptr);

    // Perspective: through the slopes at the pick point.
    picker->m_InputPosInViewport = {0.25f, -0.5f};
    m_View->BeginCamera(&camera, camera.m_Clear);
    ASSERT_TRUE(m_View->m_IsPickInRect);
    EXPECT_EQ(picker->m_Camera, &camera);
    // The expected slopes are the input times the frustum's right and top extents: 0.25 × 1 and
    // -0.5 × 0.5. The ray starts at the camera, z 0.
    EXPECT_FLOAT_EQ(picker->m_RayDirInCamera.x, 0.25f);
    EXPECT_FLOAT_EQ(picker->m_RayDirInCamera.y, -0.25f);
    EXPECT_FLOAT_EQ(picker->m_RayDirInCamera.z, 1.f);
    EXPECT_EQ(picker->m_RayPosInCamera.z, 0.f);

    // Orthographic: from the box's near face, straight ahead; the
    // rectangle's 2D transform maps the input first.
    camera.m_Frustum.SetOrtho({{1.f, 2.f, 10.f}, {4.f, 3.f, 5.f}});
    // The 2D transform doubles x and adds 0.5 to y, so the input (0.25, -0.5) becomes (0.5, 0).
    m_View->GetTopViewRect()->m_Transform2D.m_Rot.m[0] = 2.f;
    m_View->GetTopViewRect()->m_Transform2D.m_Trans = {0.f, 0.5f};
    m_View->BeginCamera(&camera, camera.m_Clear);
    EXPECT_FLOAT_EQ(picker->m_RayPosInRect.x, 0.5f);
    EXPECT_FLOAT_EQ(picker->m_RayPosInRect.y, 0.f);
    // These values match a box centred at (1, 2, 10) with half-extents (4, 3, 5). That gives x 1 +
    // 0.5 × 4 = 3, y 2 + 0 × 3 = 2 and near face z 10 - 5 = 5.
    EXPECT_FLOAT_EQ(picker->m_RayPosInCamera.x, 3.f);
    EXPECT_FLOAT_EQ(picker->m_RayPosInCamera.y, 2.f);
    EXPECT_FLOAT_EQ(picker->m_RayPosInCamera.z, 5.f);
    EXPECT_EQ(picker->m_RayDirInCamera.z, 1.f);
    m_View->SetPicker(nullptr);
}

namespace
{
// One triangle across the z axis at depth z, facing the origin.
CPlugVisualIndexedTriangles* FacingTriangle(f32 z)
{
    auto* visual = new CPlugVisualIndexedTriangles;
    CPlugVertex* v = new CPlugVertex[3]{};
    v[0].m_Position.Set(-1.f, -1.f, z);
    v[1].m_Position.Set(0.f, 1.f, z);
    v[2].m_Position.Set(1.f, -1.f, z);
    for (u32 k = 0; k < 3; ++k)
        v[k].m_Normal.Set(0.f, 0.f, -1.f);
    u16* i = new u16[3]{0, 1, 2};
    visual->SetGeometry(3, v, 3, i);
    // The bounding box is rebuilt from the new geometry so that PickTestBox has a box to test.
    visual->UpdateBBox();
    return visual;
}
} // namespace

TEST_F(VisionFrame, NearerOfTwoHitsWinsWhateverTheOrder)
{
    CMwNodRef<CHmsPicker> picker(new CHmsPicker);
    picker->m_IsEnabled = 1;
    picker->m_InputPosInViewport = {0.f, 0.f};
    m_View->SetPicker(picker.Get());
    CMwNodRef<CPlugVisualIndexedTriangles> nearVisual(FacingTriangle(5.f));
    CMwNodRef<CPlugVisualIndexedTriangles> farVisual(FacingTriangle(10.f));
    CMwNodRef<CPlugVisualIndexedTriangles> behind(FacingTriangle(0.5f)); // before the near depth
    CHmsCamera camera;
    // With near 1 and far 101, the depth checked below is (5 - 1) / (101 - 1) = 0.04.
    camera.m_Frustum.SetPerspective(-1.f, -1.f, 1.f, 1.f, 1.f, 101.f);

    // Both call orders are tried: the nearer hit must win whether it is tested before or after the
    // farther one.
    for (bool nearFirst : {true, false})
    {
        ASSERT_TRUE(OneFrame());
        m_View->PushView(CHmsView{});
        m_View->PushFrustum(camera.m_Frustum);
        m_View->PushModel(CHmsModelState{});
        m_View->BeginCamera(&camera, camera.m_Clear);
        ASSERT_TRUE(m_View->m_IsPickInRect);
        // The centred ray passes through the far triangle's box.
        EXPECT_EQ(m_View->PickTestBox(farVisual.Get()), 1u);
        CMwNodRef<CPlugTree> nearTreeNode = new CPlugTree;
        CMwNodRef<CPlugTree> farTreeNode = new CPlugTree;
        CMwNod* nearTree = nearTreeNode.Get();
        CMwNod* farTree = farTreeNode.Get();
        m_View->PickTestTree(behind.Get(), behind.Get(), nullptr, false);
        if (nearFirst)
            m_View->PickTestTree(nearTree, nearVisual.Get(), nullptr, false);
        m_View->PickTestTree(farTree, farVisual.Get(), nullptr, false);
        if (!nearFirst)
            m_View->PickTestTree(nearTree, nearVisual.Get(), nullptr, false);
        EXPECT_EQ(static_cast<CMwNod*>(picker->m_TreePicked), nearTree) << nearFirst;
        EXPECT_FLOAT_EQ(picker->m_PickZInCamera, 5.f);
        EXPECT_FLOAT_EQ(picker->m_Depth, 0.04f);
        EXPECT_FLOAT_EQ(picker->m_PickPosInCameraZone.z, 5.f);
        EXPECT_FLOAT_EQ(picker->m_PickNormalInVisual.z, -1.f);
        EXPECT_EQ(picker->m_Camera, &camera);
        m_View->PopModel();
        m_View->PopFrustum();
        m_View->PopView();
    }
    // A ray beside the box tests nothing.
    picker->m_InputPosInViewport = {0.9f, 0.9f};
    ASSERT_TRUE(OneFrame());
    m_View->PushFrustum(camera.m_Frustum);
    m_View->PushModel(CHmsModelState{});
    m_View->BeginCamera(&camera, camera.m_Clear);
    // At slope 0.9 the ray reaches x 9 at depth 10, outside the box's x range of -1 to 1.
    EXPECT_EQ(m_View->PickTestBox(farVisual.Get()), 0u);
    m_View->SetPicker(nullptr);
}

TEST_F(VisionFrame, LensFlaresFadeInAndOutOverAThirdOfASecond)
{
    CMwNodRef<GxLightBall> light(new GxLightBall);
    light->SetColor({1.f, 0.5f, 0.f}, 1.f);
    light->m_HasLensFlare = 1;
    light->m_FlareIntensity = 0.5f;
    light->m_FlareRadius = 1.f;
    CMwNodRef<GxLightBall> plain(new GxLightBall);
    // This light has no lens flare and is listed first, so it must yield no flare entry.
    plain->m_HasLensFlare = 0;
    CHmsZone zone;
    bool occluded = false;
    u32 castGroup = 0;
    // The segment's z of 10 is the light's distance from the camera at the origin. The returned
    // flag decides occlusion.
    zone.m_CastSegment = [&](u32 group, const GmVec3&, const GmVec3& segment)
    {
        castGroup = group;
        EXPECT_FLOAT_EQ(segment.z, 10.f);
        return occluded;
    };
    CHmsZone::SLight ball;
    ball.m_Light = light.Get();
    ball.m_Location.m_Trans.Set(0.f, 0.f, 10.f);
    CHmsZone::SLight hidden = ball;
    hidden.m_Light = plain.Get();
    zone.m_BallLights = {hidden, ball};

    GmFrustum frustum{};
    frustum.SetPerspective(-1.f, -1.f, 1.f, 1.f, 1.f, 100.f);
    CHmsProjectionMatrix projection;
    m_View->UpdateProjection(projection, frustum);
    m_View->PushView(CHmsView{});
    m_View->PushFrustum(frustum);
    m_View->PushProjection(projection);
    m_View->m_CurrentZone = &zone;
    // At 1/30 s per frame, a third of a second is ten frames.
    m_View->m_FrameSeconds = 1.f / 30.f;

    std::vector<SVisionLensFlare> flares;
    // Each call stamps a new frame, then updates the flares.
    auto frame = [&]
    {
        ++m_View->m_FrameCount;
        m_View->UpdateLensFlares(flares);
    };
    for (int i = 0; i < 9; ++i)
        frame();
    ASSERT_EQ(flares.size(), 1u);
    EXPECT_EQ(flares[0].m_Light, light.Get());
    // Nine frames in, the flare is still fading in, below its 0.5 intensity.
    EXPECT_LT(flares[0].m_Intensity, 0.5f);
    EXPECT_EQ(castGroup, 4u);
    frame();
    frame();
    EXPECT_EQ(flares[0].m_Intensity, 0.5f);
    // Colour (1, 0.5, 0) times flare intensity 0.5 gives (127, 63, 0), with alpha 0xFF.
    EXPECT_EQ(flares[0].m_Color, 0xFF7F3F00u);
    EXPECT_EQ(flares[0].m_FrameStamp, m_View->m_FrameCount);
    // Centred on the axis: the rectangle spans r / w on each side.
    EXPECT_FLOAT_EQ(flares[0].m_X1 - flares[0].m_X0, 0.2f);

    // Once the segment is blocked, the flare fades out: it is still listed after nine frames and
    // removed after eleven.
    occluded = true;
    for (int i = 0; i < 9; ++i)
        frame();
    ASSERT_EQ(flares.size(), 1u);
    frame();
    frame();
    EXPECT_TRUE(flares.empty());
}
