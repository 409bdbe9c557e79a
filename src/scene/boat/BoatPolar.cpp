/*
 * Reads polar tables from a token stream and answers boat-speed, best-angle and VMG queries on
 * them. Parse builds one speed curve per wind speed, plus a wind-speed key function whose values
 * are the curve indices. It then scans each curve for its best upwind and downwind angle. Every
 * query goes through FindCurves, which turns a wind speed into two curve indices and a blend
 * factor, then blends the two curves' answers linearly. Lookups pass stored search hints along, so
 * the query methods are not const.
 */
#include "scene/boat/BoatPolar.h"

#include "scene/boat/BoatTokens.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr double PolarPi = std::numbers::pi;
// One degree, as the scans step it.
constexpr double ScanStep = PolarPi * (1.0 / 180.0);

// Scans [start, bound) by whole degrees for the strictly largest sign x
// cos(a) x speed(a); a curve with no positive value keeps angle 0. The angle
// is held as a float, the bound tested on the unrounded sum.
void ScanBest(CBoatPolarCurve& curve, f32 start, double bound, f32 sign, f32& bestValue, f32& bestAngle)
{
    bestValue = 0.0f;
    bestAngle = 0.0f;
    f32 a = start;
    for (;;)
    {
        const f32 v = sign * static_cast<f32>(std::cos(static_cast<double>(a))) * curve.GetSpeed(a);
        // The comparison is strictly greater, so on a tie the earlier, smaller angle is kept.
        if (v > bestValue)
        {
            bestValue = v;
            bestAngle = a;
        }
        const double next = static_cast<double>(a) + ScanStep;
        if (!(next < bound))
            break;
        a = static_cast<f32>(next);
    }
}
} // namespace

// ---------------------------------------------------------------- curve

f32 CBoatPolarCurve::GetSpeed(f32 angle)
{
    f32 value = 0.0f;
    if (m_Speed)
        m_Speed->GetValue(angle, value, m_Hint);
    return value;
}

void CBoatPolarCurve::ComputeBestUpwind()
{
    // Upwind weighs speed by cos(a). A speed of 6 at 40 degrees gives 4.60, and 7 at 50 degrees
    // gives 4.50, so 40 degrees wins despite the lower speed.
    ScanBest(*this, 0.0f, PolarPi / 2.0, 1.0f, m_BestUpwindValue, m_BestUpwindAngle);
}

void CBoatPolarCurve::ComputeBestDownwind()
{
    // A sign of -1 makes -cos(a) positive past 90 degrees, so the value grows as the course turns
    // further away from the wind.
    ScanBest(*this, static_cast<f32>(PolarPi / 2.0), PolarPi, -1.0f, m_BestDownwindValue,
             m_BestDownwindAngle);
}

// ---------------------------------------------------------------- table

CBoatPolar::CBoatPolar() : m_WindSpeeds(new CFuncKeysReal) {}

CBoatPolar::~CBoatPolar()
{
    Clear();
}

void CBoatPolar::Resize(u32 count)
{
    m_WindSpeeds->GetXs().SetCount(count);
    m_WindSpeeds->GetYs().SetCount(count);
    const u32 old = m_Curves.GetCount();
    m_Curves.SetCount(count);
    // Only curves added beyond the old count get a fresh speed function. Curves kept from before
    // keep theirs, along with their best values.
    for (u32 i = old; i < count; ++i)
    {
        m_Curves[i] = CBoatPolarCurve{};
        m_Curves[i].m_Speed = new CFuncKeysReal;
    }
}

void CBoatPolar::Clear()
{
    m_WindSpeeds->GetXs().SetCount(0);
    m_WindSpeeds->GetYs().SetCount(0);
    m_Curves.SetCount(0);
    m_WindHint = 0;
}

bool CBoatPolar::Parse(const CFastString& text, u32& index, bool scale)
{
    CBoatTokens tokens(text);
    tokens.SkipTo(index);
    const bool ok = Parse(tokens, scale);
    index = tokens.GetIndex();
    return ok;
}

bool CBoatPolar::Parse(CBoatTokens& tokens, bool scale)
{
    // The table is cleared first, so a refused table ends empty rather than mixing old and new
    // curves.
    Clear();
    u32 windCount = 0;
    if (!tokens.NextCount(windCount))
        return false;
    Resize(windCount);
    CExactArray<f32>& windTimes = m_WindSpeeds->GetXs();
    CExactArray<f32>& windValues = m_WindSpeeds->GetYs();
    for (u32 k = 0; k < windCount; ++k)
    {
        CBoatPolarCurve& curve = m_Curves[k];
        curve.m_Hint = 0;
        const f32 wind = tokens.NextReal();
        u32 points = 0;
        // Wind speeds must be finite and never decrease; equal neighbours pass.
        if (!std::isfinite(wind) || (k > 0 && wind < windTimes[k - 1]) || !tokens.NextCount(points))
        {
            Clear();
            return false;
        }
        windTimes[k] = wind;
        // Each key's value is its curve index, so interpolating the keys at a wind speed yields a
        // fractional index. For example, keys 10 and 20 with values 0 and 1 give 0.5 at a wind
        // speed of 15.
        windValues[k] = static_cast<f32>(k);
        CExactArray<f32>& angles = curve.m_Speed->GetXs();
        CExactArray<f32>& speeds = curve.m_Speed->GetYs();
        angles.SetCount(points);
        speeds.SetCount(points);
        for (u32 i = 0; i < points; ++i)
        {
            angles[i] = tokens.NextReal();
            speeds[i] = tokens.NextReal();
            if (!std::isfinite(angles[i]) || !std::isfinite(speeds[i]) ||
                (i > 0 && angles[i] < angles[i - 1]))
            {
                Clear();
                return false;
            }
            if (scale)
                speeds[i] *= SpeedScale;
        }
        // Two more reals end each curve. They are read and dropped so that the next curve starts
        // on its wind speed.
        tokens.NextReal();
        tokens.NextReal();
        curve.ComputeBestDownwind();
        curve.ComputeBestUpwind();
        // The scans call GetSpeed, which passes m_Hint along, so the hint is reset once more
        // before any lookup.
        curve.m_Hint = 0;
    }
    return true;
}

// ---------------------------------------------------------------- lookups

bool CBoatPolar::FindCurves(f32 windSpeed, u32& first, u32& upper, f32& f)
{
    const u32 count = m_Curves.GetCount();
    if (!count || !m_WindSpeeds->GetKeyCount())
        return false;
    f32 v = 0.0f;
    m_WindSpeeds->GetValueAndKeys(windSpeed, v, m_WindHint, upper, f);
    // The interpolated index is truncated. A value of 1.7 selects curve 1, and any value not above
    // 0 selects curve 0.
    first = v > 0.0f ? static_cast<u32>(v) : 0;
    if (first >= count)
        first = count - 1;
    // An upper key past the last curve sets f to 0, so callers answer from curve first alone.
    if (upper >= count)
        f = 0.0f;
    return true;
}

f32 CBoatPolar::GetBoatSpeed(f32 angle, f32 windSpeed)
{
    u32 first = 0;
    u32 upper = 0;
    f32 f = 0.0f;
    if (!FindCurves(windSpeed, first, upper, f))
        return 0.0f;
    const f32 s1 = m_Curves[first].GetSpeed(angle);
    if (f == 0.0f)
        return s1;
    const f32 s2 = m_Curves[upper].GetSpeed(angle);
    // This is a linear blend: s1 of 6, s2 of 8 and f of 0.25 give 6.5.
    return (1.0f - f) * s1 + f * s2;
}

f32 CBoatPolar::GetBestAngle(f32 windSpeed, bool positive, f32 CBoatPolarCurve::*angle)
{
    u32 first = 0;
    u32 upper = 0;
    f32 f = 0.0f;
    if (!FindCurves(windSpeed, first, upper, f))
        return 0.0f;
    const f32 sign = positive ? 1.0f : -1.0f;
    const f32 a1 = sign * (m_Curves[first].*angle);
    if (f == 0.0f)
        return a1;
    const f32 a2 = sign * (m_Curves[upper].*angle);
    return (1.0f - f) * a1 + f * a2;
}

f32 CBoatPolar::GetBestUpwindAngle(f32 windSpeed, bool positive)
{
    return GetBestAngle(windSpeed, positive, &CBoatPolarCurve::m_BestUpwindAngle);
}

f32 CBoatPolar::GetBestDownwindAngle(f32 windSpeed, bool positive)
{
    return GetBestAngle(windSpeed, positive, &CBoatPolarCurve::m_BestDownwindAngle);
}

f32 CBoatPolar::GetSpeedAtBestAngle(f32 windSpeed, bool upwind)
{
    // The best angle is interpolated first and the speed is then looked up at that angle. The
    // curves' stored best values are not blended.
    const f32 angle = upwind ? GetBestUpwindAngle(windSpeed, true) : GetBestDownwindAngle(windSpeed, true);
    return GetBoatSpeed(std::fabs(angle), windSpeed);
}

f32 CBoatPolar::GetBestUpwindVMG(f32 windSpeed)
{
    const f32 cosine = static_cast<f32>(std::cos(static_cast<double>(GetBestUpwindAngle(windSpeed, true))));
    return GetSpeedAtBestAngle(windSpeed, true) * cosine;
}

f32 CBoatPolar::GetBestDownwindVMG(f32 windSpeed)
{
    const f32 cosine = static_cast<f32>(std::cos(static_cast<double>(GetBestDownwindAngle(windSpeed, true))));
    // Downwind angles lie past 90 degrees, so the cosine is negative and the negation makes the
    // VMG positive. For example, a speed of 10 at 150 degrees gives 8.66.
    return -(GetSpeedAtBestAngle(windSpeed, false) * cosine);
}

f32 CBoatPolar::GetSecondCurveSpeed(f32 angle)
{
    if (m_Curves.GetCount() < 2)
        return 0.0f;
    return m_Curves[1].GetSpeed(angle);
}
