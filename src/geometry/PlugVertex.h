// The vertex record of 3-D visuals: position, normal and a colour of four
// floats (red, green, blue, alpha). The mesh code below the resources builds
// and reads it; the resources give it its file form.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

struct CPlugVertex
{
    GmVec3 m_Position;
    GmVec3 m_Normal;
    f32 m_Color[4]; // r, g, b, a
};
static_assert(sizeof(CPlugVertex) == 40, "CPlugVertex is ten floats");
