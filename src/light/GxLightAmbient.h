// GxLightAmbient: a light that lights everything alike; adds nothing to GxLight.
#pragma once

#include "light/GxLight.h"

class GxLightAmbient : public GxLight
{
    MW_DECLARE_CLASS(GxLightAmbient, 0x04005000)
};
