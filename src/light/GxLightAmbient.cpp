/*
 * Registers GxLightAmbient in the class system with GxLight as its parent.
 */
#include "light/GxLightAmbient.h"

MW_REGISTER_CLASS(GxLightAmbient, GxLight)
