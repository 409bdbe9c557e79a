// Lines, points and sprites carry no lighting: a generic shader given to them
// stops using the ambient and diffuse light.
#pragma once

#include "plug/shader/PlugShaderGeneric.h"

inline void PlugAdaptShaderUnlit(CPlugShader* shader)
{
    if (shader && shader->IsKindOf(CPlugShaderGeneric::ClassId))
        static_cast<CPlugShaderGeneric*>(shader)->SetUseAmbientDiffuse(false, false);
}
