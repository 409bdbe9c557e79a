/*
 * Registers GxLightNotAmbient in the class system, parented to GxLight.
 */
#include "light/GxLightNotAmbient.h"

MW_REGISTER_CLASS(GxLightNotAmbient, GxLight)
