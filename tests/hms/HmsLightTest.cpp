/*
 * Checks how a light placed in a zone of a two-zone portal world links itself into the zones it
 * reaches. It keeps one corpus light per reached zone, and each zone files those corpus lights in
 * light buckets indexed by light kind. The tests follow these links through placement, moving,
 * portal crossing and scheduler-driven rebuilds. They also check the position and direction a
 * corpus light reports for each kind, and what an archived light keeps. Lights come from NewLight
 * and are held in CMwNodRef, so releasing a reference is what removes a light from its zones.
 */
#include "hms/HmsLight.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "hms/HmsCorpusLight.h"
#include "hms/HmsPortalWorld.h"
#include "hms/HmsZoneTestUtil.h"
#include "light/GxLightAmbient.h"
#include "light/GxLightDirectional.h"
#include "light/GxLightFrustrum.h"
#include "light/GxLightPoint.h"
#include "light/GxLightSpot.h"
#include "plug/image/PlugBitmap.h"

#include <gtest/gtest.h>

namespace
{
// Maps a light kind to a newly allocated description of the matching class; Kind_Spot and any kind
// not listed both fall to the default and get a spot description.
GxLight* NewDescription(u32 type)
{
    switch (type)
    {
    case GxLight::Kind_Plain:
        return new GxLightAmbient;
    case GxLight::Kind_Directional:
        return new GxLightDirectional;
    case GxLight::Kind_Point:
        return new GxLightPoint;
    case GxLight::Kind_Ball:
        return new GxLightBall;
    case GxLight::Kind_Frustrum:
        return new GxLightFrustrum;
    default:
        return new GxLightSpot;
    }
}

// Builds a light of the given kind by attaching a fresh description before the light is placed
// anywhere, since placement depends on the description's kind.
CHmsLight* NewLight(u32 type)
{
    CHmsLight* light = new CHmsLight;
    light->SetGxLight(NewDescription(type));
    return light;
}

// Counts the zone's lights of one kind by reading the size of the bucket for that kind, rather
// than the total over all buckets.
u32 CorpusLightCount(CHmsZone* zone, u32 type)
{
    return zone->GetLightBuckets().GetBucketSize(type);
}
} // namespace

// Each row says whether a kind reaches one portal deep into the zone behind: plain and point
// lights stay in their own zone, while the other four kinds also link into B.
TEST(HmsLight, PlacementLinksOnePortalDeepByType)
{
    const struct
    {
        u32 m_Type;
        bool m_Behind;
    } cases[] = {{GxLight::Kind_Plain, false},   {GxLight::Kind_Directional, true},
                 {GxLight::Kind_Point, false},   {GxLight::Kind_Ball, true},
                 {GxLight::Kind_Frustrum, true}, {GxLight::Kind_Spot, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Type);
        SPortalWorld world;
        CMwNodRef<CHmsLight> light(NewLight(c.m_Type));
        light->SetZoneAndLocation(world.A(), At(1.f, 1.f, 3.f));
        // One link for the placing zone, plus one in B for the kinds that reach behind, so the
        // count is 2 or 1.
        ASSERT_EQ(c.m_Behind ? 2u : 1u, light->GetCorpusLights().GetCount());
        CHmsCorpusLight* here = light->FindCorpusLight(world.A());
        ASSERT_NE(nullptr, here);
        EXPECT_EQ(light.Get(), here->GetLight());
        EXPECT_EQ(1u, CorpusLightCount(world.A(), c.m_Type));
        EXPECT_EQ(c.m_Behind ? 1u : 0u, CorpusLightCount(world.B(), c.m_Type));
        if (c.m_Behind)
        {
            // Carried through the portal: 3 units behind the other opening.
            const GmVec3& p = light->FindCorpusLight(world.B())->GetOwnLocation().m_Trans;
            EXPECT_NEAR(-3.f, p.z, 1e-5f);
        }
        // Placing it again replaces every link.
        light->SetZoneAndLocation(world.B(), At(1.f, 1.f, 3.f));
        EXPECT_EQ(world.B(), light->GetZone());
        EXPECT_NE(nullptr, light->FindCorpusLight(world.B()));
        // Once placed in B, a reaching light links back through the portal into A, so A gets a
        // link exactly when the row says it reaches behind.
        EXPECT_EQ(c.m_Behind, light->FindCorpusLight(world.A()) != nullptr);
        // A null zone detaches the light completely: its links and both zones' buckets all end up
        // empty.
        light->SetZoneAndLocation(nullptr, GmIso4Identity);
        EXPECT_EQ(0u, light->GetCorpusLights().GetCount());
        EXPECT_EQ(0u, world.A()->GetLightBuckets().GetCount());
        EXPECT_EQ(0u, world.B()->GetLightBuckets().GetCount());
    }
}

// Re-adding the same light replaces its link instead of adding a second one, and a zone keeps a
// single plain light.
TEST(HmsLight, ZoneHoldsOneCorpusLightPerLightAndOneAmbient)
{
    CMwNodRef<CHmsZone> zone(new CHmsZone);
    CMwNodRef<CHmsLight> first(NewLight(GxLight::Kind_Plain));
    CMwNodRef<CHmsLight> second(NewLight(GxLight::Kind_Plain));
    zone->AddLight(first.Get(), GmIso4Identity);
    zone->AddLight(first.Get(), At(1.f, 0.f, 0.f));
    EXPECT_EQ(1u, first->GetCorpusLights().GetCount());
    EXPECT_EQ(1u, zone->GetLightBuckets().GetCount());

    // A second plain light takes the zone's one plain slot, so the first light loses its only
    // link.
    zone->AddLight(second.Get(), GmIso4Identity);
    EXPECT_EQ(0u, first->GetCorpusLights().GetCount());
    ASSERT_EQ(1u, CorpusLightCount(zone.Get(), GxLight::Kind_Plain));
    EXPECT_EQ(second.Get(), zone->GetLightBuckets().GetElement(GxLight::Kind_Plain, 0)->GetLight());

    // A light that dies leaves the zone; a zone that dies leaves the light.
    CMwNodRef<CHmsLight> spot(NewLight(GxLight::Kind_Spot));
    zone->AddLight(spot.Get(), GmIso4Identity);
    // Dropping the last reference to the spot empties the zone's spot bucket. Resetting the zone
    // afterwards leaves the second light with no links.
    spot.Reset();
    EXPECT_EQ(0u, CorpusLightCount(zone.Get(), GxLight::Kind_Spot));
    zone.Reset();
    EXPECT_EQ(0u, second->GetCorpusLights().GetCount());
}

// Moving the light updates its own location and the location of its link in A. The link in B sits
// at the moved location combined with the portal transfer, in that product order.
TEST(HmsLight, MovingKeepsRelativePlacementOfEveryLink)
{
    SPortalWorld world;
    CMwNodRef<CHmsLight> light(NewLight(GxLight::Kind_Spot));
    light->SetZoneAndLocation(world.A(), At(1.f, 1.f, 3.f));
    GmIso4 moved = At(0.5f, 1.5f, 2.f);
    moved.RotateY(0.3f);
    light->SetLocation(moved);
    EXPECT_TRUE(light->IsMoved());
    EXPECT_TRUE(light->GetOwnLocation().IsNear(moved));
    EXPECT_TRUE(light->FindCorpusLight(world.A())->GetOwnLocation().IsNear(moved));
    GmIso4 expected;
    expected.SetProduct(moved, world.m_A.m_Portal->GetTransfer());
    EXPECT_TRUE(light->GetLocationInZone(world.B()).IsNear(expected));

    // Moved through its link in the other zone.
    light->SetLocationInZone(At(1.f, 1.f, -2.f), world.B());
    EXPECT_NEAR(2.f, light->GetOwnLocation().m_Trans.z, 1e-4f);
    // No link in that zone: nothing.
    CMwNodRef<CHmsZone> elsewhere(new CHmsZone);
    // With no link in the given zone, SetLocationInZone changes nothing, and GetLocationInZone
    // falls back to the light's own location.
    const GmIso4 before = light->GetOwnLocation();
    light->SetLocationInZone(At(9.f, 9.f, 9.f), elsewhere.Get());
    EXPECT_TRUE(light->GetOwnLocation().IsNear(before));
    EXPECT_TRUE(light->GetLocationInZone(elsewhere.Get()).IsNear(before));
}

// With a radius of 10, moving the light to z = 9 brings the portal within reach and creates a link
// in B, while z = 11 stays out of reach.
TEST(HmsLight, NeverCrossedBallLightReachesBehindPortalsWithinRadius)
{
    const struct
    {
        f32 m_Distance;
        bool m_Linked;
    } cases[] = {{9.f, true}, {11.f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Distance);
        SPortalWorld world;
        CMwNodRef<CHmsLight> light(NewLight(GxLight::Kind_Ball));
        static_cast<GxLightBall*>(light->GetGxLight())->m_Radius = 10.f;
        light->SetZoneAndLocation(world.A(), At(1.f, 1.f, 20.f));
        // Removing the light from B by hand leaves only the A link, so any B link after the update
        // comes from the radius test.
        world.B()->RemoveLight(light.Get());
        ASSERT_EQ(1u, light->GetCorpusLights().GetCount());

        light->SetLocation(At(1.f, 1.f, c.m_Distance));
        light->UpdatePortalCrossing();
        EXPECT_EQ(world.A(), light->GetZone());
        EXPECT_EQ(c.m_Linked, light->FindCorpusLight(world.B()) != nullptr);
        // The A link carries stale mark 1 after this pass, whether or not B was reached.
        EXPECT_EQ(1u, light->FindCorpusLight(world.A())->GetStaleMark());
        if (c.m_Linked)
        {
            // Found again on the next pass: no longer stale.
            light->UpdatePortalCrossing();
            EXPECT_EQ(0u, light->FindCorpusLight(world.B())->GetStaleMark());
            EXPECT_EQ(2u, light->GetCorpusLights().GetCount());
        }
    }
}

// With a radius of 100, moving from z = 1 to z = -1 passes through A's portal. The light's zone
// becomes B, and A's portal is recorded as the last one crossed.
TEST(HmsLight, LightCrossesIntoTheZoneBehindAndStopsReaching)
{
    SPortalWorld world;
    CMwNodRef<CHmsLight> light(NewLight(GxLight::Kind_Ball));
    static_cast<GxLightBall*>(light->GetGxLight())->m_Radius = 100.f;
    light->SetZoneAndLocation(world.A(), At(1.f, 1.f, 1.f));
    light->SetLocation(At(1.f, 1.f, -1.f));
    light->UpdatePortalCrossing();
    EXPECT_EQ(world.B(), light->GetZone());
    EXPECT_TRUE(light->IsCrossed());
    EXPECT_EQ(world.m_A.m_Portal.Get(), light->GetLastPortal());
    // After its first crossing the light no longer reaches by radius.
    world.A()->RemoveLight(light.Get());
    light->SetLocation(At(1.f, 1.f, 2.f));
    // Even though z = 2 is well inside the radius, a light that has crossed once no longer gets a
    // link in A.
    light->UpdatePortalCrossing();
    EXPECT_EQ(nullptr, light->FindCorpusLight(world.A()));
}

class HmsLightScheduler : public CSchedulerFixture
{
};

// The links are rebuilt on an update only when the zone structure is not older than the light's
// last update.
TEST_F(HmsLightScheduler, RebuildsLinksWhenItsZoneStructureIsNotOlder)
{
    SPortalWorld world;
    CMwNodRef<CHmsLight> light(NewLight(GxLight::Kind_Spot));
    light->SetZoneAndLocation(world.A(), At(1.f, 1.f, 3.f));
    world.B()->RemoveLight(light.Get());
    // Switching on sets the description's lighting flag, and switching off at the end clears it.
    light->SwitchOn();
    EXPECT_TRUE(light->GetGxLight()->HasFlag(GxLight::Flag_DoLighting));
    Frame(10); // first update: rebuilt
    EXPECT_NE(nullptr, light->FindCorpusLight(world.B()));
    Frame(10);
    // The removal does not make the structure newer, so the next frame keeps the light without a B
    // link.
    world.B()->RemoveLight(light.Get());
    Frame(10); // structure older than the last update: kept as is
    EXPECT_EQ(nullptr, light->FindCorpusLight(world.B()));

    CMwNodRef<CPlugSolid> solid(NewPolygonSolid(UnitSquarePolygon()));
    // Adding a portal to A's item makes the structure newer, so the next frame relinks the light
    // into B.
    world.m_A.m_Item->AddPortal(nullptr, solid->GetTree());
    Frame(10);
    EXPECT_NE(nullptr, light->FindCorpusLight(world.B()));

    light->SwitchOff();
    EXPECT_FALSE(light->GetGxLight()->HasFlag(GxLight::Flag_DoLighting));
}

// Only point and ball lights report a position, the translation of the link's location, and only
// directional lights report a direction, the rotation's third column. Spot and plain lights report
// neither.
TEST(HmsLight, CorpusLightAnswersPositionAndDirectionByType)
{
    const struct
    {
        u32 m_Type;
        bool m_Position;
        bool m_Direction;
    } cases[] = {{GxLight::Kind_Directional, false, true},
                 {GxLight::Kind_Point, true, false},
                 {GxLight::Kind_Ball, true, false},
                 {GxLight::Kind_Spot, false, false},
                 {GxLight::Kind_Plain, false, false}};
    GmIso4 location = At(1.f, 2.f, 3.f);
    location.RotateY(1.5707964f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Type);
        CMwNodRef<CHmsLight> light(NewLight(c.m_Type));
        CMwNodRef<CHmsCorpusLight> corpusLight(new CHmsCorpusLight);
        corpusLight->SetLight(light.Get());
        corpusLight->SetOwnLocation(location);
        GmVec3 out{0.f, 0.f, 0.f};
        EXPECT_EQ(c.m_Position, corpusLight->GetPointPosition(out));
        if (c.m_Position)
        {
            EXPECT_TRUE(out.IsNear({1.f, 2.f, 3.f}));
        }
        EXPECT_EQ(c.m_Direction, corpusLight->GetDirection(out));
        if (c.m_Direction)
        {
            EXPECT_TRUE(out.IsNear(location.m_Rot.GetColumn(2)));
        }
    }
}

class HmsLightArchive : public CHmsArchiveTest
{
};

// Both kinds keep their update type of 7 and their kind through a save and load, but only the
// frustum light keeps its projector bitmap. The loaded light reads as switched off.
TEST_F(HmsLightArchive, ChunkCarriesProjectorBitmapOnlyForFrustumLights)
{
    for (u32 type : {GxLight::Kind_Frustrum, GxLight::Kind_Spot})
    {
        SCOPED_TRACE(type);
        CMwNodRef<CHmsLight> light(NewLight(type));
        light->SetUpdateType(7);
        light->SetProjectorBitmap(new CPlugBitmap);
        CMwNodRef<CHmsLight> back = Load<CHmsLight>(Save(light.Get()));
        ASSERT_TRUE(back);
        EXPECT_EQ(7u, back->GetUpdateType());
        ASSERT_NE(nullptr, back->GetGxLight());
        EXPECT_EQ(type, back->GetLightType());
        EXPECT_EQ(type == GxLight::Kind_Frustrum, back->GetProjectorBitmap() != nullptr);
        EXPECT_FALSE(back->IsSwitchedOn());
    }
}
