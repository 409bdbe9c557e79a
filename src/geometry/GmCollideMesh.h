// Pair routines whose second surface is a Mesh. They walk the mesh's box tree
// so that only triangles near the other shape are tested.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmCollide.h"
#include "geometry/GmVec3.h"

// Returns 1 when the sphere touches the front of mesh triangles, with one
// contact per triangle in tree order (face flag 1 for a face, 0 for an edge or
// a vertex).
s32 GmCollideSphereMesh(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list);
// Returns 1 when the ellipsoid touches the front of mesh triangles, one
// contact per triangle as for a sphere.
s32 GmCollideEllipsoidMesh(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list);
// Returns 1 with one contact without depth for the first triangle in tree
// order that overlaps the box (touching overlaps).
s32 GmCollideBoxMesh(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list);
// Returns 1 with one contact without depth for the first pair of crossing
// triangles met while descending both trees.
s32 GmCollideMeshMesh(const GmPlacedSurf& a, const GmPlacedSurf& b, GmContactList& list);

// Returns 1 after appending a contact when the sphere of radius r at c (in the
// triangle's frame) touches the front of the triangle v0 v1 v2 of unit normal
// n: with its face (face flag 1, normal n) or an edge or a vertex (flag 0,
// normal from that point to c); 0 otherwise. Materials: sphere's, triangle's.
s32 GmCollideSphereTriangle(const GmVec3& c, f32 r, const GmVec3& n, const GmVec3& v0, const GmVec3& v1,
                            const GmVec3& v2, u16 materialSphere, u16 materialTriangle, GmContactList& list);

// Returns whether the triangles v0 v1 v2 and u0 u1 u2, both lying in the plane
// of normal n, overlap.
bool GmTriTriCoplanar(const GmVec3& n, const GmVec3& v0, const GmVec3& v1, const GmVec3& v2, const GmVec3& u0,
                      const GmVec3& u1, const GmVec3& u2);
// Returns whether the triangles a0 a1 a2 and b0 b1 b2 intersect (closed test
// by interval overlap on the planes' common line, coplanar case included).
bool GmTriTriIntersect(const GmVec3& a0, const GmVec3& a1, const GmVec3& a2, const GmVec3& b0,
                       const GmVec3& b1, const GmVec3& b2);
// Returns whether the triangle v0 v1 v2, given relative to the box's centre in
// the box's frame, overlaps the box of half-size h (touching overlaps).
bool GmTriBoxOverlap(const GmVec3& h, const GmVec3& v0, const GmVec3& v1, const GmVec3& v2);
