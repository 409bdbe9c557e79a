// Least form of the managed scene's camera, kept until the managed scene's
// own camera work completes it in place: what the renderer's camera begin
// reads (view volume, depth use, clear settings, draw rectangle).
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmIso4.h"
#include "geometry/GmRect.h"
#include "hms/HmsViewRecords.h"

class CHmsZone;

class CHmsCamera
{
public:
    CHmsCamera() { m_Frustum.SetPerspective(-1.f, -1.f, 1.f, 1.f, 0.1f, 1000.f); }

    // The draw rectangle in viewport units -1 to 1.
    void SetDrawRect(f32 x0, f32 y0, f32 x1, f32 y1)
    {
        m_DrawRect.m_X0 = x0;
        m_DrawRect.m_Y0 = y0;
        m_DrawRect.m_X1 = x1;
        m_DrawRect.m_Y1 = y1;
    }

    // What the frame pass reads (the managed scene's camera work replaces
    // this least form).
    using CustomDrawCallback = void (*)(void* target, class CHmsCameraDrawer* drawer);
    CHmsZone* GetZone() const { return m_Zone; }
    const GmIso4& GetLocation() const { return m_Location; }
    GmIso4 GetInverseLocation() const
    {
        GmIso4 inverse;
        inverse.SetInverse(m_Location);
        return inverse;
    }
    bool IsEnabled() const { return m_IsEnabled != 0; }
    bool HasCustomDraw() const { return false; }
    CustomDrawCallback GetCustomDraw() const { return nullptr; }
    void* GetCustomDrawTarget() const { return nullptr; }
    class CHmsCameraDrawer* GetDrawer() { return nullptr; }
    GmRect GetDrawRect() const
    {
        return {m_DrawRect.m_X0, m_DrawRect.m_Y0, m_DrawRect.m_X1, m_DrawRect.m_Y1};
    }
    bool DoesRatioFollowViewport() const { return false; }

    CHmsZone* m_Zone = nullptr;
    u8 m_VisibilityMask = 0;
    u8 m_Select = 0;
    u32 m_IsEnabled = 1;
    GmIso4 m_Location = GmIso4Identity;
    GmFrustum m_Frustum{};
    u32 m_UseZBuffer = 1;
    SHmsClearRecord m_Clear;
    CHmsViewRect m_DrawRect;
};
