/*
 * Evaluates a path over the translation and rotation keys of CFuncKeysTransQuat plus one stored
 * tangent per key. It gives the position, tangent and whole location at a time under the draw
 * mode: straight segments, Hermite curves with stored or cardinal tangents, a Bezier over all
 * keys, or a uniform beta-spline. Optional start and end conditions supply the control point and
 * rotation beyond the first and last keys. GetLocation builds on GetPosition and GetTangent, and
 * FindTimeAtDistance evaluates positions repeatedly to find the time at a given distance.
 */
#include "anim/FuncKeysPath.h"

#include "anim/FuncKeysArchive.h"
#include "geometry/GmMat3.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(CFuncKeysPath, CFuncKeysTransQuat)

namespace
{
const char* const s_DrawModeNames[] = {"Line", "BSpline", "BSplineTension", "BSplineBias", "BetaSpline"};

constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
// Within this of 0 or 1 the Bezier takes the end control point directly, which also keeps s / (1 -
// s) from dividing by almost zero.
constexpr f32 SplineEps = 0.00001f;
// Mode 4 sums up to this many terms with u32 binomial coefficients; longer
// sums, whose incremental products overflow 32 bits, run in double.
constexpr u32 MaxExactBezierTerms = 31;

const GmVec3 s_Zero = {0.0f, 0.0f, 0.0f};

// Cubic Hermite segment: p0 at f = 0 and p1 at f = 1, with a and b the tangents there in factor
// units; at f = 0.5 the weights are 0.5, 0.5, 0.125 and -0.125.
GmVec3 Hermite(f32 f, const GmVec3& p0, const GmVec3& p1, const GmVec3& a, const GmVec3& b)
{
    const f32 f2 = f * f;
    const f32 f3 = f2 * f;
    return p0 * (2.0f * f3 - 3.0f * f2 + 1.0f) + p1 * (3.0f * f2 - 2.0f * f3) + a * (f3 - 2.0f * f2 + f) +
           b * (f3 - f2);
}

// Derivative with respect to f, not time: it equals a at f = 0 and b at f = 1.
GmVec3 HermiteDerivative(f32 f, const GmVec3& p0, const GmVec3& p1, const GmVec3& a, const GmVec3& b)
{
    const f32 f2 = f * f;
    return p0 * (6.0f * f2 - 6.0f * f) + p1 * (6.0f * f - 6.0f * f2) + a * (3.0f * f2 - 4.0f * f + 1.0f) +
           b * (3.0f * f2 - 2.0f * f);
}

// v normalised (only above 1e-10 squared), then scaled.
GmVec3 ScaledDirection(GmVec3 v, f32 scale)
{
    // A vector of near-zero length is not normalised, so the result stays near zero.
    if (v.GetSquaredLength() > 1e-10f)
        v.Normalize();
    return v * scale;
}

// One period: a time below x0 or above xl comes back into the key range.
f32 WrapTime(f32 t, f32 x0, f32 xl)
{
    // With keys from 0 to 10, t = -3 gives 7 and t = 12 gives 2, but t = 25 gives 15, which is
    // still outside.
    if (t < x0)
        return xl - (x0 - t);
    if (t > xl)
        return t - xl + x0;
    return t;
}
} // namespace

struct CFuncKeysPath::SMwMembers
{
    using C = CFuncKeysPath;
    // The one tension field, reflected under the names of its three uses.
    static TMwFieldRef<f32> TensionAs(const char* fieldName)
    {
        // BSplineBias and BetaSplineTension therefore read and write m_BSplineTension, so setting
        // any one of the three members sets all of them.
        return MwFieldRef<C, &C::m_BSplineTension>(fieldName);
    }
    static inline CMwMemberInfoEnum DrawMode =
        MwMemberEnum(MemberDrawMode, "DrawMode", MW_FIELD(C, m_DrawMode), "DrawMode", ReadWrite,
                     MwToolFlags_Default, "", s_DrawModeNames);
    static inline CMwMemberInfoRealRange BSplineTension =
        MwMemberRealRange(MemberBSplineTension, "BSplineTension", MW_FIELD(C, m_BSplineTension),
                          "BSpline Tension", ReadWrite, MwToolFlags_Default, -2.0f, 0.0f);
    static inline CMwMemberInfoRealRange BSplineBias =
        MwMemberRealRange(MemberBSplineBias, "BSplineBias", TensionAs("m_BSplineBias"), "BSpline Bias",
                          ReadWrite, MwToolFlags_Default, -1.0f, 1.0f);
    static inline CMwMemberInfoRealRange BetaSplineTension =
        MwMemberRealRange(MemberBetaSplineTension, "BetaSplineTension", TensionAs("m_BetaSplineTension"),
                          "Beta-Spline Tension", ReadWrite, MwToolFlags_Default, 0.0f, 100.0f);
    static inline CMwMemberInfoRealRange BetaSplineSkew =
        MwMemberRealRange(MemberBetaSplineSkew, "BetaSplineSkew", MW_FIELD(C, m_BetaSplineSkew),
                          "Beta-Spline Skew", ReadWrite, MwToolFlags_Default, -1.0f, 1.0f);
    static inline CMwMemberInfo UseTangentOrientation =
        MwMemberValue(EMwType_Bool, MemberUseTangentOrientation, "UseTangentOrientation",
                      MW_FIELD(C, m_UseTangentOrientation), "Use tangent orientation", ReadWrite);
    static inline CMwMemberInfo* const Table[] = {&DrawMode,       &BSplineTension,
                                                  &BSplineBias,    &BetaSplineTension,
                                                  &BetaSplineSkew, &UseTangentOrientation};
};
MW_REGISTER_MEMBERS(CFuncKeysPath, CFuncKeysPath::SMwMembers::Table)

CFuncKeysPath::CFuncKeysPath()
    : m_DrawMode(BSplineTension), m_BSplineTension(0.0f), m_BetaSplineSkew(1.0f), m_UseTangentOrientation(0),
      m_HasStart(0), m_StartPoint(s_Zero), m_StartRot{1.0f, 0.0f, 0.0f, 0.0f}, m_HasEnd(0),
      m_EndPoint(s_Zero), m_EndRot{1.0f, 0.0f, 0.0f, 0.0f}
{
}

// ---------------------------------------------------------------------------
// Chunks: each newer body appends to the older one.

u32 CFuncKeysPath::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // The three chunks share one body, and the version passed says how far it goes: 0 holds
    // tangents, mode and mode parameters, 1 adds the start and end conditions, 2 adds the tangent
    // orientation flag.
    switch (chunkId)
    {
    case ChunkOld:
        ArchiveBody(ar, 0);
        return 0;
    case ChunkConditions:
        ArchiveBody(ar, 1);
        return 0;
    case ChunkCurrent:
        ArchiveBody(ar, 2);
        return 0;
    default:
        return CFuncKeysTransQuat::ArchiveChunk(ar, chunkId);
    }
}

namespace
{
void ArchivePoint(CClassicArchive& ar, GmVec3& p)
{
    // The point is copied through an array so that one ArchiveReal call serves both writing and
    // reading; on a read, the values read are set back into the point.
    f32 v[3] = {p.x, p.y, p.z};
    ar.ArchiveReal(v, 3);
    p.Set(v[0], v[1], v[2]);
}

void ArchiveRotation(CClassicArchive& ar, GmQuat& q)
{
    f32 v[4] = {q.w, q.x, q.y, q.z};
    ar.ArchiveReal(v, 4);
    q.Set(v[0], v[1], v[2], v[3]);
}
} // namespace

void CFuncKeysPath::ArchiveBody(CClassicArchive& ar, u32 version)
{
    // The tangent count is archived on its own and need not match the key count; a read resizes
    // the tangents to the count read.
    FuncArchiveRawArray(ar, m_Tangents, "Path tangents");
    ar.ArchiveNat32(&m_DrawMode);
    // Which reals follow depends on the mode just archived, so on a read the mode read decides.
    // UniformBetaSpline stores the tension (b2 in UniformBeta) and then the skew, and the other
    // modes named here store none.
    if (m_DrawMode == BSplineTension || m_DrawMode == BSplineBias)
        ar.ArchiveReal(&m_BSplineTension);
    else if (m_DrawMode == UniformBetaSpline)
    {
        ar.ArchiveReal(&m_BSplineTension);
        ar.ArchiveReal(&m_BetaSplineSkew);
    }
    if (version < 1)
        return;
    ar.ArchiveBool(&m_HasStart);
    // Point and rotation follow only when the flag is set; a read that finds the flag clear keeps
    // the point and rotation the object already held.
    if (m_HasStart)
    {
        ArchivePoint(ar, m_StartPoint);
        ArchiveRotation(ar, m_StartRot);
    }
    ar.ArchiveBool(&m_HasEnd);
    if (m_HasEnd)
    {
        ArchivePoint(ar, m_EndPoint);
        ArchiveRotation(ar, m_EndRot);
    }
    if (version < 2)
        return;
    ar.ArchiveBool(&m_UseTangentOrientation);
}

// ---------------------------------------------------------------------------
// Keys

void CFuncKeysPath::RemoveAllKeys()
{
    CFuncKeysTransQuat::RemoveAllKeys();
    // The tangents are this class's own array and are cleared here, after the base call.
    m_Tangents.Clear();
}

void CFuncKeysPath::RemoveKey(u32 key)
{
    // Checked against the key count rather than the tangent count, so an index past the keys
    // leaves a longer tangent array untouched.
    if (key >= GetKeyCount())
        return;
    CFuncKeysTransQuat::RemoveKey(key);
    FuncArrayRemove(m_Tangents, key);
}

u32 CFuncKeysPath::InsertKey(f32 t, const GmVec3& trans, const GmQuat& rot, const GmVec3& tangent)
{
    // The tangent goes to the index the key took; when there are fewer tangents than that index,
    // FuncArrayInsert appends it at the tangent count.
    const u32 index = AddKey(t, trans, rot);
    FuncArrayInsert(m_Tangents, index, tangent);
    return index;
}

void CFuncKeysPath::SetStartCondition(bool set, const GmVec3& point, const GmQuat& rot)
{
    // The point and rotation are stored even when set is false; only the flag decides whether the
    // curves use them.
    m_HasStart = set ? 1u : 0u;
    m_StartPoint = point;
    m_StartRot = rot;
}

void CFuncKeysPath::SetEndCondition(bool set, const GmVec3& point, const GmQuat& rot)
{
    m_HasEnd = set ? 1u : 0u;
    m_EndPoint = point;
    m_EndRot = rot;
}

GmVec3 CFuncKeysPath::Tangent(u32 key) const
{
    const GmVec3* t = FuncArrayAt(m_Tangents, key);
    return t ? *t : s_Zero;
}

// ---------------------------------------------------------------------------
// Curves (two keys at least)

void CFuncKeysPath::CardinalTangents(u32 l, u32 u, GmVec3& a, GmVec3& b) const
{
    // a is the tangent leaving key l and b the one entering key u, both in factor units; there
    // must be at least two keys.
    const u32 n = GetKeyCount();
    const f32 tau = m_BSplineTension;
    // c = (1 - tau) / 2: tension 0 gives 0.5, the Catmull-Rom tangent (P[l+1] - P[l-1]) / 2, and
    // tension -1 gives 1.
    const f32 c = (1.0f - tau) * 0.5f;
    const bool bias = m_DrawMode == BSplineBias;

    // At the first key the tangent comes from the start point when one is set, as (P0 - start) /
    // 2, and otherwise from the first segment, P1 - P0.
    if (l == 0)
        a = m_HasStart ? (GetTrans(0) - m_StartPoint) * 0.5f : GetTrans(1) - GetTrans(0);
    else if (bias)
        a = (GetTrans(l) - GetTrans(l - 1)) * ((1.0f + tau) * 0.5f);
    else if (u == n - 1)
        a = (GetTrans(n - 1) - GetTrans(n - 2)) * c;
    else if (l + 1 < n)
        a = (GetTrans(l + 1) - GetTrans(l - 1)) * c;
    else
        a = GmVec3{0.0f, 0.0f, 1.0f};

    // At the last key the tangent comes from the end point when one is set, as (end - P[n-2]) / 2,
    // and otherwise from the last segment.
    if (u == n - 1)
        b = m_HasEnd ? (m_EndPoint - GetTrans(n - 2)) * 0.5f : GetTrans(n - 1) - GetTrans(n - 2);
    else if (u == 0)
        b = bias ? s_Zero : (GetTrans(1) - GetTrans(0)) * c; // weight 0 there: the factor is 0
    else
        b = (GetTrans(u + 1) - GetTrans(u - 1)) * c;
}

GmVec3 CFuncKeysPath::Bezier(f32 t, bool derivative) const
{
    // Bernstein polynomial of degree n - 1 over all translation keys, with s the time normalised
    // over the whole key range; with 4 keys at s = 0.5 it gives (P0 + 3 P1 + 3 P2 + P3) / 8.
    const u32 last = GetKeyCount() - 1;
    const f32 range = m_Xs[last] - m_Xs[0];
    // A single key, or equal first and last times, gives a zero range; returning here also keeps
    // last - 1 below from wrapping.
    if (range == 0.0f)
        return derivative ? s_Zero : GetTrans(0);
    const f32 s = (t - m_Xs[0]) / range;
    // The derivative is the curve of degree last - 1 over the differences, times last.
    const u32 degree = derivative ? last - 1 : last;
    auto point = [&](u32 k) { return derivative ? GetTrans(k + 1) - GetTrans(k) : GetTrans(k); };
    GmVec3 sum = s_Zero;
    if (std::fabs(s) < SplineEps)
        sum = point(0);
    else if (std::fabs(1.0f - s) < SplineEps)
        sum = point(degree);
    else if (degree < MaxExactBezierTerms)
    {
        // weight holds (1 - s)^(degree - k) s^k and moves to the next k through the ratio s / (1 -
        // s).
        f32 weight = std::pow(1.0f - s, static_cast<f32>(degree));
        const f32 ratio = s / (1.0f - s);
        u32 binomial = 1;
        for (u32 k = 0; k <= degree; ++k)
        {
            sum += point(k) * (static_cast<f32>(binomial) * weight);
            weight *= ratio;
            // C(degree, k + 1) = C(degree, k) (degree - k) / (k + 1) divides exactly, so the
            // integers stay binomials: 1, 3, 3, 1 for degree 3.
            binomial = binomial * (degree - k) / (k + 1);
        }
    }
    else
    {
        double weight = std::pow(1.0 - s, static_cast<double>(degree));
        const double ratio = s / (1.0 - static_cast<double>(s));
        double binomial = 1.0;
        double x = 0.0, y = 0.0, z = 0.0;
        for (u32 k = 0; k <= degree; ++k)
        {
            const GmVec3 p = point(k);
            const double w = binomial * weight;
            x += w * p.x;
            y += w * p.y;
            z += w * p.z;
            weight *= ratio;
            binomial = binomial * (degree - k) / (k + 1);
        }
        sum.Set(static_cast<f32>(x), static_cast<f32>(y), static_cast<f32>(z));
    }
    // The derivative is with respect to s, not time: it is not divided by the range.
    return derivative ? sum * static_cast<f32>(last) : sum;
}

GmVec3 CFuncKeysPath::UniformBeta(u32 l, u32 u, f32 f, bool derivative) const
{
    const u32 n = GetKeyCount();
    // Skew b1 and tension b2 weight c0, P[l], P[u] and c3; at f = 0 the weights are 2 b1^3, 4 b1^2
    // + 4 b1 + b2, 2 and 0, which sum to d, so the division by d normalises them.
    const f32 b1 = m_BetaSplineSkew;
    const f32 b2 = m_BSplineTension;
    const f32 b1s = b1 * b1;
    const f32 b1c = b1s * b1;
    // With the default skew 1 and tension 0, d = 12 and the weights at f = 0 are 2, 8, 2 and 0,
    // which are 1/6, 2/3 and 1/6 of the sum, as in a uniform cubic B-spline.
    const f32 d = 2.0f * b1c + 4.0f * b1s + 4.0f * b1 + b2 + 2.0f;
    const f32 f2 = f * f;
    const f32 f3 = f2 * f;
    const f32 g = 1.0f - f;
    f32 w0, w1, w2, w3;
    if (!derivative)
    {
        w0 = 2.0f * b1c * g * g * g;
        w1 = 2.0f * b1c * f * (f2 - 3.0f * f + 3.0f) + 2.0f * b1s * (f3 - 3.0f * f2 + 2.0f) +
             2.0f * b1 * (f3 - 3.0f * f + 2.0f) + b2 * (2.0f * f3 - 3.0f * f2 + 1.0f);
        w2 = 2.0f * b1s * f2 * (3.0f - f) + 2.0f * b1 * f * (3.0f - f2) + b2 * f2 * (3.0f - 2.0f * f) +
             2.0f * (1.0f - f3);
        w3 = 2.0f * f3;
    }
    else
    {
        w0 = -6.0f * b1c * g * g;
        w1 = 2.0f * b1c * (3.0f * f2 - 6.0f * f + 3.0f) + 2.0f * b1s * (3.0f * f2 - 6.0f * f) +
             2.0f * b1 * (3.0f * f2 - 3.0f) + b2 * (6.0f * f2 - 6.0f * f);
        w2 = 2.0f * b1s * (6.0f * f - 3.0f * f2) + 2.0f * b1 * (3.0f - 3.0f * f2) +
             b2 * (6.0f * f - 6.0f * f2) - 6.0f * f2;
        w3 = 6.0f * f2;
    }
    // Before the first key the outer control point is the start point when one is set, else 2 P0 -
    // P1, P1 mirrored about P0; c3 after the last key likewise uses the end point or the mirror of
    // P[u-1] about P[u].
    const GmVec3 c0 = l > 0 ? GetTrans(l - 1) : m_HasStart ? m_StartPoint : GetTrans(0) * 2.0f - GetTrans(1);
    const GmVec3 c3 = u < n - 1  ? GetTrans(u + 1)
                      : m_HasEnd ? m_EndPoint
                                 : GetTrans(u) * 2.0f - GetTrans(u - 1);
    return (c0 * w0 + GetTrans(l) * w1 + GetTrans(u) * w2 + c3 * w3) * (1.0f / d);
}

void CFuncKeysPath::GetPosition(f32 t, GmVec3& out, u32& lower) const
{
    u32 upper = 0;
    f32 f = 0.0f;
    // Without keys, or with a mode beyond UniformBetaSpline, out keeps its value; in the second
    // case the search has still moved lower.
    if (!GetFactor(t, lower, upper, f) || m_DrawMode > UniformBetaSpline)
        return;
    if (GetKeyCount() == 1)
    {
        out = GetTrans(0);
        return;
    }
    // The factor is not clamped; before the first key and after the last key, l and u coincide
    // with factor 0, so Line and the Hermite modes give that end key exactly.
    const u32 l = lower;
    const u32 u = upper;
    switch (m_DrawMode)
    {
    case Line:
        out = GetTrans(l) * (1.0f - f) + GetTrans(u) * f;
        return;
    case BSpline:
        // BSpline uses the stored tangents as they are, taking zero where a key has none.
        out = Hermite(f, GetTrans(l), GetTrans(u), Tangent(l), Tangent(u));
        return;
    case BSplineTension:
    case BSplineBias:
    {
        GmVec3 a, b;
        CardinalTangents(l, u, a, b);
        out = Hermite(f, GetTrans(l), GetTrans(u), a, b);
        return;
    }
    case BetaSpline:
        // This mode ignores the pair and the factor and evaluates the Bezier over all keys at t;
        // lower is still updated by the search.
        out = Bezier(t, false);
        return;
    default:
        out = UniformBeta(l, u, f, false);
        return;
    }
}

void CFuncKeysPath::GetTangent(f32 t, GmVec3& out, u32& lower) const
{
    u32 upper = 0;
    f32 f = 0.0f;
    if (!GetFactor(t, lower, upper, f) || m_DrawMode > UniformBetaSpline)
        return;
    const u32 n = GetKeyCount();
    if (n == 1)
    {
        out = s_Zero;
        return;
    }
    const u32 l = lower;
    const u32 u = upper;
    switch (m_DrawMode)
    {
    case Line:
        // The chord of the segment, which is the derivative of the straight interpolation per unit
        // of factor.
        out = GetTrans(u) - GetTrans(l);
        return;
    case BSpline:
    {
        GmVec3 a = Tangent(l);
        GmVec3 b = Tangent(u);
        // At an inner key the stored tangent keeps its direction but takes half the distance
        // between its neighbours as its length: neighbours at (0,0,0) and (4,0,0) turn (0,3,0)
        // into (0,2,0). At the last key it becomes zero, and at the first key a set start point
        // gives (P1 - start) / 2 instead.
        if (l > 0)
            a = l + 1 < n ? ScaledDirection(a, (GetTrans(l + 1) - GetTrans(l - 1)).GetLength() * 0.5f)
                          : s_Zero;
        else if (m_HasStart)
            a = (GetTrans(1) - m_StartPoint) * 0.5f;
        // The entering tangent at u is handled the same way: a set end point is used at the last
        // key, and zero at the first key.
        if (u < n - 1)
            b = u > 0 ? ScaledDirection(b, (GetTrans(u + 1) - GetTrans(u - 1)).GetLength() * 0.5f) : s_Zero;
        else if (m_HasEnd)
            b = (m_EndPoint - GetTrans(n - 2)) * 0.5f;
        out = HermiteDerivative(f, GetTrans(l), GetTrans(u), a, b);
        return;
    }
    case BSplineTension:
    case BSplineBias:
    {
        GmVec3 a, b;
        CardinalTangents(l, u, a, b);
        out = HermiteDerivative(f, GetTrans(l), GetTrans(u), a, b);
        return;
    }
    case BetaSpline:
        out = Bezier(t, true);
        return;
    default:
        out = UniformBeta(l, u, f, true);
        return;
    }
}

void CFuncKeysPath::GetLocation(f32 t, GmIso4& out, u32& lower) const
{
    // Set to identity first, so a path without keys yields the identity.
    out.SetIdentity();
    const u32 n = GetKeyCount();
    if (n == 0)
        return;
    if (n == 1)
    {
        out.m_Rot.SetFromQuat(GetQuat(0));
        out.m_Trans = GetTrans(0);
        return;
    }
    GmVec3 position = s_Zero;
    GetPosition(t, position, lower);
    u32 l = lower;
    u32 u = 0;
    f32 f = 0.0f;
    // Searches again from the index GetPosition left, to get the pair and factor of t for the
    // rotation.
    GetFactor(t, l, u, f);
    lower = l;
    out.m_Trans = position;

    // Tangent orientation points the rotation along the path's tangent with +Y as up, and ignores
    // the rotation keys.
    if (m_UseTangentOrientation)
    {
        GmVec3 direction = s_Zero;
        GetTangent(t, direction, lower);
        out.m_Rot.SetFromDirUp(direction, GmVec3{0.0f, 1.0f, 0.0f});
        return;
    }
    f32 s = t;
    // Outside the key range l and u coincide, so the segment next to that end is used at its end
    // time and the rotation holds the end key. After the last key this is (n-2, n-1) at g = 1, and
    // the caller's lower becomes n-2; before the first key it is (0, 1) at g = 0.
    if (l == u)
    {
        if (l > 0)
        {
            l = l - 1;
            lower = l;
            s = m_Xs[u];
        }
        else
        {
            u = 1;
            s = m_Xs[0];
        }
    }
    const f32 span = m_Xs[u] - m_Xs[l];
    const f32 g = span != 0.0f ? (s - m_Xs[l]) / span : 0.0f;
    // Neighbour rotations beyond the ends are the start or end rotation when set; otherwise they
    // wrap to the other end of the keys.
    const GmQuat previous = l > 0 ? GetQuat(l - 1) : m_HasStart ? m_StartRot : GetQuat(n - 1);
    const GmQuat next = u < n - 1 ? GetQuat(u + 1) : m_HasEnd ? m_EndRot : GetQuat(0);
    GmQuat rot;
    rot.SplineInterpolate(previous, GetQuat(l), GetQuat(u), next, g);
    out.m_Rot.SetFromQuat(rot);
}

// ---------------------------------------------------------------------------
// Time at distance

GmVec3 CFuncKeysPath::PositionAfresh(f32 t) const
{
    // A fresh index on every call: the distance search jumps back and forth in time, so it shares
    // no cursor with the caller.
    u32 index = 0;
    GmVec3 p = s_Zero;
    GetPosition(t, p, index);
    return p;
}

bool CFuncKeysPath::FindTimeAtDistance(f32 t0, f32 d, bool backward, bool looping, f32& outTime,
                                       GmVec3& outPos) const
{
    // Finds the time whose position lies at straight-line distance d from the position at t0,
    // using false-position steps on offset = distance - d. It returns true, with outTime wrapped
    // into the key range and outPos, once the offset is within DistanceTolerance, and false after
    // DistanceIterations steps.
    const u32 n = GetKeyCount();
    if (n == 0)
        return false;
    const f32 x0 = m_Xs[0];
    const f32 xl = m_Xs[n - 1];
    const f32 range = xl - x0;
    // The start too is a time of the key range, as every candidate is.
    t0 = WrapTime(t0, x0, xl);
    const GmVec3 p0 = PositionAfresh(t0);

    f32 lo, hi, b;
    if (!backward)
    {
        lo = t0;
        // Forward, the search runs to the last key, or one full range past t0 when looping, with
        // later times wrapped back for evaluation; backward mirrors this.
        hi = looping ? t0 + range : xl;
        // The second start point is one average key spacing away: 5 keys from 0 to 10 give t0 + 2.
        b = t0 + range / static_cast<f32>(n);
    }
    else
    {
        lo = looping ? t0 - range : x0;
        hi = t0;
        b = t0 - range / static_cast<f32>(n);
    }
    auto clamp = [&](f32 v) { return std::min(std::max(v, lo), hi); };
    auto offset = [&](f32 time) { return (PositionAfresh(WrapTime(time, x0, xl)) - p0).GetLength() - d; };
    f32 a = t0;
    b = clamp(b);
    f32 fa = offset(a);
    f32 fb = offset(b);

    for (u32 iteration = 0; iteration < DistanceIterations; ++iteration)
    {
        // Nothing is left to search, as in a forward search without looping that starts at the
        // last key, where b clamps onto a.
        if (b == a)
            return false;
        // The zero of the line through (a, fa) and (b, fb): on a path moving 1 per unit of time
        // with d = 5, a = 3 and b = 5 give fa = -5, fb = -3 and c = 8, found in one step.
        f32 c = (fb * a - fa * b) / (fb - fa);
        if (std::isnan(c)) // fa = fb = 0: a path standing still
            c = a;
        // Clamped to the search interval and wrapped only for evaluation; a and b keep the
        // unwrapped time.
        c = clamp(c);
        outTime = WrapTime(c, x0, xl);
        outPos = PositionAfresh(outTime);
        const f32 fc = (outPos - p0).GetLength() - d;
        if (std::fabs(fc) <= DistanceTolerance)
            return true;

        const f32 pa = fc * fa;
        const f32 pb = fc * fb;
        // c replaces the end whose offset has the same sign as fc, so a and b keep a sign change
        // between them.
        if (pb > 0.0f && pa < 0.0f)
        {
            b = c;
            fb = fc;
        }
        else if (pa > 0.0f && pb < 0.0f)
        {
            a = c;
            fa = fc;
        }
        else if (pa < 0.0f && pb < 0.0f)
        {
            if (std::fabs(fb) >= std::fabs(fa))
            {
                b = c;
                fb = fc;
            }
            else
            {
                a = c;
                fa = fc;
            }
        }
        else if (std::fabs(fa) >= std::fabs(fb) && std::fabs(fc) >= std::fabs(fb))
        {
            a = c;
            fa = fc;
        }
        else if (std::fabs(fb) >= std::fabs(fa) && std::fabs(fc) >= std::fabs(fa))
        {
            b = c;
            fb = fc;
        }
        else
        {
            // Otherwise c replaces the worse end but is given the mean of fa and fb instead of fc,
            // so the next line is drawn through that value.
            const f32 mean = (fa + fb) * 0.5f;
            if (std::fabs(fa) > std::fabs(fb))
            {
                a = c;
                fa = mean;
            }
            else
            {
                b = c;
                fb = mean;
            }
        }
    }
    return false;
}
