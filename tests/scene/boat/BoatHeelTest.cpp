// The boat's heel: the curve's heel, the broaching yaw, the heel speed
// factor, capsize and recovery, and the heel a boat settles at on a beam
// wind; its flotation: hull points, sea slopes, rising and dropping.
#include "plug/text/PlugFileText.h"
#include "plug/tree/PlugTree.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToySea.h"

#include "../../foundation/LogCapture.h"
#include "../SceneTestUtil.h"
#include "BoatSailTestUtil.h"
#include "geometry/GmTestAngles.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
// A location heeled by angle (the lateral axis turned about +z, so that a
// positive heel lifts +x).
GmIso4 Heeled(f32 angle, f32 y = 0.0f)
{
    GmIso4 location = SceneAt(0, y, 0);
    location.m_Rot.RotateZ(angle);
    return location;
}

f32 MeasuredHeel(const GmIso4& location)
{
    const f32 r = std::asin(std::clamp(location.m_Rot.m[3], -1.0f, 1.0f));
    if (location.m_Rot.m[4] >= 0.0f)
        return r;
    return r >= 0.0f ? Pi - r : -Pi - r;
}

// A boat in a sector at the origin, its oscillations off.
class BoatHeelTest : public CSceneFixture
{
protected:
    BoatHeelTest()
    {
        Param().m_fAngleOscillationGite = 0.0f;
        Param().m_fAngleOscillationTangage = 0.0f;
        m_Sector->AddMobil(m_Boat.Get(), SceneAt(0, 0, 0));
    }
    ~BoatHeelTest() override { m_Sector->RemoveMobil(m_Boat.Get()); }

    CBoatParam& Param() { return *m_Boat->GetBoatParam(); }
    GmIso4 Location() { return *m_Boat->GetLocation(nullptr); }
    // Hull points with the sea height under each, and their statistics.
    void SetHull(const std::vector<CSceneToyBoat::SHullPoint>& points)
    {
        m_Boat->m_HullPoints.SetCount(static_cast<u32>(points.size()));
        f32 x = 0, z = 0, h = 0;
        for (size_t i = 0; i < points.size(); ++i)
        {
            m_Boat->m_HullPoints[static_cast<u32>(i)] = points[i];
            x += points[i].m_X;
            z += points[i].m_Z;
            h += points[i].m_SeaHeight;
        }
        const f32 n = static_cast<f32>(points.size());
        m_Boat->m_fHullMeanX = x / n;
        m_Boat->m_fHullMeanZ = z / n;
        m_Boat->m_fHullMeanSeaHeight = h / n;
        f32 vx = 0, vz = 0;
        for (const auto& p : points)
        {
            vx += (p.m_X - x / n) * (p.m_X - x / n);
            vz += (p.m_Z - z / n) * (p.m_Z - z / n);
        }
        m_Boat->m_fHullVarianceX = vx / n;
        m_Boat->m_fHullVarianceZ = vz / n;
    }

    CMwNodRef<CSceneToyBoat> m_Boat{new CSceneToyBoat};
};
} // namespace

TEST_F(BoatHeelTest, ComputeGiteFromTheCurves)
{
    struct SCase
    {
        f32 m_Incident, m_Wind;
        u32 m_Set;
        f32 m_Heel;
    };
    // The built-in monohull curve: 12.75 degrees abeam, k = 0.05 s + 0.5.
    const SCase mono[] = {
        {HalfPi, 10.0f, 1, -0.22253f},  {HalfPi, 20.0f, 1, -0.33379f}, {HalfPi, 10.0f, 2, -0.44506f},
        {Rad(60), 10.0f, 1, -0.24216f}, {-HalfPi, 10.0f, 1, 0.22253f}, {0.0f, 10.0f, 1, 0.0f},
    };
    for (const SCase& c : mono)
        EXPECT_NEAR(m_Boat->ComputeGite(c.m_Incident, c.m_Wind, c.m_Set), c.m_Heel, 1e-5f)
            << c.m_Incident << " " << c.m_Wind << " " << c.m_Set;

    CMwNodRef<CPlugFileText> file(new CPlugFileText);
    file->SetText("GITE_CURVE 2 0 0 3.1415927 0.5");
    m_Boat->SetGiteFile(file.Get());
    const SCase text[] = {
        {HalfPi, 10.0f, 1, -0.25f},
        // Beyond a quarter turn the heel stops at pi/2.
        {HalfPi, 100.0f, 2, -HalfPi},
        {-HalfPi, 100.0f, 2, HalfPi},
        {HalfPi, 100.0f, 1, -1.375f},
    };
    for (const SCase& c : text)
        EXPECT_NEAR(m_Boat->ComputeGite(c.m_Incident, c.m_Wind, c.m_Set), c.m_Heel, 1e-5f)
            << c.m_Incident << " " << c.m_Wind << " " << c.m_Set;
}

// Eased sheets give no heel unless the spinnaker flies, which then heels
// without doubling.
TEST_F(BoatHeelTest, CurveHeelBySheetsAndSet)
{
    struct SCase
    {
        u32 m_State, m_Set;
        f32 m_Heel;
    };
    for (const SCase& c : {SCase{0, 1, -0.22253f}, SCase{1, 1, 0.0f}, SCase{1, 3, 0.0f},
                           SCase{0, 2, -0.44506f}, SCase{1, 2, -0.22253f}})
    {
        m_Boat->m_eSailState = c.m_State;
        m_Boat->m_eVoile = c.m_Set;
        m_Boat->UpdateCurveGite(HalfPi, 10.0f);
        EXPECT_NEAR(m_Boat->m_fCurveGite, c.m_Heel, 1e-5f) << c.m_State << " " << c.m_Set;
    }
}

TEST_F(BoatHeelTest, LofTermAndHeelSpeedFactor)
{
    EXPECT_NEAR(m_Boat->ComputeLofTerm(0.5f, 2, 0, 0.02f), 0.00625f, 1e-7f);
    EXPECT_EQ(m_Boat->ComputeLofTerm(0.5f, 1, 0, 0.02f), 0.0f);
    EXPECT_EQ(m_Boat->ComputeLofTerm(0.5f, 2, 1, 0.02f), 0.0f);
    EXPECT_NEAR(m_Boat->ComputeLofTerm(-0.5f, 2, 0, 0.02f), -0.00625f, 1e-7f);

    EXPECT_EQ(m_Boat->ComputeGiteSpeedFactor(0.5f), 1.0f) << "automatic trim";
    m_Boat->m_bAutoTrim = 0;
    struct SCase
    {
        f32 m_Heel, m_Factor;
    };
    // CoefAccelCataGite 0.3, WreckAngle 1.13.
    const SCase cases[] = {
        {0.0f, 1.0f},      {0.16f, 1.0f},       {0.2999f, 1.2998f}, {0.3f, 1.285f}, {-0.3f, 1.285f},
        {0.8699f, 0.943f}, {0.8701f, 0.00036f}, {1.12f, 0.90673f},  {1.13f, 0.0f},  {2.0f, 0.0f},
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(m_Boat->ComputeGiteSpeedFactor(c.m_Heel), c.m_Factor, 1e-4f) << c.m_Heel;
}

TEST_F(BoatHeelTest, UnWreckShipAsksRecoveryOnlyWhenCapsizedFarOver)
{
    struct SCase
    {
        u32 m_Capsized;
        f32 m_Heel;
        u32 m_Asked;
    };
    for (const SCase& c : {SCase{1, 2.5f, 0}, SCase{1, 3.1f, 1}, SCase{1, -3.1f, 1}, SCase{0, 3.1f, 0}})
    {
        m_Boat->m_bCapsized = c.m_Capsized;
        m_Boat->m_bUnwreckRequested = 0;
        m_Boat->m_fGite = c.m_Heel;
        m_Boat->UnWreckShip();
        EXPECT_EQ(m_Boat->m_bUnwreckRequested, c.m_Asked) << c.m_Capsized << " " << c.m_Heel;
    }
}

// A monohull heeled past WreckAngle aims at WreckAngle and never capsizes.
TEST_F(BoatHeelTest, MonohullNeverCapsizes)
{
    for (f32 side : {1.0f, -1.0f})
    {
        m_Boat->SetLocation(Heeled(side * 1.4f));
        for (u32 i = 0; i < 20; ++i)
        {
            m_Boat->UpdateGite(0.1f);
            EXPECT_EQ(m_Boat->m_bCapsized, 0u);
        }
        EXPECT_NEAR(m_Boat->m_fGiteTarget, side * 1.13f, 1e-6f);
        EXPECT_EQ(m_Boat->m_eSailState, 0u);
    }
}

// A catamaran heeled past the wreck angle capsizes (target pi, sheets
// eased), lies over, and comes back up once recovery is asked.
TEST_F(BoatHeelTest, CatamaranCapsizesAndRecovers)
{
    Param().m_BoatType = CBoatParam::BoatType_Catamaran;
    Param().m_fGiteInertia = 2.0f;
    m_Boat->m_eSailState = 0;
    m_Boat->SetLocation(Heeled(1.2f));
    m_Boat->UpdateGite(0.1f);
    EXPECT_EQ(m_Boat->m_bCapsized, 1u);
    EXPECT_EQ(m_Boat->m_eSailState, 1u);
    EXPECT_FLOAT_EQ(m_Boat->m_fGiteTarget, Pi);

    // It goes over past a quarter turn, measured from the upside-down axes.
    f32 last = m_Boat->m_fGite;
    bool askedAt25 = false;
    for (u32 i = 0; i < 60; ++i)
    {
        m_Boat->UpdateGite(0.1f);
        EXPECT_GT(m_Boat->m_fGite, last - 1e-4f);
        EXPECT_NEAR(m_Boat->m_fGite, MeasuredHeel(Location()), 1e-4f) << i;
        last = m_Boat->m_fGite;
        if (std::fabs(m_Boat->m_fGite - 2.5f) < 0.2f)
        {
            m_Boat->UnWreckShip();
            askedAt25 = askedAt25 || m_Boat->m_bUnwreckRequested;
        }
    }
    EXPECT_FALSE(askedAt25);
    EXPECT_GT(m_Boat->m_fGite, 3.1f);

    m_Boat->UnWreckShip();
    ASSERT_EQ(m_Boat->m_bUnwreckRequested, 1u);
    u32 frames = 0;
    while (m_Boat->m_bCapsized && frames < 200)
    {
        const f32 before = m_Boat->m_fGite;
        m_Boat->UpdateGite(0.1f);
        ++frames;
        if (m_Boat->m_bCapsized)
            EXPECT_EQ(m_Boat->m_fGiteTarget, 0.0f);
        else
            EXPECT_LT(std::fabs(before), 0.14f) << "cleared once within 0.14";
    }
    EXPECT_EQ(m_Boat->m_bCapsized, 0u);
    EXPECT_EQ(m_Boat->m_bUnwreckRequested, 0u);
}

// On a steady beam wind (heading 0, the wind towards +x at 10) with
// automatic trim each frame closes InertieGite x dt of the gap to the
// curve's heel; the +x side goes down; a stronger wind heels more.
TEST_F(BoatHeelTest, SettlesAtTheCurveHeelAwayFromTheWind)
{
    m_Boat->m_fVentDir = HalfPi;
    m_Boat->m_fVentIntense = 10.0f;
    Frame(10);
    Frame(100); // the wind angles are known from here on
    ASSERT_NEAR(m_Boat->m_fIncidentWindDir, HalfPi, 1e-5f);
    f32 gap = m_Boat->m_fGite - -0.22253f;
    for (u32 i = 0; i < 5; ++i)
    {
        Frame(100);
        const f32 next = m_Boat->m_fGite - -0.22253f;
        EXPECT_NEAR(next, gap * 0.9f, 1e-5f) << i;
        gap = next;
    }
    for (u32 i = 0; i < 150; ++i)
        Frame(100);
    EXPECT_NEAR(m_Boat->m_fGite, -0.22253f, 1e-4f);
    const GmIso4 location = Location();
    EXPECT_LT(location.m_Rot.m[3], 0.0f) << "the +x side goes down";
    EXPECT_NEAR(location.m_Rot.m[3], std::sin(-0.22253f), 1e-4f);

    m_Boat->m_fVentIntense = 20.0f;
    for (u32 i = 0; i < 150; ++i)
        Frame(100);
    EXPECT_NEAR(m_Boat->m_fGite, -0.33379f, 1e-4f);
}

// With manual trim the heel follows the mainsail's sheet error: a sheet let
// out past its target spills wind, a sheet held in heels more.
TEST_F(BoatHeelTest, ManualTrimScalesTheTarget)
{
    m_Boat->m_bAutoTrim = 0;
    m_Boat->m_fIncidentWindDir = 1.2f;
    m_Boat->m_fVentIntense = 10.0f;
    CVoile& main = m_Boat->GetBuiltInSail(CSceneToyBoat::Sail_GrandVoile);
    struct SCase
    {
        f32 m_Target, m_Current, m_Factor;
    };
    // Starboard (negative sheets): S2 > S1, held in by 0.1, gives
    // 1 + 0.1 x 2/pi x 10; S2 <= S1, let out, gives 1 + (S2 - S1) / (S1 + I).
    const SCase cases[] = {
        {-0.5f, -0.4f, 1.0f + 0.1f / HalfPi * 10.0f},
        {-0.5f, -0.6f, 1.0f - 0.1f / 0.7f},
        {-1.2f, -1.3f, 0.0f}, // S1 + I = 0
        // Port (positive sheets) mirrors it.
        {0.5f, 0.4f, 1.0f + 0.1f / HalfPi * 10.0f},
    };
    for (const SCase& c : cases)
    {
        main.m_TargetSheetAngle = c.m_Target;
        main.m_CurrentSheetAngle = c.m_Current;
        m_Boat->m_fGite = 0.0f;
        m_Boat->SetLocation(SceneAt(0, 0, 0));
        m_Boat->UpdateGite(0.0f);
        EXPECT_NEAR(m_Boat->m_fGiteTarget, c.m_Factor * m_Boat->m_fCurveGite, 1e-5f)
            << c.m_Target << " " << c.m_Current;
    }
    // Heeled already, the target shrinks by 1 - |heel| / (pi/2).
    main.m_TargetSheetAngle = -0.5f;
    main.m_CurrentSheetAngle = -0.6f;
    m_Boat->m_fGite = 0.5f;
    m_Boat->UpdateGite(0.0f);
    EXPECT_NEAR(m_Boat->m_fGiteTarget, (1.0f - 0.5f / HalfPi) * (1.0f - 0.1f / 0.7f) * m_Boat->m_fCurveGite,
                1e-5f);
}

// A catamaran lifting a hull: the float offsets, the doubled acceleration
// and, without a sea, the height of the lifted hull.
TEST_F(BoatHeelTest, MultihullFlyingAHull)
{
    Param().m_BoatType = CBoatParam::BoatType_Catamaran;
    m_Boat->m_fGiteTarget = 0.0f;
    m_Boat->SetLocation(Heeled(0.3f));
    m_Boat->UpdateGite(0.0f);
    EXPECT_NEAR(m_Boat->m_fFloatOffset[0], 10.0f * std::cos(0.3f), 1e-4f);
    EXPECT_NEAR(m_Boat->m_fFloatOffset[1], 10.0f * std::sin(0.3f), 1e-4f);
    EXPECT_EQ(m_Boat->m_fAccelFactor, 2.0f);
    EXPECT_NEAR(Location().m_Trans.y, 10.0f * std::sin(0.3f), 1e-4f);

    Param().m_BoatType = CBoatParam::BoatType_Trimaran;
    Param().m_fFlotteurDeltaHeight = 5.0f;
    m_Boat->SetLocation(Heeled(0.3f));
    m_Boat->UpdateGite(0.0f);
    EXPECT_EQ(m_Boat->m_fFloatOffset[1], 0.0f) << "below its own float height";
    EXPECT_EQ(m_Boat->m_fAccelFactor, 1.0f);
    EXPECT_EQ(Location().m_Trans.y, 0.0f);
}

TEST_F(BoatHeelTest, CollectHullPoints)
{
    {
        CLogCapture log;
        m_Boat->CollectHullPoints();
        EXPECT_NE(log.Text().find("Tree Assiette not found\r\n"), std::string::npos);
        EXPECT_EQ(m_Boat->m_HullPoints.GetCount(), 0u);
    }
    // Two visuals below "Assiette" sharing a vertex, and one elsewhere; the
    // solid owns the root, each tree its children.
    auto* root = new CPlugTree;
    CPlugTree* hull = NewSailTree("Assiette", {{-1, 0, 2}, {1, 0, 2}, {-1, 0, 2}});
    hull->AddChild(NewSailTree("Fond", {{1, 0, 2}, {1, 0.5f, -4}, {1, 0, 2.000001f}, {-1, 0, -4}}));
    root->AddChild(hull);
    root->AddChild(NewSailTree("Mat", {{7, 7, 7}}));
    m_Boat->SetTree(root);
    m_Boat->CollectHullPoints();
    ASSERT_EQ(m_Boat->m_HullPoints.GetCount(), 4u);
    EXPECT_EQ(m_Boat->m_HullPoints[2].m_Y, 0.5f);
    EXPECT_NEAR(m_Boat->m_fHullMeanX, 0.0f, 1e-6f);
    EXPECT_NEAR(m_Boat->m_fHullMeanZ, -1.0f, 1e-5f);
    EXPECT_NEAR(m_Boat->m_fHullVarianceX, 1.0f, 1e-5f);
    EXPECT_NEAR(m_Boat->m_fHullVarianceZ, 9.0f, 1e-4f);

    // Missing afterwards: the points stay.
    m_Boat->SetTree(new CPlugTree);
    CLogCapture log;
    m_Boat->CollectHullPoints();
    EXPECT_EQ(m_Boat->m_HullPoints.GetCount(), 4u);
}

TEST_F(BoatHeelTest, SeaSlopes)
{
    struct SCase
    {
        const char* m_Name;
        std::vector<CSceneToyBoat::SHullPoint> m_Points;
        f32 m_Pitch, m_Roll;
    };
    const SCase cases[] = {
        {"flat", {{-1, 0, -2, 0.3f}, {1, 0, -2, 0.3f}, {-1, 0, 2, 0.3f}, {1, 0, 2, 0.3f}}, 0.0f, 0.0f},
        {"higher ahead",
         {{-1, 0, -2, -0.2f}, {1, 0, -2, -0.2f}, {-1, 0, 2, 0.2f}, {1, 0, 2, 0.2f}},
         std::atan(0.1f),
         0.0f},
        {"higher to +x",
         {{-1, 0, -2, -0.5f}, {1, 0, -2, 0.5f}, {-1, 0, 2, -0.5f}, {1, 0, 2, 0.5f}},
         0.0f,
         std::atan(0.5f)},
        // Every point on one longitudinal coordinate: no pitch slope.
        {"one z", {{-1, 0, 3, -0.5f}, {0, 0, 3, 0.1f}, {1, 0, 3, 0.5f}}, 0.0f, std::atan(0.5f)},
    };
    for (const SCase& c : cases)
    {
        SetHull(c.m_Points);
        f32 pitch = 9.0f, roll = 9.0f;
        m_Boat->ComputeSeaSlopes(pitch, roll);
        EXPECT_NEAR(pitch, c.m_Pitch, 1e-5f) << c.m_Name;
        EXPECT_NEAR(roll, c.m_Roll, 1e-5f) << c.m_Name;
    }
}

// Flottaison 2: the boat rises 0.04 in a 0.02 s frame towards a sea 1
// above it and drops at once when above; with both attitude coefficients
// 0 only the height changes.
TEST_F(BoatHeelTest, FloatsUpSlowlyAndDropsAtOnce)
{
    Param().m_fFlottaison = 2.0f;
    Param().m_fCoefTangage = 0.0f;
    Param().m_fCoefRoulis = 0.0f;
    SetHull({{-1, 0, -2, 1.0f}, {1, 0, -2, 1.0f}, {-1, 0, 2, 1.0f}, {1, 0, 2, 1.0f}});
    m_Boat->SetLocation(Heeled(0.1f));
    m_Boat->FloatOnSea(0.02f);
    EXPECT_NEAR(Location().m_Trans.y, 0.04f, 1e-6f);
    EXPECT_NEAR(MeasuredHeel(Location()), 0.1f, 1e-6f) << "the attitude stays";

    m_Boat->SetLocation(Heeled(0.1f, 3.0f));
    m_Boat->FloatOnSea(0.02f);
    EXPECT_NEAR(Location().m_Trans.y, 1.0f, 1e-6f);

    Param().m_fOffsetHauteur = -0.25f;
    m_Boat->FloatOnSea(0.02f);
    EXPECT_NEAR(Location().m_Trans.y, 0.75f, 1e-6f);
}

// Roll follows the sea's roll slope at CoefRoulis per second; the pitch is
// kept near the pitch slope; a capsized boat is not turned.
TEST_F(BoatHeelTest, RollsAndPitchesTowardsTheSlopes)
{
    Param().m_fCoefRoulis = 0.1f;
    Param().m_fCoefTangage = 0.0f;
    SetHull({{-1, 0, -2, -0.5f}, {1, 0, -2, 0.5f}, {-1, 0, 2, -0.5f}, {1, 0, 2, 0.5f}});
    m_Boat->FloatOnSea(0.5f);
    EXPECT_NEAR(MeasuredHeel(Location()), 0.05f, 1e-5f);
    for (u32 i = 0; i < 40; ++i)
        m_Boat->FloatOnSea(0.5f);
    EXPECT_NEAR(MeasuredHeel(Location()), std::atan(0.5f), 1e-4f);

    Param().m_fCoefRoulis = 0.0f;
    Param().m_fCoefTangage = 1.0f;
    SetHull({{-1, 0, -2, -0.2f}, {1, 0, -2, -0.2f}, {-1, 0, 2, 0.2f}, {1, 0, 2, 0.2f}});
    m_Boat->SetLocation(SceneAt(0, 0, 0));
    for (u32 i = 0; i < 10; ++i)
    {
        m_Boat->FloatOnSea(0.1f);
        const f32 pitch = std::asin(-Location().m_Rot.m[5]);
        EXPECT_NEAR(pitch, m_Boat->m_fPitch, 1e-5f) << i;
        EXPECT_LE(std::fabs(pitch), std::atan(0.1f) + 0.065f + 1e-5f) << i;
    }

    m_Boat->m_bCapsized = 1;
    const GmIso4 before = Location();
    m_Boat->FloatOnSea(0.1f);
    EXPECT_TRUE(Location().m_Rot.IsNear(before.m_Rot));
}

// The flotation through a sea: nothing without hull points, else the
// height under the points (a sea without swells lies at 0).
TEST_F(BoatHeelTest, UpdateFlotationOnASea)
{
    CMwNodRef<CSceneToySea> sea(new CSceneToySea);
    m_Boat->SetSea(sea.Get());
    Param().m_fFlottaison = 2.0f;
    m_Boat->SetLocation(Heeled(0.2f, -1.0f));
    m_Boat->UpdateFlotation(0.1f);
    EXPECT_EQ(Location().m_Trans.y, -1.0f) << "no hull points: nothing moves";
    EXPECT_NEAR(MeasuredHeel(Location()), 0.2f, 1e-6f);

    SetHull({{-1, 0, -2, 5.0f}, {1, 0, -2, 5.0f}, {-1, 0, 2, 5.0f}, {1, 0, 2, 5.0f}});
    m_Boat->UpdateFlotation(0.1f);
    EXPECT_NEAR(Location().m_Trans.y, -0.8f, 1e-5f);
    EXPECT_EQ(m_Boat->m_fHullMeanSeaHeight, 0.0f);
    for (const auto& point : m_Boat->m_HullPoints)
        EXPECT_EQ(point.m_SeaHeight, 0.0f);
}
