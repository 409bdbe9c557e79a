// Pair routines between analytic shapes. Each takes the surface of the
// smaller type first, appends at most one contact oriented for (a, b) and
// returns 1 exactly when it did.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmCollide.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"

// Returns 1 with a contact when the spheres overlap (touching is apart).
s32 GmCollideSphereSphere(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list);
// Returns 1 with a contact when the sphere overlaps the ellipsoid's bounding
// sphere (its largest radius, orientation ignored).
s32 GmCollideSphereEllipsoid(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list);
// Returns 1 with a contact when the sphere, its centre outside the box,
// reaches the box.
s32 GmCollideSphereBox(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list);
// Returns 1 with a contact when the sphere reaches the polygon from its front
// (or from behind, inside its edges, when the polygon is two-sided).
s32 GmCollideSpherePolygon(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list);
// Returns 1 with a contact when the ellipsoid reaches the polygon (tested as a
// unit sphere against the polygon mapped into the ellipsoid's unit space).
s32 GmCollideEllipsoidPolygon(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list);
// Returns 1 with a contact without depth when the boxes overlap (touching
// overlaps).
s32 GmCollideBoxBox(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list);

// Returns S⁻¹ m, with S = diag(radii): m followed by the map from an
// ellipsoid's frame into its unit-sphere space.
GmIso4 GmGetEllipsoidUnitMap(const GmIso4& m, const GmVec3& radii);
// Carries the contacts from index first on out of the unit-sphere space of the
// ellipsoid of the radii placed by location into the common frame: points by
// location·S, penetrations by its rotation and scale, normals by the rotation
// of location·S⁻¹ (then normalised).
void GmMapEllipsoidContacts(GmContactList& list, u32 first, const GmVec3& radii, const GmIso4& location);
