/*
 * Evaluates edge curves as cubic Hermite segments. The end tangents come from the side edges of
 * each bordering face, and the results are averaged over the edge's face keys. EvaluateEdge first
 * follows the guide chain, then calls EvaluateEdgeSide once per key, using the side pairs
 * UpdateSides stored. Without those pairs, SidesOf yields nulls and the default extrapolated
 * tangents apply. MatchBorderPoints uses the greatest common divisor of the two point counts to
 * make points on two quad-patch borders coincide, then re-spaces the points between them.
 */
#include "modeling/CrystalEdgeCurve.h"

#include "geometry/GmMath.h"
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalVertex.h"

#include <vector>

namespace
{
// Tangents shorter than this fall back to a default direction.
constexpr f32 MinTangentLength = 0.00001f;

f32 EdgeCurveClamp01(f32 x)
{
    // NaN becomes 0.
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

// The side edge's vertex other than the shared one, or null when there is no
// side or that vertex lies on the shared end (a zero-length side has no
// direction).
const CCrystalVertex* FarVertex(const CCrystalEdge* side, const CCrystalVertex* shared)
{
    if (!side)
        return nullptr;
    // A far vertex at the shared position would give a zero direction, so it counts as no side.
    const CCrystalVertex* far = side->m_VertexA == shared ? side->m_VertexB : side->m_VertexA;
    if (!far || (far->m_Position - shared->m_Position).GetSquaredLength() <= GmEpsilon)
        return nullptr;
    return far;
}

// Moves p along the line from origin so that its distance lies within
// [length / 2, 2 length].
GmVec3 ClampDistance(const GmVec3& p, const GmVec3& origin, f32 length)
{
    const GmVec3 offset = p - origin;
    const f32 d = offset.GetLength();
    // With length 1, a point at distance 3 is pulled to 2 and one at 0.2 is pushed to 0.5. A point
    // at distance 0 is left as it is, which avoids dividing by zero.
    if (d > 2.0f * length)
        return origin + offset * (2.0f * length / d);
    if (d < length * 0.5f && d > 0.0f)
        return origin + offset * (length * 0.5f / d);
    return p;
}

// The side pair of face key i (both null when the pairs are not yet made).
SCrystalFaceSide SidesOf(const CCrystalEdge* edge, u32 i)
{
    return i < edge->m_FaceSides.GetCount() ? edge->m_FaceSides[i] : SCrystalFaceSide{};
}

// Follows the guide chain from edge at t; returns the final edge and its
// parameter.
const CCrystalEdge* FollowGuides(const CCrystalEdge* edge, f32& t)
{
    t = EdgeCurveClamp01(t);
    // CrystalMaxGuideChain bounds the hops, so a cycle of guides still ends.
    for (u32 hop = 0; edge->m_Guide && hop < CrystalMaxGuideChain; ++hop)
    {
        // Maps t into the guide's range. For example, start 0.2, end 0.6 and t 0.5 give 0.4.
        t = EdgeCurveClamp01(edge->m_GuideStart + t * (edge->m_GuideEnd - edge->m_GuideStart));
        edge = edge->m_Guide;
    }
    return edge;
}
} // namespace

void EvaluateEdgeSide(const CCrystalEdge* edge, f32 t, const CCrystalEdge* sideA, const CCrystalEdge* sideB,
                      GmVec3& point, GmVec3& derivative)
{
    const CCrystalVertex* va = edge->m_VertexA;
    const CCrystalVertex* vb = edge->m_VertexB;
    const GmVec3& a = va->m_Position;
    const GmVec3& b = vb->m_Position;
    const f32 length = (b - a).GetLength();

    GmVec3 p;
    if (const CCrystalVertex* far = FarVertex(sideA, va))
    {
        const GmVec3 f = far->m_Position;
        // A straight, non-guide side is continued through a. The resulting tangent b - p points
        // away from the far vertex instead of toward b.
        if (sideA->m_IsStraight && !sideA->m_IsGuide)
            p = b + (f - a) * (2.0f * length / (f - a).GetLength());
        else
            p = f;
    }
    else
    {
        // With no usable side, a is mirrored past b. For a = (0,0,0) and b = (1,0,0), p = (-1,0,0)
        // and q = (2,0,0), so both tangents are (1,0,0) and the curve is the straight segment.
        p = a + (a - b);
    }
    GmVec3 q;
    if (const CCrystalVertex* far = FarVertex(sideB, vb))
    {
        const GmVec3 g = far->m_Position;
        if (sideB->m_IsStraight && !sideB->m_IsGuide)
            q = a + (g - b) * (2.0f * length / (g - b).GetLength());
        else
            q = g;
    }
    else
    {
        q = b + (b - a);
    }
    p = ClampDistance(p, a, length);
    q = ClampDistance(q, b, length);

    // Tangents are half the span across the neighbouring points, which is the Catmull-Rom form.
    const GmVec3 t0 = (b - p) * 0.5f;
    const GmVec3 t1 = (q - a) * 0.5f;
    point = SCrystalHermite::At(t).Combine(a, b, t0, t1);
    derivative = SCrystalHermite::DerivativeAt(t).Combine(a, b, t0, t1);
}

void EvaluateEdge(const CCrystalEdge* edge, f32 t, SCrystalEdgeSample& out)
{
    edge = FollowGuides(edge, t);
    const GmVec3& a = edge->m_VertexA->m_Position;
    const GmVec3& b = edge->m_VertexB->m_Position;
    const u32 keys = edge->m_FaceKeys.GetCount();
    // The straight branch returns b - a without normalising it, unlike the curved branch below.
    if (edge->m_IsStraight || keys == 0)
    {
        // With no bordering face there is no curve: the segment stands in.
        out.m_Point = a * (1.0f - t) + b * t;
        out.m_Tangent = b - a;
        return;
    }
    GmVec3 pointSum = {0.0f, 0.0f, 0.0f};
    GmVec3 derivativeSum = {0.0f, 0.0f, 0.0f};
    for (u32 i = 0; i < keys; ++i)
    {
        const SCrystalFaceSide sides = SidesOf(edge, i);
        GmVec3 point;
        GmVec3 derivative;
        EvaluateEdgeSide(edge, t, sides.m_AtA, sides.m_AtB, point, derivative);
        pointSum += point;
        derivativeSum += derivative;
    }
    // Averaging over keys blends the curve each bordering face would give.
    out.m_Point = pointSum * (1.0f / f32(keys));
    const f32 length = derivativeSum.GetLength();
    if (length > MinTangentLength)
    {
        out.m_Tangent = derivativeSum * (1.0f / length);
        return;
    }
    // A cancelled derivative falls back to the chord, and a zero chord falls back to +y.
    out.m_Tangent = b - a;
    if (out.m_Tangent.GetSquaredLength() > GmEpsilon)
        out.m_Tangent.Normalize();
    else
        out.m_Tangent.Set(0.0f, 1.0f, 0.0f);
}

void GetEdgeTangentAt(const CCrystalEdge* edge, const CCrystalVertex* vertex, GmVec3& out)
{
    const bool atA = vertex == edge->m_VertexA;
    if (edge->m_Guide)
    {
        SCrystalEdgeSample sample;
        EvaluateEdge(edge->m_Guide, atA ? edge->m_GuideStart : edge->m_GuideEnd, sample);
        // A guide range that runs from high to low traverses the guide backwards, so the tangent
        // is negated.
        out = edge->m_GuideStart > edge->m_GuideEnd ? -sample.m_Tangent : sample.m_Tangent;
        return;
    }
    const CCrystalVertex* va = edge->m_VertexA;
    const CCrystalVertex* vb = edge->m_VertexB;
    const GmVec3& a = va->m_Position;
    const GmVec3& b = vb->m_Position;
    const u32 keys = edge->m_FaceKeys.GetCount();
    if (keys == 0)
    {
        out = b - a;
        return;
    }
    const f32 length = (b - a).GetLength();
    GmVec3 sum = {0.0f, 0.0f, 0.0f};
    for (u32 i = 0; i < keys; ++i)
    {
        const SCrystalFaceSide sides = SidesOf(edge, i);
        const CCrystalEdge* side = atA ? sides.m_AtA : sides.m_AtB;
        const CCrystalVertex* far = FarVertex(side, atA ? va : vb);
        // For a missing side, the term 2(b - a) is twice the tangent b - a that EvaluateEdgeSide
        // uses. The curved terms are likewise its tangents without the halving.
        if (!far)
            sum += (b - a) * 2.0f;
        else if (atA && side->m_IsStraight)
            sum += (a - far->m_Position).GetNormalized() * (2.0f * length);
        else if (side->m_IsStraight)
            sum += (far->m_Position - b).GetNormalized() * (2.0f * length);
        else if (atA)
            sum += b - ClampDistance(far->m_Position, a, length);
        else
            sum += ClampDistance(far->m_Position, b, length) - a;
    }
    out = sum * (1.0f / f32(keys));
    // A sum that cancels falls back to the chord.
    if (out.GetLength() < MinTangentLength)
        out = b - a;
}

void EvaluateFaceSide(const CCrystalEdge* edge, const CCrystalVertex* from, const CCrystalVertex* to, f32 s,
                      GmVec3& point, GmVec3& direction)
{
    if (!edge)
    {
        point = from->m_Position * (1.0f - s) + to->m_Position * s;
        direction = to->m_Position - from->m_Position;
        return;
    }
    // Walking from B reverses the parameter. For example, s = 0.25 from B evaluates the edge at t
    // = 0.75, and the tangent is negated.
    const bool forward = edge->m_VertexA == from;
    SCrystalEdgeSample sample;
    EvaluateEdge(edge, forward ? s : 1.0f - s, sample);
    point = sample.m_Point;
    direction = forward ? sample.m_Tangent : -sample.m_Tangent;
}

void SumSideDerivatives(const CCrystalEdge* edge, f32 t, GmVec3& out)
{
    out.Set(0.0f, 0.0f, 0.0f);
    for (u32 i = 0; i < edge->m_FaceKeys.GetCount(); ++i)
    {
        const SCrystalFaceSide sides = SidesOf(edge, i);
        GmVec3 point;
        GmVec3 derivative;
        EvaluateEdgeSide(edge, t, sides.m_AtA, sides.m_AtB, point, derivative);
        out += derivative;
    }
}

void UpdateStraightness(CCrystalEdge* edge)
{
    CCrystalFace* first;
    CCrystalFace* second;
    // A non-guide edge with keys but no face common to both vertices becomes straight. The guide
    // placement then runs in every case.
    if (!edge->m_IsGuide && edge->GetCommonFaces(first, second) == 0 && edge->m_FaceKeys.GetCount() != 0)
        edge->m_IsStraight = 1;
    edge->PlaceOnGuide();
}

u32 GreatestCommonDivisor(u32 a, u32 b)
{
    // Euclid's algorithm. gcd(a, 0) is a, and gcd(8, 12) is 4.
    while (b != 0)
    {
        const u32 r = a % b;
        a = b;
        b = r;
    }
    return a;
}

namespace
{
// The built-vertex index of every point of a border, in walking order.
std::vector<u32> BorderIndices(const SCrystalBorder& border)
{
    std::vector<u32> indices(border.m_Count);
    // The step grows by m_StepIncrement at each point. For example, first 0, step 1 and increment
    // 1 give 0, 2, 5, 9. s64 holds the running sum before it is stored as u32.
    s64 index = border.m_First;
    s64 step = border.m_Step;
    for (u32 i = 0; i < border.m_Count; ++i)
    {
        if (i != 0)
        {
            step += border.m_StepIncrement;
            index += step;
        }
        indices[i] = u32(index);
    }
    return indices;
}

// Places the points of each run between common points evenly on the
// segment joining the run's ends.
void SpaceRuns(const SCrystalBorder& border, const std::vector<u32>& indices, u32 runs)
{
    if (runs == 0)
        return;
    // Each run spans (count - 1) / runs steps, which is exact because runs divides count - 1. For
    // example, count 9 and runs 4 give run 2: points 1, 3, 5 and 7 go to the midpoints between
    // their neighbours. A run under 2 has no interior points.
    const u32 run = (border.m_Count - 1) / runs;
    if (run < 2)
        return;
    for (u32 r = 0; r < runs; ++r)
    {
        const GmVec3 from = border.m_Vertices[indices[r * run]].m_Position;
        const GmVec3 to = border.m_Vertices[indices[(r + 1) * run]].m_Position;
        for (u32 s = 1; s < run; ++s)
        {
            const f32 f = f32(s) / f32(run);
            border.m_Vertices[indices[r * run + s]].m_Position = from * (1.0f - f) + to * f;
        }
    }
}
} // namespace

u32 MatchBorderPoints(CCrystalFace* face1, u32 a1, u32 b1, CCrystalFace* face2, u32 a2, u32 b2)
{
    // A non-quad face ends the match, and its kind is returned, with face2 checked first.
    if (face2->GetKind() != ECrystalFace_QuadPatch)
        return face2->GetKind();
    if (face1->GetKind() != ECrystalFace_QuadPatch)
        return face1->GetKind();
    SCrystalBorder first = {};
    SCrystalBorder second = {};
    face1->GetBorder(first, a1, b1, true);
    face2->GetBorder(second, a2, b2, false);
    if (first.m_Count == 0 || second.m_Count == 0 || !first.m_Vertices || !second.m_Vertices)
        return ECrystalFace_QuadPatch;
    const u32 m = first.m_Count;
    const u32 n = second.m_Count;
    // For example, m = 9 and n = 5 give g = gcd(8, 4) = 4. Points at multiples of 2 on the first
    // border pair with points at multiples of 1 on the second, and k = 1 to 3 are merged.
    const u32 g = GreatestCommonDivisor(m - 1, n - 1);
    const std::vector<u32> firstIndices = BorderIndices(first);
    const std::vector<u32> secondIndices = BorderIndices(second);
    if (g > 1)
    {
        const u32 moveFirst = (m - 1) / g;
        const u32 moveSecond = (n - 1) / g;
        for (u32 k = 1; k < g; ++k)
        {
            SCrystalBuiltVertex& p = first.m_Vertices[firstIndices[k * moveFirst]];
            SCrystalBuiltVertex& q = second.m_Vertices[secondIndices[k * moveSecond]];
            const GmVec3 position = (p.m_Position + q.m_Position) * 0.5f;
            GmVec3 normal = p.m_Normal + q.m_Normal;
            normal.Normalize();
            // Both points take the averaged position and the normalised sum of their normals, so
            // the two borders meet exactly there.
            p.m_Position = q.m_Position = position;
            p.m_Normal = q.m_Normal = normal;
        }
    }
    // The merged points and the border ends stay fixed, and the points between them are respaced
    // on straight segments. With g = 1, the whole border is spread evenly between its ends.
    SpaceRuns(first, firstIndices, g);
    SpaceRuns(second, secondIndices, g);
    return ECrystalFace_QuadPatch;
}
