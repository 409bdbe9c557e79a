// CHmsZoneOverlay: a zone drawn over the 3D view (menus, cursor, displays).
// Least form, kept until the managed scene's overlay work completes it in
// place: a zone with its rectangle in viewport units.
#pragma once

#include "hms/HmsZone.h"

class CHmsZoneOverlay : public CHmsZone
{
    MW_DECLARE_CLASS(CHmsZoneOverlay, 0x06009000)
public:
    CHmsZoneOverlay();
    ~CHmsZoneOverlay() override;

    void SetRect(f32 x0, f32 y0, f32 x1, f32 y1);

    f32 m_Rect[4] = {-1.f, -1.f, 1.f, 1.f}; // x0, y0, x1, y1
};
