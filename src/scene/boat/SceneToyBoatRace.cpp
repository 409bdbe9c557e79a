// The boat's wind shadow and the queries of the race code: best angles,
// polar speeds, efficiency, contacts and sail marks.
#include "plug/tree/PlugTree.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyDeventIndicator.h"

#include <algorithm>
#include <cmath>

namespace
{
bool IsRaceSailSet(u32 set)
{
    return set >= CSceneToyBoat::Sail_VoileAvant && set <= CSceneToyBoat::Sail_Trink;
}

// Where the wind of speed s blowing towards angle b carries a point in a
// second.
GmVec3 WindVector(f32 s, f32 b)
{
    return GmVec3{s * std::sin(b), 0.0f, -s * std::cos(b)};
}
} // namespace

CSceneToyDeventIndicator* CSceneToyBoat::GetDeventToy() const
{
    CMwNod* nod = m_DeventToy.Get();
    return nod && nod->IsKindOf(CSceneToyDeventIndicator::ClassId)
               ? static_cast<CSceneToyDeventIndicator*>(nod)
               : nullptr;
}

void CSceneToyBoat::SetDeventToy(CSceneToyDeventIndicator* indicator)
{
    m_DeventToy = indicator;
}

// The two foot points of a sail in the world: along z for the mainsail and
// the head sails, along x for the spinnaker, at the bottom of the sail's
// box, carried by the tree's place in the boat and by the boat's location.
void CSceneToyBoat::GetSailFeet(u32 kind, GmVec3 (&feet)[2])
{
    CVoile& sail = m_Voiles[kind];
    CPlugTree* tree = sail.GetVisibleTree();
    sail.ComputeBounds(tree);
    if (kind == Sail_Spi)
    {
        feet[0] = GmVec3{sail.m_MaxX, sail.m_MinY, 0.0f};
        feet[1] = GmVec3{sail.m_MinX, sail.m_MinY, 0.0f};
    }
    else
    {
        feet[0] = GmVec3{0.0f, sail.m_MinY, sail.m_MaxZ};
        feet[1] = GmVec3{0.0f, sail.m_MinY, sail.m_MinZ};
    }
    GmIso4 inBoat;
    tree->GetGlobalLocation(inBoat, true);
    const GmIso4* boat = GetLocation(nullptr);
    for (GmVec3& foot : feet)
    {
        GmVec3 p;
        p.SetTransformed(foot, inBoat);
        foot = p;
        if (boat)
            foot.SetTransformed(p, *boat);
    }
}

void CSceneToyBoat::UpdateWindShadow()
{
    if (!m_Voiles[Sail_GrandVoile].GetVisibleTree())
        return;
    const CBoatParam& param = *m_BoatParam;
    const f32 s = m_fApparantWindIntensity;
    const f32 a = m_fApparentWindWorldDir;
    const f32 o = param.m_fAngleDevent * Pi / 180.0f;
    const bool starboard = m_fApparentWindDir >= 0.0f;
    const GmVec3 w1 = WindVector(s, starboard ? a + o : a - o);
    const GmVec3 w2 = WindVector(s, starboard ? a - o : a + o);

    GmVec3 corners[6];
    GmVec3 main[2];
    GetSailFeet(Sail_GrandVoile, main);
    const f32 c = param.m_fGrandVoileCoefDevent;
    corners[1] = main[0];
    corners[2] = main[1];
    corners[3] = corners[2] + c * w2;

    const u32 front = m_eVoile;
    if (IsRaceSailSet(front) && m_Voiles[front].GetVisibleTree())
    {
        const f32 coefs[] = {0.0f, param.m_fVoileAvantCoefDevent, param.m_fVoileSpiCoefDevent,
                             param.m_fCode0CoefDevent, param.m_fTrinkCoefDevent};
        GmVec3 feet[2];
        GetSailFeet(front, feet);
        corners[0] = front == Sail_Spi && m_fApparentWindDir >= 0.0f ? feet[1] : feet[0];
        corners[5] = corners[0] + coefs[front] * w1;
    }
    else
    {
        // No front sail: the shadow starts at the mainsail's first foot.
        corners[0] = main[0];
        corners[5] = corners[0] + c * w1;
    }
    corners[4] = (corners[5] + corners[3]) * 0.5f;
    if (CSceneToyDeventIndicator* indicator = GetDeventToy())
        indicator->SetShadowArea(corners[0], corners[1], corners[2], corners[3], corners[4], corners[5]);
}

u32 CSceneToyBoat::GetWindShadow(const GmVec3& position, f32& directionOffset, f32& speedFactor) const
{
    if (!m_Voiles[Sail_GrandVoile].GetVisibleTree())
        return 0;
    directionOffset = 0.0f;
    const CSceneToyDeventIndicator* indicator = GetDeventToy();
    return indicator ? indicator->GetWindFactor(position, &directionOffset, speedFactor) : 0;
}

f32 CSceneToyBoat::GetBestUpwindAngle(f32 windSpeed, u32 side)
{
    return IsRaceSailSet(m_eVoile) ? GetPolar(m_eVoile).GetBestUpwindAngle(windSpeed, side != 0) : 0.0f;
}

f32 CSceneToyBoat::GetBestDownwindAngle(f32 windSpeed, u32 side)
{
    return IsRaceSailSet(m_eVoile) ? GetPolar(m_eVoile).GetBestDownwindAngle(windSpeed, side != 0) : 0.0f;
}

void CSceneToyBoat::UpdateEfficacite()
{
    m_fPolarSpeedEfficacite = 0.01f;
    if (IsRaceSailSet(m_eVoile))
        m_fPolarSpeedEfficacite = GetPolar(m_eVoile).GetSpeedAtBestAngle(m_fVentIntense, m_bUpwind != 0);
    const f32 p = m_fPolarSpeedEfficacite;
    // An empty table gives no speed to measure against.
    if (!(p > 0.0f))
    {
        m_fEfficacite = 0.0f;
        return;
    }
    m_fEfficacite = std::max((1.0f - std::fabs(m_fSpeed - p) / p) * 100.0f, 0.0f);
}

u32 CSceneToyBoat::TakeContact()
{
    const u32 contact = m_bContact;
    m_bContact = 0;
    m_ContactOther = nullptr;
    return contact;
}

void CSceneToyBoat::SetSailColourMark(u32 kind, u32 key, const f32 (&colour)[4], bool useColour)
{
    if (kind < SailKindCount)
        m_Voiles[kind].SetColourMark(useColour, colour, key);
}
