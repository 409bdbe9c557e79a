// The boat's sails: which kinds it carries, the sheet state, the sheet
// targets and the luffing.
#include "scene/boat/SceneToyBoat.h"

#include <algorithm>
#include <cmath>

namespace
{
// Limits that a boat file may give in either order never make this undefined.
f32 Clamp(f32 v, f32 lo, f32 hi)
{
    // With lo above hi the result is hi, because the min is taken last.
    return std::min(std::max(v, lo), hi);
}

// These kinds share the mainsail's sheet angle; the spinnaker is set from the wind's incidence
// instead, in each step below.
constexpr u32 HeadSails[] = {CSceneToyBoat::Sail_VoileAvant, CSceneToyBoat::Sail_Code0,
                             CSceneToyBoat::Sail_Trink};
} // namespace

u32 CSceneToyBoat::HasSail(u32 kind) const
{
    // A kind outside VoileAvant..Trink gives 0 before m_SailKindLists is read. Otherwise the
    // result is 1 when at least one sail of that kind is carried.
    return kind >= Sail_VoileAvant && kind <= Sail_Trink && m_SailKindLists[kind].GetCount() != 0 ? 1 : 0;
}

void CSceneToyBoat::ToggleSailState()
{
    // When capsized, the state is forced to 1. Otherwise 0 becomes 1 and any other value becomes
    // 0.
    m_eSailState = m_bCapsized ? 1 : (m_eSailState == 0 ? 1 : 0);
}

bool CSceneToyBoat::TakeSheetsFromEased()
{
    if (m_eSailState != 1 || m_bCapsized)
        return false;
    // The eased step left the let-out where the sheets are, so the player's
    // trim carries on from there.
    m_eSailState = 0;
    return true;
}

void CSceneToyBoat::UpdateSailTargets(f32 a, f32 incident, f32 speed)
{
    const bool starboard = m_bStarboardWind != 0;
    // g runs from 1.5 at rest down to 0.5 at 30 and above. For speed 15, g is 1, so the mainsail
    // target stays 0 while |a| is below 0.658.
    const f32 g = 1.5f - std::min(speed, 30.0f) / 30.0f;
    const f32 dead = 0.658f * g;
    CVoile& main = m_Voiles[Sail_GrandVoile];
    f32 t = 0.0f;
    // At that speed, a = 1.0 gives 0.917 - 1.76 + 0.62 - 0.0979 = -0.32, which is then kept in the
    // starboard range [-SheetMax, -SheetMin]; port mirrors this with positive angles.
    if (starboard && a >= dead)
        t = Clamp(0.917f * g - 1.76f * a + 0.62f * a * a - 0.0979f * a * a * a, -main.m_SheetMax,
                  -main.m_SheetMin);
    else if (!starboard && a <= -dead)
        t = Clamp(-0.917f * g - 1.76f * a - 0.62f * a * a - 0.0979f * a * a * a, main.m_SheetMin,
                  main.m_SheetMax);
    main.m_TargetSheetAngle = t;

    const f32 genoaL1 = m_Voiles[Sail_VoileAvant].m_SheetMin;
    for (u32 kind : HeadSails)
    {
        CVoile& sail = m_Voiles[kind];
        f32 target = t;
        // A main target inside the jib's minimum is pushed out before the side clamp: to the jib's
        // minimum on the positive side, and to each sail's own minimum on the negative side.
        if (t > 0.0f && t < genoaL1)
            target = genoaL1;
        else if (t < 0.0f && t > -genoaL1)
            target = -sail.m_SheetMin;
        sail.m_TargetSheetAngle = starboard ? Clamp(target, -sail.m_SheetMax, -sail.m_SheetMin)
                                            : Clamp(target, sail.m_SheetMin, sail.m_SheetMax);
    }

    CVoile& spi = m_Voiles[Sail_Spi];
    // For starboard incidence 2.5 this gives pi - 2.5 = 0.64, and for port -2.5 it gives -0.64.
    // The wrap keeps the angle from going below -pi.
    f32 s = starboard ? Pi - incident : -incident - Pi;
    if (s < -Pi)
        s += 2.0f * Pi;
    spi.m_TargetSheetAngle =
        starboard ? Clamp(s, spi.m_SheetMin, spi.m_SheetMax) : Clamp(s, -spi.m_SheetMax, -spi.m_SheetMin);
}

void CSceneToyBoat::UpdateSheets()
{
    const bool starboard = m_bStarboardWind != 0;
    const f32 incident = m_fIncidentWindDir;
    const f32 border = m_BoatParam->m_MaxBorder;
    const f32 choquer = m_BoatParam->m_MaxChoquer;
    CVoile& main = m_Voiles[Sail_GrandVoile];
    CVoile& spi = m_Voiles[Sail_Spi];
    if (m_eSailState == 1)
    {
        // The main sheet follows the wind, with -incident held between m_MaxBorder and
        // m_MaxChoquer on the wind's side. The let-out is stored as a magnitude, so the manual
        // branch carries on from it after TakeSheetsFromEased.
        const f32 m = starboard ? Clamp(-incident, -choquer, -border) : Clamp(-incident, border, choquer);
        m_fMainSheet = m;
        m_fSheetLetOut = starboard ? -m : m;
        main.m_CommandedSheetAngle = m;
        for (u32 kind : HeadSails)
            m_Voiles[kind].m_CommandedSheetAngle = m;
        spi.m_CommandedSheetAngle = spi.m_TargetSheetAngle;
    }
    else if (m_bAutoTrim)
    {
        m_fMainSheet = main.m_TargetSheetAngle;
        m_fSheetLetOut = std::fabs(main.m_TargetSheetAngle);
        for (CVoile& sail : m_Voiles)
            sail.m_CommandedSheetAngle = sail.m_TargetSheetAngle;
    }
    else
    {
        // The player's let-out cannot pass the wind. For example, on starboard a let-out of 1.2
        // with limits 0.2..1.4 and incident 0.9 gives max(-1.2, -0.9) = -0.9.
        const f32 m = starboard ? std::max(Clamp(-m_fSheetLetOut, -choquer, -border), -incident)
                                : std::min(Clamp(m_fSheetLetOut, border, choquer), -incident);
        m_fMainSheet = m;
        for (u32 kind : {Sail_GrandVoile, Sail_VoileAvant, Sail_Code0, Sail_Trink})
        {
            CVoile& sail = m_Voiles[kind];
            sail.m_CommandedSheetAngle = starboard ? Clamp(m, -sail.m_SheetMax, -sail.m_SheetMin)
                                                   : Clamp(m, sail.m_SheetMin, sail.m_SheetMax);
        }
        spi.m_CommandedSheetAngle = spi.m_TargetSheetAngle;
    }
    // This runs after whichever mode was taken, so every carried sail takes the angle settled on
    // its kind's entry in m_Voiles.
    for (u32 kind = 0; kind < SailKindCount; ++kind)
        for (CVoile* each : m_SailKindLists[kind])
            each->m_CommandedSheetAngle = m_Voiles[kind].m_CommandedSheetAngle;
}

f32 CSceneToyBoat::SpinnakerFill(f32 b)
{
    // Fill is about 1.03 at b = 0 and 0.53 at b = 1.5, and reaches 0 near b = 1.72. Beyond that,
    // including the pole at b = 2, the value falls outside [0, 1.2] and becomes 0.
    const f32 fill = 1.2f + 1.0f / (3.0f * b - 6.0f);
    return fill < 0.0f || fill > 1.2f ? 0.0f : fill;
}

void CSceneToyBoat::UpdateLuffing()
{
    for (u32 kind : {Sail_GrandVoile, Sail_VoileAvant, Sail_Code0, Sail_Trink})
    {
        CVoile& sail = m_Voiles[kind];
        sail.UpdateLuffing(m_fIncidentWindDir, m_fVentIntense);
        for (CVoile* each : m_SailKindLists[kind])
            each->SetLuffing(sail.m_Luffing, sail.m_LuffCoef, sail.m_Inflation);
    }
    CVoile& spi = m_Voiles[Sail_Spi];
    f32 a = m_bStarboardWind ? Pi - m_fIncidentWindDir : -m_fIncidentWindDir - Pi;
    if (a < -Pi)
        a += 2.0f * Pi;
    // b is how far the spinnaker's current sheet is from the angle UpdateSailTargets aims it at.
    // m_Luffing is only passed on here, not recomputed.
    const f32 b = std::fabs(a - spi.m_CurrentSheetAngle);
    spi.m_LuffCoef = std::min(b, Pi / 2.0f);
    spi.m_Inflation = SpinnakerFill(b);
    for (CVoile* each : m_SailKindLists[Sail_Spi])
        each->SetLuffing(spi.m_Luffing, spi.m_LuffCoef, spi.m_Inflation);
}
