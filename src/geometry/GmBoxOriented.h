// Box placed by a GmIso4 (its centre and axes) with three extents, the
// half-sizes along its local X, Y and Z axes: fifteen floats.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"

class CClassicArchive;
struct GmBox;

struct GmBoxOriented
{
    GmIso4 m_Location;
    GmVec3 m_Extents;

    // Identity rotation, centre and extents of box.
    void SetFromBox(const GmBox& box);
    // The box placed by location: rotation of location, centre carried by it.
    void SetFromBox(const GmBox& box, const GmIso4& location);
    // Returns whether p lies strictly inside on all three local axes.
    bool Contains(const GmVec3& p) const;
    // Returns whether the two oriented boxes overlap (fifteen-axis test,
    // touching intersects).
    bool Intersects(const GmBoxOriented& other) const;
    // Reads or writes the fifteen floats in memory order, one real each.
    void Archive(CClassicArchive& archive);
};

static_assert(sizeof(GmBoxOriented) == 60, "GmBoxOriented is an iso and three extents");
