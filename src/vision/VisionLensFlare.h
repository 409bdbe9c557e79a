// One lens flare of a zone's ball light, as the zone keeps it from frame to
// frame: the light, the frame it was last seen in, its colour word, its
// projected rectangle and its current intensity. A zone's list is kept
// sorted by light.
#pragma once

#include "foundation/base/MwTypes.h"

class GxLightPoint;

struct SVisionLensFlare
{
    const GxLightPoint* m_Light = nullptr;
    u32 m_FrameStamp = 0;
    u32 m_Color = 0; // ARGB
    f32 m_X0 = 0.f;
    f32 m_Y0 = 0.f;
    f32 m_X1 = 0.f;
    f32 m_Y1 = 0.f;
    f32 m_Intensity = 0.f;
};
