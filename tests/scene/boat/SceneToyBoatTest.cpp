// The boat's data: a new boat's defaults and ownership, its fast calls in a
// scene, the built-in heel curves, the default manoeuvre table and the
// reference rules of its setters and tables.
#include "scene/boat/SceneToyBoat.h"

#include "anim/MotionPlayer.h"
#include "anim/MotionTrack.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"

#include "../SceneTestUtil.h"
#include "geometry/GmTestAngles.h"

#include <cmath>
#include <numbers>

namespace
{
// Looks up the boat's heel curve at an angle given in degrees, converting it with Rad before the
// lookup. The value starts at -1, so a lookup that writes nothing shows up. The hint is a fresh 0
// on every call, so each lookup starts without carrying state over from the one before.
f32 CurveAt(CSceneToyBoat& boat, f32 degrees)
{
    f32 value = -1.0f;
    u32 hint = 0;
    boat.GetGiteCurve().GetValue(Rad(degrees), value, hint);
    return value;
}

// Each test gets a new boat held by a counted reference, which releases it when the test ends.
class SceneToyBoatTest : public CSceneFixture
{
protected:
    CMwNodRef<CSceneToyBoat> m_Boat{new CSceneToyBoat};
};
} // namespace

TEST_F(SceneToyBoatTest, NewBoatDefaults)
{
    CSceneToyBoat& b = *m_Boat;
    // IsKindOf must answer true for the boat's own id and for every id in the listed chain. The
    // check that follows shows it still answers false for an id outside that chain.
    EXPECT_EQ(b.GetClassId(), 0x0A100000u);
    for (u32 id : {0x0A100000u, 0x0A012000u, 0x0A011000u, 0x0A005000u, 0x01001000u})
        EXPECT_TRUE(b.IsKindOf(id)) << std::hex << id;
    EXPECT_FALSE(b.IsKindOf(0x0A10B000u));

    // The values are copied into an array so one loop can check them all, and the failure message
    // names the field as TestUser1 to TestUser5 through i + 1.
    const f32 tests[] = {b.m_fTestUser1, b.m_fTestUser2, b.m_fTestUser3, b.m_fTestUser4, b.m_fTestUser5};
    const f32 expected[] = {15.0f, 20.0f, 0.8f, 0.2f, 0.0f};
    for (u32 i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(tests[i], expected[i]) << "TestUser" << i + 1;

    // The constructor creates both the parameter node and the sounds node.
    // SettersSwapCountedReferences relies on the boat holding the only reference to that sounds
    // node.
    ASSERT_NE(b.GetBoatParam(), nullptr);
    ASSERT_NE(b.GetBoatSounds(), nullptr);
    EXPECT_FLOAT_EQ(b.m_fSheetLetOut, Pi / 2);
    EXPECT_FLOAT_EQ(b.m_fMainSheet, Pi / 2);
    EXPECT_EQ(b.m_fSpeed, 0.0f);
    EXPECT_EQ(b.m_fWindFactor, 1.0f);
    EXPECT_EQ(b.m_eVoile, 1u);
    EXPECT_EQ(b.m_eVoileWanted, 1u);
    for (u32 flag : b.m_bHoisted)
        EXPECT_EQ(flag, 1u);
    EXPECT_EQ(b.m_fAngleBarre, 0.0f);
    EXPECT_EQ(b.m_fRayonGiration, 60000.0f);
    EXPECT_EQ(b.m_fRudderDrag, 1.0f);
    EXPECT_FLOAT_EQ(b.m_fPolarSpeed, 0.01f);
    EXPECT_FLOAT_EQ(b.m_fPolarSpeedEfficacite, 0.01f);
    // All six entries start at 17. Index 17 is also the slot named "Aucune" in the default
    // manoeuvre table checked in DefaultManoeuvres.
    for (u32 entry :
         {b.m_ePhase, b.m_eTimelinePhase, b.m_eCrewPose, b.m_LastPoseEntry, b.m_eWinch, b.m_LastWinchEntry})
        EXPECT_EQ(entry, 17u);
    EXPECT_EQ(b.m_fManoeuvreEnd, -1.0f);
    EXPECT_EQ(b.m_bManoeuvreDone, 1u);
    EXPECT_STREQ(b.m_EquipierToFollowName.GetText(), "None");
    // The phase is drawn in [0, 100]. OscillationPhaseIsDrawnPerBoat checks that two boats draw
    // different values.
    EXPECT_GE(b.m_fOscillationPhase, 0.0f);
    EXPECT_LE(b.m_fOscillationPhase, 100.0f);
    EXPECT_EQ(b.GetVppFile(), nullptr);
    EXPECT_EQ(b.GetSea(), nullptr);
    // There is one built-in sail per kind, and its type equals its index. Their reference count
    // stays 0, so nothing counts them and nothing must release them.
    for (u32 kind = 0; kind < CSceneToyBoat::SailKindCount; ++kind)
    {
        EXPECT_EQ(b.GetBuiltInSail(kind).m_eSailType, kind);
        EXPECT_EQ(b.GetBuiltInSail(kind).GetRefCount(), 0u) << "built-in sails are never counted";
    }

    // The motion player belongs to the boat and is already playing when construction ends.
    CMotionPlayer* player = b.GetMotionPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetOwner(), &b);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_NE(b.GetItem()->m_ContactCallback, nullptr);

    // The animation list takes sequence nodes only.
    CMwRefBuffer* anims = b.GetAnimList();
    // The animation list accepts only nodes of the class id checked here. A CManoeuvre is of
    // another class, so adding it leaves the count at 0 without any error.
    ASSERT_NE(anims, nullptr);
    EXPECT_EQ(anims->GetNodClassId(), 0x05031000u);
    CMwNodRef<CManoeuvre> other(new CManoeuvre);
    anims->Add(other.Get());
    EXPECT_EQ(anims->GetCount(), 0u);
}

TEST_F(SceneToyBoatTest, OscillationPhaseIsDrawnPerBoat)
{
    CMwNodRef<CSceneToyBoat> second(new CSceneToyBoat);
    // Two boats built one after the other must draw different phases, so the draw happens per boat
    // rather than once for all boats.
    EXPECT_NE(second->m_fOscillationPhase, m_Boat->m_fOscillationPhase);
}

// A set through one boat is seen by every boat.
TEST_F(SceneToyBoatTest, ContactCoefficientsAreShared)
{
    // These coefficients are static, so a value written in one test stays in place for the later
    // tests run by the same process.
    EXPECT_FLOAT_EQ(CSceneToyBoat::s_ContactForceFluidFrictionCoef, 0.1f);
    EXPECT_FLOAT_EQ(CSceneToyBoat::s_ReplacementStepLength, 0.015f);
    EXPECT_FLOAT_EQ(CSceneToyBoat::s_ContactRotationImpulseCoef, 0.03f);
    EXPECT_FLOAT_EQ(CSceneToyBoat::s_ContactRelSpeedMultCoef, 0.4f);
}

TEST_F(SceneToyBoatTest, FastCallsRunInTheirSchemesWhileInAScene)
{
    // The container holds its three fast calls before the boat joins a scene, but it is inactive.
    // Adding the boat to the sector activates it.
    CMwCmdContainer& mechs = m_Boat->m_Mechs;
    ASSERT_EQ(mechs.GetCmdCount(), 3u);
    EXPECT_FALSE(mechs.IsActive());
    m_Sector->AddMobil(m_Boat.Get(), SceneAt(0, 0, 0));
    EXPECT_TRUE(mechs.IsActive());

    struct SCase
    {
        CallMethod m_Method;
        u32 m_Scheme;
    };
    // The cases are listed in storage order, so case i is compared with the command at GetCmd(i).
    const SCase cases[] = {
        {static_cast<CallMethod>(&CSceneToyBoat::Update), EMwScheme_Update},
        {static_cast<CallMethod>(&CSceneToyBoat::BeginSimulationStep), EMwScheme_SimulationStep},
        {static_cast<CallMethod>(&CSceneToyBoat::EndSimulationStep), EMwScheme_SimulationEnd},
    };
    for (u32 i = 0; i < 3; ++i)
    {
        auto* call = static_cast<CMwCmdFastCall*>(mechs.GetCmd(i));
        EXPECT_EQ(call->GetNod(), m_Boat.Get());
        EXPECT_TRUE(call->GetMethod() == cases[i].m_Method) << i;
        // Each call must sit in the buffer of its own scheme in the core, so Update, the start of
        // a simulation step and the end of that step each run in their own pass.
        EXPECT_EQ(call->GetBuffer(), m_Core->GetSchemeBuffer(cases[i].m_Scheme)) << i;
        EXPECT_TRUE(call->IsInstalled()) << i;
    }
    // The scene runs with the calls installed. Removing the boat then deactivates the container
    // but keeps its three commands.
    Frame(10);
    m_Sector->RemoveMobil(m_Boat.Get());
    EXPECT_FALSE(mechs.IsActive());
    EXPECT_EQ(mechs.GetCmdCount(), 3u);
}

// Keys in radians; values between keys interpolate.
TEST_F(SceneToyBoatTest, BuiltInHeelCurves)
{
    struct SCase
    {
        u32 m_BoatType; // 3: the constructor's curve
        f32 m_Angle;    // degrees
        f32 m_Heel;     // degrees
    };
    // Past the last key, which lies at pi, the curve holds the last value. For type 3, 180 degrees
    // gives 0, and so does 200 degrees. Type 0 gives 15 degrees at 40, the same as the
    // constructor's curve.
    const SCase cases[] = {
        {3, 0, 0},      {3, 20, 3},      {3, 40, 15}, {3, 45, 14.625f}, {3, 90, 12.75f},
        {3, 170, 1.5f}, {3, 180, 0},     {3, 200, 0}, {0, 40, 15},      {1, 0, 3},
        {1, 37, 6},     {1, 50, 11.25f}, {1, 90, 15}, {2, 110, 11.25f}, {2, 180, 3},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
        if (c.m_BoatType != 3)
        {
            CMwNodRef<CBoatParam> param(new CBoatParam);
            param->m_BoatType = c.m_BoatType;
            // The heel target is set to 0.5 first so the test can show that SetBoatParam resets it
            // to 0 when it installs a new curve.
            boat->m_fGiteTarget = 0.5f;
            boat->SetBoatParam(param.Get());
            EXPECT_EQ(boat->GetBoatParam(), param.Get());
            EXPECT_EQ(boat->m_fGiteTarget, 0.0f);
        }
        // Every curve built for a boat type has ten keys, whichever type it comes from.
        ASSERT_EQ(boat->GetGiteCurve().GetKeyCount(), 10u);
        EXPECT_NEAR(CurveAt(*boat, c.m_Angle), Rad(c.m_Heel), 1e-6f)
            << "type " << c.m_BoatType << " at " << c.m_Angle;
    }
    EXPECT_FLOAT_EQ(m_Boat->GetGiteCurve().GetXs()[9], Pi);
}

TEST_F(SceneToyBoatTest, DefaultManoeuvres)
{
    struct SCase
    {
        u32 m_Index;
        const char* m_Name;
        f32 m_Duree;
        f32 m_Ralentisement;
    };
    const SCase cases[] = {
        {0, "HisserSpi", 5, 0.8f},
        {3, "PreparerAffalerSpi", 2, 0.95f},
        {6, "PreparerHisserVA", 2, 0.95f},
        {9, "AffalerCode0", 5, 0.8f},
        {15, "PreparerAffalerTrink", 2, 0.95f},
        {16, "Termine Manoeuvre", -1, 1},
        {17, "Aucune", -1, 1},
        {19, "Pres Tribord", -1, 1},
        {23, "Stop Use Winch", -1, 1},
    };
    // The default table has 24 entries, and none of them starts with a crew action.
    ASSERT_EQ(m_Boat->GetManoeuvreCount(), 24u);
    for (u32 i = 0; i < 24; ++i)
        EXPECT_EQ(m_Boat->GetManoeuvre(i)->m_ActionIndex, CManoeuvre::NoAction) << i;
    for (const SCase& c : cases)
    {
        CManoeuvre* m = m_Boat->GetManoeuvre(c.m_Index);
        EXPECT_STREQ(m->m_Id.GetName().GetText(), c.m_Name);
        EXPECT_FLOAT_EQ(m->m_fDuree, c.m_Duree) << c.m_Name;
        EXPECT_FLOAT_EQ(m->m_fRalentisement, c.m_Ralentisement) << c.m_Name;
    }

    // A genoa-to-genoa sequence: starts 0, 2, 7, 9, 14; the closing entry
    // counts -1, so the total is 13.
    m_Boat->m_ManoeuvrePhases.SetCount(5);
    // These are indexes into the manoeuvre table. Each start is the sum of the durations before
    // it: 6 lasts 2, 4 lasts 5, 7 lasts 2 and 5 lasts 5, which gives starts 0, 2, 7, 9 and 14.
    // Entry 16, "Termine Manoeuvre", has duration -1, so the total is 14 - 1 = 13.
    const u32 sequence[] = {6, 4, 7, 5, 16};
    for (u32 i = 0; i < 5; ++i)
        m_Boat->m_ManoeuvrePhases[i] = sequence[i];
    // ComputeManoeuvreTimes reads m_ManoeuvrePhases together with the durations in the table. The
    // phase list must be filled before this call.
    m_Boat->ComputeManoeuvreTimes();
    const f32 starts[] = {0, 2, 7, 9, 14};
    for (u32 i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(m_Boat->GetManoeuvreStart(i), starts[i]) << i;
    EXPECT_FLOAT_EQ(m_Boat->m_fManoeuvreTotal, 13.0f);
}

// A short table from a boat file keeps its entries and gets the defaults of
// the missing indexes; ResetManoeuvre clears every crew action.
TEST_F(SceneToyBoatTest, CompleteAndResetManoeuvres)
{
    CMwNodRef<CManoeuvre> own[2] = {new CManoeuvre, new CManoeuvre};
    own[0]->m_fDuree = 7.0f;
    own[1]->m_ActionIndex = 4;
    CManoeuvre* const entries[] = {own[0].Get(), own[1].Get()};
    // A counted reference to the old entry 0 keeps it alive, so its count can still be read after
    // the table is replaced.
    CMwNodRef<CManoeuvre> dropped(m_Boat->GetManoeuvre(0));
    m_Boat->SetManoeuvres(entries, 2);
    // A count of 1 means only the local reference is left.
    EXPECT_EQ(dropped->GetRefCount(), 1u) << "the old table released its entries";
    // The count of 2 is the local reference plus the table's reference.
    EXPECT_EQ(own[0]->GetRefCount(), 2u);

    // CompleteManoeuvres keeps entries 0 and 1 as given and fills indexes 2 to 23 with the
    // defaults. The second call leaves the count at 24, so running it again adds nothing.
    m_Boat->CompleteManoeuvres();
    ASSERT_EQ(m_Boat->GetManoeuvreCount(), 24u);
    EXPECT_EQ(m_Boat->GetManoeuvre(0), own[0].Get());
    EXPECT_EQ(m_Boat->GetManoeuvre(1)->m_ActionIndex, 4u);
    EXPECT_STREQ(m_Boat->GetManoeuvre(2)->m_Id.GetName().GetText(), "PreparerHisserSpi");
    EXPECT_STREQ(m_Boat->GetManoeuvre(23)->m_Id.GetName().GetText(), "Stop Use Winch");
    m_Boat->CompleteManoeuvres();
    EXPECT_EQ(m_Boat->GetManoeuvreCount(), 24u);

    // ResetManoeuvre clears the crew action of every entry, including the entries that came from
    // the short table.
    m_Boat->ResetManoeuvre();
    EXPECT_EQ(m_Boat->GetManoeuvre(1)->m_ActionIndex, CManoeuvre::NoAction);

    // CreateDefaultManoeuvres replaces the whole table, so own[0] drops back to the local
    // reference alone and entry 0 gets the default duration of 5 again.
    m_Boat->CreateDefaultManoeuvres();
    EXPECT_EQ(own[0]->GetRefCount(), 1u);
    EXPECT_FLOAT_EQ(m_Boat->GetManoeuvre(0)->m_fDuree, 5.0f);
}

// Setters keep one counted reference; setting the node already held (even
// when the boat holds its only reference) keeps it alive.
TEST_F(SceneToyBoatTest, SettersSwapCountedReferences)
{
    CBoatSounds* sounds = m_Boat->GetBoatSounds();
    ASSERT_EQ(sounds->GetRefCount(), 1u);
    // Setting the node the boat already holds must not release it first. The count stays at 1 and
    // the node stays alive.
    m_Boat->SetBoatSounds(sounds);
    EXPECT_EQ(m_Boat->GetBoatSounds(), sounds);
    EXPECT_EQ(sounds->GetRefCount(), 1u);

    CBoatParam* param = m_Boat->GetBoatParam();
    m_Boat->SetBoatParam(param);
    // A null parameter is ignored, and the node held before is kept.
    m_Boat->SetBoatParam(nullptr);
    EXPECT_EQ(m_Boat->GetBoatParam(), param) << "the simulation needs a parameter";

    CMwNodRef<CBoatParam> field(new CBoatParam), other(new CBoatParam);
    m_Boat->SetVent(field.Get());
    // A second SetVent with the same node adds no reference. The count of 2 is the local reference
    // plus the boat's.
    m_Boat->SetVent(field.Get());
    EXPECT_EQ(field->GetRefCount(), 2u);
    // Swapping in another node releases field, which brings its count back to 1.
    m_Boat->SetVent(other.Get());
    EXPECT_EQ(field->GetRefCount(), 1u);
    m_Boat->SetCourant(field.Get());
    m_Boat->SetSea(field.Get());
    // The current and the sea each hold their own reference, so the count is 1 + 2 = 3. Clearing
    // both brings it back to 1.
    EXPECT_EQ(field->GetRefCount(), 3u);
    m_Boat->SetSea(nullptr);
    m_Boat->SetCourant(nullptr);
    EXPECT_EQ(field->GetRefCount(), 1u);

    // The local reference keeps the sounds node alive. Disabling sounds drops the boat's
    // reference, which leaves a count of 1.
    CMwNodRef<CBoatSounds> held(sounds);
    m_Boat->SetSoundsEnabled(false);
    EXPECT_EQ(m_Boat->m_bSoundsEnabled, 0u);
    EXPECT_EQ(m_Boat->GetBoatSounds(), nullptr);
    EXPECT_EQ(held->GetRefCount(), 1u);
    // Enabling sounds again only sets the flag. No new sounds node is created.
    m_Boat->SetSoundsEnabled(true);
    EXPECT_EQ(m_Boat->m_bSoundsEnabled, 1u);
    EXPECT_EQ(m_Boat->GetBoatSounds(), nullptr);
}

// The sail table owns its sails; the per-kind lists point into it.
TEST_F(SceneToyBoatTest, SailTableAndKindLists)
{
    // Kind 1 appears twice, and kind 7 lies outside the five lists checked below.
    const u32 kinds[] = {0, 1, 2, 1, 7};
    CMwNodRef<CVoile> sails[5];
    CVoile* raw[5];
    for (u32 i = 0; i < 5; ++i)
    {
        sails[i] = new CVoile;
        sails[i]->m_eSailType = kinds[i];
        raw[i] = sails[i].Get();
    }
    m_Boat->SetSails(raw, 5);
    ASSERT_EQ(m_Boat->GetSailCount(), 5u);
    // Each sail's count is the table's reference plus the local one.
    EXPECT_EQ(sails[1]->GetRefCount(), 2u);
    // Kind 7 lands in none of lists 0 to 4, so the counts add up to 4 and not 5.
    const u32 listCounts[] = {1, 2, 1, 0, 0};
    for (u32 kind = 0; kind < 5; ++kind)
        EXPECT_EQ(m_Boat->GetSailKindList(kind).GetCount(), listCounts[kind]) << kind;
    // A kind list keeps the order of the table: raw[1] comes before raw[3].
    EXPECT_EQ(m_Boat->GetSailKindList(1)[0], raw[1]);
    EXPECT_EQ(m_Boat->GetSailKindList(1)[1], raw[3]);
    EXPECT_EQ(sails[3]->GetRefCount(), 2u) << "the lists do not count";

    // Replacing the table with raw[2] alone releases the other sails and rebuilds every kind list
    // from the new table.
    m_Boat->SetSails(raw + 2, 1);
    EXPECT_EQ(sails[1]->GetRefCount(), 1u);
    EXPECT_EQ(m_Boat->GetSailKindList(1).GetCount(), 0u);
    EXPECT_EQ(m_Boat->GetSailKindList(2).GetCount(), 1u);
}
