// The default attribute function of patch grids: the mesh-modelling patch
// grids install it where a grid has no function of its own.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

struct GmPatchAttributeDefault
{
    virtual ~GmPatchAttributeDefault() = default;
    // Writes white into colour; the weight is 0.
    virtual f32 Evaluate(f32, f32, GmVec3& colour) const
    {
        colour.Set(1.0f, 1.0f, 1.0f);
        return 0.0f;
    }
};
