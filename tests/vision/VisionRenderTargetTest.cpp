// Render targets, depth buffers, transforms, rectangles and the depth read of
// the Direct3D viewport on the recording backend's profiles; the resources a
// device creation makes (dynamic buffers, the screen quad) and the window
// style kept around full screen.
#include "VisionFrameFixture.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "geometry/GmFrustum.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderStartup.h"
#include "system/SystemWindow.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Fixture for the viewport's render-target tests. Textures made here are kept in m_Textures, so
// the surfaces handed to the viewport stay valid for as long as the test needs them.
class VisionRenderTargetTest : public VisionFrameFixture
{
protected:
    void TearDown() override
    {
        // Drops the render-target textures first, so they are released before the base fixture's
        // own teardown runs.
        m_Textures.clear();
        VisionFrameFixture::TearDown();
    }

    // Thin wrapper over the fixture's MakeViewport that gives a default size of 1024x768.
    CVisionViewportDx8* Make(const SRenderProfile& profile, u32 width = 1024, u32 height = 768)
    {
        return MakeViewport(profile, width, height);
    }
    // Level 0 of a new render-target texture.
    CRenderSurface* TargetTexture(u32 width, u32 height, u32 format = RenderFormat_X8R8G8B8)
    {
        // The texture is created straight on the device, so the viewport's budget counters never
        // see it. A failed creation is recorded as a test failure and returns null instead of
        // stopping the test.
        CRenderRef<CRenderTexture> texture;
        EXPECT_EQ(Device()->CreateTexture(width, height, 1, RenderUsage_RenderTarget, format,
                                          RenderPool_Default, texture),
                  RenderOk);
        // Kept here so the surface pointer returned below outlives this call. Clearing the vector
        // releases every such texture.
        m_Textures.push_back(texture);
        return texture ? texture->GetSurface(0, 0) : nullptr;
    }
    // The first render-target record. The tests below expect it to describe the back buffer and
    // never to be popped.
    const SDx8RenderTarget& Back() const { return m_Viewport->GetRenderTargets().front(); }
    // Null maps to serial 0, so the result can be compared directly with recorded call arguments.
    u64 Serial(const CRenderSurface* surface) const { return surface != nullptr ? surface->GetSerial() : 0; }

    std::vector<CRenderRef<CRenderTexture>> m_Textures;
};

// The 10x10 viewport gets no device, so it has no render-target records and both forms of push
// return 0. The second viewport has a device, but popping its only view rectangle leaves nothing
// to copy, so its push is refused without adding a record.
TEST_F(VisionRenderTargetTest, PushWithoutDeviceResourcesOrRectangleIsRefused)
{
    CVisionViewportDx8* small = Make(RenderProfilePc2(), 10, 10);
    ASSERT_EQ(small->GetDevice(), nullptr);
    EXPECT_TRUE(small->GetRenderTargets().empty());
    EXPECT_EQ(small->PushRenderTarget(), 0u);
    EXPECT_EQ(small->PushRenderTargetSurfaces(nullptr, nullptr), 0u);

    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    viewport->PopViewRect();
    EXPECT_EQ(viewport->PushRenderTarget(), 0u);
    EXPECT_EQ(viewport->GetRenderTargets().size(), 1u);
}

TEST_F(VisionRenderTargetTest, BackBufferRecordAndPushedCopies)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    ASSERT_EQ(viewport->GetRenderTargets().size(), 1u);
    EXPECT_EQ(Back().m_Width, 1024u);
    EXPECT_EQ(Back().m_Height, 768u);
    EXPECT_EQ(Back().m_ColorFormat, u32(RenderFormat_X8R8G8B8));
    EXPECT_EQ(Back().m_DepthFormat, u32(RenderFormat_D24S8));
    ASSERT_NE(Back().m_Depth.Get(), nullptr);

    // Counted before the pushes, so the check below only sees the calls they make.
    const size_t setTargets = Device()->GetLog().Count("SetRenderTarget");
    // A plain push copies the top record and adds a view rectangle, giving two records and two
    // rectangles.
    EXPECT_EQ(viewport->PushRenderTarget(), 1u);
    EXPECT_EQ(viewport->GetRenderTargets().size(), 2u);
    EXPECT_EQ(viewport->GetViewRectCount(), 2u);
    // The same surfaces pushed and popped never reach the device.
    EXPECT_EQ(viewport->PushRenderTargetSurfaces(Back().m_Color.Get(), Back().m_Depth.Get()), 1u);
    // Each push adds one view rectangle; this is the third.
    EXPECT_EQ(viewport->GetViewRectCount(), 3u);
    // Both pops bring the count back to one rectangle. The restored top rectangle is flagged as
    // changed so that it is applied again.
    viewport->PopRenderTarget();
    viewport->PopRenderTarget();
    EXPECT_EQ(Device()->GetLog().Count("SetRenderTarget"), setTargets);
    EXPECT_EQ(viewport->GetViewRectCount(), 1u);
    EXPECT_TRUE(viewport->GetTopViewRect()->m_IsChanged);

    // The back buffer's record is never popped.
    viewport->PopRenderTarget();
    // A third pop, with only the back buffer left, changes neither the record count nor the
    // rectangles.
    EXPECT_EQ(viewport->GetRenderTargets().size(), 1u);
    EXPECT_EQ(viewport->GetViewRectCount(), 1u);
}

TEST_F(VisionRenderTargetTest, TexturesOfOneSizeShareOneDepthBuffer)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    CRenderSurface* backDepth = Back().m_Depth.Get();
    // Snapshot of the budget and the texture count. A depth buffer made for a pushed target is
    // charged against both.
    const s32 freeBefore = viewport->m_VideoByteFree;
    const u32 texturesBefore = viewport->m_UsedTextureCount;
    // Empties the captured log, so only the messages from the pushes below are compared.
    m_Output.str("");

    CRenderSurface* first = TargetTexture(256, 256);
    // The 256x256 target differs in size from the 1024x768 back buffer, so the back buffer's depth
    // is not used. One depth buffer of the target's size is created and set together with the
    // target.
    ASSERT_EQ(viewport->PushRenderTargetSurfaces(first, backDepth), 1u);
    ASSERT_EQ(viewport->GetDepthBuffers().size(), 1u);
    CRenderSurface* shared = viewport->GetDepthBuffers()[0].m_Surface.Get();
    const SRenderCall* set = Device()->GetLog().Last("SetRenderTarget");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_Args[0], Serial(first));
    EXPECT_EQ(set->m_Args[1], Serial(shared));
    // The device size, the top view rectangle and the budget all follow the pushed target. For the
    // four-byte D24S8 depth, 256 * 256 * 4 = 262144 bytes are charged.
    EXPECT_EQ(viewport->m_DeviceInfo.m_Width, 256u);
    EXPECT_EQ(viewport->GetTopViewRect()->m_Width, 256u);
    EXPECT_EQ(viewport->GetTopViewRect()->m_Height, 256u);
    EXPECT_EQ(Dx8StateCache::GetRenderState(CVisionViewportDx8::State_ZEnable), 1u);
    EXPECT_EQ(viewport->m_VideoByteFree, freeBefore - 256 * 256 * 4);
    EXPECT_EQ(viewport->m_UsedTextureCount, texturesBefore + 1);

    CRenderSurface* second = TargetTexture(256, 256);
    // Set replaces the top record instead of pushing a new one. The second 256x256 target finds
    // the existing buffer, so there is only one CreateDepthStencilSurface call and one creation
    // message.
    ASSERT_EQ(viewport->SetRenderTargetSurfaces(second, backDepth, nullptr), 1u);
    EXPECT_EQ(viewport->GetDepthBuffers().size(), 1u);
    EXPECT_EQ(Device()->GetLog().Last("SetRenderTarget")->m_Args[1], Serial(shared));
    EXPECT_EQ(Device()->GetLog().Count("CreateDepthStencilSurface"), 1u);
    EXPECT_EQ(m_Output.str(), "ViewportDx8 : 256x256 depth buffer created.\r\n");

    // A target of the back buffer's size draws with the back buffer's depth.
    CRenderSurface* full = TargetTexture(1024, 768);
    ASSERT_EQ(viewport->PushRenderTargetSurfaces(full, backDepth), 1u);
    EXPECT_EQ(Device()->GetLog().Last("SetRenderTarget")->m_Args[1], Serial(backDepth));
    EXPECT_EQ(viewport->GetDepthBuffers().size(), 1u);

    // A target without depth switches depth testing off.
    ASSERT_EQ(viewport->SetRenderTargetSurfaces(first, nullptr, nullptr), 1u);
    EXPECT_EQ(Dx8StateCache::GetRenderState(CVisionViewportDx8::State_ZEnable), 0u);
    // The flag tracks the current target. It becomes true again once the pops reach the back
    // buffer below.
    EXPECT_FALSE(viewport->m_HasDepthBuffer);

    // The first pop returns to the record that Set replaced, which is second and not first. The
    // second pop returns to the back buffer's colour surface and the 1024 width.
    viewport->PopRenderTarget();
    EXPECT_EQ(Device()->GetLog().Last("SetRenderTarget")->m_Args[0], Serial(second));
    EXPECT_EQ(viewport->m_DeviceInfo.m_Width, 256u);
    viewport->PopRenderTarget();
    EXPECT_EQ(Device()->GetLog().Last("SetRenderTarget")->m_Args[0], Serial(Back().m_Color.Get()));
    EXPECT_EQ(viewport->m_DeviceInfo.m_Width, 1024u);
    EXPECT_EQ(viewport->GetTopViewRect()->m_Width, 1024u);
    EXPECT_TRUE(viewport->m_HasDepthBuffer);

    // Releasing the device resources gives the depth buffer's bytes back.
    viewport->ReleaseDeviceResources();
    // The shared depth buffers are emptied, and the used-texture count returns to its value from
    // before the first push.
    EXPECT_TRUE(viewport->GetDepthBuffers().empty());
    EXPECT_EQ(viewport->m_UsedTextureCount, texturesBefore);
}

// Each case makes a new viewport and pushes a 128x64 target. The depth format depends on the
// profile and the colour format: on Pc2, 32-bit colour gets D24S8 and R5G6B5 gets D16. A profile
// without stencil gets D32, and one with only 16-bit depth gets D16.
TEST_F(VisionRenderTargetTest, DepthFormatOfATargetFollowsItsColourSize)
{
    struct SCase
    {
        SRenderProfile m_Profile;
        u32 m_ColorFormat;
        u32 m_DepthFormat;
    };
    const SCase cases[] = {
        {RenderProfilePc2(), RenderFormat_X8R8G8B8, RenderFormat_D24S8},
        {RenderProfilePc2(), RenderFormat_R5G6B5, RenderFormat_D16},
        {RenderProfileNoStencil(), RenderFormat_X8R8G8B8, RenderFormat_D32},
        {RenderProfileDepth16Only(), RenderFormat_X8R8G8B8, RenderFormat_D16},
    };
    for (const SCase& c : cases)
    {
        CVisionViewportDx8* viewport = Make(c.m_Profile);
        CRenderSurface* color = TargetTexture(128, 64, c.m_ColorFormat);
        ASSERT_NE(color, nullptr) << c.m_Profile.m_Name;
        ASSERT_EQ(viewport->PushRenderTargetSurfaces(color, Back().m_Depth.Get()), 1u) << c.m_Profile.m_Name;
        ASSERT_EQ(viewport->GetDepthBuffers().size(), 1u);
        EXPECT_EQ(viewport->GetDepthBuffers()[0].m_Format, c.m_DepthFormat) << c.m_Profile.m_Name;
        // The chosen format is stored both on the shared depth buffer and on the pushed record.
        EXPECT_EQ(viewport->GetRenderTargets().back().m_DepthFormat, c.m_DepthFormat);
        // Releases this case's texture before the next viewport is made.
        m_Textures.clear();
    }
}

// Both budgets are below the 262144 bytes that a 256x256 four-byte depth buffer needs, and -5 is a
// budget that is already overdrawn. A refused push must make no device calls, add no record or
// rectangle, and leave the budget unchanged.
TEST_F(VisionRenderTargetTest, DepthBufferBeyondTheBudgetFailsThePush)
{
    for (const s32 budget : {1000, -5})
    {
        CVisionViewportDx8* viewport = Make(RenderProfilePc2());
        CRenderSurface* color = TargetTexture(256, 256);
        // Written after the viewport exists, so it overrides the budget the viewport computed for
        // itself.
        viewport->m_VideoByteFree = budget;
        const size_t created = Device()->GetLog().Count("CreateDepthStencilSurface");
        const size_t set = Device()->GetLog().Count("SetRenderTarget");
        EXPECT_EQ(viewport->PushRenderTargetSurfaces(color, Back().m_Depth.Get()), 0u);
        EXPECT_EQ(Device()->GetLog().Count("CreateDepthStencilSurface"), created);
        EXPECT_EQ(Device()->GetLog().Count("SetRenderTarget"), set);
        EXPECT_EQ(viewport->GetRenderTargets().size(), 1u);
        EXPECT_EQ(viewport->GetViewRectCount(), 1u);
        EXPECT_EQ(viewport->m_VideoByteFree, budget);
        m_Textures.clear();
    }

    // The device refusing the surface fails the same way.
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    // The budget is ample here. The fault makes the device's depth-surface creation fail, and the
    // push must again return 0 and keep no depth buffer.
    System()->m_Profile.m_Faults.m_DepthStencilOutOfVideoMemory = 1;
    EXPECT_EQ(viewport->PushRenderTargetSurfaces(TargetTexture(64, 64), Back().m_Depth.Get()), 0u);
    EXPECT_TRUE(viewport->GetDepthBuffers().empty());
    EXPECT_EQ(viewport->GetRenderTargets().size(), 1u);
}

// From the table: colour sets 1. With 8 stencil bits, depth alone and stencil alone both give 6,
// so depth and stencil are cleared together. With 0 stencil bits, depth gives 2 and stencil is
// dropped, so stencil alone gives 0 and colour with depth gives 3.
TEST_F(VisionRenderTargetTest, ClearFlags)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    struct SCase
    {
        u32 m_StencilBits;
        bool m_Color, m_Depth, m_Stencil;
        u32 m_Flags;
    };
    const SCase cases[] = {
        {8, true, false, false, 1}, {8, false, true, false, 6}, {8, false, false, true, 6},
        {8, true, true, true, 7},   {0, true, true, false, 3},  {0, false, false, true, 0},
        {0, false, true, true, 2},
    };
    for (const SCase& c : cases)
    {
        // Written directly on the viewport; GetClearFlags reads it at each call.
        viewport->m_StencilBits = c.m_StencilBits;
        EXPECT_EQ(viewport->GetClearFlags(c.m_Color, c.m_Depth, c.m_Stencil), c.m_Flags)
            << c.m_StencilBits << c.m_Color << c.m_Depth << c.m_Stencil;
    }
}

// Both axes run reversed, so +1 maps to pixel 0. Left = floor((1 - X1) / 2 * 639) and width = (X1
// - X0) / 2 * 640. For X1 = -0.5, left = floor(479.25) = 479 and width = 160. Rows use 479 and 480
// in the same way.
TEST_F(VisionRenderTargetTest, RectanglesToPixelsAndBack)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2(), 640, 480);
    ASSERT_EQ(viewport->m_DeviceInfo.m_Width, 640u);
    struct SCase
    {
        f32 m_X0, m_Y0, m_X1, m_Y1;
        u32 m_Left, m_Top, m_Width, m_Height;
    };
    const SCase cases[] = {
        {-1.f, -1.f, 1.f, 1.f, 0, 0, 640, 480},
        {0.f, 0.f, 1.f, 1.f, 0, 0, 320, 240},
        // floor(639 / 2) = 319, floor(479 / 2) = 239.
        {-1.f, -1.f, 0.f, 0.f, 319, 239, 320, 240},
        {-1.f, -1.f, -0.5f, 1.f, 479, 0, 160, 480},
    };
    for (const SCase& c : cases)
    {
        CHmsViewRect rect;
        rect.m_X0 = c.m_X0;
        rect.m_Y0 = c.m_Y0;
        rect.m_X1 = c.m_X1;
        rect.m_Y1 = c.m_Y1;
        // The depth range is copied unchanged into MinDepth and MaxDepth, and the conversion sets
        // IsChanged again.
        rect.m_ZMin = 0.25f;
        rect.m_ZMax = 0.75f;
        rect.m_IsChanged = false;
        viewport->RectToPixels(rect);
        EXPECT_EQ(rect.m_Left, c.m_Left) << c.m_X0 << " " << c.m_X1;
        EXPECT_EQ(rect.m_Top, c.m_Top) << c.m_Y0 << " " << c.m_Y1;
        EXPECT_EQ(rect.m_Width, c.m_Width) << c.m_X0 << " " << c.m_X1;
        EXPECT_EQ(rect.m_Height, c.m_Height) << c.m_Y0 << " " << c.m_Y1;
        EXPECT_EQ(rect.m_MinDepth, 0.25f);
        EXPECT_EQ(rect.m_MaxDepth, 0.75f);
        EXPECT_TRUE(rect.m_IsChanged);
    }

    CHmsViewRect rect;
    rect.m_Left = 0;
    rect.m_Top = 0;
    rect.m_Width = 320;
    rect.m_Height = 240;
    // The inverse conversion: X1 = 1 - 2 * Left / 639 and X0 = X1 - 2 * Width / 640. Left 0 with
    // width 320 gives X1 = 1 and X0 = 0; Left 639 gives X1 = -1.
    viewport->PixelsToRect(rect);
    EXPECT_FLOAT_EQ(rect.m_X1, 1.f);
    EXPECT_FLOAT_EQ(rect.m_Y1, 1.f);
    EXPECT_FLOAT_EQ(rect.m_X0, 0.f);
    EXPECT_FLOAT_EQ(rect.m_Y0, 0.f);
    rect.m_Left = 639;
    rect.m_Top = 479;
    viewport->PixelsToRect(rect);
    EXPECT_FLOAT_EQ(rect.m_X1, -1.f);
    EXPECT_FLOAT_EQ(rect.m_Y1, -1.f);
}

TEST_F(VisionRenderTargetTest, ModelViewAndProjectionMatrices)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    CHmsView view;
    view.m_InverseLocation.m_Trans = {1.f, 2.f, 3.f};
    view.m_IsChanged = false;
    // UpdateView builds the matrix from m_InverseLocation and marks the view as changed.
    viewport->UpdateView(view);
    // Row-vector form: the translation is the last row.
    EXPECT_EQ(view.m_Matrix.GetRow(3).x, 1.f);
    EXPECT_EQ(view.m_Matrix.GetRow(3).y, 2.f);
    EXPECT_EQ(view.m_Matrix.GetRow(3).z, 3.f);
    EXPECT_EQ(view.m_Matrix.GetColumn(3).x, 0.f);
    EXPECT_TRUE(view.m_IsChanged);

    CHmsModelState model;
    model.m_WorldLocation.m_Trans = {-4.f, 5.f, 6.f};
    model.m_IsChanged = false;
    // Works the same way for the model state, using its world location.
    viewport->UpdateModel(model);
    EXPECT_EQ(model.m_Matrix.GetRow(3).x, -4.f);
    EXPECT_TRUE(model.m_IsChanged);

    GmFrustum frustum{};
    frustum.SetPerspective(-1.f, -0.75f, 1.f, 0.75f, 2.f, 100.f);
    // A new viewport starts with the x mirror on. It is switched off here to get the unmirrored
    // reference matrix.
    EXPECT_TRUE(viewport->m_ProjectionMirrorX) << "the screen pass mirrors x";
    viewport->m_ProjectionMirrorX = false;
    CHmsProjectionMatrix plain;
    viewport->UpdateProjection(plain, frustum);
    // Depth 0 at the near plane, 1 at the far plane.
    const GmVec4 depth = plain.m_Matrix.GetRow(2);
    // With row 2 as (.., .., z, w), the depth at distance d is (z * d + w) / d. It must be 0 at
    // near distance 2 and 1 at far distance 100.
    EXPECT_NEAR((depth.z * 2.f + depth.w) / 2.f, 0.f, 1e-6f);
    EXPECT_NEAR((depth.z * 100.f + depth.w) / 100.f, 1.f, 1e-6f);
    GmMat4 transposed;
    transposed.SetTranspose(plain.m_Matrix);
    // The stored transposed copy must match the transpose of the matrix.
    EXPECT_EQ(plain.m_Transposed, transposed);

    viewport->m_ProjectionMirrorX = true;
    CHmsProjectionMatrix mirrored;
    viewport->UpdateProjection(mirrored, frustum);
    // Mirroring x negates the first four elements and leaves the next four alone. Mirroring y does
    // the opposite.
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(mirrored.m_Matrix.m[i], -plain.m_Matrix.m[i]);
        EXPECT_EQ(mirrored.m_Matrix.m[4 + i], plain.m_Matrix.m[4 + i]);
    }
    viewport->m_ProjectionMirrorX = false;
    viewport->m_ProjectionMirrorY = true;
    viewport->UpdateProjection(mirrored, frustum);
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(mirrored.m_Matrix.m[i], plain.m_Matrix.m[i]);
        EXPECT_EQ(mirrored.m_Matrix.m[4 + i], -plain.m_Matrix.m[4 + i]);
    }
}

TEST_F(VisionRenderTargetTest, ReadDepthAt)
{
    // Only the lockable 16-bit depth format: the back buffer's depth is readable.
    SRenderProfile readable = RenderProfilePc2();
    for (u32 format : {RenderFormat_D16, RenderFormat_D24S8, RenderFormat_D24X8, RenderFormat_D32})
        readable.RemoveSupport(format, RenderSupport_DsSurface);
    CVisionViewportDx8* viewport = Make(readable, 640, 480);
    ASSERT_TRUE(viewport->m_IsDepthReadable);
    CRenderSurface* depth = Back().m_Depth.Get();
    ASSERT_NE(depth, nullptr);
    // (0.5, -0.5): column (0.25 x 639) = 159, row (0.75 x 479) = 359.
    const u16 value = 0x4000;
    // A D16 texel is two bytes, so column 159 starts at byte 318 of row 359.
    std::memcpy(depth->GetRow(359) + 159 * 2, &value, sizeof(value));
    // The 16-bit value is scaled by 65535, so 0x4000 reads as 16384 / 65535. The surface is
    // unlocked again after the read.
    EXPECT_FLOAT_EQ(viewport->ReadDepthAt(0.5f, -0.5f), 16384.f / 65535.f);
    EXPECT_FALSE(depth->IsLocked());

    // Coordinates outside -1..1 return the far value 1 without touching the device, as the
    // unchanged call count shows.
    const size_t calls = Device()->GetLog().GetCalls().size();
    for (const auto& [x, y] : {std::pair{2.f, 0.f}, {0.f, -1.5f}})
        EXPECT_EQ(viewport->ReadDepthAt(x, y), 1.f);
    EXPECT_EQ(Device()->GetLog().GetCalls().size(), calls);

    // Pc2 keeps its other depth formats, so its depth is not readable and reads give 1. A profile
    // with no depth needed also gives 1.
    CVisionViewportDx8* unreadable = Make(RenderProfilePc2());
    EXPECT_FALSE(unreadable->m_IsDepthReadable);
    EXPECT_EQ(unreadable->ReadDepthAt(0.f, 0.f), 1.f);
    CVisionViewportDx8* noDepth = Make(RenderProfileNoDepthNeeded());
    EXPECT_EQ(noDepth->ReadDepthAt(0.f, 0.f), 1.f);
}

// Each case starts a device from a startup profile, then checks the dynamic vertex buffer sizes
// and strides, the index-buffer count and the screen-quad vertex buffer. On Pc2 the pure device
// lacks the stride-24 buffer and has one index buffer instead of two.
TEST_F(VisionRenderTargetTest, DynamicBuffersAndScreenQuadPerProcessing)
{
    struct SBuffer
    {
        u32 m_Size;
        u32 m_Stride;
    };
    struct SCase
    {
        SRenderProfile m_Profile;
        bool m_Pure;
        std::vector<SBuffer> m_Vertices;
        u32 m_IndexBuffers;
    };
    SRenderProfile pc1Pure = RenderProfilePc1();
    pc1Pure.m_HalCaps.m_DevCaps |= 0x100000;
    const SCase cases[] = {
        {RenderProfilePc2(), true, {{0x80000, 8}, {0x50000, 72}}, 1},
        {RenderProfilePc2(), false, {{0x80000, 8}, {0x80000, 24}, {0x50000, 72}}, 2},
        {RenderProfilePc0(), false, {{0x80000, 24}, {0x50000, 88}}, 1},
        // Hardware without vertex shaders on a pure device: no shader buffer.
        {pc1Pure, true, {{0x80000, 8}}, 1},
    };
    for (const SCase& c : cases)
    {
        SetRenderStartupProfile(c.m_Profile);
        m_Window->m_SizeX = 640;
        m_Window->m_SizeY = 480;
        // A new viewport for each case. The pure flag is set before Init because the buffers Init
        // makes depend on it.
        m_Viewport = new CVisionViewportDx8;
        m_Viewport->m_DeviceInfo.m_IsPureDevice = c.m_Pure;
        m_Viewport->Init(m_Window.Get());
        ASSERT_NE(m_Viewport->GetDevice(), nullptr);
        const auto& vertices = m_Viewport->m_DynamicVertexBuffers;
        ASSERT_EQ(vertices.size(), c.m_Vertices.size()) << c.m_Profile.m_Name << c.m_Pure;
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            EXPECT_EQ(vertices[i].m_Size, c.m_Vertices[i].m_Size) << c.m_Profile.m_Name << i;
            EXPECT_EQ(vertices[i].m_Stride, c.m_Vertices[i].m_Stride) << c.m_Profile.m_Name << i;
        }
        ASSERT_EQ(m_Viewport->m_DynamicIndexBuffers.size(), c.m_IndexBuffers);
        // The first index buffer has the same size in every case.
        EXPECT_EQ(m_Viewport->m_DynamicIndexBuffers[0].m_Size, 0x20000u);
        // Software processing is back to the device's own setting.
        EXPECT_EQ(Dx8StateCache::GetRenderState(CVisionViewportDx8::State_SoftwareVertexProcessing),
                  m_Viewport->m_DeviceInfo.m_IsSoftVertexProcess ? 1u : 0u);

        // The quad is the last vertex buffer created during Init, so Last finds it.
        const SRenderCall* quad = Device()->GetLog().Last("CreateVertexBuffer");
        ASSERT_NE(quad, nullptr);
        EXPECT_EQ(quad->m_Args[0], 216u);
        EXPECT_EQ(quad->m_Args[1], 0x208u);
        EXPECT_EQ(quad->m_Args[2], 0x244u);
        EXPECT_EQ(quad->m_Args[3], u64(RenderPool_Default));
        EXPECT_NE(m_Viewport->m_QuadVB.Get(), nullptr);
        EXPECT_EQ(m_Viewport->m_QuadVBBytes, 216u);
    }
}

// A command-buffer core is created only if none exists, and it is deleted at the end only in that
// case.
TEST_F(VisionRenderTargetTest, ResourcesComeBackAfterResizeAndRestore)
{
    CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance();
    const bool ownScheduler = scheduler == nullptr;
    if (ownScheduler)
        scheduler = CMwCmdBufferCore::CreateInstance();
    scheduler->GetTimer().StepFixed(100);

    CVisionViewportDx8* viewport = Make(RenderProfilePc2());
    // The push makes a shared depth buffer, which the resize below must release.
    ASSERT_NE(viewport->PushRenderTargetSurfaces(TargetTexture(256, 256), Back().m_Depth.Get()), 0u);
    // The texture is released, so only resources owned by the viewport remain.
    m_Textures.clear();
    // A reset needs every default-pool resource gone: the resize releases
    // the depth buffers, the dynamic buffers and the quad first.
    System()->m_Profile.m_WindowWidth = 800;
    System()->m_Profile.m_WindowHeight = 600;
    m_Window->m_SizeX = 800;
    m_Window->m_SizeY = 600;
    m_Window->m_HasSizeChanged = 1;
    // This resizes the device to 800x600. The back-buffer record is rebuilt at the new size, and
    // the depth buffers are gone.
    viewport->OnWindowChanged();
    ASSERT_FALSE(viewport->m_DeviceInfo.m_IsDeviceLost);
    ASSERT_EQ(viewport->GetRenderTargets().size(), 1u);
    EXPECT_EQ(Back().m_Width, 800u);
    EXPECT_TRUE(viewport->GetDepthBuffers().empty());
    // The top rectangle became the whole new target.
    EXPECT_EQ(viewport->GetTopViewRect()->m_Width, 800u);
    EXPECT_EQ(viewport->GetTopViewRect()->m_Height, 600u);
    EXPECT_NE(viewport->m_QuadVB.Get(), nullptr);

    // Lost: the frame restores instead of drawing, until the device is back.
    System()->m_Profile.m_Faults.m_ResetFailures = 1;
    // A forced reset failure makes ResizeDevice return 0, leaves the device lost and clears every
    // render-target record.
    EXPECT_EQ(viewport->ResizeDevice(), 0u);
    ASSERT_TRUE(viewport->m_DeviceInfo.m_IsDeviceLost);
    EXPECT_TRUE(viewport->GetRenderTargets().empty());
    u32 frames = 0;
    // Capped at 100 calls so that a device that never returns still ends the loop. The test
    // expects 31 restore calls.
    for (; viewport->m_DeviceInfo.m_IsDeviceLost && frames < 100; ++frames)
        viewport->RestoreLostDevice();
    EXPECT_EQ(frames, 31u);
    EXPECT_EQ(viewport->GetRenderTargets().size(), 1u);
    // Restoring remakes the three dynamic vertex buffers that Pc2 uses without a pure device.
    EXPECT_EQ(viewport->m_DynamicVertexBuffers.size(), 3u);
    EXPECT_NE(viewport->m_QuadVB.Get(), nullptr);

    // Released for good: a device made later starts from nothing.
    viewport->ReleaseDevice();
    EXPECT_TRUE(viewport->GetRenderTargets().empty());
    EXPECT_EQ(viewport->m_QuadVB.Get(), nullptr);
    if (ownScheduler)
        CMwCmdBufferCore::DeleteInstance();
}

// StartFullscreen clamps out-of-range settings. Mode index 99 becomes the last mode, word 5
// becomes 1 and refresh index 40 becomes -1, and the present parameters then carry refresh rate 0.
// The back-buffer width comes from the clamped mode's first word.
TEST_F(VisionRenderTargetTest, FullScreenIndicesFromTheSettingsAreClamped)
{
    CVisionViewportDx8* viewport = Make(RenderProfilePc2(), 640, 480);
    const u32 lastMode = static_cast<u32>(viewport->m_DisplayModes.size() - 1);
    viewport->m_FullScreenModeIndex = 99;
    viewport->m_FullScreenModeWord = 5;
    viewport->m_FullScreenRefreshIndex = 40;
    ASSERT_EQ(viewport->StartFullscreen(), 1u);
    EXPECT_EQ(viewport->m_FullScreenModeIndex, lastMode);
    EXPECT_EQ(viewport->m_FullScreenModeWord, 1u);
    EXPECT_EQ(viewport->m_FullScreenRefreshIndex, -1);
    EXPECT_EQ(viewport->m_PresentParams.m_BackBufferWidth, viewport->m_DisplayModes[lastMode].m_Words[0]);
    EXPECT_EQ(viewport->m_PresentParams.m_FullScreenRefreshRate, 0u);
    viewport->StopFullscreen();
}

// Window procedure for the test window class; it forwards every message to the platform default.
std::intptr_t QuietProc(PlatformWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                        std::intptr_t lParam)
{
    return PlatformDefWindowProc(window, message, wParam, lParam);
}

TEST_F(VisionRenderTargetTest, FullScreenKeepsTheWindowStyleAndPlace)
{
    // A real window at (30, 40), sized 640x480, so StartFullscreen has a style and a position to
    // save.
    ASSERT_TRUE(PlatformRegisterWindowClass("VisionRenderTargetTest", QuietProc));
    PlatformWindowHandle handle = PlatformCreateWindow("VisionRenderTargetTest", "test", 30, 40, 640, 480);
    ASSERT_NE(handle, nullptr);
    PlatformShowWindow(handle);
    m_Window->SetHwnd(handle);
    CVisionViewportDx8* viewport = Make(RenderProfilePc2(), 640, 480);
    const u32 windowed = PlatformGetWindowStyle(handle);
    EXPECT_EQ(windowed, PlatformStyle_Visible | PlatformStyle_Caption);

    ASSERT_EQ(viewport->StartFullscreen(), 1u);
    // No caption or frame, maximised in place.
    EXPECT_EQ(PlatformGetWindowStyle(handle), PlatformStyle_Visible | PlatformStyle_Maximize);
    // StartFullscreen saves the windowed style and the window's top-left corner. StopFullscreen
    // restores both, and the size returns to 640x480.
    EXPECT_EQ(viewport->m_SavedWindowStyle, windowed);
    EXPECT_EQ(viewport->m_SavedWindowRect.m_X, 30);
    EXPECT_EQ(viewport->m_SavedWindowRect.m_Y, 40);

    viewport->StopFullscreen();
    EXPECT_EQ(PlatformGetWindowStyle(handle), windowed);
    SPlatformWindowRect rect;
    ASSERT_TRUE(PlatformGetWindowRect(handle, rect));
    EXPECT_EQ(rect.m_X, 30);
    EXPECT_EQ(rect.m_Y, 40);
    EXPECT_EQ(rect.m_Width, 640u);
    EXPECT_EQ(rect.m_Height, 480u);

    // The viewport is dropped before its window is destroyed and the class is unregistered.
    m_Viewport = nullptr;
    PlatformDestroyWindow(handle);
    PlatformUnregisterWindowClass("VisionRenderTargetTest");
}
} // namespace

namespace
{
// The window node copies its client size only at its first per-frame update;
// a viewport made before that reads the size from the window itself.
TEST_F(VisionRenderTargetTest, DeviceTakesTheClientSizeFromTheWindowBeforeItsNodeHasIt)
{
    // The window's client area is 320x240 while the node's size fields are 0, so Init must read
    // the size from the window itself. The profile uses the same size.
    ASSERT_TRUE(PlatformRegisterWindowClass("VisionRenderTargetTest", QuietProc));
    PlatformWindowHandle handle = PlatformCreateWindow("VisionRenderTargetTest", "test", 0, 0, 320, 240);
    ASSERT_NE(handle, nullptr);
    m_Window->SetHwnd(handle);
    SRenderProfile profile = RenderProfilePc2();
    profile.m_WindowWidth = 320;
    profile.m_WindowHeight = 240;
    SetRenderStartupProfile(profile);
    m_Window->m_SizeX = 0;
    m_Window->m_SizeY = 0;
    m_Viewport = new CVisionViewportDx8;
    m_Viewport->Init(m_Window.Get());
    CVisionViewportDx8* viewport = m_Viewport.Get();
    EXPECT_EQ(viewport->m_ClientWidth, 320u);
    EXPECT_EQ(viewport->m_ClientHeight, 240u);
    EXPECT_NE(viewport->GetDevice(), nullptr);
    EXPECT_FALSE(viewport->m_DisplayModes.empty());

    // Same cleanup order as in the previous test.
    m_Viewport = nullptr;
    PlatformDestroyWindow(handle);
    PlatformUnregisterWindowClass("VisionRenderTargetTest");
}
} // namespace
