// Narrow-phase collision between placed surfaces: the 9 x 9 table of pair
// routines indexed by the two surface types, and the dispatcher that consults
// it and orients the contacts for the order it was given.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmContact.h"
#include "geometry/GmIso4.h"

struct GmSurf;

// A surface and where it is. The location maps the surface's local frame to
// the common frame and is never null (an unplaced surface points at an
// identity); placed is 0 when the location is the identity.
struct GmPlacedSurf
{
    const GmSurf* m_Surf;
    const GmIso4* m_Location;
    u32 m_Placed;
};

// A pair routine: the first surface is of the smaller type; returns nonzero
// exactly when it appended contacts, oriented for (first, second).
using GmCollideFunc = s32 (*)(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list);

// Fills the pair table; called once at start-up before any collision.
void GmInitCollideTable();
// Returns the table entry for the types (first, second), both below 9.
GmCollideFunc GmGetCollideFunc(u32 typeA, u32 typeB);
// Returns nonzero when a and b touch, having appended the contacts found,
// oriented for (a, b): the normal from b towards a, a's material first. A type
// above 8 gives 0.
s32 GmCollide(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list);
// The routine of the pairs without a test: appends nothing, returns 0.
s32 GmCollideNone(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list);
