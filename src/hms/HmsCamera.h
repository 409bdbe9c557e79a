// CHmsCamera: the point object from which a viewport draws. It has a place
// in a zone, a perspective or orthographic frustum, a draw rectangle inside
// the window, clear settings, a visibility mask, and it follows portals when
// it moves through them.
//
// The location written during a frame (NextLocation, SetLocation) becomes
// the location at the camera's next update (per-frame buffer 32), before
// the viewport's render command (buffer 35) draws from it. Switched on, the
// camera joins its viewport's camera list once; switched off it stays listed
// and is skipped; destroyed it leaves the list. A viewport that dies first
// clears the camera's viewport pointer.
//
// The three clear members (ClearColorEnable, ClearColor, ClearZBuffer) read
// and write the viewport's frame clear record, shared by all its cameras;
// the camera's own clear record is the one handed to the renderer's camera
// begin.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmIso4.h"
#include "geometry/GmRect.h"
#include "geometry/GmVec3.h"
#include "hms/HmsPoc.h"
#include "hms/HmsViewRecords.h"

#include <memory>

class CHmsCameraDrawer;
class CHmsViewport;
class CSystemWindow;
struct GmRay;

// The renderer's viewport of a system window, made when the window has none;
// installed by the renderer. Null (the default) answers no viewport.
using HmsWindowViewportHook = CHmsViewport* (*)(CSystemWindow* window);
void HmsSetWindowViewportHook(HmsWindowViewportHook hook);
HmsWindowViewportHook HmsGetWindowViewportHook();

class CHmsCamera : public CHmsPoc
{
    MW_DECLARE_CLASS(CHmsCamera, 0x06001000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_IsEnable = ClassId + 0x0,
        Member_NextLocation = ClassId + 0x1,
        Member_ResetLocation = ClassId + 0x2,
        Member_ClearColorEnable = ClassId + 0x3,
        Member_ClearColor = ClassId + 0x4,
        Member_UseZBuffer = ClassId + 0x5,
        Member_ClearZBuffer = ClassId + 0x6,
        Member_DrawRectMin = ClassId + 0x7,
        Member_DrawRectMax = ClassId + 0x8,
        Member_NearZ = ClassId + 0x9,
        Member_FarZ = ClassId + 0xA,
        Member_FovY = ClassId + 0xB,
        Member_RatioXY = ClassId + 0xC,
    };
    static constexpr u32 OwnMemberCount = 13;

    // Called by the frame pass instead of drawing the camera while the
    // viewport's texture rendering is on.
    using CustomDrawCallback = void (*)(void* target, CHmsCameraDrawer* drawer);

    CHmsCamera();
    // Frees the drawer and leaves the viewport's camera list.
    ~CHmsCamera() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // ---- Point object ----
    // The next location: the frame pass draws from what was written this frame.
    const GmIso4& GetLocation() const override;
    // NextLocation = location; the moved flag set.
    void SetLocation(const GmIso4& location) override;
    // Moves at once: zone, NextLocation and location, inverse location.
    void SetZoneAndLocation(CHmsZone* zone, const GmIso4& location) override;
    // Location = NextLocation; the crossing pass when moved.
    void Update() override;
    // Installs the update, joins the viewport's camera list once, enabled.
    void SwitchOn() override;
    // Uninstalls the update, disabled; stays listed.
    void SwitchOff() override;
    void OnPortalCrossed(CHmsPortal* portal) override;

    // ---- Viewport ----
    // Stores the viewport (not counted); the ratio from its device size.
    void SetViewport(CHmsViewport* viewport);
    // SetViewport with the viewport that the window hook answers (none
    // without a hook).
    void SetViewportForWindow(CSystemWindow* window);
    CHmsViewport* GetViewport() const { return m_Viewport; }
    // The viewport dies or lets the camera go: forgets it, and the drawer
    // it made, without leaving its lists.
    void ForgetViewport();

    // ---- Frustum and rectangle ----
    void SetDrawRect(f32 x0, f32 y0, f32 x1, f32 y1);
    const GmRect& GetDrawRect() const { return m_DrawRect; }
    // Degrees, taken as given: perspective of that vertical angle with the
    // current ratio (an orthographic frustum first becomes perspective).
    void SetFovY(f32 degrees);
    void SetFrustum(const GmFrustum& frustum) { m_Frustum = frustum; }
    const GmFrustum& GetFrustum() const { return m_Frustum; }
    // x extent over y extent.
    f32 GetRatio() const;
    bool DoesRatioFollowViewport() const { return m_RatioFollowsViewport; }
    void SetRatioFollowsViewport(bool follows) { m_RatioFollowsViewport = follows; }

    // The ray from the camera through the near-depth point of a normalised
    // screen position, in zone space.
    void GetPickRay(f32 screenX, f32 screenY, GmRay& ray) const;
    // The zone-space offset that a screen displacement makes at a depth.
    void GetScreenOffset(f32 screenX, f32 screenY, f32 depth, GmVec3& offset) const;

    // ---- Drawing by callback ----
    void SetCustomDraw(CustomDrawCallback callback, void* target)
    {
        m_CustomDraw = callback;
        m_CustomDrawTarget = target;
    }
    bool HasCustomDraw() const { return m_CustomDraw != nullptr && m_CustomDrawTarget != nullptr; }
    CustomDrawCallback GetCustomDraw() const { return m_CustomDraw; }
    void* GetCustomDrawTarget() const { return m_CustomDrawTarget; }
    // The drawer the viewport makes for this camera, made on first use and
    // kept; none without a viewport.
    CHmsCameraDrawer* GetDrawer();

    const GmIso4& GetCurrentLocation() const { return GetOwnLocation(); }
    const GmIso4& GetInverseLocation() const { return m_InverseLocation; }
    bool IsEnabled() const { return m_IsEnable != 0; }

    u32 m_IsEnable = 1;
    GmIso4 m_NextLocation;
    u32 m_UseZBuffer = 1;
    GmFrustum m_Frustum{};
    // Handed to the renderer's camera begin: nothing cleared, colour (0, 0, 0, 1).
    SHmsClearRecord m_Clear{0, 0, 0, 0.f, 0.f, 0.f, 1.f};
    // Which items the corpus pass draws: mask 0 shows everything.
    u8 m_VisibilityMask = 0;
    u8 m_Select = 0;

private:
    void ResetLocation();
    void RecomputeInverse() { m_InverseLocation.SetInverse(GetOwnLocation()); }
    // Rebuilds the perspective frustum from its slopes and the given depths.
    void SetDepths(f32 nearZ, f32 farZ);

    CHmsViewport* m_Viewport = nullptr; // not counted
    GmIso4 m_InverseLocation;
    bool m_RatioFollowsViewport = true;
    CustomDrawCallback m_CustomDraw = nullptr;
    void* m_CustomDrawTarget = nullptr;
    std::unique_ptr<CHmsCameraDrawer> m_Drawer;
    GmRect m_DrawRect{-1.f, -1.f, 1.f, 1.f};
};
