// A computer helmsman on the referee's race of fixture boats, each sailing a
// scene boat whose values the test sets: wind from +z, heading 0 faces +z.
#pragma once

#include "regatta/OrqControlPlayerIA.h"
#include "regatta/OrqIAFR.h"
#include "regatta/RefereeTestUtil.h"

#include <gtest/gtest.h>

class CHelmsmanFixture : public CRefereeFixture
{
protected:
    // A boat at (x, z) heading h at speed v, its scene boat's wind from +z.
    SBoat& AddSailingBoat(const char* name, f32 x, f32 z, f32 h, f32 v)
    {
        SBoat& boat = AddBoat(name, Player_Plain, x, z, h, true);
        boat.m_Source->m_Speed = v;
        boat.m_Source->m_WindDirection = 0.f;
        boat.m_Source->m_WindStrength = 10.f;
        boat.Boat()->m_fVentDir = 0.f;
        boat.Boat()->m_fVentIntense = 10.f;
        boat.Boat()->m_fVentIntenseBeforeShadow = 10.f;
        boat.Boat()->m_fPolarSpeedEfficacite = 5.f;
        return boat;
    }

    CMwNodRef<COrqControlPlayerIA> MakeHelmsman(SBoat& boat, COrqControlPlayerIA* helmsman = new COrqIAFR)
    {
        CMwNodRef<COrqControlPlayerIA> ia(helmsman);
        ia->SetBoat(boat.Boat());
        ia->SetReferee(m_Referee.Get());
        ia->SetRegatta(m_Regatta.Get());
        return ia;
    }

    // The boats copied in and the helmsman's view read, heading for the
    // course component.
    void SenseAt(COrqControlPlayerIA& ia, SBoat& boat, u32 mark)
    {
        boat.m_Competitor->SetMark(Component(mark));
        Copy();
        ASSERT_TRUE(ia.Sense());
    }

    // Close-hauled at 45 degrees, running at 150 degrees off the wind, for
    // the present tack.
    static void SetBestHeadings(COrqControlPlayerIA& ia)
    {
        const f32 side = ia.m_PortTack ? 1.f : -1.f;
        ia.m_BestUpwind[0] = side * 0.785f;
        ia.m_BestUpwind[1] = -side * 0.785f;
        ia.m_BestDownwind[0] = side * 2.618f;
        ia.m_BestDownwind[1] = -side * 2.618f;
    }
};
