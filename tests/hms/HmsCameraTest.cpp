/*
 * Checks how the scene camera behaves: its member record and defaults, clamping of the frustum
 * members, clear members that read and write the viewport's clear record rather than the camera's,
 * the draw rect, and the camera list kept through switching on and off. It also checks that a
 * written location waits for the frame update, that the ratio follows the viewport, how the camera
 * and viewport let each other go in either order of destruction, the drawer, pick rays and screen
 * offsets, and the window-to-viewport hook. The Camera fixture gives a scheduler and a 640 x 480
 * test viewport with the camera bound to it. SetF32, SetU32 and Moved are small helpers that write
 * members by id and build translations.
 */
#include "foundation/MwMemberTestUtil.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "geometry/GmRay.h"
#include "hms/HmsTestViewport.h"
#include "hms/HmsZone.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using C = CHmsCamera;

// Copies the value into a local so that MemberSet can take its address. It returns MemberSet's
// status, MwParam_Ok on success.
u32 SetF32(CHmsCamera& camera, u32 id, f32 v)
{
    return MemberSet(camera, id, &v);
}

u32 SetU32(CHmsCamera& camera, u32 id, u32 v)
{
    return MemberSet(camera, id, &v);
}

// Builds an identity rotation with only a translation, so tests can read location.m_Trans.
GmIso4 Moved(f32 x, f32 y, f32 z)
{
    GmIso4 location = GmIso4Identity;
    location.SetTranslation(x, y, z);
    return location;
}

// A camera on a 640 x 480 viewport, on a scheduler.
class Camera : public CSchedulerFixture
{
protected:
    // Binding in the constructor means each test starts with a camera that has a viewport but is
    // not yet switched on.
    Camera() { m_Camera->SetViewport(m_View.Get()); }

    CMwNodRef<CHmsTestViewport> m_View{new CHmsTestViewport};
    CMwNodRef<CHmsCamera> m_Camera{new CHmsCamera};
};

TEST_F(Camera, RecordAndDefaults)
{
    // The class id and member layout are fixed: 17 members, with IsEnable at index 4 and RatioXY
    // at index 16.
    EXPECT_EQ(C::ClassId, 0x06001000u);
    EXPECT_TRUE(m_Camera->IsKindOf(CHmsPoc::ClassId));
    EXPECT_EQ(m_Camera->GetMemberCount(), 17u);
    EXPECT_EQ(m_Camera->GetMemberId(4), C::Member_IsEnable);
    EXPECT_EQ(m_Camera->GetMemberId(16), C::Member_RatioXY);

    CMwNodRef<CHmsCamera> fresh(new CHmsCamera);
    const GmFrustum& frustum = fresh->GetFrustum();
    // The default 60-degree field of view gives a top slope of tan(30°) ≈ 0.5774. With ratio 1,
    // the left slope is its negative.
    const f32 slope = std::tan(30.f * 3.14159265f / 180.f);
    EXPECT_NEAR(frustum.m_MaxSlopeY, slope, 1e-6f);
    EXPECT_NEAR(frustum.m_MinSlopeX, -slope, 1e-6f);
    EXPECT_EQ(fresh->GetViewport(), nullptr);
    EXPECT_EQ(MemberGet<u32>(*fresh, C::Member_IsEnable), 1u);
    EXPECT_EQ(MemberGet<u32>(*fresh, C::Member_UseZBuffer), 1u);
    EXPECT_EQ(MemberGet<f32>(*fresh, C::Member_NearZ), 0.5f);
    EXPECT_EQ(MemberGet<f32>(*fresh, C::Member_FarZ), 1500.f);
    EXPECT_NEAR(MemberGet<f32>(*fresh, C::Member_FovY), 60.f, 1e-4f);
    EXPECT_NEAR(MemberGet<f32>(*fresh, C::Member_RatioXY), 1.f, 1e-6f);
    EXPECT_EQ(MemberGet<GmVec2>(*fresh, C::Member_DrawRectMin).x, -1.f);
    EXPECT_EQ(MemberGet<GmVec2>(*fresh, C::Member_DrawRectMax).y, 1.f);
    EXPECT_EQ(MemberGet<GmIso4>(*fresh, C::Member_NextLocation).m_Trans.x, 0.f);
    // The camera's own clear record clears nothing.
    EXPECT_EQ(fresh->m_Clear.m_ClearColor + fresh->m_Clear.m_ClearDepth + fresh->m_Clear.m_ClearStencil, 0u);
    EXPECT_EQ(fresh->m_Clear.m_Alpha, 1.f);
    // The clear members need a viewport.
    CMwMemberPath path(1);
    path.SetFromMemberIds({C::Member_ClearZBuffer});
    CMwValueHolder out;
    // With no viewport the clear member fails with MwParam_NullOrRange instead of falling back to
    // the camera's own record.
    EXPECT_EQ(fresh->ParamGet(&path, &out), MwParam_NullOrRange);
}

TEST_F(Camera, FrustumMembers)
{
    // Each case writes one member and reads back the value after clamping.
    struct SCase
    {
        u32 m_Id;
        f32 m_Written;
        u32 m_ReadId;
        f32 m_Read;
    };
    // FovY is held to 0.01..180. NearZ 2000 becomes 1499.99, just under the far plane of 1500.
    // FarZ 0 becomes 0.51, just over the near plane of 0.5. Cases run on the state the previous
    // case left, so FarZ is clamped against the restored near of 0.5.
    const SCase cases[] = {
        {C::Member_FovY, 200.f, C::Member_FovY, 180.f}, {C::Member_FovY, 0.f, C::Member_FovY, 0.01f},
        {C::Member_FovY, 90.f, C::Member_FovY, 90.f},   {C::Member_NearZ, 2000.f, C::Member_NearZ, 1499.99f},
        {C::Member_NearZ, 0.5f, C::Member_NearZ, 0.5f}, {C::Member_FarZ, 0.f, C::Member_FarZ, 0.51f},
        {C::Member_FarZ, 800.f, C::Member_FarZ, 800.f}, {C::Member_RatioXY, 2.f, C::Member_RatioXY, 2.f},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(SetF32(*m_Camera, c.m_Id, c.m_Written), MwParam_Ok);
        // On failure the message shows the member id in hex and the value written.
        EXPECT_NEAR(MemberGet<f32>(*m_Camera, c.m_ReadId), c.m_Read, 1e-4f)
            << std::hex << c.m_Id << " " << c.m_Written;
    }

    // Ratio 4/3 with 90 degrees: slopes top 1, right 1.3333.
    SetF32(*m_Camera, C::Member_RatioXY, 4.f / 3.f);
    // At 90° the top and bottom slopes are tan(45°) = ±1. The side slopes are 1 × 4/3 ≈ ±1.3333.
    SetF32(*m_Camera, C::Member_FovY, 90.f);
    const GmFrustum& frustum = m_Camera->GetFrustum();
    EXPECT_NEAR(frustum.m_MaxSlopeY, 1.f, 1e-6f);
    EXPECT_NEAR(frustum.m_MinSlopeY, -1.f, 1e-6f);
    EXPECT_NEAR(frustum.m_MaxSlopeX, 1.3333f, 1e-4f);
    EXPECT_NEAR(frustum.m_MinSlopeX, -1.3333f, 1e-4f);

    // An orthographic camera reads no angle and becomes perspective over its
    // box's depths when given one.
    GmFrustum ortho{};
    // The box's 4 by 2 cross-section gives ratio 2. Its depths 10 ± 5 become near 5 and far 15
    // once an angle is set.
    ortho.SetOrtho({{0.f, 0.f, 10.f}, {4.f, 2.f, 5.f}});
    m_Camera->SetFrustum(ortho);
    EXPECT_EQ(MemberGet<f32>(*m_Camera, C::Member_FovY), 0.f);
    EXPECT_EQ(MemberGet<f32>(*m_Camera, C::Member_RatioXY), 2.f);
    SetF32(*m_Camera, C::Member_FovY, 90.f);
    EXPECT_FALSE(m_Camera->GetFrustum().IsOrtho());
    EXPECT_EQ(m_Camera->GetFrustum().m_Near, 5.f);
    EXPECT_EQ(m_Camera->GetFrustum().m_Far, 15.f);
    // At 90° with ratio 2, the right slope is 1 × 2 = 2.
    EXPECT_NEAR(m_Camera->GetFrustum().m_MaxSlopeX, 2.f, 1e-6f);
}

TEST_F(Camera, ClearMembersAddressTheViewportRecord)
{
    // A second camera on the same viewport sees every write, which shows the members address the
    // viewport's shared record.
    CMwNodRef<CHmsCamera> other(new CHmsCamera);
    other->SetViewport(m_View.Get());
    SHmsClearRecord& clear = m_View->m_Clear;

    // ClearZBuffer writes both the depth and the stencil flags: 0 clears both, and 1 sets both, so
    // their sum is 2.
    SetU32(*m_Camera, C::Member_ClearZBuffer, 0);
    EXPECT_EQ(clear.m_ClearDepth + clear.m_ClearStencil, 0u);
    EXPECT_EQ(MemberGet<u32>(*other, C::Member_ClearZBuffer), 0u);
    SetU32(*m_Camera, C::Member_ClearZBuffer, 1);
    EXPECT_EQ(clear.m_ClearDepth + clear.m_ClearStencil, 2u);
    // Either flag reads as set.
    clear.m_ClearDepth = 0;
    // A read answers 1 when either flag is still set.
    EXPECT_EQ(MemberGet<u32>(*other, C::Member_ClearZBuffer), 1u);

    SetU32(*other, C::Member_ClearColorEnable, 0);
    EXPECT_EQ(clear.m_ClearColor, 0u);
    const f32 blue = 0.75f;
    // ClearColor is indexed, and index 2 writes m_Blue. The other components keep the viewport's
    // values, 0.4 at index 0.
    MemberSet(*m_Camera, C::Member_ClearColor, &blue, {2});
    EXPECT_EQ(clear.m_Blue, 0.75f);
    EXPECT_EQ(MemberGet<f32>(*other, C::Member_ClearColor, {0}), 0.4f);
    // The camera's own record is untouched.
    EXPECT_EQ(m_Camera->m_Clear.m_Blue, 0.f);
}

TEST_F(Camera, DrawRectMembers)
{
    // DrawRectMin takes a whole vector. DrawRectMax written at index 0 changes only x1, so y1
    // keeps its default of 1.
    const GmVec2 corner{-0.5f, 0.f};
    MemberSet(*m_Camera, C::Member_DrawRectMin, &corner);
    const f32 x1 = 0.25f;
    MemberSet(*m_Camera, C::Member_DrawRectMax, &x1, {0});
    EXPECT_EQ(m_Camera->GetDrawRect().m_X0, -0.5f);
    EXPECT_EQ(m_Camera->GetDrawRect().m_Y0, 0.f);
    EXPECT_EQ(m_Camera->GetDrawRect().m_X1, 0.25f);
    EXPECT_EQ(m_Camera->GetDrawRect().m_Y1, 1.f);
    EXPECT_NEAR(MemberGet<f32>(*m_Camera, C::Member_DrawRectMin, {0xFFFFFFFFu}), 0.5f, 1e-6f);
}

TEST_F(Camera, SwitchingOnListsOnceAndSwitchingOffKeepsIt)
{
    // The second SwitchOn adds no second entry and calls no second hook. The command goes to the
    // point-objects scheme buffer and is installed.
    m_Camera->SwitchOn();
    m_Camera->SwitchOn();
    ASSERT_EQ(m_View->GetCameras().GetCount(), 1u);
    EXPECT_EQ(m_View->m_CameraHooks.size(), 1u);
    EXPECT_EQ(m_Camera->GetCommand()->GetBuffer(), m_Core->GetSchemeBuffer(EMwScheme_PointObjects));
    EXPECT_TRUE(m_Camera->GetCommand()->IsInstalled());

    // SwitchOff keeps the camera in the list but disables it and uninstalls its command. Switching
    // on again reuses the same entry.
    m_Camera->SwitchOff();
    EXPECT_EQ(m_View->GetCameras().GetCount(), 1u);
    EXPECT_FALSE(m_Camera->IsEnabled());
    EXPECT_FALSE(m_Camera->GetCommand()->IsInstalled());
    m_Camera->SwitchOn();
    EXPECT_TRUE(m_Camera->IsEnabled());
    EXPECT_EQ(m_View->GetCameras().GetCount(), 1u);

    // Destroyed, it leaves the list.
    m_Camera.Reset();
    EXPECT_EQ(m_View->GetCameras().GetCount(), 0u);
    EXPECT_FALSE(m_View->m_CameraHooks.back().m_Added);
}

TEST_F(Camera, NextLocationTakesEffectAtTheUpdateBeforeTheFrameDraws)
{
    // Initialising the viewport and marking the device present let the frames reach drawing, which
    // records BeginCamera.
    m_View->Init(nullptr);
    m_View->m_DeviceInfo.m_IsDeviceLost = false;
    m_Camera->SwitchOn();
    const GmIso4 next = Moved(1.f, 2.f, 3.f);
    // Writing NextLocation changes GetLocation at once, while the current location stays identity
    // until the update.
    MemberSet(*m_Camera, C::Member_NextLocation, &next);
    // The frame pass reads the next location; the current one waits.
    EXPECT_EQ(m_Camera->GetLocation().m_Trans.x, 1.f);
    EXPECT_EQ(m_Camera->GetCurrentLocation().m_Trans.x, 0.f);

    // After the frames the current location is (1, 2, 3). With no rotation, the inverse is the
    // negated translation, so its z is -3.
    Frame(10);
    EXPECT_EQ(m_Camera->GetCurrentLocation().m_Trans.z, 3.f);
    EXPECT_EQ(m_Camera->GetInverseLocation().m_Trans.z, -3.f);
    // The render command of the same frame drew from it.
    const SHmsRecordedCall* begin = m_View->Find("BeginCamera");
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->m_View.m_Location.m_Trans.y, 2.f);

    // SetLocation waits for the update; SetZoneAndLocation moves at once.
    m_Camera->SetLocation(Moved(5.f, 0.f, 0.f));
    EXPECT_EQ(m_Camera->GetCurrentLocation().m_Trans.x, 1.f);
    // IsMoved stays true while a written location waits for the update.
    EXPECT_TRUE(m_Camera->IsMoved());
    CHmsZone zone;
    // SetZoneAndLocation sets the zone, current, next and inverse locations together.
    m_Camera->SetZoneAndLocation(&zone, Moved(7.f, 0.f, 0.f));
    EXPECT_EQ(m_Camera->GetZone(), &zone);
    EXPECT_EQ(m_Camera->GetCurrentLocation().m_Trans.x, 7.f);
    EXPECT_EQ(m_Camera->GetLocation().m_Trans.x, 7.f);
    EXPECT_EQ(m_Camera->GetInverseLocation().m_Trans.x, -7.f);
    Frame(10);
    EXPECT_FALSE(m_Camera->IsMoved());

    // ResetLocation takes no data and returns the location to identity.
    MemberSet(*m_Camera, C::Member_ResetLocation, nullptr);
    EXPECT_EQ(m_Camera->GetLocation().m_Trans.x, 0.f);
    // The camera is cleared of the local zone before that zone is destroyed at the end of the test
    // body.
    m_Camera->SwitchOff();
    m_Camera->SetZoneAndLocation(nullptr, GmIso4Identity);
}

TEST_F(Camera, RatioFollowsTheViewportEveryFrame)
{
    CHmsZone zone;
    m_View->Init(nullptr);
    m_Camera->SetZoneAndLocation(&zone, GmIso4Identity);
    m_Camera->SwitchOn();
    // The left half of 640 x 480 is 320 x 480. Each frame sets the ratio to 320 / 480 = 2/3,
    // overriding the 3 written here.
    m_Camera->SetDrawRect(-1.f, -1.f, 0.f, 1.f); // the left half of 640 x 480
    SetF32(*m_Camera, C::Member_RatioXY, 3.f);
    Frame(10);
    EXPECT_NEAR(MemberGet<f32>(*m_Camera, C::Member_RatioXY), 2.f / 3.f, 1e-6f);
    // A camera that keeps its own ratio.
    m_Camera->SetRatioFollowsViewport(false);
    SetF32(*m_Camera, C::Member_RatioXY, 3.f);
    Frame(10);
    EXPECT_EQ(MemberGet<f32>(*m_Camera, C::Member_RatioXY), 3.f);
    m_Camera->SwitchOff();
    m_Camera->SetZoneAndLocation(nullptr, GmIso4Identity);
}

TEST_F(Camera, CameraOutlivingItsViewport)
{
    // Destroying the viewport under a switched-on camera clears the camera's viewport pointer.
    m_Camera->SwitchOn();
    m_View.Reset();
    EXPECT_EQ(m_Camera->GetViewport(), nullptr);
    // Its destruction no longer reaches the viewport (ASan watches).
    m_Camera.Reset();
}

// A camera given the viewport but never switched on is not in its camera
// list; the viewport still lets it go when it dies first (ASan watches the
// camera's destruction), and a camera moved to another viewport leaves the
// first one's list.
TEST_F(Camera, NeverSwitchedOnCameraOutlivingItsViewport)
{
    // SetViewport alone makes a drawer but does not list the camera. The viewport's destruction
    // still clears both the viewport and the drawer of this camera and of m_Camera.
    CMwNodRef<CHmsCamera> idle(new CHmsCamera);
    idle->SetViewport(m_View.Get());
    ASSERT_NE(idle->GetDrawer(), nullptr);
    EXPECT_EQ(m_View->GetCameras().GetCount(), 0u);
    m_View.Reset();
    EXPECT_EQ(idle->GetViewport(), nullptr);
    EXPECT_EQ(idle->GetDrawer(), nullptr);
    EXPECT_EQ(m_Camera->GetViewport(), nullptr);
    idle.Reset();
    m_Camera.Reset();

    CMwNodRef<CHmsTestViewport> first(new CHmsTestViewport);
    CMwNodRef<CHmsTestViewport> second(new CHmsTestViewport);
    CMwNodRef<CHmsCamera> moved(new CHmsCamera);
    moved->SetViewport(first.Get());
    moved->SwitchOn();
    ASSERT_EQ(first->GetCameras().GetCount(), 1u);
    // Moving a switched-on camera removes it from the first viewport's list. Destroying the first
    // viewport then leaves the camera bound to the second.
    moved->SetViewport(second.Get());
    EXPECT_EQ(first->GetCameras().GetCount(), 0u);
    first.Reset();
    EXPECT_EQ(moved->GetViewport(), second.Get());
    second.Reset();
    EXPECT_EQ(moved->GetViewport(), nullptr);
}

// Emptying the camera list lets its cameras go too: none keeps a pointer to
// the viewport, so none reaches it after it dies.
TEST_F(Camera, RemovingAllCamerasDetachesThem)
{
    CMwNodRef<CHmsCamera> other(new CHmsCamera);
    other->SetViewport(m_View.Get());
    m_Camera->SwitchOn();
    other->SwitchOn();
    ASSERT_EQ(m_View->GetCameras().GetCount(), 2u);
    // CamerasRemoveAll empties both lists and clears each camera's viewport pointer, so the
    // viewport can go before its cameras.
    m_View->CamerasRemoveAll();
    EXPECT_EQ(m_View->GetCameras().GetCount(), 0u);
    EXPECT_EQ(m_Camera->GetViewport(), nullptr);
    EXPECT_EQ(other->GetViewport(), nullptr);
    EXPECT_EQ(m_View->GetAttachedCameras().GetCount(), 0u);
    m_View.Reset();
    other.Reset();
}

TEST_F(Camera, DrawerMadeOnceAndFreedWithTheCamera)
{
    // Only one drawer is made however often it is asked for, and destroying the camera deletes it.
    // A camera without a viewport has none.
    CHmsCameraDrawer* drawer = m_Camera->GetDrawer();
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(m_Camera->GetDrawer(), drawer);
    EXPECT_EQ(m_View->m_DrawersMade, 1u);
    m_Camera.Reset();
    EXPECT_EQ(m_View->m_DrawersDeleted, 1u);

    CMwNodRef<CHmsCamera> unbound(new CHmsCamera);
    EXPECT_EQ(unbound->GetDrawer(), nullptr);
}

TEST_F(Camera, PickRayAndScreenOffset)
{
    SetF32(*m_Camera, C::Member_RatioXY, 1.f);
    SetF32(*m_Camera, C::Member_FovY, 90.f);
    // The camera sits at z = -10 with no rotation, so the ray starts there.
    m_Camera->SetZoneAndLocation(nullptr, Moved(0.f, 0.f, -10.f));
    // The right edge at the near depth 0.5 lies at (0.5, 0, 0.5) in the camera.
    GmRay ray{};
    m_Camera->GetPickRay(1.f, 0.f, ray);
    EXPECT_EQ(ray.m_Origin.z, -10.f);
    // The direction (0.5, 0, 0.5) normalised is (√0.5, 0, √0.5).
    EXPECT_NEAR(ray.m_Direction.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(ray.m_Direction.z, std::sqrt(0.5f), 1e-6f);
    // An offset has no part of the camera's position, and no depth.
    GmVec3 offset{};
    // At depth 10 with 90° and ratio 1, screen x -1 gives -10 and y 0.5 gives 5. The camera's
    // translation plays no part.
    m_Camera->GetScreenOffset(-1.f, 0.5f, 10.f, offset);
    EXPECT_NEAR(offset.x, -10.f, 1e-5f);
    EXPECT_NEAR(offset.y, 5.f, 1e-5f);
    EXPECT_EQ(offset.z, 0.f);
}

// The hook below returns s_WindowViewport and records in s_AskedWindow the window it was asked
// about.
CHmsViewport* s_WindowViewport = nullptr;
CSystemWindow* s_AskedWindow = nullptr;
CHmsViewport* ViewportOfWindow(CSystemWindow* window)
{
    s_AskedWindow = window;
    return s_WindowViewport;
}

TEST_F(Camera, ViewportOfAWindowThroughTheHook)
{
    // Any distinct address serves as the window, since the hook only stores and compares it.
    CSystemWindow* const window = reinterpret_cast<CSystemWindow*>(&s_AskedWindow);
    CMwNodRef<CHmsTestViewport> wide(new CHmsTestViewport(800, 400));

    // No hook: no viewport.
    HmsSetWindowViewportHook(nullptr);
    m_Camera->SetViewportForWindow(window);
    EXPECT_EQ(m_Camera->GetViewport(), nullptr);

    s_WindowViewport = wide.Get();
    HmsSetWindowViewportHook(&ViewportOfWindow);
    m_Camera->SetViewportForWindow(window);
    // The hook is cleared at once so later tests see none. The ratio follows the 800 x 400
    // viewport: 800 / 400 = 2.
    HmsSetWindowViewportHook(nullptr);
    EXPECT_EQ(s_AskedWindow, window);
    EXPECT_EQ(m_Camera->GetViewport(), wide.Get());
    EXPECT_NEAR(MemberGet<f32>(*m_Camera, C::Member_RatioXY), 2.f, 1e-6f);
    m_Camera->SetViewport(nullptr);
}
} // namespace
