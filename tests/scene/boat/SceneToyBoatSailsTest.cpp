// The boat's sails: kinds carried, the sheet state, the sheet targets on
// both tacks and the spinnaker's fill.
#include "scene/boat/SceneToyBoat.h"

#include "plug/text/PlugFileText.h"

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "geometry/GmTestAngles.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

namespace
{
// Each test gets its own fixture, so m_Boat is a fresh boat per test and nothing set by one test
// reaches another.
class SceneToyBoatSailsTest : public testing::Test
{
protected:
    // Runs once before the suite's first test, before any boat or sail object is created.
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }

    // The boat file's sails, one per kind given.
    static void GiveSails(CSceneToyBoat& boat, const std::vector<u32>& kinds)
    {
        // held owns the new sails while the loop runs, so the raw pointers gathered beside them
        // stay valid while SetSails reads them.
        std::vector<CMwNodRef<CVoile>> held;
        std::vector<CVoile*> raw;
        for (u32 kind : kinds)
        {
            held.emplace_back(new CVoile);
            // Only the sail's kind is set; no tree is attached here.
            held.back()->m_eSailType = kind;
            raw.push_back(held.back().Get());
        }
        // SetSails takes a pointer array and a count, so the vector's size is narrowed to u32.
        boat.SetSails(raw.data(), static_cast<u32>(raw.size()));
    }

    CMwNodRef<CSceneToyBoat> m_Boat{new CSceneToyBoat};
};
} // namespace

TEST_F(SceneToyBoatSailsTest, KindsCarriedAndSheetState)
{
    // Sails of kinds 0, 1 and 2 are given, yet the table reads only kinds 1 and 2 as carried;
    // kinds 3 to 5 were never given.
    GiveSails(*m_Boat, {0, 1, 2});
    const u32 expected[] = {0, 1, 1, 0, 0, 0};
    for (u32 kind = 0; kind < 6; ++kind)
        EXPECT_EQ(m_Boat->HasSail(kind), expected[kind]) << kind;

    CSceneToyBoat& b = *m_Boat;
    // From 0 one toggle gives 1 and the next gives 0 again.
    b.ToggleSailState();
    EXPECT_EQ(b.m_eSailState, 1u);
    b.ToggleSailState();
    EXPECT_EQ(b.m_eSailState, 0u);
    // While capsized the two toggles leave the state at 1, while SetSailStateBorder and
    // SetSailStateChoquer still set 0 and 1 directly.
    b.m_bCapsized = 1;
    b.ToggleSailState();
    b.ToggleSailState();
    EXPECT_EQ(b.m_eSailState, 1u) << "capsized: the sheets stay eased";
    b.SetSailStateBorder();
    EXPECT_EQ(b.m_eSailState, 0u);
    b.SetSailStateChoquer();
    EXPECT_EQ(b.m_eSailState, 1u);
}

// Default limits: every sail's sheet angle magnitude within [0, pi/3].
TEST_F(SceneToyBoatSailsTest, SailTargets)
{
    // m_A, m_I and m_S are passed straight to UpdateSailTargets; the five expected angles are
    // listed main, genoa, code 0, trinquette, spinnaker.
    struct SCase
    {
        const char* m_What;
        u32 m_Starboard;
        f32 m_A, m_I, m_S;
        f32 m_GenoaL1, m_Code0L1; // lower limits set for the case
        f32 m_Main, m_Genoa, m_Code0, m_Trink, m_Spi;
    };
    // The spinnaker's target sits at the default limit of pi/3 in every case, with the sign of the
    // tack.
    const f32 third = Pi / 3;
    const SCase cases[] = {
        {"starboard reach", 1, 1.0f, 1.2f, 15, 0, 0, -0.3209f, -0.3209f, -0.3209f, -0.3209f, third},
        {"inside the dead angle 0.7677", 1, Pi * (20.0f / 180.0f), 0.5f, 10, 0, 0, 0, 0, 0, 0, third},
        {"outside the dead angle at S = 10", 1, 1.2f, 0.5f, 10, 0, 0, -0.3185f, -0.3185f, -0.3185f, -0.3185f,
         third},
        {"port reach", 0, -1.0f, -1.2f, 15, 0, 0, 0.3209f, 0.3209f, 0.3209f, 0.3209f, -third},
        {"head sails at their L1", 1, 1.0f, 1.2f, 15, 0.5f, 0.4f, -0.3209f, -0.5f, -0.4f, 0, third},
        {"head sails at the genoa's L1", 0, -1.0f, -1.2f, 15, 0.5f, 0.4f, 0.3209f, 0.5f, 0.5f, 0.5f, -third},
        {"speed above 30 counts 30", 1, 1.0f, 1.2f, 45, 0, 0, -0.7794f, -0.7794f, -0.7794f, -0.7794f, third},
    };
    // A new boat per case keeps one case's lower limits from reaching the next.
    for (const SCase& c : cases)
    {
        CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
        // Only the built-in sails of kinds 1 and 3 get a lower limit.
        boat->GetBuiltInSail(1).m_SheetMin = c.m_GenoaL1;
        boat->GetBuiltInSail(3).m_SheetMin = c.m_Code0L1;
        boat->m_bStarboardWind = c.m_Starboard;
        boat->UpdateSailTargets(c.m_A, c.m_I, c.m_S);
        // Built-in kinds 0 to 4 are main, genoa, spinnaker, code 0, trinquette, so the case fields
        // are reordered to match the kind index.
        const f32 expected[] = {c.m_Main, c.m_Genoa, c.m_Spi, c.m_Code0, c.m_Trink};
        for (u32 kind = 0; kind < 5; ++kind)
            EXPECT_NEAR(boat->GetBuiltInSail(kind).m_TargetSheetAngle, expected[kind], 0.0001f)
                << c.m_What << ", kind " << kind;
    }
}

// The spinnaker faces away from the wind: pi - I on starboard, -I - pi on
// port, brought back above -pi.
TEST_F(SceneToyBoatSailsTest, SpinnakerTargetWraps)
{
    CVoile& spi = m_Boat->GetBuiltInSail(CSceneToyBoat::Sail_Spi);
    spi.m_SheetMin = -Pi;
    spi.m_SheetMax = Pi;
    m_Boat->m_bStarboardWind = 0;
    // On port with I = 2.5 the raw target is -2.5 - pi, about -5.64; it lies below -pi, so 2 pi is
    // added, giving about 0.64.
    m_Boat->UpdateSailTargets(-1.0f, 2.5f, 10);
    EXPECT_NEAR(spi.m_TargetSheetAngle, -2.5f - Pi + 2 * Pi, 0.0001f);
    // With I = -2.5 the target 2.5 - pi, about -0.64, already lies above -pi and is kept.
    m_Boat->UpdateSailTargets(-1.0f, -2.5f, 10);
    EXPECT_NEAR(spi.m_TargetSheetAngle, 2.5f - Pi, 0.0001f);
}

// MaxBorder 0, MaxChoquer pi/2; the spinnaker is always commanded its
// target (set to 0.9 here), and the boat file's sails follow their kind.
TEST_F(SceneToyBoatSailsTest, SheetModes)
{
    // m_Eased, m_AutoTrim, m_Starboard, m_I and m_LetOut set the boat's state; the rest are the
    // main sheet, the let-out after the call and the two commanded angles.
    struct SCase
    {
        const char* m_What;
        u32 m_Eased, m_AutoTrim, m_Starboard;
        f32 m_I, m_LetOut;
        f32 m_MainSheet, m_LetOutAfter, m_Main, m_Genoa;
    };
    // Eased on port with I = -1 gives 1.0; eased on starboard with I = 2 ends at -pi/2 and the
    // let-out is raised to pi/2.
    const SCase cases[] = {
        {"eased on port", 1, 1, 0, -1.0f, 0.2f, 1.0f, 1.0f, 1.0f, 1.0f},
        {"eased on starboard, clamped", 1, 0, 1, 2.0f, 0.2f, -Pi / 2, Pi / 2, -Pi / 2, -Pi / 2},
        {"automatic", 0, 1, 1, 1.0f, 0.2f, -0.6f, 0.6f, -0.6f, -0.5f},
        {"manual starboard", 0, 0, 1, 1.0f, 0.3f, -0.3f, 0.3f, -0.3f, -0.3f},
        {"manual, not past the wind", 0, 0, 1, 0.2f, 0.3f, -0.2f, 0.3f, -0.2f, -0.2f},
        {"manual port", 0, 0, 0, -0.2f, 0.3f, 0.2f, 0.3f, 0.2f, 0.2f},
        {"manual, each sail in its limits", 0, 0, 1, 1.5f, 1.4f, -1.4f, 1.4f, -Pi / 3, -Pi / 3},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
        // One listed genoa lets the check below compare the kind's list with the built-in genoa.
        GiveSails(*boat, {1});
        boat->m_eSailState = c.m_Eased;
        boat->m_bAutoTrim = c.m_AutoTrim;
        boat->m_bStarboardWind = c.m_Starboard;
        boat->m_fIncidentWindDir = c.m_I;
        boat->m_fSheetLetOut = c.m_LetOut;
        // Preset targets: the automatic case commands exactly these, -0.6 for the main and -0.5
        // for the genoa.
        boat->GetBuiltInSail(0).m_TargetSheetAngle = -0.6f;
        boat->GetBuiltInSail(1).m_TargetSheetAngle = -0.5f;
        boat->GetBuiltInSail(2).m_TargetSheetAngle = 0.9f;
        boat->UpdateSheets();
        EXPECT_NEAR(boat->m_fMainSheet, c.m_MainSheet, 1e-6f) << c.m_What;
        EXPECT_NEAR(boat->m_fSheetLetOut, c.m_LetOutAfter, 1e-6f) << c.m_What;
        EXPECT_NEAR(boat->GetBuiltInSail(0).m_CommandedSheetAngle, c.m_Main, 1e-6f) << c.m_What;
        EXPECT_NEAR(boat->GetBuiltInSail(1).m_CommandedSheetAngle, c.m_Genoa, 1e-6f) << c.m_What;
        EXPECT_EQ(boat->GetSailKindList(1)[0]->m_CommandedSheetAngle,
                  boat->GetBuiltInSail(1).m_CommandedSheetAngle);
        // The spinnaker keeps its 0.9 target whether eased, automatic or manual.
        EXPECT_EQ(boat->GetBuiltInSail(2).m_CommandedSheetAngle, 0.9f) << c.m_What;
    }
}

TEST_F(SceneToyBoatSailsTest, SpinnakerFill)
{
    // The fill falls from about 1.0333 at 0 to about 0.0095 at 1.72 and is 0 from 1.73 on.
    const f32 cases[][2] = {{0, 1.0333f}, {Pi / 2, 0.4234f}, {1.72f, 0.0095f},
                            {1.73f, 0},   {2.0f, 0},         {2.5f, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(CSceneToyBoat::SpinnakerFill(c[0]), c[1], 0.0001f) << c[0];
}

// The luff coefficient stops at pi/2 while the fill uses the whole offset;
// the kind's sails take the built-in spinnaker's values, its flag unchanged.
TEST_F(SceneToyBoatSailsTest, LuffingReachesTheSailsOfEachKind)
{
    // One spinnaker and one genoa are listed, so each kind's list holds one sail.
    GiveSails(*m_Boat, {2, 1});
    CSceneToyBoat& b = *m_Boat;
    CVoile& spi = b.GetBuiltInSail(CSceneToyBoat::Sail_Spi);
    CVoile* listed = b.GetSailKindList(CSceneToyBoat::Sail_Spi)[0];
    spi.m_Luffing = 1;
    spi.m_CurrentSheetAngle = 0;

    b.m_fIncidentWindDir = Pi; // ideal angle 0: b = 0
    b.UpdateLuffing();
    // The same 1.0333 that SpinnakerFill gives at 0.
    EXPECT_NEAR(listed->m_Inflation, 1.0333f, 0.0001f);
    EXPECT_EQ(listed->m_LuffCoef, 0.0f);
    EXPECT_EQ(listed->m_Luffing, 1u);

    b.m_fIncidentWindDir = 0; // ideal angle pi
    b.UpdateLuffing();
    // An ideal angle of pi is beyond 1.73, so the fill is 0 while the coefficient is held at pi/2.
    EXPECT_FLOAT_EQ(listed->m_LuffCoef, Pi / 2);
    EXPECT_EQ(listed->m_Inflation, 0.0f);

    // The genoa's list follows the built-in genoa's own luffing.
    CVoile& genoa = b.GetBuiltInSail(CSceneToyBoat::Sail_VoileAvant);
    // A wind of 20 with the genoa's sheet at 0 is enough for it to luff; only the result is
    // checked.
    b.m_fVentIntense = 20;
    genoa.m_CurrentSheetAngle = 0;
    b.UpdateLuffing();
    CVoile* genoaListed = b.GetSailKindList(CSceneToyBoat::Sail_VoileAvant)[0];
    EXPECT_EQ(genoa.m_Luffing, 1u);
    EXPECT_EQ(genoaListed->m_Luffing, 1u);
    EXPECT_EQ(genoaListed->m_LuffCoef, genoa.m_LuffCoef);
    EXPECT_GT(genoaListed->m_LuffCoef, 0.0f);
}

// Genoa to spinnaker with the defaults: 13 s, slowed 0.95 for 2 s, 0.8 for
// 5 s, 0.95 for 2 s and 0.8 for the 4 s left of the lowering.
TEST_F(SceneToyBoatSailsTest, ChangeOfSailsTimeline)
{
    // Kinds 1, 2 and 3 are carried, so a change to kind 4 starts nothing.
    GiveSails(*m_Boat, {1, 2, 3});
    CSceneToyBoat& b = *m_Boat;
    b.ChangeSailTo(4);
    EXPECT_EQ(b.m_bManoeuvre, 0u) << "no staysail carried";
    b.ChangeSailTo(1);
    EXPECT_EQ(b.m_bManoeuvre, 0u) << "the set flown";
    b.m_bCapsized = 1;
    b.ChangeSailTo(2);
    EXPECT_EQ(b.m_bManoeuvre, 0u) << "capsized";
    b.m_bCapsized = 0;

    b.ChangeSailTo(2);
    ASSERT_EQ(b.m_bManoeuvre, 1u);
    EXPECT_EQ(b.m_eVoileWanted, 2u);
    EXPECT_EQ(b.m_bHoisted[1], 0u) << "the spinnaker stays hidden until the sequence shows it";
    // The phase numbers of genoa to spinnaker; their durations, 2 + 5 + 2 + 4, make the 13 s
    // total.
    const u32 sequence[] = {2, 0, 7, 5, 16};
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(b.m_ManoeuvrePhases[i], sequence[i]) << i;
    EXPECT_FLOAT_EQ(b.m_fManoeuvreTotal, 13.0f);
    EXPECT_EQ(b.m_ePhase, 2u);
    // A change asked while a sequence runs leaves the wanted set as it was.
    b.ChangeSailTo(3);
    EXPECT_EQ(b.m_eVoileWanted, 2u) << "refused while a sequence runs";

    // Slow-down after each half second, from 0.5 s to 14 s.
    for (u32 step = 1; step <= 28; ++step)
    {
        // Each call advances the sequence by 0.5 s, so step 28 reaches 14 s, one second after the
        // end.
        b.UpdateCrew(0.5f);
        const f32 t = 0.5f * static_cast<f32>(step);
        // For example t = 7 is still 0.8 and t = 7.5 is 0.95; after 13 s the slow-down is back to
        // 1.
        const f32 expected = t <= 2 ? 0.95f : t <= 7 ? 0.8f : t <= 9 ? 0.95f : t <= 13 ? 0.8f : 1.0f;
        ASSERT_FLOAT_EQ(b.m_fManoeuvreSlowdown, expected) << t << " s";
        if (t <= 13)
        {
            EXPECT_EQ(b.m_bHoisted[0], 1u) << "genoa shown while lowered, " << t;
            EXPECT_EQ(b.m_bHoisted[1], 1u) << "spinnaker shown while hoisted, " << t;
        }
    }
    // After the sequence the boat is marked done, its end time set to -1 and its timeline phase to
    // 17.
    EXPECT_EQ(b.m_bManoeuvre, 0u);
    EXPECT_EQ(b.m_bManoeuvreDone, 1u);
    EXPECT_EQ(b.m_fManoeuvreEnd, -1.0f);
    EXPECT_EQ(b.m_eTimelinePhase, 17u);
    EXPECT_EQ(b.m_bHoisted[0], 0u) << "only the hoisted set stays shown";
    EXPECT_EQ(b.m_bHoisted[1], 1u);
    EXPECT_EQ(b.m_bHoisted[2], 0u);
}

// Four polar tables at wind speed 10: set 3 sails like set 1 (best upwind),
// set 2 runs fastest downwind and set 4, never carried here, is fastest of
// all.
const char* const ChoicePolars = "VPP_FILE2 "
                                 "1 10 4 0 0 0.785398 10 2.617994 4 3.141593 3 0 0 "
                                 "1 10 4 0 0 0.785398 2 2.617994 14 3.141593 12 0 0 "
                                 "1 10 4 0 0 0.785398 10 2.617994 4 3.141593 3 0 0 "
                                 "1 10 4 0 0 0.785398 30 2.617994 30 3.141593 30 0 0";

TEST_F(SceneToyBoatSailsTest, ChangeSailTakesTheBestVmgOfTheSetsCarried)
{
    struct SCase
    {
        const char* m_What;
        bool m_Polars;
        std::vector<u32> m_Carried;
        u32 m_Flown;
        bool m_Upwind;
        u32 m_Capsized;
        u32 m_Wanted; // 0: no change starts
    };
    // At wind 10 sets 1 and 3 have the same table, so upwind the first is taken; downwind set 2's
    // 14 at 2.617994 is the fastest of those carried.
    const SCase cases[] = {
        {"upwind, the first of two equal sets", true, {1, 2, 3}, 2, true, 0, 1},
        {"downwind", true, {1, 2, 3}, 1, false, 0, 2},
        {"the best is the set flown", true, {1, 2, 3}, 1, true, 0, 0},
        {"a set not carried is never taken", true, {1, 3}, 3, false, 0, 1},
        {"no table gives a VMG above 0", false, {1, 2, 3}, 1, false, 0, 0},
        {"capsized", true, {1, 2, 3}, 1, false, 1, 0},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
        CMwNodRef<CPlugFileText> file(new CPlugFileText);
        file->SetText(ChoicePolars);
        // The text is parsed only when attached; without it no set has a VMG above 0.
        if (c.m_Polars)
            boat->SetVppFile(file.Get());
        GiveSails(*boat, c.m_Carried);
        // Wanted starts equal to the set flown, so a case that starts no change still reads its
        // flown set.
        boat->m_eVoile = boat->m_eVoileWanted = c.m_Flown;
        boat->m_fVentIntense = 10.0f;
        boat->m_bCapsized = c.m_Capsized;
        boat->ChangeSail(c.m_Upwind);
        EXPECT_EQ(boat->m_bManoeuvre, c.m_Wanted != 0 ? 1u : 0u) << c.m_What;
        EXPECT_EQ(boat->m_eVoileWanted, c.m_Wanted != 0 ? c.m_Wanted : c.m_Flown) << c.m_What;
    }
}
