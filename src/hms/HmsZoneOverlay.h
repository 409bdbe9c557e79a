// CHmsZoneOverlay: a zone whose contents are drawn over the 3D view, after
// every camera, in a rectangle of the window (normalised coordinates, -1..1,
// y upwards). The 2D scenes place their menus and displays in one. It is
// visible at construction; only visible overlays are drawn. With a fixed
// ratio its rectangle keeps its proportions on any window: both corners are
// scaled about the anchor for the window's width/height ratio.
#pragma once

#include "geometry/GmVec2.h"
#include "hms/HmsZone.h"

class CHmsZoneOverlay : public CHmsZone
{
    MW_DECLARE_CLASS(CHmsZoneOverlay, 0x06009000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_UseZBuffer = ClassId,
        Member_DrawRectMin = ClassId + 1,
        Member_DrawRectMax = ClassId + 2,
    };

    // How the overlay's rectangle is cleared before it is drawn.
    struct SClear
    {
        u32 m_ClearColor = 0;
        u32 m_ClearDepth = 0;
        u32 m_ClearStencil = 0;
        f32 m_Red = 0.0f;
        f32 m_Green = 0.0f;
        f32 m_Blue = 0.0f;
        f32 m_Alpha = 1.0f;
    };

    CHmsZoneOverlay();
    ~CHmsZoneOverlay() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    void SetRect(f32 x0, f32 y0, f32 x1, f32 y1);
    // The rectangle to draw on a window of width/height ratio: the overlay's
    // own, or with a fixed ratio both corners scaled about the anchor by
    // sx = (1 / ratio + 1) x 0.5 and sy = (ratio + 1) x 0.5.
    void GetRectForRatio(f32 ratio, f32 out[4]) const;

    u32 m_UseZBuffer = 0;                       // a 32-bit boolean, as its member reads and writes it
    f32 m_Rect[4] = {-1.0f, -1.0f, 1.0f, 1.0f}; // x0, y0 (DrawRectMin), x1, y1 (DrawRectMax)
    SClear m_Clear;
    bool m_IsFixedRatio = false;
    GmVec2 m_Anchor{0.0f, 0.0f};
    u32 m_Reserved = 0;
};
