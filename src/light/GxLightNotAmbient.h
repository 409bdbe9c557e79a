// GxLightNotAmbient: groups the directional and point kinds; adds nothing, and
// made on its own it behaves as a plain GxLight.
#pragma once

#include "light/GxLight.h"

class GxLightNotAmbient : public GxLight
{
    MW_DECLARE_CLASS(GxLightNotAmbient, 0x04006000)
};
