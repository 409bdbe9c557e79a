/*
 * Tests of the rigid-body zone: construction, stepping, sub-step counts, contact separation and
 * impulse resolution, contact records, replay blending and scheduler driving. Each test gets a
 * fresh zone from the fixture and drives it through Step, which sets the clock's step time and
 * period before calling PhysicsStep. Several tests skip collision detection and hand a hand-built
 * raw contact to ResolveContact, or put it in the zone's contact list and call DispatchContacts,
 * so that only the resolution path is exercised. The class-wide EpsilonRepl is saved by the
 * fixture's constructor and restored by its destructor; tests that change the static replay
 * settings reset them by hand at their end.
 */
#include "hms/HmsCollisionWorld.h"

#include "foundation/MwMemberTestUtil.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/cmd/MwCmdBuffer.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "hms/HmsContact.h"
#include "hms/HmsContactList.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsExpectNear.h"
#include "hms/HmsForceFieldUniform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The step lengths the force callback was called with.
void RecordStep(void* context, f32 step)
{
    // The context must point to a std::vector<f32>; each call appends one entry, so the vector's
    // size counts the calls and its entries are the step lengths passed in.
    static_cast<std::vector<f32>*>(context)->push_back(step);
}

class HmsZoneDynamic : public CSchedulerFixture
{
protected:
    // Filled once for the whole suite rather than per test, before any zone is built.
    static void SetUpTestSuite() { CPlugSurface::InitPairTables(); }

    // EpsilonRepl is class-wide, so a test that sets it to 0 would otherwise change every later
    // test; the value is taken here and put back in the destructor.
    HmsZoneDynamic() : m_EpsilonRepl(CHmsDynaBody::GetEpsilonRepl()) {}
    ~HmsZoneDynamic() override { CHmsDynaBody::SetEpsilonRepl(m_EpsilonRepl); }

    // One physics step at game time T ms with a period of periodMs.
    void Step(u32 T, u32 periodMs = 10)
    {
        // Both the time and the period must be set before PhysicsStep reads them; a period of 10
        // ms is a step of 0.01 s.
        m_Core->GetClock().SetStepTime(T);
        m_Core->GetClock().SetStepPeriod(periodMs);
        m_Zone->PhysicsStep();
    }

    // A raw contact between the two corpuses under the pair row.
    static CHmsRawContact Contact(CHmsCorpus* a, CHmsCorpus* b, u32 row, const GmVec3& normal, f32 depth,
                                  const GmVec3& point, u16 materialA = 0, u16 materialB = 0)
    {
        // The trees are the corpuses' root trees, so the contact is not tied to a sub-part of
        // either shape.
        CHmsRawContact raw;
        raw.m_CorpusA = a;
        raw.m_TreeA = CHmsCollisionZone::GetRootTree(a);
        raw.m_CorpusB = b;
        raw.m_TreeB = CHmsCollisionZone::GetRootTree(b);
        raw.m_Contact.m_Normal = normal;
        // Penetration points against the normal with length depth: a normal of (0,1,0) and a depth
        // of 0.2 give (0,−0.2,0).
        raw.m_Contact.m_Penetration = normal * -depth;
        raw.m_Contact.m_Point = point;
        raw.m_Contact.m_Material1 = materialA;
        raw.m_Contact.m_Material2 = materialB;
        // The row selects an entry of the class-wide pair table, and that entry decides whether
        // the contact is resolved and which side is told.
        raw.m_Pair = &CHmsItem::s_CollisionGroupPairs[row];
        return raw;
    }

    // The value EpsilonRepl had when the fixture was built, written back on teardown.
    f32 m_EpsilonRepl;
    // A new zone for each test, held by a counted reference, so no corpus or contact from one test
    // is seen by the next.
    CMwNodRef<CHmsZoneDynamic> m_Zone{new CHmsZoneDynamic};
};

constexpr u32 ActorActorRow = 2; // resolve, notify both
constexpr u32 DummyBuildRow = 1; // notify A only
} // namespace

TEST_F(HmsZoneDynamic, MembersCommandsAndLists)
{
    // The member count is checked so that a change in the member table shows up here.
    EXPECT_EQ(m_Zone->GetMemberCount(), 30u);
    EXPECT_TRUE(m_Zone->IsKindOf(CHmsZone::ClassId));
    EXPECT_TRUE(m_Zone->IsPhysics());
    EXPECT_EQ(m_Zone->GetPhysicsCommand()->GetBuffer(), m_Core->GetSchemeBuffer(EMwScheme_ZoneDynamics));
    EXPECT_EQ(m_Zone->GetBlendCommand()->GetBuffer(), m_Core->GetSchemeBuffer(EMwScheme_ZoneBlend));
    EXPECT_TRUE(m_Zone->GetBlendCommand()->IsInstalled());
    u32 off = 0;
    // Writing 0 through the member interface switches physics off, and the next line reads back 0.
    EXPECT_EQ(MemberSet(*m_Zone, CHmsZoneDynamic::Member_IsPhysics, &off), MwParam_Ok);
    EXPECT_FALSE(MemberGet<u32>(*m_Zone, CHmsZoneDynamic::Member_IsPhysics));
    // These are the defaults of a new zone.
    EXPECT_FLOAT_EQ(MemberGet<f32>(*m_Zone, CHmsZoneDynamic::Member_RefluxRatio), 0.9f);
    EXPECT_FLOAT_EQ(MemberGet<f32>(*m_Zone, CHmsZoneDynamic::Member_EpsilonRepl), 0.01f);

    // Class-wide members are shared by every rigid-body zone.
    CMwNodRef<CHmsZoneDynamic> other(new CHmsZoneDynamic);
    const f32 blend = 0.25f;
    // Written through a second zone and read through the first, which shows the value is
    // class-wide and not per zone.
    EXPECT_EQ(MemberSet(*other, CHmsZoneDynamic::Member_ReplayBlendVal, &blend), MwParam_Ok);
    EXPECT_FLOAT_EQ(MemberGet<f32>(*m_Zone, CHmsZoneDynamic::Member_ReplayBlendVal), 0.25f);
    // Put back to 0 so later tests see the default.
    CHmsZoneDynamic::s_ReplayBlendVal = 0.f;

    // Interested, zombie and dynamic corpuses; removal from every list.
    CMwNodRef<CHmsItem> plain =
        NewItem(nullptr, EHmsCollisionGroup_None, EHmsDynamicType_Point, EHmsContactInterest_Standard);
    // Created without an interest argument, so this item has whatever NewItem uses by default.
    CMwNodRef<CHmsItem> zombie = NewItem(nullptr, EHmsCollisionGroup_None, EHmsDynamicType_Point);
    zombie->SetIsZombie(true);
    Place(*m_Zone, *plain, GmIso4Identity);
    Place(*m_Zone, *zombie, GmIso4Identity);
    // The counts show that the plain corpus is in the interest and dynamic lists and the zombie is
    // only in the replay list; the next two lines prove that the interest entry is the plain one.
    EXPECT_EQ(m_Zone->GetInterestCorpuses().GetCount(), 1u);
    EXPECT_EQ(m_Zone->GetDynamicCorpuses().GetCount(), 1u);
    EXPECT_EQ(m_Zone->GetReplayCorpuses().GetCount(), 1u);
    plain->SetContactInterest(EHmsContactInterest_None);
    EXPECT_EQ(m_Zone->GetInterestCorpuses().GetCount(), 0u);
    // Interest is set again so that the removal below is checked with the corpus still interested.
    plain->SetContactInterest(EHmsContactInterest_Full);
    // An interested corpus without a group leaves the list when deleted.
    m_Zone->RemoveItem(plain.Get());
    plain.Reset();
    EXPECT_EQ(m_Zone->GetInterestCorpuses().GetCount(), 0u);
    EXPECT_EQ(m_Zone->GetDynamicCorpuses().GetCount(), 0u);
    // Releasing the last reference is enough to take the zombie out of the replay list, with no
    // RemoveItem call.
    zombie.Reset();
    EXPECT_EQ(m_Zone->GetReplayCorpuses().GetCount(), 0u);
}

TEST_F(HmsZoneDynamic, FreeBodyStepsOnceAStepAndNotAtTimeZero)
{
    CMwNodRef<CHmsItem> item = NewItem(nullptr, EHmsCollisionGroup_None, EHmsDynamicType_Point);
    std::vector<f32> steps;
    item->SetCallbackContext(&steps);
    item->m_ForceCallback = &RecordStep;
    CHmsDynaBody& body = *Place(*m_Zone, *item, GmIso4Identity)->GetBody();
    body.SetLinearVelocity({1.f, 0.f, 0.f});

    // At game time 0 there is no step: the callback is not called and the body does not move.
    Step(0);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(body.GetNewerState().m_Location.m_Trans.x, 0.f);

    // One step of 10 ms, so exactly one callback with a length of 0.01 s.
    Step(10);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_NEAR(steps[0], 0.01f, 1e-9f);
    // Older: before the step; newer: after it (fluid friction 0.1 slows it).
    EXPECT_EQ(body.GetOlderState().m_Location.m_Trans.x, 0.f);
    // The position moves by the speed from before friction, 1 × 0.01 = 0.01; the velocity
    // afterwards is 1 − 0.1 × 0.01 = 0.999.
    EXPECT_NEAR(body.GetNewerState().m_Location.m_Trans.x, 0.01f, 1e-7f);
    EXPECT_NEAR(body.GetLinearVelocity().x, 1.f - 0.1f * 0.01f, 1e-6f);

    // A kinematic body is not pushed and its callback is not called.
    item->SetKinematicOnly(true);
    // With the body kinematic, the vector still holds one entry and the velocity keeps the value
    // it had after the first step.
    Step(20);
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_NEAR(body.GetLinearVelocity().x, 1.f - 0.1f * 0.01f, 1e-6f);
}

TEST_F(HmsZoneDynamic, SubStepCounts)
{
    const f32 inf = std::numeric_limits<f32>::infinity();
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct SCase
    {
        f32 m_Speed;
        f32 m_Spin;
        f32 m_MaxDist;
        u32 m_Count;
    };
    // The counts match the distance moved in one 0.01 s step divided by the max distance and
    // rounded up: 29 → 0.29/0.3 → 1, 31 → 0.31/0.3 → 2, 29950 → 998.3 → 999, 30000 → exactly 1000.
    // Spin raises the count: 95 alone would give 4, with spin 30 it gives 5. The count is capped
    // at 1000 (1e9 gives 1000), and a zero, negative or denormal max distance, an infinite speed
    // or a NaN speed all give 1.
    const SCase cases[] = {
        {0.f, 0.f, 0.3f, 1},     {29.f, 0.f, 0.3f, 1},      {31.f, 0.f, 0.3f, 2},
        {95.f, 30.f, 0.3f, 5},   {29950.f, 0.f, 0.3f, 999}, {30000.f, 0.f, 0.3f, 1000},
        {1e9f, 0.f, 0.3f, 1000}, {10.f, 0.f, 0.f, 1},       {10.f, 0.f, -1.f, 1},
        {inf, 0.f, 0.3f, 1},     {nan, 0.f, 0.3f, 1},       {10.f, 0.f, 1e-40f, 1},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(
            CHmsZoneDynamic::GetSubStepCount({c.m_Speed, 0.f, 0.f}, {0.f, c.m_Spin, 0.f}, 0.01f, c.m_MaxDist),
            c.m_Count)
            << c.m_Speed << " " << c.m_Spin << " " << c.m_MaxDist;
}

TEST_F(HmsZoneDynamic, SubStepsCoverTheStepExactlyAtAnyGameTime)
{
    struct SCase
    {
        f32 m_Speed;
        u32 m_T;
        u32 m_Count;
    };
    // The large game time of 3600000 ms checks that the sub-step lengths still add up to the 0.01
    // s step when the time value is large; 70 gives 0.7/0.3 rounded up to 3, and 1e6 reaches the
    // cap of 1000.
    for (const SCase c : {SCase{0.f, 10, 1}, SCase{70.f, 3600000, 3}, SCase{1e6f, 3600000, 1000}})
    {
        CMwNodRef<CHmsItem> item =
            NewItem(NewSphereSolid(0.5f), EHmsCollisionGroup_Actor, EHmsDynamicType_Point);
        std::vector<f32> steps;
        item->SetCallbackContext(&steps);
        item->m_ForceCallback = &RecordStep;
        CHmsDynaBody& body = *Place(*m_Zone, *item, GmIso4Identity)->GetBody();
        body.SetLinearVelocity({c.m_Speed, 0.f, 0.f});
        Step(c.m_T);
        ASSERT_EQ(steps.size(), c.m_Count) << c.m_Speed;
        // Each sub-step must equal the step divided by the count to within 0.1 %.
        const f32 h = 0.01f / static_cast<f32>(c.m_Count);
        for (f32 step : steps)
            EXPECT_NEAR(step, h, 1e-3f * h) << c.m_Speed << " at " << c.m_T;
        // Older state from before the step, newer after it.
        EXPECT_EQ(body.GetOlderState().m_Location.m_Trans.x, 0.f);
        // After the step the body has moved speed × 0.01; the small constant term keeps the
        // tolerance above zero for the speed-0 case.
        EXPECT_NEAR(body.GetNewerState().m_Location.m_Trans.x, c.m_Speed * 0.01f,
                    1e-3f * c.m_Speed * 0.01f + 1e-7f);
        // Taken out so that the next case's body is alone in the zone.
        m_Zone->RemoveItem(item.Get());
    }
}

TEST_F(HmsZoneDynamic, BuildGroupIsNeverSteppedButCollidedAgainst)
{
    // With EpsilonRepl 0 the separation is the exact depth, so the ball ends at exactly y = 1.
    CHmsDynaBody::SetEpsilonRepl(0.f);
    CMwNodRef<CHmsItem> ground = NewItem(NewBoxSolid({10.f, 1.f, 10.f}), EHmsCollisionGroup_Build);
    ground->SetIsCollisionStatic(true);
    CMwNodRef<CHmsItem> drifting =
        NewItem(NewSphereSolid(1.f), EHmsCollisionGroup_Build, EHmsDynamicType_Point);
    CMwNodRef<CHmsItem> ball = NewItem(NewSphereSolid(1.f), EHmsCollisionGroup_Actor, EHmsDynamicType_Point,
                                       EHmsContactInterest_Standard);
    CHmsCorpus* groundCorpus = Place(*m_Zone, *ground, Placed(0.f, -1.f, 0.f));
    CHmsDynaBody& drift = *Place(*m_Zone, *drifting, Placed(50.f, 0.f, 0.f))->GetBody();
    CHmsCorpus* ballCorpus = Place(*m_Zone, *ball, Placed(0.f, 0.9f, 0.f));
    // The static collision is built after the static ground is placed and before the first step.
    CHmsCollisionManager::GetShared()->BuildStaticCollision();
    drift.SetLinearVelocity({1.f, 0.f, 0.f});

    Step(10);
    // Although it has Point dynamics and a speed, the Build-group body keeps x = 50.
    EXPECT_EQ(drift.GetNewerState().m_Location.m_Trans.x, 50.f);
    ASSERT_EQ(ballCorpus->GetContacts().GetCount(), 1u);
    const CHmsContact& contact = ballCorpus->GetContacts()[0];
    EXPECT_EQ(contact.m_OtherCorpus, groundCorpus);
    ExpectNear(contact.m_Normal, {0.f, 1.f, 0.f});
    // Without a contact callback the record stays not accepted.
    EXPECT_EQ(contact.m_Accepted, 0u); // no callback
    // The Point body takes the whole separation out of the fixed ground.
    EXPECT_NEAR(ballCorpus->GetBody()->GetNewerState().m_Location.m_Trans.y, 1.f, 1e-5f);
    // The contacts live until the next step.
    ballCorpus->SetLocation(Placed(0.f, 5.f, 0.f));
    Step(20);
    EXPECT_EQ(ballCorpus->GetContacts().GetCount(), 0u);
}

TEST_F(HmsZoneDynamic, SeparationsSplitByTypeThenMass)
{
    CHmsDynaBody::SetEpsilonRepl(0.f);
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct SCase
    {
        u32 m_TypeA;
        f32 m_MassA;
        u32 m_TypeB;
        f32 m_MassB;
        f32 m_ShareA; // of -p
        f32 m_ShareB; // of +p
    };
    // A Solid against a Solid splits by the other's mass: masses 1 and 3 give A 3/4 and B 1/4 of
    // the 0.2 depth. A Solid paired with a Point takes the whole depth itself. Two Points split it
    // evenly, even when the masses are 0, NaN or negative.
    const SCase cases[] = {
        {EHmsDynamicType_Solid, 1.f, EHmsDynamicType_Solid, 3.f, 0.75f, 0.25f},
        {EHmsDynamicType_Solid, 1.f, EHmsDynamicType_Point, 1.f, 1.f, 0.f},
        {EHmsDynamicType_Point, 1.f, EHmsDynamicType_Solid, 1.f, 0.f, 1.f},
        {EHmsDynamicType_Point, 0.f, EHmsDynamicType_Point, 0.f, 0.5f, 0.5f},
        {EHmsDynamicType_Point, nan, EHmsDynamicType_Point, -2.f, 0.5f, 0.5f},
    };
    const GmVec3 normal{0.f, 1.f, 0.f};
    for (const SCase& c : cases)
    {
        CMwNodRef<CHmsItem> a =
            NewItem(NewSphereSolid(1.f, 0, c.m_MassA), EHmsCollisionGroup_Actor, c.m_TypeA);
        CMwNodRef<CHmsItem> b =
            NewItem(NewSphereSolid(1.f, 0, c.m_MassB), EHmsCollisionGroup_Actor, c.m_TypeB);
        CHmsCorpus* ca = Place(*m_Zone, *a, Placed(0.f, 1.f, 0.f));
        CHmsCorpus* cb = Place(*m_Zone, *b, Placed(0.f, -0.8f, 0.f));
        CHmsRawContact raw = Contact(ca, cb, ActorActorRow, normal, 0.2f, {0.f, 0.1f, 0.f});
        // Called with no extra outputs; only the corrections stored on the bodies are checked.
        m_Zone->ResolveContact(raw, nullptr, nullptr);
        // A is pushed along the normal and B against it, each by its share of the 0.2 depth.
        ExpectNear(ca->GetBody()->MergeCorrections(), normal * (0.2f * c.m_ShareA));
        ExpectNear(cb->GetBody()->MergeCorrections(), normal * (-0.2f * c.m_ShareB));
    }
}

TEST_F(HmsZoneDynamic, PointBodyBouncesOffAFixedCorpus)
{
    struct SCase
    {
        const char* m_Name;
        u16 m_MaterialA;
        u16 m_MaterialB;
        GmVec3 m_Before;
        GmVec3 m_After;
    };
    // The normal speed afterwards is −e times the speed before: e = 0.25 turns −2 into 0.5, e =
    // −0.5 turns −2 into −1, e = 0 stops it, and a body already leaving at 2 is turned to −0.5.
    const SCase cases[] = {
        {"0.5 and 0.5: e = 0.25, friction holds", 0, 0, {1.f, -2.f, 0.f}, {-0.25f, 0.5f, 0.f}},
        {"0.5 and -0.5: e = -0.5, no friction", 0, 10, {1.f, -2.f, 0.f}, {1.f, -1.f, 0.f}},
        {"friction 0, restitution 0", 3, 3, {1.f, -2.f, 0.f}, {1.f, 0.f, 0.f}},
        {"friction clamped to mu |vn|", 0, 0, {3.f, -1.f, 0.f}, {1.75f, 0.25f, 0.f}},
        {"no test of approach: a leaving body turns too", 0, 0, {1.f, 2.f, 0.f}, {-0.25f, -0.5f, 0.f}},
    };
    // Created without a dynamic type, so the wall is the fixed side of each contact.
    CMwNodRef<CHmsItem> wall = NewItem(NewBoxSolid({5.f, 1.f, 5.f}), EHmsCollisionGroup_Actor);
    CHmsCorpus* fixed = Place(*m_Zone, *wall, Placed(0.f, -1.f, 0.f));
    for (const SCase& c : cases)
    {
        CMwNodRef<CHmsItem> item =
            NewItem(NewSphereSolid(1.f), EHmsCollisionGroup_Actor, EHmsDynamicType_Point);
        CHmsCorpus* corpus = Place(*m_Zone, *item, Placed(0.f, 0.9f, 0.f));
        corpus->GetBody()->SetLinearVelocity(c.m_Before);
        CHmsRawContact raw = Contact(corpus, fixed, ActorActorRow, {0.f, 1.f, 0.f}, 0.1f, {0.f, 0.f, 0.f},
                                     c.m_MaterialA, c.m_MaterialB);
        m_Zone->ResolveContact(raw, nullptr, nullptr);
        ExpectNear(corpus->GetBody()->GetLinearVelocity(), c.m_After);
        // The raw contact ends turned to the fixed side's view.
        ExpectNear(raw.m_Contact.m_Normal, {0.f, -1.f, 0.f});
        EXPECT_EQ(raw.m_Contact.m_Material1, c.m_MaterialB);
    }
}

TEST_F(HmsZoneDynamic, RecordsAndCallbacksDecideTheImpulses)
{
    CHmsDynaBody::SetEpsilonRepl(0.f);
    enum ECallback
    {
        None,
        Accepts,
        Refuses
    };
    struct SCase
    {
        ECallback m_Callback;
        u32 m_Accepted;
        bool m_Impulse;
    };
    CMwNodRef<CHmsItem> wall = NewItem(NewBoxSolid({5.f, 1.f, 5.f}), EHmsCollisionGroup_Actor);
    CHmsCorpus* fixed = Place(*m_Zone, *wall, Placed(0.f, -1.f, 0.f));
    for (const SCase c : {SCase{None, 0, false}, SCase{Accepts, 1, true}, SCase{Refuses, 0, false}})
    {
        CMwNodRef<CHmsItem> item = NewItem(NewSphereSolid(1.f), EHmsCollisionGroup_Actor,
                                           EHmsDynamicType_Point, EHmsContactInterest_Standard);
        // An empty callback leaves the record accepted; the refusing one clears m_Accepted.
        if (c.m_Callback == Accepts)
            item->m_ContactCallback = [](void*, CHmsContact*) {};
        if (c.m_Callback == Refuses)
            item->m_ContactCallback = [](void*, CHmsContact* record) { record->m_Accepted = 0; };
        CHmsCorpus* corpus = Place(*m_Zone, *item, Placed(2.f, 0.9f, 0.f));
        corpus->GetBody()->SetLinearVelocity({0.f, -2.f, 0.f});
        // Emptied first, so this case's record is the only one dispatched.
        m_Zone->GetContactList().Reset();
        m_Zone->GetContactList().AddRecord(
            Contact(corpus, fixed, ActorActorRow, {0.f, 1.f, 0.f}, 0.1f, {2.f, -0.1f, 0.f}));
        m_Zone->DispatchContacts();

        ASSERT_EQ(corpus->GetContacts().GetCount(), 1u);
        const CHmsContact& record = corpus->GetContacts()[0];
        EXPECT_EQ(record.m_Accepted, c.m_Accepted);
        EXPECT_EQ(record.m_OtherCorpus, fixed);
        // The contact point (2,−0.1,0) minus the corpus origin (2,0.9,0) gives (0,−1,0).
        ExpectNear(record.m_Point, {0.f, -1.f, 0.f}); // relative to the corpus origin
        // Separation and relative velocity are only checked when a callback is set.
        if (c.m_Callback != None)
        {
            ExpectNear(record.m_Separation, {0.f, 0.1f, 0.f});
            ExpectNear(record.m_RelativeVelocity, {0.f, -2.f, 0.f});
        }
        // The separation is applied whatever the record says.
        ExpectNear(corpus->GetBody()->MergeCorrections(), {0.f, 0.1f, 0.f});
        // The velocity changes only when the record is accepted, that is only when an impulse is
        // applied.
        EXPECT_EQ(corpus->GetBody()->GetLinearVelocity().y != -2.f, c.m_Impulse) << c.m_Callback;
    }
}

// A corpus taken out of the zone leaves no record naming it in the others'
// lists (such a record would name a freed corpus, and one made next at the
// same address would be taken for it until the next step). Two balls touch on
// the ground, then one is taken out: the ball left, still wanting contacts,
// keeps only its contacts with the ground; with its interest switched off
// meanwhile, its list is emptied at once and stays empty when the interest
// comes back before the next step. Only counts are compared once the other
// corpus is gone.
TEST_F(HmsZoneDynamic, ACorpusTakenOutLeavesNoContactNamingIt)
{
    CHmsDynaBody::SetEpsilonRepl(0.f);
    for (const bool interestOffMeanwhile : {false, true})
    {
        SCOPED_TRACE(interestOffMeanwhile ? "interest off while the other goes" : "interest kept");
        CMwNodRef<CHmsItem> ground = NewItem(NewBoxSolid({10.f, 1.f, 10.f}), EHmsCollisionGroup_Build);
        ground->SetIsCollisionStatic(true);
        CMwNodRef<CHmsItem> ball = NewItem(NewSphereSolid(1.f), EHmsCollisionGroup_Actor,
                                           EHmsDynamicType_Point, EHmsContactInterest_Standard);
        CMwNodRef<CHmsItem> other = NewItem(NewSphereSolid(1.f), EHmsCollisionGroup_Actor,
                                            EHmsDynamicType_Point, EHmsContactInterest_Standard);
        CHmsCorpus* groundCorpus = Place(*m_Zone, *ground, Placed(0.f, -1.f, 0.f));
        CHmsCorpus* ballCorpus = Place(*m_Zone, *ball, Placed(0.f, 0.9f, 0.f));
        CHmsCorpus* otherCorpus = Place(*m_Zone, *other, Placed(1.5f, 0.9f, 0.f));
        CHmsCollisionManager::GetShared()->BuildStaticCollision();
        Step(10);
        // Counts the records in a corpus's list that name a given other corpus.
        auto names = [](CHmsCorpus* corpus, CHmsCorpus* named)
        {
            u32 count = 0;
            for (const CHmsContact& contact : corpus->GetContacts())
                count += contact.m_OtherCorpus == named ? 1u : 0u;
            return count;
        };
        ASSERT_GE(names(ballCorpus, otherCorpus), 1u) << "the two balls touch";
        const u32 withGround = names(ballCorpus, groundCorpus);
        // Every record of the ball names either the ground or the other ball.
        ASSERT_EQ(ballCorpus->GetContacts().GetCount(), withGround + names(ballCorpus, otherCorpus));

        if (interestOffMeanwhile)
        {
            ball->SetContactInterest(EHmsContactInterest_None);
            EXPECT_EQ(ballCorpus->GetContacts().GetCount(), 0u) << "no contacts kept without interest";
        }
        m_Zone->RemoveItem(other.Get());
        // The corpus is removed first and then the last reference to the item is dropped.
        other = nullptr;
        if (interestOffMeanwhile)
            ball->SetContactInterest(EHmsContactInterest_Standard);
        EXPECT_EQ(ballCorpus->GetContacts().GetCount(), interestOffMeanwhile ? 0u : withGround)
            << "only the contacts with what is still there";
        // Whatever remains names only the ground.
        EXPECT_EQ(names(ballCorpus, groundCorpus), ballCorpus->GetContacts().GetCount());
        m_Zone->RemoveItem(ball.Get());
        // Both are taken out so the next loop pass starts with an empty zone.
        m_Zone->RemoveItem(ground.Get());
    }
}

TEST_F(HmsZoneDynamic, MinimalRecordsCarryNoNormalOrPoint)
{
    for (u32 interest : {EHmsContactInterest_Minimal, EHmsContactInterest_Standard})
    {
        CMwNodRef<CHmsItem> dummy =
            NewItem(nullptr, EHmsCollisionGroup_Dummy, EHmsDynamicType_None, interest);
        CMwNodRef<CHmsItem> build =
            NewItem(nullptr, EHmsCollisionGroup_Build, EHmsDynamicType_None, EHmsContactInterest_Standard);
        u32 calls = 0;
        dummy->SetCallbackContext(&calls);
        // The callback counts its calls through the context pointer.
        dummy->m_ContactCallback = [](void* context, CHmsContact*) { ++*static_cast<u32*>(context); };
        CHmsCorpus* a = Place(*m_Zone, *dummy, Placed(1.f, 0.f, 0.f));
        CHmsCorpus* b = Place(*m_Zone, *build, Placed(0.f, 0.f, 0.f));
        m_Zone->GetContactList().Reset();
        m_Zone->GetContactList().AddRecord(
            Contact(a, b, DummyBuildRow, {1.f, 0.f, 0.f}, 0.1f, {1.f, 1.f, 0.f}, 0x0102, 0x0007));
        m_Zone->DispatchContacts();
        ASSERT_EQ(a->GetContacts().GetCount(), 1u);
        EXPECT_EQ(b->GetContacts().GetCount(), 0u); // the row tells A only
        EXPECT_EQ(calls, 1u);
        const CHmsContact& record = a->GetContacts()[0];
        // The other surface id is taken from B's material.
        EXPECT_EQ(record.m_OtherSurfaceId, 0x0007u);
        // No resolution follows on this row, so m_Accepted stays 0 even though a callback is set.
        EXPECT_EQ(record.m_Accepted, 0u); // set only on the way to a resolution
        if (interest == EHmsContactInterest_Minimal)
        {
            EXPECT_EQ(record.m_Normal, (GmVec3{0.f, 0.f, 0.f}));
            EXPECT_EQ(record.m_Point, (GmVec3{0.f, 0.f, 0.f}));
        }
        else
        {
            ExpectNear(record.m_Normal, {1.f, 0.f, 0.f});
            // The point (1,1,0) minus A's origin (1,0,0).
            ExpectNear(record.m_Point, {0.f, 1.f, 0.f});
        }
    }
}

TEST_F(HmsZoneDynamic, ReplayedCorpusesBlendBetweenTheirStamps)
{
    CMwNodRef<CHmsItem> item = NewItem(nullptr, EHmsCollisionGroup_None, EHmsDynamicType_Point);
    item->SetIsZombie(true);
    CHmsCorpus* corpus = Place(*m_Zone, *item, GmIso4Identity);
    auto read = [&](u32 slot, u32 time, f32 x)
    {
        // A 13-byte record with only x filled in, at offsets 1 to 4; every other byte is zero.
        u8 record[13] = {0};
        std::memcpy(record + 1, &x, 4);
        CClassicBufferMemory stream;
        stream.Write(record, sizeof(record));
        stream.SetPosition(0);
        ASSERT_TRUE(item->ReadDynaState(stream, slot, time));
    };
    struct SCase
    {
        u32 m_Older;
        u32 m_Newer;
        u32 m_Now;
        f32 m_X;
    };
    // Older x 0 at 1000, newer x 10 at 2000: at 1500 the blend gives 5. Before or after the
    // interval the newer value 10 is shown, and with equal stamps the older value 0 is shown.
    for (const SCase c : {SCase{1000, 2000, 1500, 5.f}, SCase{1000, 2000, 500, 10.f},
                          SCase{1000, 2000, 2500, 10.f}, SCase{1000, 1000, 1500, 0.f}})
    {
        // Slot 1 takes the older state and slot 0 the newer one.
        read(1, c.m_Older, 0.f);
        read(0, c.m_Newer, 10.f);
        m_Core->GetClock().SetFrameTime(c.m_Now);
        m_Zone->InterpolateBodies();
        EXPECT_NEAR(corpus->GetOwnLocation().m_Trans.x, c.m_X, 1e-5f) << c.m_Now;
    }
    // "BlendConstant" takes the constant instead.
    CHmsZoneDynamic::s_ReplayStateType = CHmsZoneDynamic::Blend_Constant;
    CHmsZoneDynamic::s_ReplayBlendVal = 0.25f;
    m_Zone->InterpolateBodies();
    EXPECT_NEAR(corpus->GetOwnLocation().m_Trans.x, 2.5f, 1e-5f);
    // Both static settings are put back so later tests use the time blend.
    CHmsZoneDynamic::s_ReplayStateType = CHmsZoneDynamic::Blend_Time;
    CHmsZoneDynamic::s_ReplayBlendVal = 0.f;
}

// A corpus already in the zone whose item turns zombie leaves the physics:
// the steps no longer move it, the blend shows the states it is given; the
// flag cleared gives it back to the physics.
TEST_F(HmsZoneDynamic, ZombieFlagMovesAPlacedCorpusBetweenPhysicsAndReplay)
{
    CMwNodRef<CHmsItem> item = NewItem(nullptr, EHmsCollisionGroup_None, EHmsDynamicType_Point);
    CHmsCorpus* corpus = Place(*m_Zone, *item, GmIso4Identity);
    CHmsDynaBody& body = *corpus->GetBody();
    ASSERT_EQ(m_Zone->GetDynamicCorpuses().GetCount(), 1u);

    item->SetIsZombie(true);
    EXPECT_EQ(m_Zone->GetDynamicCorpuses().GetCount(), 0u);
    ASSERT_EQ(m_Zone->GetReplayCorpuses().GetCount(), 1u);
    EXPECT_EQ(m_Zone->GetReplayCorpuses()[0], corpus);
    // A second call with the same value does not add a second entry.
    item->SetIsZombie(true); // again: filed once
    EXPECT_EQ(m_Zone->GetReplayCorpuses().GetCount(), 1u);

    body.SetLinearVelocity({1.f, 0.f, 0.f});
    Step(10);
    // The velocity is set but the replayed corpus is not stepped.
    EXPECT_EQ(body.GetNewerState().m_Location.m_Trans.x, 0.f) << "not simulated";
    u8 record[13] = {0};
    const f32 x = 4.f;
    std::memcpy(record + 1, &x, 4);
    // Both slots hold x = 4, so the blend shows 4 whatever its factor.
    for (u32 slot : {1u, 0u})
    {
        CClassicBufferMemory stream;
        stream.Write(record, sizeof(record));
        stream.SetPosition(0);
        ASSERT_TRUE(item->ReadDynaState(stream, slot, 0));
    }
    m_Zone->InterpolateBodies();
    EXPECT_NEAR(corpus->GetOwnLocation().m_Trans.x, 4.f, 1e-6f) << "placed by the states read";

    item->SetIsZombie(false);
    EXPECT_EQ(m_Zone->GetReplayCorpuses().GetCount(), 0u);
    ASSERT_EQ(m_Zone->GetDynamicCorpuses().GetCount(), 1u);
    body.SetLinearVelocity({1.f, 0.f, 0.f});
    Step(20);
    // The body is stepped again from the replayed place of 4.
    EXPECT_GT(body.GetNewerState().m_Location.m_Trans.x, 4.f) << "simulated again";
}

TEST_F(HmsZoneDynamic, StepsAndBlendsRunFromTheScheduler)
{
    CMwNodRef<CHmsItem> item = NewItem(nullptr, EHmsCollisionGroup_None, EHmsDynamicType_Point);
    CHmsCorpus* corpus = Place(*m_Zone, *item, GmIso4Identity);
    corpus->GetBody()->SetLinearVelocity({1.f, 0.f, 0.f});
    // Frames of 5 ms against a 10 ms step period: 20 frames make about 0.1 s, so about ten steps.
    m_Core->SetFixedFrameTime(true, 5);
    for (int i = 0; i < 20; ++i)
        Frame(5);
    // About 0.1 s of steps; the shown place lies between the last two states.
    const f32 older = corpus->GetBody()->GetOlderState().m_Location.m_Trans.x;
    const f32 newer = corpus->GetBody()->GetNewerState().m_Location.m_Trans.x;
    EXPECT_NEAR(newer, 0.1f, 0.015f);
    EXPECT_GE(corpus->GetOwnLocation().m_Trans.x, older);
    EXPECT_LE(corpus->GetOwnLocation().m_Trans.x, newer);
    // The blend factor is the part of the current 10 ms step that has passed: game time mod 10,
    // divided by 10.
    EXPECT_FLOAT_EQ(CHmsZoneDynamic::s_DynaBlendVal, static_cast<f32>(GameTime() % 10) / 10.f);

    // With physics off, four more frames leave the newer state unchanged.
    m_Zone->SetPhysics(false);
    for (int i = 0; i < 4; ++i)
        Frame(5);
    EXPECT_EQ(corpus->GetBody()->GetNewerState().m_Location.m_Trans.x, newer);
}

TEST_F(HmsZoneDynamic, GravityAcceleratesAnyMassButNotAWeightlessBody)
{
    CMwNodRef<CHmsForceFieldUniform> gravity(new CHmsForceFieldUniform);
    gravity->SwitchOn();
    m_Zone->AddFieldEmitter(gravity.Get());
    struct SCase
    {
        f32 m_Mass;
        f32 m_Speed;
    };
    // After one 0.01 s step the speed is −0.0981 for mass 1 and for mass 7 alike, an acceleration
    // of −9.81. Mass 0 gets no acceleration.
    for (const SCase c : {SCase{1.f, -0.0981f}, SCase{7.f, -0.0981f}, SCase{0.f, 0.f}})
    {
        CMwNodRef<CHmsItem> item =
            NewItem(NewSphereSolid(1.f, 0, c.m_Mass), EHmsCollisionGroup_None, EHmsDynamicType_Point);
        CHmsDynaBody& body = *Place(*m_Zone, *item, Placed(0.f, 5.f, 0.f))->GetBody();
        Step(10);
        EXPECT_NEAR(body.GetLinearVelocity().y, c.m_Speed, 1e-6f) << c.m_Mass;
        // The first step leaves the position where it was; the second moves it by −0.0981 × 0.01 =
        // −0.000981.
        Step(20);
        EXPECT_NEAR(body.GetNewerState().m_Location.m_Trans.y, c.m_Mass > 0.f ? 5.f - 0.000981f : 5.f, 1e-6f)
            << c.m_Mass;
        // Taken out so that the next mass case starts alone.
        m_Zone->RemoveItem(item.Get());
    }
}
