/*
 * Tests the force fields and how they tie into zones. A ball field pushes away from its centre by
 * intensity over distance, inside its radius. A uniform field gives a fixed vector, and only while
 * switched on. A dying field removes its corpuses from every zone. Archive round trips cover a
 * uniform field and a dynamic zone holding an item.
 */
#include "HmsZoneTestUtil.h"

#include "hms/HmsCollisionWorld.h"
#include "hms/HmsFieldCorpus.h"
#include "hms/HmsForceFieldBall.h"
#include "hms/HmsForceFieldUniform.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(HmsForceField, BallPushesByIntensityOverDistanceInsideItsRadius)
{
    CMwNodRef<CHmsForceFieldBall> ball(new CHmsForceFieldBall);
    EXPECT_EQ(ball->GetMemberCount(), 6u);
    EXPECT_FALSE(ball->IsSwitchedOn()); // acts all the same
    ball->SetLocation(Placed(1.f, 2.f, 3.f));
    EXPECT_EQ(ball->GetCentre(), (GmVec3{1.f, 2.f, 3.f}));
    struct SCase
    {
        GmVec3 m_Offset;
        f32 m_Intensity;
        bool m_Acts;
        GmVec3 m_Force;
    };
    // Worked cases: offset 0.5 along y with intensity 1 gives 1 / 0.5 = 2 along +y, and a negative
    // intensity of -3 at z offset -1 turns the push round to +3 z. The centre itself does not act.
    // A point at distance 2 is outside the default radius and 1.99 is inside.
    const SCase cases[] = {
        {{0.f, 0.f, 0.f}, 1.f, false, {}},
        {{1.f, 0.f, 0.f}, 1.f, true, {1.f, 0.f, 0.f}},
        {{0.f, 0.5f, 0.f}, 1.f, true, {0.f, 2.f, 0.f}},
        {{0.f, 0.f, -1.f}, -3.f, true, {0.f, 0.f, 3.f}},
        {{2.f, 0.f, 0.f}, 1.f, false, {}},
        {{0.f, 1.99f, 0.f}, 1.f, true, {0.f, 1.f / 1.99f, 0.f}},
    };
    for (const SCase& c : cases)
    {
        ball->m_Intensity = c.m_Intensity;
        // Prefilled with sevens, so an acting case must replace them rather than add to them.
        GmVec3 force{7.f, 7.f, 7.f};
        const GmVec3 at = GmVec3{1.f, 2.f, 3.f} + c.m_Offset;
        // Only the x and y offsets are printed, which is enough to tell the cases apart.
        EXPECT_EQ(ball->GetForce(at, force), c.m_Acts) << c.m_Offset.x << " " << c.m_Offset.y;
        if (c.m_Acts)
        {
            EXPECT_NEAR(force.x, c.m_Force.x, 1e-5f);
            EXPECT_NEAR(force.y, c.m_Force.y, 1e-5f);
            EXPECT_NEAR(force.z, c.m_Force.z, 1e-5f);
        }
    }

    // The radius through its member also resets the box.
    const f32 radius = 5.f;
    EXPECT_EQ(MemberSet(*ball, CHmsForceFieldBall::Member_InfluenceRadius, &radius), MwParam_Ok);
    // The box half size follows the new radius on every axis.
    EXPECT_EQ(ball->GetBox().m_HalfSize, (GmVec3{5.f, 5.f, 5.f}));
    EXPECT_TRUE(ball->TouchesBox({{9.f, 0.f, 0.f}, {4.f, 1.f, 1.f}}));
    EXPECT_FALSE(ball->TouchesBox({{9.1f, 0.f, 0.f}, {4.f, 1.f, 1.f}}));
    GmVec3 force;
    // This point is 4.9 from the centre: outside the old radius but inside 5.
    EXPECT_TRUE(ball->GetForce({1.f, 2.f, 7.9f}, force));
}

TEST(HmsForceField, UniformFieldActsOnlyWhileSwitchedOn)
{
    CMwNodRef<CHmsForceFieldUniform> uniform(new CHmsForceFieldUniform);
    EXPECT_EQ(uniform->GetMemberCount(), 5u);
    // A new uniform field starts with a downward value of 9.81.
    EXPECT_EQ(uniform->m_FieldValue, (GmVec3{0.f, -9.81f, 0.f}));
    GmVec3 force{1.f, 1.f, 1.f};
    EXPECT_FALSE(uniform->GetForce({0.f, 0.f, 0.f}, force));
    // A field that does not act leaves the output vector untouched.
    EXPECT_EQ(force, (GmVec3{1.f, 1.f, 1.f}));
    uniform->SwitchOn();
    EXPECT_TRUE(uniform->GetForce({100.f, -3.f, 8.f}, force));
    EXPECT_EQ(force, (GmVec3{0.f, -9.81f, 0.f}));
    // The box test answers true even for a box a million units away.
    EXPECT_TRUE(uniform->TouchesBox({{1e6f, 0.f, 0.f}, {0.f, 0.f, 0.f}}));
    EXPECT_EQ(uniform->GetChunkFlags(CHmsForceFieldUniform::Chunk_FieldValue), 3u);
    EXPECT_EQ(uniform->GetChunkFlags(CMwNod::ClassId), 1u);
    EXPECT_EQ(uniform->GetChunkFlags(0x06016001), 0xFACADE01u);
}

TEST(HmsForceField, DyingFieldLeavesEveryZone)
{
    CMwNodRef<CHmsZone> plain(new CHmsZone);
    CMwNodRef<CHmsZoneDynamic> dynamic(new CHmsZoneDynamic);
    CMwNodRef<CHmsForceFieldBall> kept(new CHmsForceFieldBall);
    CHmsForceFieldUniform* dying = new CHmsForceFieldUniform;
    // A raw pointer with its own reference lets the test choose the moment of death at the Release
    // below.
    dying->AddRef();
    plain->AddFieldEmitter(dying);
    plain->AddFieldEmitter(kept.Get());
    dynamic->AddFieldEmitter(dying);
    // One corpus per zone, even though the field was added to two zones.
    EXPECT_EQ(dying->GetFieldCorpuses().GetCount(), 2u);
    // This drops the last reference. Both zones lose the dying field's corpus, and the kept ball
    // stays in the plain zone.
    dying->Release();
    ASSERT_EQ(plain->GetFieldCorpuses().GetCount(), 1u);
    EXPECT_EQ(plain->GetFieldCorpuses()[0]->GetForceField(), kept.Get());
    EXPECT_EQ(dynamic->GetFieldCorpuses().GetCount(), 0u);
    // The zone dying next tells only the field still there.
    plain.Reset();
    // The plain zone's death removes the kept field's corpus too, leaving it with none.
    EXPECT_EQ(kept->GetFieldCorpuses().GetCount(), 0u);
}

class HmsForceFieldArchive : public CHmsArchiveTest
{
};

TEST_F(HmsForceFieldArchive, UniformFieldKeepsItsValue)
{
    CMwNodRef<CHmsForceFieldUniform> uniform(new CHmsForceFieldUniform);
    uniform->m_FieldValue = {1.5f, -2.f, 0.25f};
    const std::string bytes = Save(uniform.Get());
    WriteKnvReadSeed("hms_force_field_uniform", bytes);
    CMwNodRef<CHmsForceFieldUniform> back = Load<CHmsForceFieldUniform>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_FieldValue, (GmVec3{1.5f, -2.f, 0.25f}));

    // The chunk alone: three reals.
    CMwNodRef<CHmsForceFieldUniform> read(new CHmsForceFieldUniform);
    // The three words are read in order into x, y and z.
    ReadChunk(*read, CHmsForceFieldUniform::Chunk_FieldValue, Words({0x3F800000, 0x40000000, 0xC0400000}));
    EXPECT_EQ(read->m_FieldValue, (GmVec3{1.f, 2.f, -3.f}));
}

TEST_F(HmsForceFieldArchive, DynamicZoneHoldingItemsRoundTrips)
{
    CPlugSurface::InitPairTables();
    CMwNodRef<CHmsZoneDynamic> zone(new CHmsZoneDynamic);
    zone->m_LinearFluidFrictionCoef = 2.f;
    CMwNodRef<CHmsItem> item = NewItem(NewSphereSolid(1.f), EHmsCollisionGroup_Actor, EHmsDynamicType_Point);
    Place(*zone, *item, Placed(0.f, 1.f, 0.f));
    zone->m_FogLinearEnd = 0.5f;
    const std::string bytes = Save(zone.Get());
    WriteKnvReadSeed("hms_zone_dynamic", bytes);
    CMwNodRef<CHmsZoneDynamic> back = Load<CHmsZoneDynamic>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_FogLinearEnd, 0.5f);
    // The loaded zone builds its own collision zone rather than sharing the saved one's.
    EXPECT_NE(back->GetCollisionZone(), zone->GetCollisionZone());
}
