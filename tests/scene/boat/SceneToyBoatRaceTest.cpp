// Boats on one wind: the shadows their sails cast on each other through the
// field, and the race queries (best angles, efficiency, contacts, marks).
#include "plug/text/PlugFileText.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTriangles.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyDeventIndicator.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToyMeteoElements.h"

#include "../SceneTestUtil.h"
#include "geometry/GmTestAngles.h"

#include <cmath>
#include <numbers>

namespace
{
// A sail tree whose foot runs along z from zMin to zMax at height 0 (one
// triangle up to height 10), placed at dx along x in the boat.
CMwNodRef<CPlugTree> SailTree(f32 zMin, f32 zMax, f32 dx = 0.0f)
{
    CMwNodRef<CPlugTree> tree(new CPlugTree);
    CMwNodRef<CPlugVisualTriangles> visual(new CPlugVisualTriangles);
    visual->SetVertexCount(3);
    visual->GetVertices()[0].m_Position = GmVec3{0, 0, zMax};
    visual->GetVertices()[1].m_Position = GmVec3{0, 10, zMin};
    visual->GetVertices()[2].m_Position = GmVec3{0, 0, zMin};
    tree->SetVisual(visual.Get(), nullptr, false);
    if (dx != 0.0f)
    {
        tree->SetLocation(SceneAt(dx, 0, 0));
        tree->SetUseLocation(true);
    }
    return tree;
}

// A boat with a mainsail (foot z -1..3) and a genoa (foot z 5..8), its
// indicator, and an apparent wind of 10 blowing towards -z.
struct SSailingBoat
{
    explicit SSailingBoat(f32 dx = 0.0f) : m_Main(SailTree(-1, 3, dx)), m_Genoa(SailTree(5, 8, dx))
    {
        m_Boat->GetBuiltInSail(CSceneToyBoat::Sail_GrandVoile).AttachTree(m_Main.Get());
        m_Boat->GetBuiltInSail(CSceneToyBoat::Sail_VoileAvant).AttachTree(m_Genoa.Get());
        m_Boat->SetDeventToy(m_Indicator.Get());
        m_Boat->m_fApparantWindIntensity = 10.0f;
        m_Boat->m_fApparentWindWorldDir = 0.0f;
        m_Boat->m_fApparentWindDir = 0.5f;
    }
    f32 Corner(u32 corner, bool x) const
    {
        return x ? m_Indicator->GetCornerX(corner) : m_Indicator->GetCornerZ(corner);
    }

    CMwNodRef<CPlugTree> m_Main;
    CMwNodRef<CPlugTree> m_Genoa;
    CMwNodRef<CSceneToyBoat> m_Boat{new CSceneToyBoat};
    CMwNodRef<CSceneToyDeventIndicator> m_Indicator{new CSceneToyDeventIndicator};
};

class SceneToyBoatRaceTest : public CSceneFixture
{
protected:
    SceneToyBoatRaceTest() { m_Wind->m_bUseOscillation = 0; }

    f32 SpeedAt(f32 x, f32 z, const CSceneToyBoat* asking, f32* before = nullptr) const
    {
        f32 direction = 0.0f, speed = 0.0f, beforeShadows = 0.0f;
        m_Wind->GetFlowAt(GmVec3{x, 0, z}, direction, speed, beforeShadows, asking);
        EXPECT_EQ(direction, 0.0f) << "shadows leave the direction";
        if (before)
            *before = beforeShadows;
        return speed;
    }

    CMwNodRef<CSceneToyMeteo> m_Wind{new CSceneToyMeteo};
};
} // namespace

TEST_F(SceneToyBoatRaceTest, ShadowCornersFromSailsAndApparentWind)
{
    SSailingBoat a;
    a.m_Boat->UpdateWindShadow();
    const f32 o = 10.0f * Pi / 180.0f; // AngleDevent
    using C = CSceneToyDeventIndicator;
    // A: the genoa's first foot; B, C: the mainsail's; D = C + 5 w2 and
    // F = A + 5 w1 with w1 towards a + o (apparent angle >= 0).
    const f32 expected[6][2] = {{0, 8},  {0, 3},
                                {0, -1}, {5 * 10 * std::sin(-o), -1 - 5 * 10 * std::cos(o)},
                                {0, 0},  {5 * 10 * std::sin(o), 8 - 5 * 10 * std::cos(o)}};
    for (u32 c : {C::Corner_A, C::Corner_B, C::Corner_C, C::Corner_D, C::Corner_F})
    {
        EXPECT_NEAR(a.Corner(c, true), expected[c][0], 1e-4f) << c;
        EXPECT_NEAR(a.Corner(c, false), expected[c][1], 1e-4f) << c;
    }
    EXPECT_NEAR(a.Corner(C::Corner_E, false), (expected[3][1] + expected[5][1]) / 2, 1e-4f);
    EXPECT_NEAR(a.Corner(C::Corner_E, true), 0.0f, 1e-4f);

    // On the other tack the two directions swap.
    a.m_Boat->m_fApparentWindDir = -0.5f;
    a.m_Boat->UpdateWindShadow();
    EXPECT_NEAR(a.Corner(C::Corner_F, true), -expected[5][0], 1e-4f);

    // No apparent wind: D and F fall on C and A, E midway between A and C.
    a.m_Boat->m_fApparantWindIntensity = 0.0f;
    a.m_Boat->UpdateWindShadow();
    EXPECT_NEAR(a.Corner(C::Corner_D, false), -1.0f, 1e-5f);
    EXPECT_NEAR(a.Corner(C::Corner_F, false), 8.0f, 1e-5f);
    EXPECT_NEAR(a.Corner(C::Corner_E, false), 3.5f, 1e-5f);

    // Without a front sail tree the mainsail's first foot stands in for it.
    a.m_Boat->m_fApparantWindIntensity = 10.0f;
    a.m_Boat->m_eVoile = CSceneToyBoat::Sail_Spi;
    a.m_Boat->UpdateWindShadow();
    EXPECT_NEAR(a.Corner(C::Corner_A, false), 3.0f, 1e-5f);
    EXPECT_NEAR(a.Corner(C::Corner_F, false), 3.0f - 5 * 10 * std::cos(o), 1e-4f);
}

TEST_F(SceneToyBoatRaceTest, TwoBoatsOnOneWind)
{
    SSailingBoat ahead;
    CMwNodRef<CSceneToyBoat> behind(new CSceneToyBoat);
    ahead.m_Boat->SetVent(m_Wind.Get());
    ahead.m_Boat->SetVent(m_Wind.Get());
    behind->SetVent(m_Wind.Get());
    EXPECT_EQ(m_Wind->GetBoatCount(), 2u);
    EXPECT_EQ(ahead.m_Boat->GetDependantCount(), 1u);
    ahead.m_Boat->UpdateWindShadow();

    // The point downwind of the leader lies in its shadow.
    f32 factor = -1.0f;
    ASSERT_EQ(ahead.m_Indicator->GetWindFactor(GmVec3{2, 0, -30}, nullptr, factor), 1u);
    ASSERT_LT(factor, 1.0f);
    f32 before = 0.0f;
    EXPECT_NEAR(SpeedAt(2, -30, behind.Get(), &before), 7.5f * factor, 1e-5f);
    EXPECT_EQ(before, 7.5f);
    // Its own shadow never slows the leader; a boat without sails casts none.
    EXPECT_EQ(SpeedAt(2, -30, ahead.m_Boat.Get()), 7.5f);
    f32 offset = 5.0f, untouched = 5.0f;
    EXPECT_EQ(behind->GetWindShadow(GmVec3{2, 0, -30}, offset, untouched), 0u);
    EXPECT_EQ(untouched, 5.0f);
    EXPECT_EQ(ahead.m_Boat->GetWindShadow(GmVec3{2, 0, -30}, offset, untouched), 1u);
    EXPECT_EQ(offset, 0.0f);

    // A gust there counts before the shadows, the shadow only after.
    m_Wind->SetMeteoType(CSceneToyMeteo::MeteoType_Courant);
    m_Wind->SetMeteoType(CSceneToyMeteo::MeteoType_Vent);
    m_Wind->m_bUseOscillation = 0;
    CSceneToyMeteoElements* gusts = m_Wind->GetMeteoElements();
    gusts->m_iNbMeteoElement = 1;
    gusts->m_RiseeMolleCoef = GmVec2{0.0f, 1.0f};
    gusts->Rebuild();
    CMeteoElement& gust = gusts->GetGust(0);
    gust.m_X = 2.0f;
    gust.m_Z = -30.0f;
    gust.m_HalfX = gust.m_HalfZ = 10.0f;
    gust.m_MinX = -8.0f;
    gust.m_MaxX = 12.0f;
    gust.m_MinZ = -40.0f;
    gust.m_MaxZ = -20.0f;
    EXPECT_NEAR(SpeedAt(2, -30, behind.Get(), &before), 10.5f * factor, 1e-5f);
    EXPECT_EQ(before, 10.5f);
    m_Wind->m_bUseMeteoElements = 0;

    // A boat that never registered casts no shadow on the field.
    SSailingBoat stranger(100.0f);
    stranger.m_Boat->UpdateWindShadow();
    ASSERT_EQ(stranger.m_Indicator->GetWindFactor(GmVec3{102, 0, -30}, nullptr, factor), 1u);
    EXPECT_EQ(SpeedAt(102, -30, nullptr), 7.5f);

    // A current has no shadows.
    m_Wind->SetMeteoType(CSceneToyMeteo::MeteoType_Courant);
    EXPECT_EQ(SpeedAt(2, -30, behind.Get()), 7.5f);

    // Changing wind moves the registration.
    CMwNodRef<CSceneToyMeteo> other(new CSceneToyMeteo);
    ahead.m_Boat->SetVent(other.Get());
    EXPECT_EQ(m_Wind->GetBoatCount(), 1u);
    EXPECT_EQ(other->GetBoatCount(), 1u);
    EXPECT_EQ(ahead.m_Boat->GetDependantCount(), 1u);
    ahead.m_Boat->SetVent(nullptr);
    EXPECT_EQ(other->GetBoatCount(), 0u);
    EXPECT_EQ(ahead.m_Boat->GetDependantCount(), 0u);
}

TEST_F(SceneToyBoatRaceTest, BoatWithoutMainsailTreeCastsNothing)
{
    SSailingBoat a;
    a.m_Boat->UpdateWindShadow();
    const f32 bz = a.Corner(CSceneToyDeventIndicator::Corner_B, false);
    a.m_Boat->GetBuiltInSail(CSceneToyBoat::Sail_GrandVoile).SetVisibleTree(nullptr);
    a.m_Boat->m_fApparentWindWorldDir = 1.0f;
    a.m_Boat->UpdateWindShadow();
    EXPECT_EQ(a.Corner(CSceneToyDeventIndicator::Corner_B, false), bz);
    f32 offset = 3.0f, factor = 3.0f;
    EXPECT_EQ(a.m_Boat->GetWindShadow(GmVec3{0, 0, 0}, offset, factor), 0u);
    EXPECT_EQ(factor, 3.0f);
}

TEST_F(SceneToyBoatRaceTest, BestAnglesAndEfficiency)
{
    CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
    // Without a polar table there is no speed to measure against.
    boat->m_fVentIntense = 10.0f;
    boat->m_fSpeed = 3.0f;
    boat->UpdateEfficacite();
    EXPECT_EQ(boat->m_fEfficacite, 0.0f);

    CMwNodRef<CPlugFileText> file(new CPlugFileText);
    file->SetText("VPP_FILE  2  10 5 0 0 0.698132 8 0.785398 10 2.617994 12 3.141593 6 0 0  "
                  "20 5 0 0 0.698132 16 0.785398 20 2.617994 24 3.141593 12 0 0  "
                  "1  10 2 0 5 3.141593 5 0 0");
    boat->SetVppFile(file.Get());
    CBoatPolar& polar = boat->GetPolar(1);
    EXPECT_EQ(boat->GetBestUpwindAngle(10.0f, 1), polar.GetBestUpwindAngle(10.0f, true));
    EXPECT_LT(boat->GetBestUpwindAngle(10.0f, 0), 0.0f);
    EXPECT_EQ(boat->GetBestDownwindAngle(10.0f, 1), polar.GetBestDownwindAngle(10.0f, true));
    boat->m_eVoile = 0;
    EXPECT_EQ(boat->GetBestUpwindAngle(10.0f, 1), 0.0f);
    EXPECT_EQ(boat->GetBestDownwindAngle(10.0f, 1), 0.0f);
    boat->UpdateEfficacite();
    EXPECT_FLOAT_EQ(boat->GetPolarSpeedForEfficiency(), 0.01f);

    boat->m_eVoile = 1;
    boat->m_bUpwind = 1;
    const f32 p = polar.GetSpeedAtBestAngle(10.0f, true);
    ASSERT_GT(p, 0.0f);
    const f32 cases[][2] = {{p, 100.0f}, {2 * p, 0.0f}, {0.0f, 0.0f}, {0.5f * p, 50.0f}, {3 * p, 0.0f}};
    for (const auto& c : cases)
    {
        boat->m_fSpeed = c[0];
        boat->UpdateEfficacite();
        EXPECT_EQ(boat->GetPolarSpeedForEfficiency(), p);
        EXPECT_NEAR(boat->m_fEfficacite, c[1], 1e-3f) << c[0];
    }
    boat->m_fPolarSpeed = 3.0f;
    EXPECT_FLOAT_EQ(boat->GetDisplayPolarSpeed(), 3.0f * 1.667f);
}

TEST_F(SceneToyBoatRaceTest, ContactsAndSailMarks)
{
    CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
    boat->m_bContact = 1;
    boat->m_ContactOther = boat.Get();
    EXPECT_EQ(boat->TakeContact(), 1u);
    EXPECT_EQ(boat->m_ContactOther, nullptr);
    EXPECT_EQ(boat->TakeContact(), 0u);

    const f32 red[4] = {1, 0, 0, 1};
    for (u32 kind = 0; kind < CSceneToyBoat::SailKindCount; ++kind)
    {
        boat->SetSailColourMark(kind, 7, red, true);
        ASSERT_EQ(boat->GetBuiltInSail(kind).m_ColourMarks.GetCount(), 1u) << kind;
        EXPECT_EQ(boat->GetBuiltInSail(kind).m_ColourMarks[0].m_Key, 7u);
    }
    boat->SetSailColourMark(CSceneToyBoat::SailKindCount, 7, red, true); // ignored
}
