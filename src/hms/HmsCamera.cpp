/*
 * Implements a camera whose writes go to a next location, which Update copies into the own
 * location before recomputing the inverse and running the moved pass. SetViewport takes the camera
 * off its old viewport, drops the drawer and attaches to the new viewport; GetDrawer then makes a
 * drawer lazily from whichever viewport is current. Members marked ByHandler have no field and
 * pass through VirtualGet and VirtualSet. The clear members there use the viewport's clear record,
 * so without a viewport they answer NullOrRange. Depth and field-of-view writes are clamped, not
 * rejected.
 */
#include "hms/HmsCamera.h"

#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParamStruct.h"
#include "geometry/GmRay.h"
#include "hms/HmsCameraDrawer.h"
#include "hms/HmsViewport.h"
#include "light/GxLightAccess.h"

#include <algorithm>
#include <cmath>
#include <numbers>

MW_REGISTER_CLASS(CHmsCamera, CHmsPoc)

namespace
{
// Plain members are read and written straight through their field; ByHandler members have no field
// (MW_NO_FIELD) and are answered by VirtualGet and VirtualSet.
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
constexpr u32 ByHandler = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;

// The closest the two depths may come, and the narrowest vertical angle.
constexpr f32 MinDepthGap = 0.01f;
// Used only by VirtualSet's FovY case: a written 0 becomes 0.01 and 270 becomes 180.
constexpr f32 MinFovY = 0.01f;
constexpr f32 MaxFovY = 180.f;

// Null by default, so SetViewportForWindow then passes null to SetViewport and the camera is left
// with no viewport.
HmsWindowViewportHook s_WindowViewportHook = nullptr;
} // namespace

void HmsSetWindowViewportHook(HmsWindowViewportHook hook)
{
    s_WindowViewportHook = hook;
}

HmsWindowViewportHook HmsGetWindowViewportHook()
{
    return s_WindowViewportHook;
}

struct CHmsCamera::SMwMembers
{
    using C = CHmsCamera;
    static inline CMwMemberInfo IsEnable =
        MwMemberValue(EMwType_Bool, Member_IsEnable, "IsEnable", MW_FIELD(C, m_IsEnable), "Enable", Plain);
    static inline CMwMemberInfo NextLocation = MwMemberValue(
        EMwType_Iso4, Member_NextLocation, "NextLocation", MW_FIELD(C, m_NextLocation), "Location", Plain);
    static inline CMwMemberInfoAction ResetLocation = MwMemberAction(
        Member_ResetLocation, "ResetLocation", MW_ACTION(C, ResetLocation), "ResetLocation", MwAccess_Write);
    static inline CMwMemberInfo ClearColorEnable = MwMemberValue(
        EMwType_Bool, Member_ClearColorEnable, "ClearColorEnable", MW_NO_FIELD, "ClearColor", ByHandler);
    static inline CMwMemberInfo ClearColor =
        MwMemberValue(EMwType_Color, Member_ClearColor, "ClearColor", MW_NO_FIELD, "ClearColor", ByHandler);
    static inline CMwMemberInfo UseZBuffer = MwMemberValue(EMwType_Bool, Member_UseZBuffer, "UseZBuffer",
                                                           MW_FIELD(C, m_UseZBuffer), "UseZBuffer", Plain);
    static inline CMwMemberInfo ClearZBuffer = MwMemberValue(
        EMwType_Bool, Member_ClearZBuffer, "ClearZBuffer", MW_NO_FIELD, "ClearZBuffer", ByHandler);
    static inline CMwMemberInfoVec2 DrawRectMin =
        MwMemberVec2(Member_DrawRectMin, "DrawRectMin", MW_NO_FIELD, "DrawRectMin", ByHandler);
    static inline CMwMemberInfoVec2 DrawRectMax =
        MwMemberVec2(Member_DrawRectMax, "DrawRectMax", MW_NO_FIELD, "DrawRectMax", ByHandler);
    static inline CMwMemberInfo NearZ =
        MwMemberValue(EMwType_Real, Member_NearZ, "NearZ", MW_NO_FIELD, "NearZ", ByHandler);
    static inline CMwMemberInfo FarZ =
        MwMemberValue(EMwType_Real, Member_FarZ, "FarZ", MW_NO_FIELD, "FarZ", ByHandler);
    static inline CMwMemberInfo FovY =
        MwMemberValue(EMwType_Real, Member_FovY, "FovY", MW_NO_FIELD, "FovY", ByHandler);
    static inline CMwMemberInfo RatioXY =
        MwMemberValue(EMwType_Real, Member_RatioXY, "RatioXY", MW_NO_FIELD, "Width/Height", ByHandler);

    // The static_assert below ties this table's length to OwnMemberCount (13), so adding a member
    // to the table without updating the count fails to compile.
    static inline CMwMemberInfo* Table[] = {
        &IsEnable,   &NextLocation, &ResetLocation, &ClearColorEnable, &ClearColor,
        &UseZBuffer, &ClearZBuffer, &DrawRectMin,   &DrawRectMax,      &NearZ,
        &FarZ,       &FovY,         &RatioXY,
    };
    static_assert(std::size(Table) == OwnMemberCount);
};
MW_REGISTER_MEMBERS(CHmsCamera, CHmsCamera::SMwMembers::Table)

CHmsCamera::CHmsCamera()
{
    m_NextLocation.SetIdentity();
    m_InverseLocation.SetIdentity();
    m_Frustum.SetPerspectiveFov(60.f, 1.f, 0.5f, 1500.f);
}

CHmsCamera::~CHmsCamera()
{
    // The drawer is released before the viewport is told, in the same order SetViewport uses.
    m_Drawer.reset();
    if (m_Viewport)
    {
        // Off the draw list first, then detached, so the viewport keeps no pointer to a destroyed
        // camera.
        m_Viewport->CameraRemove(this);
        m_Viewport->CameraDetach(this);
    }
}

// ---- Point object -------------------------------------------------------------------

const GmIso4& CHmsCamera::GetLocation() const
{
    return m_NextLocation;
}

void CHmsCamera::SetLocation(const GmIso4& location)
{
    m_NextLocation = location;
    // Only the next location changes; the own location follows at the next Update, and the flag
    // marks the camera as moved for that update.
    m_Moved = 1;
}

void CHmsCamera::SetZoneAndLocation(CHmsZone* zone, const GmIso4& location)
{
    CHmsPoc::SetZoneAndLocation(zone, location);
    m_NextLocation = location;
    m_Moved = 1;
    // The base has already placed the camera, so the inverse is rebuilt from the new own location
    // now rather than waiting for Update.
    RecomputeInverse();
}

void CHmsCamera::Update()
{
    // Order matters: the inverse is taken from the location just set, and UpdateWhenMoved then
    // runs on the new location.
    SetOwnLocation(m_NextLocation);
    RecomputeInverse();
    UpdateWhenMoved();
}

void CHmsCamera::SwitchOn()
{
    CHmsPoc::SwitchOn();
    // The HasCamera check keeps the camera listed once, however many times it is switched on.
    if (m_Viewport && !m_Viewport->HasCamera(this))
        m_Viewport->CameraAdd(this);
    m_IsEnable = 1;
}

void CHmsCamera::SwitchOff()
{
    CHmsPoc::SwitchOff();
    // Unlike the destructor, this does not call CameraRemove; the camera stays listed and is only
    // disabled.
    m_IsEnable = 0;
}

void CHmsCamera::OnPortalCrossed(CHmsPortal*)
{
    // Rebuilt from the own location as it stands after the crossing.
    RecomputeInverse();
}

void CHmsCamera::ResetLocation()
{
    // Unlike SetLocation, this does not set m_Moved; the reset reaches the own location at the
    // next Update.
    m_NextLocation.SetIdentity();
}

// ---- Viewport -----------------------------------------------------------------------

void CHmsCamera::SetViewport(CHmsViewport* viewport)
{
    // When the viewport is unchanged, the detach and attach steps are skipped, but the ratio below
    // is still refreshed.
    if (viewport != m_Viewport)
    {
        // The old viewport neither draws nor keeps the camera, and its drawer
        // goes with it.
        if (m_Viewport)
        {
            m_Viewport->CameraRemove(this);
            m_Viewport->CameraDetach(this);
        }
        m_Drawer.reset();
        m_Viewport = viewport;
        if (viewport)
            viewport->CameraAttach(this);
    }
    // A device without a size yet gives no ratio.
    if (viewport && viewport->m_DeviceInfo.m_Height != 0)
        m_Frustum.SetRatio(static_cast<f32>(viewport->m_DeviceInfo.m_Width) /
                           static_cast<f32>(viewport->m_DeviceInfo.m_Height));
}

void CHmsCamera::ForgetViewport()
{
    m_Viewport = nullptr;
    m_Drawer.reset();
}

void CHmsCamera::SetViewportForWindow(CSystemWindow* window)
{
    // The hook may also answer null, which leaves the camera with no viewport.
    SetViewport(s_WindowViewportHook ? s_WindowViewportHook(window) : nullptr);
}

CHmsCameraDrawer* CHmsCamera::GetDrawer()
{
    // SetViewport and ForgetViewport reset the drawer, so after a change the next call makes a new
    // drawer from the current viewport.
    if (!m_Drawer && m_Viewport)
        m_Drawer.reset(m_Viewport->CreateCameraDrawer(this));
    return m_Drawer.get();
}

// ---- Frustum and rectangle ----------------------------------------------------------

void CHmsCamera::SetDrawRect(f32 x0, f32 y0, f32 x1, f32 y1)
{
    m_DrawRect = {x0, y0, x1, y1};
}

// Example: slopes 0.75 and 0.5 give a ratio of 1.5.
f32 CHmsCamera::GetRatio() const
{
    // Right over top; for a box the same words are its half-size x and y.
    return m_Frustum.m_MaxSlopeX / m_Frustum.m_MaxSlopeY;
}

void CHmsCamera::SetFovY(f32 degrees)
{
    // The ratio and the depths are kept; only the slopes change.
    const f32 ratio = GetRatio();
    f32 nearZ = 0.f;
    f32 farZ = 0.f;
    m_Frustum.GetDepths(nearZ, farZ);
    // In double: in float, 180 degrees lands past a quarter turn and the
    // tangent comes out negative.
    const f32 t = static_cast<f32>(std::tan(static_cast<double>(degrees) * std::numbers::pi / 360.0));
    m_Frustum.SetPerspective(-ratio * t, -t, ratio * t, t, nearZ, farZ);
}

void CHmsCamera::SetDepths(f32 nearZ, f32 farZ)
{
    // The current four slopes are kept, so only the depths change.
    m_Frustum.SetPerspective(m_Frustum.m_MinSlopeX, m_Frustum.m_MinSlopeY, m_Frustum.m_MaxSlopeX,
                             m_Frustum.m_MaxSlopeY, nearZ, farZ);
}

void CHmsCamera::GetPickRay(f32 screenX, f32 screenY, GmRay& ray) const
{
    f32 nearZ = 0.f;
    f32 farZ = 0.f;
    m_Frustum.GetDepths(nearZ, farZ);
    GmVec3 inCamera;
    // The point is taken on the near plane, so the ray starts its direction from the nearest
    // drawable depth.
    m_Frustum.GetPointAtDepth(screenX, screenY, nearZ, inCamera);
    GmVec3 inZone;
    // This uses the own (current) location, not NextLocation, so a pick matches what was last
    // updated.
    inZone.SetTransformed(inCamera, GetOwnLocation());
    ray.SetFromPoints(GetOwnLocation().m_Trans, inZone);
}

void CHmsCamera::GetScreenOffset(f32 screenX, f32 screenY, f32 depth, GmVec3& offset) const
{
    GmVec3 inCamera;
    m_Frustum.GetPointAtDepth(screenX, screenY, depth, inCamera);
    // Dropping z leaves only the sideways and vertical displacement, and SetRotated applies only
    // the rotation because the result is an offset, not a point.
    inCamera.z = 0.f;
    offset.SetRotated(inCamera, GetOwnLocation());
}

// ---- Members ------------------------------------------------------------------------

u32 CHmsCamera::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 id = MwCurrentMemberId(path);
    // Points into the viewport's clear record, which all its cameras share; it stays null when
    // there is no viewport.
    SHmsClearRecord* clear = m_Viewport ? &m_Viewport->m_Clear : nullptr;
    f32 nearZ = 0.f;
    f32 farZ = 0.f;
    m_Frustum.GetDepths(nearZ, farZ);
    switch (id)
    {
    case Member_ClearColorEnable:
        if (!clear)
            return MwParam_NullOrRange;
        return MwAnswerValue<u32>(path, out, clear->m_ClearColor != 0 ? 1u : 0u);
    case Member_ClearColor:
        if (!clear)
            return MwParam_NullOrRange;
        // This member's id is popped from the path, then StructGet reads three values starting at
        // m_Red.
        path->Pop(nullptr);
        return CMwParamStruct::StructGet(&clear->m_Red, 3, false, path, out);
    case Member_ClearZBuffer:
        if (!clear)
            return MwParam_NullOrRange;
        // Reported as on if either the depth clear or the stencil clear is set.
        return MwAnswerValue<u32>(path, out,
                                  clear->m_ClearDepth != 0 || clear->m_ClearStencil != 0 ? 1u : 0u);
    case Member_DrawRectMin:
        path->Pop(nullptr);
        // Two consecutive values: m_X0 with the field after it for the minimum corner, and m_X1
        // with the field after it for the maximum corner.
        return CMwParamStruct::StructGet(&m_DrawRect.m_X0, 2, true, path, out);
    case Member_DrawRectMax:
        path->Pop(nullptr);
        return CMwParamStruct::StructGet(&m_DrawRect.m_X1, 2, true, path, out);
    case Member_NearZ:
        return MwAnswerValue<f32>(path, out, nearZ);
    case Member_FarZ:
        return MwAnswerValue<f32>(path, out, farZ);
    case Member_FovY:
    {
        // Computes 2·atan((maxY−minY)/2) in degrees: slopes of ±1 give atan(1) = 45°, so 90. An
        // orthographic frustum reports 0.
        const f32 fov = m_Frustum.IsOrtho()
                            ? 0.f
                            : static_cast<f32>(std::atan2((static_cast<double>(m_Frustum.m_MaxSlopeY) -
                                                           static_cast<double>(m_Frustum.m_MinSlopeY)) *
                                                              0.5,
                                                          1.0) *
                                               360.0 / std::numbers::pi);
        return MwAnswerValue<f32>(path, out, fov);
    }
    case Member_RatioXY:
        return MwAnswerValue<f32>(path, out, GetRatio());
    default:
        return CHmsPoc::VirtualGet(path, out);
    }
}

u32 CHmsCamera::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    SHmsClearRecord* clear = m_Viewport ? &m_Viewport->m_Clear : nullptr;
    switch (id)
    {
    case Member_ClearColorEnable:
    case Member_ClearZBuffer:
    {
        u32 on = 0;
        if (!clear || !MwTakeValue(path, value, on))
            return MwParam_NullOrRange;
        // Any non-zero input is stored as 1.
        const u32 flag = on != 0 ? 1u : 0u;
        if (id == Member_ClearColorEnable)
            clear->m_ClearColor = flag;
        else
            clear->m_ClearDepth = clear->m_ClearStencil = flag;
        return MwParam_Ok;
    }
    case Member_ClearColor:
        if (!clear || !value)
            return MwParam_NullOrRange;
        path->Pop(nullptr);
        return CMwParamStruct::StructSet(&clear->m_Red, 3, path, value);
    case Member_DrawRectMin:
    case Member_DrawRectMax:
        if (!value)
            return MwParam_NullOrRange;
        path->Pop(nullptr);
        return CMwParamStruct::StructSet(id == Member_DrawRectMin ? &m_DrawRect.m_X0 : &m_DrawRect.m_X1, 2,
                                         path, value);
    case Member_NearZ:
    case Member_FarZ:
    case Member_FovY:
    case Member_RatioXY:
    {
        f32 v = 0.f;
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        f32 nearZ = 0.f;
        f32 farZ = 0.f;
        m_Frustum.GetDepths(nearZ, farZ);
        // Examples with far 1500 and near 0.5: NearZ 2000 becomes 1499.99, and FarZ 0.3 becomes
        // 0.51. FovY 0 becomes 0.01; RatioXY is passed through unchanged.
        if (id == Member_NearZ)
            SetDepths(std::min(v, farZ - MinDepthGap), farZ);
        else if (id == Member_FarZ)
            SetDepths(nearZ, v > nearZ + MinDepthGap ? v : nearZ + MinDepthGap);
        else if (id == Member_FovY)
            SetFovY(v > MaxFovY ? MaxFovY : (v <= MinFovY ? MinFovY : v));
        else
            m_Frustum.SetRatio(v);
        // Out-of-range values have already been clamped, so every value that was read successfully
        // answers Ok.
        return MwParam_Ok;
    }
    default:
        return CHmsPoc::VirtualSet(path, value);
    }
}
