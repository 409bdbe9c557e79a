// A view volume placed in the world: its frustum, its location (view space to
// world space), the inverse location (world to view space, kept equal to the
// inverse of the location by its owner) and the matrix from world space to
// the projected texture space.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat4.h"

struct GmBox;

struct GmViewVolume
{
    GmFrustum m_Frustum;
    GmIso4 m_Location;
    GmIso4 m_InvLocation;
    GmMat4 m_Matrix;

    // Sets the location and its inverse (location orthonormal).
    void SetLocation(const GmIso4& location);
    // matrix = S P W: W the inverse location, P the frustum's projection, S
    // the scale and offset of each of x, y and z.
    void UpdateMatrix(bool zeroToOne, const GmVec3& scale, const GmVec3& offset);
    // Returns whether a box local to placement may overlap the volume (the
    // far plane is not tested).
    bool IntersectsBox(const GmBox& box, const GmIso4& placement) const;
};
