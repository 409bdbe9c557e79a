// Free intersection and angle tests on points and directions.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"

// Returns whether the ray o + t dir meets the front face of the triangle
// P0 P1 P2 (the face (P1 - P0) × (P2 - P0) turns towards the ray's origin).
// On a hit: the hit point is P0 + u (P1 - P0) + v (P2 - P0) = o + t dir; t is
// not tested, so hits behind the origin are reported too.
bool GmIntersectRayTriangle(const GmVec3& o, const GmVec3& dir, const GmVec3& p0, const GmVec3& p1,
                            const GmVec3& p2, f32& u, f32& v, f32& t);
// Returns whether the ray meets either face of the triangle; outputs as above.
bool GmIntersectRayTriangleTwoSided(const GmVec3& o, const GmVec3& dir, const GmVec3& p0, const GmVec3& p1,
                                    const GmVec3& p2, f32& u, f32& v, f32& t);

// Returns false when the edge a-b is too short to project on; otherwise true
// with t the fraction of the edge at the foot of c.
bool GmProjectOnEdge(const GmVec2& a, const GmVec2& b, const GmVec2& c, f32& t);

// Returns whether the triangles of edge vectors (a, b) and (c, d) are both
// non-degenerate and face the same way (normals within about 2.56 degrees).
bool GmIsQuadPlanar(const GmVec3& a, const GmVec3& b, const GmVec3& c, const GmVec3& d);
