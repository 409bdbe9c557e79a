// Boats for the racing-rule tests: a competitor over a fixture boat source,
// its geometry set as the referee copies it from a boat each frame, and the
// points of a frame turned by a heading.
#pragma once

#include "foundation/nod/MwNod.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqFixtureBoatSource.h"
#include "regatta/OrqRuleGeometry.h"

#include <cmath>
#include <memory>

// One boat of a scenario row.
struct SRuleBoat
{
    GmVec2 m_Position{0.0f, 0.0f};
    f32 m_Heading = 0.0f;
    f32 m_Speed = 0.0f;
    f32 m_Length = 10.0f;
    f32 m_Beam = 3.0f;
    u32 m_Type = COrqBoatSource::BoatType_MonoCoque;
    f32 m_Wind = 0.0f;
    f32 m_WindStrength = 10.0f;
    f32 m_BestUpwind = 0.785398f;
    f32 m_RateOfTurn = 0.0f;
};

// The point at lateral (toward port) and along (ahead) in the frame of a
// boat at the origin heading h.
inline GmVec2 RuleFramePoint(f32 h, f32 lateral, f32 along)
{
    return GmVec2{std::cos(h), std::sin(h)} * lateral + OrqRuleGeometry::Forward(h) * along;
}

// Position, heading and the hull's ends (half the length ahead and astern),
// keeping the previous position and heading as a new frame does.
inline void PlaceRuleBoat(COrqCompetitor& boat, const GmVec2& position, f32 heading)
{
    boat.SetPosition(position);
    boat.SetHeading(heading);
    const GmVec2 half = OrqRuleGeometry::Forward(heading) * (0.5f * boat.GetHullLength());
    boat.SetBow(position + half);
    boat.SetStern(position - half);
    if (auto* source = static_cast<COrqFixtureBoatSource*>(boat.GetBoatSource()))
    {
        source->m_Position = position;
        source->m_Heading = heading;
        source->m_AxisX = GmVec2{std::cos(heading), std::sin(heading)};
    }
}

inline CMwNodRef<COrqCompetitor> MakeRuleBoat(const SRuleBoat& row)
{
    CMwNodRef<COrqCompetitor> boat = new COrqCompetitor(nullptr, 0);
    auto source = std::make_unique<COrqFixtureBoatSource>();
    source->m_Length = row.m_Length;
    source->m_Width = row.m_Beam;
    source->m_Speed = row.m_Speed;
    source->m_WindDirection = row.m_Wind;
    source->m_WindStrength = row.m_WindStrength;
    source->m_BestUpwindAngle = row.m_BestUpwind;
    source->m_RateOfTurn = row.m_RateOfTurn;
    source->m_BoatType = row.m_Type;
    boat->SetBoatSource(std::move(source));
    boat->SetHullLength(row.m_Length);
    boat->SetBeam(row.m_Beam);
    boat->SetSpeed(row.m_Speed);
    PlaceRuleBoat(*boat, row.m_Position, row.m_Heading);
    return boat;
}
