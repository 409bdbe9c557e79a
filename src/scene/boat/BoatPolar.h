// CBoatPolar: one polar table, the boat speed under one sail set as a
// function of the wind's angle (radians) and speed, one curve per tabulated
// wind speed. Each curve keeps its best upwind and downwind angles, worked
// out when the table is read. A plain structure embedded in its owner, which
// reads it from a "VPP_FILE" text (see CBoatPerformance).
#pragma once

#include "anim/FuncKeysReal.h"
#include "foundation/base/ExactArray.h"
#include "foundation/nod/MwNod.h"

class CBoatTokens;

// One tabulated wind speed.
struct CBoatPolarCurve
{
    CMwNodRef<CFuncKeysReal> m_Speed; // key times: wind angles; values: boat speeds
    f32 m_BestUpwindValue = 0.0f;     // largest cos(angle) x speed
    f32 m_BestDownwindValue = 0.0f;   // largest -cos(angle) x speed
    f32 m_BestUpwindAngle = 0.0f;     // 0..pi/2
    f32 m_BestDownwindAngle = 0.0f;   // pi/2..pi
    u32 m_Hint = 0;                   // where the next search of m_Speed starts

    f32 GetSpeed(f32 angle);
    // Scans 0 to 89 degrees by whole degrees for the best upwind value.
    void ComputeBestUpwind();
    // Scans 90 degrees to just under 180 for the best downwind value.
    void ComputeBestDownwind();
};

class CBoatPolar
{
public:
    // Boat speeds are multiplied by this when the reader asks for scaling.
    static constexpr f32 SpeedScale = 0.6f;

    CBoatPolar();
    ~CBoatPolar();
    CBoatPolar(const CBoatPolar&) = delete;
    CBoatPolar& operator=(const CBoatPolar&) = delete;

    // Reads one table from the tokens of text starting at token index,
    // leaving index after it. False (the table left empty) for a refused
    // table: a count below 0 or above the tokens that remain, a wind speed or
    // angle below the one before it, or a speed, angle or boat speed that is
    // not finite.
    bool Parse(const CFastString& text, u32& index, bool scale);
    bool Parse(CBoatTokens& tokens, bool scale);

    f32 GetBoatSpeed(f32 angle, f32 windSpeed);
    f32 GetBestUpwindAngle(f32 windSpeed, bool positive);
    f32 GetBestDownwindAngle(f32 windSpeed, bool positive);
    f32 GetSpeedAtBestAngle(f32 windSpeed, bool upwind);
    f32 GetBestUpwindVMG(f32 windSpeed);
    f32 GetBestDownwindVMG(f32 windSpeed);
    // The second curve at angle; 0 with fewer than two wind speeds.
    f32 GetSecondCurveSpeed(f32 angle);

    // The table takes count wind speeds: dropped curves free their speed
    // functions, new ones get an empty one.
    void Resize(u32 count);
    // Frees the keys and every curve (the table becomes empty).
    void Clear();

    u32 GetCurveCount() const { return m_Curves.GetCount(); }
    const CBoatPolarCurve& GetCurve(u32 i) const { return m_Curves[i]; }
    const CFuncKeysReal& GetWindSpeeds() const { return *m_WindSpeeds; }

private:
    // The curves around windSpeed: truncate(interpolated index), the upper
    // key and the factor; false without wind speeds.
    bool FindCurves(f32 windSpeed, u32& first, u32& upper, f32& f);
    // Best angle of one side through the wind-speed keys.
    f32 GetBestAngle(f32 windSpeed, bool positive, f32 CBoatPolarCurve::*angle);

    CExactArray<CBoatPolarCurve> m_Curves;
    CMwNodRef<CFuncKeysReal> m_WindSpeeds;
    u32 m_WindHint = 0;
};
