#include "hms/HmsZoneOverlay.h"

MW_REGISTER_CLASS(CHmsZoneOverlay, CHmsZone)

CHmsZoneOverlay::CHmsZoneOverlay() = default;

CHmsZoneOverlay::~CHmsZoneOverlay() = default;

void CHmsZoneOverlay::SetRect(f32 x0, f32 y0, f32 x1, f32 y1)
{
    m_Rect[0] = x0;
    m_Rect[1] = y0;
    m_Rect[2] = x1;
    m_Rect[3] = y1;
}
