// The curves of crystal edges: an edge that is not straight is a cubic
// Hermite curve between its vertices whose end tangents come from the
// neighbouring edges of the faces it borders (one side pair per face key),
// clamped in length; an edge with a guide follows a stretch of the guide's
// curve. Also the matching of two quad-patch borders and the Hermite basis
// that the patches share.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

class CCrystalEdge;
class CCrystalFace;
class CCrystalVertex;

// A point of an edge's curve and its tangent there.
struct SCrystalEdgeSample
{
    GmVec3 m_Point;
    GmVec3 m_Tangent;
};

// The cubic Hermite basis at x (h00, h01, h10, h11) or its derivative.
struct SCrystalHermite
{
    f32 m_H00;
    f32 m_H01;
    f32 m_H10;
    f32 m_H11;

    static SCrystalHermite At(f32 x)
    {
        const f32 x2 = x * x;
        const f32 x3 = x2 * x;
        return {2.0f * x3 - 3.0f * x2 + 1.0f, 3.0f * x2 - 2.0f * x3, x3 - 2.0f * x2 + x, x3 - x2};
    }
    static SCrystalHermite DerivativeAt(f32 x)
    {
        const f32 x2 = x * x;
        return {6.0f * x2 - 6.0f * x, 6.0f * x - 6.0f * x2, 3.0f * x2 - 4.0f * x + 1.0f,
                3.0f * x2 - 2.0f * x};
    }
    // h00 p0 + h01 p1 + h10 t0 + h11 t1.
    GmVec3 Combine(const GmVec3& p0, const GmVec3& p1, const GmVec3& t0, const GmVec3& t1) const
    {
        return p0 * m_H00 + p1 * m_H01 + t0 * m_H10 + t1 * m_H11;
    }
};

// Longest chain of guides followed from one edge; a longer chain (a loop of
// guides) stops at the edge reached.
inline constexpr u32 CrystalMaxGuideChain = 64;

// Point and unit tangent of the edge's curve at t (clamped to [0, 1]),
// through its chain of guides. A straight edge, and an edge with no face key,
// is its segment with the tangent B - A (not normalised).
void EvaluateEdge(const CCrystalEdge* edge, f32 t, SCrystalEdgeSample& out);
// The edge's Hermite curve as one bordering face sees it, from the face's
// other edges at A (sideA) and at B (sideB), either of which may be null; a
// side whose far vertex lies on the shared end counts as null.
void EvaluateEdgeSide(const CCrystalEdge* edge, f32 t, const CCrystalEdge* sideA, const CCrystalEdge* sideB,
                      GmVec3& point, GmVec3& derivative);
// The tangent used at the end vertex (A, or B for any other vertex), in the
// direction A -> B: from the guide when there is one, else the mean over the
// face keys; B - A when that is shorter than 0.00001 or there is no key.
void GetEdgeTangentAt(const CCrystalEdge* edge, const CCrystalVertex* vertex, GmVec3& out);
// The point of a face's side from corner `from` to corner `to` at fraction s
// from `from`, and the side's direction there: the curve of the side's edge
// when one is given (evaluated from whichever end is `from`), else the
// segment with the direction to - from.
void EvaluateFaceSide(const CCrystalEdge* edge, const CCrystalVertex* from, const CCrystalVertex* to, f32 s,
                      GmVec3& point, GmVec3& direction);
// Sum over the face keys of the side curves' derivatives at t.
void SumSideDerivatives(const CCrystalEdge* edge, f32 t, GmVec3& out);
// Rebuild step: an edge that is nobody's guide, borders no face and has a
// face key becomes straight; then it is placed on its guide.
void UpdateStraightness(CCrystalEdge* edge);
// Makes the common points of the border of face1 between corners a1 and b1
// (walked forward) and of face2 between a2 and b2 (walked backward) equal,
// and spaces the points between common points evenly on straight lines.
// Only two quad patches are matched: otherwise the kind of the first face
// that is not a quad patch is returned (face2 tested first) and nothing
// changes. Two quad patches give ECrystalFace_QuadPatch.
u32 MatchBorderPoints(CCrystalFace* face1, u32 a1, u32 b1, CCrystalFace* face2, u32 a2, u32 b2);
// Euclid; gcd(a, 0) = a.
u32 GreatestCommonDivisor(u32 a, u32 b);
