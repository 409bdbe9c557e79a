// Overlays on the recording backend: the keep-ratio rectangle moved back
// onto the screen, the per-overlay viewport, depth and clear, the states
// restored after the overlays, and the pick ray of the overlay under the
// picker's point.
#include "VisionDrawListFixture.h"

#include "hms/HmsPicker.h"
#include "hms/HmsZoneOverlay.h"

namespace
{
using VisionOverlay = VisionDrawList;

CMwNodRef<CHmsZoneOverlay> Overlay(f32 x0, f32 y0, f32 x1, f32 y1)
{
    CMwNodRef<CHmsZoneOverlay> overlay = new CHmsZoneOverlay;
    overlay->SetRect(x0, y0, x1, y1);
    return overlay;
}
} // namespace

TEST_F(VisionOverlay, RectangleScaledAboutTheAnchorMovedOntoTheScreenAndClamped)
{
    struct SCase
    {
        const char* m_Name;
        bool m_KeepRatio;
        f32 m_Aspect;
        f32 m_Rect[4];
        f32 m_Anchor[2];
        f32 m_Expected[4];
    };
    const f32 b = (4.f / 3.f + 1.f) / 2.f; // the y scale on 4:3
    const SCase cases[] = {
        {"4:3 whole screen",
         true,
         4.f / 3.f,
         {-1.f, -1.f, 1.f, 1.f},
         {0.f, 0.f},
         {-0.875f, -1.f, 0.875f, 1.f}},
        {"partly off the right edge, moved left",
         true,
         4.f / 3.f,
         {0.6f, -0.2f, 1.2f, 0.2f},
         {0.f, 0.f},
         {0.525f - 0.05f, -0.2f * b, 1.f, 0.2f * b}},
        {"partly off the left edge, moved right",
         true,
         4.f / 3.f,
         {-1.2f, -0.2f, -0.6f, 0.2f},
         {0.f, 0.f},
         {-1.f, -0.2f * b, -0.525f + 0.05f, 0.2f * b}},
        {"about an anchor at the corner",
         true,
         4.f / 3.f,
         {0.f, 0.f, 1.f, 1.f},
         {1.f, 1.f},
         {0.125f, -1.f / 6.f, 1.f, 1.f}},
        {"wider than the screen: clamped",
         true,
         1.f,
         {-2.f, -0.5f, 2.f, 0.5f},
         {0.f, 0.f},
         {-1.f, -0.5f, 1.f, 0.5f}},
        {"free ratio: as it is",
         false,
         4.f / 3.f,
         {0.6f, -0.2f, 1.2f, 0.2f},
         {0.f, 0.f},
         {0.6f, -0.2f, 1.2f, 0.2f}},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CHmsZoneOverlay> overlay = Overlay(c.m_Rect[0], c.m_Rect[1], c.m_Rect[2], c.m_Rect[3]);
        overlay->m_IsFixedRatio = c.m_KeepRatio;
        overlay->m_Anchor = {c.m_Anchor[0], c.m_Anchor[1]};
        f32 r[4];
        CVisionViewportDx8::ComputeOverlayRect(*overlay, c.m_Aspect, r);
        for (u32 i = 0; i < 4; ++i)
            EXPECT_NEAR(r[i], c.m_Expected[i], 1e-5f) << c.m_Name << " corner value " << i;
    }
}

// Each overlay in its pixel viewport with its depth test and clear; after
// the overlays the depth test, culling and fog are as before.
TEST_F(VisionOverlay, ViewportDepthAndClearPerOverlayAndStatesRestored)
{
    CMwNodRef<CHmsZoneOverlay> flat = Overlay(-1.f, -1.f, 0.f, 1.f);
    flat->m_Clear.m_ClearColor = 1;
    flat->m_Clear.m_Red = 1.f;
    CMwNodRef<CHmsZoneOverlay> deep = Overlay(0.f, -1.f, 1.f, 1.f);
    deep->m_UseZBuffer = true;
    CPlugTree* tree = Tree(Shader(0));
    AddCorpus(deep.Get(), tree, 3);

    Dx8StateCache::SetRenderState(RenderState_ZEnable, 1);
    Dx8StateCache::SetRenderState(RenderState_CullMode, 2);
    Device()->ClearRecords();
    V().m_DrawTrace.clear();
    CFastBuffer<CHmsZoneOverlay*> overlays;
    overlays.Add(flat.Get());
    overlays.Add(deep.Get());
    V().RenderOverlays(overlays);

    EXPECT_EQ(StateWrites(RenderState_ZEnable), (std::vector<u32>{0, 1}));
    EXPECT_EQ(StateWrites(RenderState_CullMode), (std::vector<u32>{1, 2}));
    EXPECT_FALSE(Dx8StateCache::IsRenderStateLocked(RenderState_FogEnable));
    // The default view (identity) and projection (the unit box, mirrored in x
    // as the screen pass draws: x = 1 is the left edge, y = 1 the top).
    SRenderMatrix view{};
    SRenderMatrix projection{};
    Device()->GetTransform(RenderTransform_View, view);
    Device()->GetTransform(RenderTransform_Projection, projection);
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(view.m[i], i % 5 == 0 ? 1.f : 0.f) << i;
    EXPECT_EQ(projection.m[0], -1.f);
    EXPECT_EQ(projection.m[5], 1.f);

    // Viewports: x runs from the left pixel column at x = 1.
    std::vector<std::vector<uint64_t>> viewports;
    for (const SRenderCall& call : Device()->GetLog().GetCalls())
        if (call.m_Name == "SetViewport")
            viewports.push_back(call.m_Args);
    ASSERT_EQ(viewports.size(), 2u);
    EXPECT_EQ(viewports[0][0], 319u); // flat: the right half of the pixels
    EXPECT_EQ(viewports[1][0], 0u);
    EXPECT_EQ(viewports[1][2], 320u);

    // Only the first overlay clears, in red.
    ASSERT_EQ(Device()->GetLog().Count("Clear"), 1u);
    const SRenderCall* clear = Device()->GetLog().Last("Clear");
    EXPECT_EQ(clear->m_Args[1], u64(RenderClear_Target));
    EXPECT_EQ(clear->m_Args[2], 0xFFFF0000u);

    // The corpus is drawn at once.
    ASSERT_EQ(V().m_DrawTrace.size(), 1u);
    EXPECT_EQ(V().m_DrawTrace[0].m_Target, tree);
    EXPECT_EQ(V().m_CurrentOverlay, deep.Get());
}

// The picker's point makes the pick ray of an overlay that contains it
// strictly; a point on an edge is outside.
TEST_F(VisionOverlay, PickPointStrictlyInsideGivesTheRay)
{
    struct SCase
    {
        const char* m_Name;
        f32 m_X, m_Y;
        bool m_Inside;
        f32 m_RayX, m_RayY;
    };
    const SCase cases[] = {
        {"inside", 0.75f, 0.5f, true, 0.5f, 0.5f},
        {"right edge", 1.f, 0.f, false, 0.f, 0.f},
        {"left edge", 0.f, 0.f, false, 0.f, 0.f},
        {"bottom edge", 0.5f, -1.f, false, 0.f, 0.f},
    };
    CMwNodRef<CHmsPicker> picker = new CHmsPicker;
    picker->m_IsEnabled = 1;
    V().SetPicker(picker.Get());
    CMwNodRef<CHmsZoneOverlay> overlay = Overlay(0.f, -1.f, 1.f, 1.f);
    CFastBuffer<CHmsZoneOverlay*> overlays;
    overlays.Add(overlay.Get());
    for (const SCase& c : cases)
    {
        picker->m_InputPosInViewport = {c.m_X, c.m_Y};
        V().m_IsPickInRect = !c.m_Inside;
        V().RenderOverlays(overlays);
        EXPECT_EQ(V().m_IsPickInRect, c.m_Inside) << c.m_Name;
        if (!c.m_Inside)
            continue;
        EXPECT_FLOAT_EQ(V().m_PickPoint.x, c.m_RayX) << c.m_Name;
        EXPECT_FLOAT_EQ(V().m_PickPoint.y, c.m_RayY) << c.m_Name;
        EXPECT_FLOAT_EQ(V().m_PickRayPos.x, c.m_RayX) << c.m_Name;
        EXPECT_FLOAT_EQ(V().m_PickRayPos.y, c.m_RayY) << c.m_Name;
        EXPECT_EQ(V().m_PickRayPos.z, -1.f) << c.m_Name;
        EXPECT_EQ(V().m_PickRayDir.x, 0.f);
        EXPECT_EQ(V().m_PickRayDir.y, 0.f);
        EXPECT_EQ(V().m_PickRayDir.z, 1.f);
    }
    V().SetPicker(nullptr);
}
