// Mobil movers: aiming, the pitch limit of Turn, Orbit's refusals, local
// moves and the zero heading, on a mobil placed in a sector.
#include "scene/SceneMobilMover.h"
#include "foundation/nod/MwClassInfo.h"
#include "hms/HmsItem.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void ExpectVec(const GmVec3& got, const GmVec3& want, f32 tolerance = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

class SceneMobilMoverTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
    SceneMobilMoverTest() : m_Scene(new CScene3d), m_Sector(m_Scene->AddNewSector()), m_Mobil(new CSceneMobil)
    {
        m_Mover = new CSceneMobilMover;
        m_Mover->SetMobil(m_Mobil.Get());
    }
    ~SceneMobilMoverTest() override { delete m_Mover; }

    const GmIso4& Location() { return *m_Mobil->GetLocation(m_Sector); }

    CMwNodRef<CScene3d> m_Scene;
    CSceneSector* m_Sector;
    CMwNodRef<CSceneMobil> m_Mobil;
    CSceneMobilMover* m_Mover;
};
} // namespace

// A mobil that is in no sector is put into the given one before it is moved.
TEST_F(SceneMobilMoverTest, AimingPlacesTheMobilLookingAtTheTarget)
{
    m_Mover->SetPositionAndTarget(GmVec3{1, 0, 0}, GmVec3{1, 1, 1}, m_Sector);
    ASSERT_EQ(m_Mobil->GetSector(), m_Sector);
    ExpectVec(Location().m_Trans, GmVec3{1, 0, 0});
    const f32 s = std::sqrt(0.5f);
    ExpectVec(Location().m_Rot.GetColumn(2), GmVec3{0, s, s});
    EXPECT_NEAR(m_Mover->GetPitch(), 0.7853982f, 1e-5f);

    // Straight above, or at the position itself: nothing taken.
    for (const GmVec3 target : {GmVec3{1, 5, 0}, GmVec3{1, 0, 0}})
    {
        m_Mover->SetPositionAndTarget(GmVec3{9, 9, 9}, GmVec3{9, 9, 9} + (target - GmVec3{1, 0, 0}),
                                      m_Sector);
        ExpectVec(Location().m_Trans, GmVec3{1, 0, 0});
    }
}

// The pitch cannot reach +-pi/2; the heading still turns.
TEST_F(SceneMobilMoverTest, TurnKeepsThePitchInsideTheLimit)
{
    m_Mover->SetPositionAndTarget(GmVec3{0, 0, 0}, GmVec3{0, 0, 1}, m_Sector);
    struct Case
    {
        f32 pitchDelta;
        f32 pitchAfter;
    };
    const f32 quarter = 1.5707964f;
    for (const Case c : {Case{1.6f, 0.0f}, Case{1.0f, 1.0f}, Case{0.5707964f, 1.0f}, Case{-2.0f, -1.0f}})
    {
        const f32 headingBefore = std::atan2(m_Mover->GetHeading().x, m_Mover->GetHeading().z);
        m_Mover->Turn(&c.pitchDelta, &quarter, m_Sector);
        EXPECT_NEAR(m_Mover->GetPitch(), c.pitchAfter, 1e-5f) << c.pitchDelta;
        const f32 headingAfter = std::atan2(m_Mover->GetHeading().x, m_Mover->GetHeading().z);
        EXPECT_NEAR(std::remainder(headingAfter - headingBefore + quarter, 6.2831855f), 0.0f, 1e-4f);
    }
}

TEST_F(SceneMobilMoverTest, MoveLocalGoesAlongTheMobilsOwnAxes)
{
    m_Mover->SetPositionAndTarget(GmVec3{2, 0, 0}, GmVec3{3, 0, 0}, m_Sector);
    m_Mover->MoveLocal(1, 0, 0, m_Sector);
    ExpectVec(Location().m_Trans, GmVec3{3, 0, 0});
    m_Mover->MoveLocal(0, 0, 2, m_Sector); // Z x X is the mobil's up
    ExpectVec(Location().m_Trans, GmVec3{3, 2, 0});
}

// At the centre nothing moves; an elevation that would carry the viewer
// over the vertical is refused, a small one is taken.
TEST_F(SceneMobilMoverTest, OrbitRefusesTheCentreAndThePassOverTheZenith)
{
    m_Mover->SetPositionAndTarget(GmVec3{0, 0, -10}, GmVec3{0, 0, 0}, m_Sector);
    const f32 small = 0.3f;
    const f32 none = 0.0f;
    const f32 overTop = 2.5f;
    m_Mover->Orbit(GmVec3{0, 0, -10}, &small, &none, m_Sector);
    ExpectVec(Location().m_Trans, GmVec3{0, 0, -10});

    m_Mover->Orbit(GmVec3{0, 0, 0}, &overTop, &none, m_Sector);
    ExpectVec(Location().m_Trans, GmVec3{0, 0, -10});

    m_Mover->Orbit(GmVec3{0, 0, 0}, &small, &none, m_Sector);
    const GmVec3 p = Location().m_Trans;
    EXPECT_NEAR(p.GetLength(), 10.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(p.y), 10.0f * std::sin(small), 1e-3f);
    // Still looking at the centre.
    ExpectVec(Location().m_Rot.GetColumn(2), (GmVec3{0, 0, 0} - p) * 0.1f, 1e-4f);
}

// A mobil looking straight up gives a zero heading, written back as (1, 0, 0).
TEST_F(SceneMobilMoverTest, AZeroHeadingIsWrittenAsX)
{
    m_Sector->AddMobil(m_Mobil.Get(), GmIso4Identity);
    GmIso4 up = GmIso4Identity;
    up.m_Rot.RotateX(-1.5707964f);
    m_Mobil->SetLocation(up, m_Sector);
    const GmVec3 none{0, 0, 0};
    m_Mover->Translate(none, m_Sector);
    ExpectVec(m_Mover->GetHeading(), GmVec3{0, 0, 0}, 1e-3f);
    ExpectVec(Location().m_Rot.GetColumn(2), GmVec3{1, 0, 0});
}

// The mover's end clears the mobil's reference to it.
TEST_F(SceneMobilMoverTest, DestructionClearsTheMobilsMover)
{
    EXPECT_EQ(m_Mobil->GetMover(), m_Mover);
    delete m_Mover;
    m_Mover = nullptr;
    EXPECT_EQ(m_Mobil->GetMover(), nullptr);
}
