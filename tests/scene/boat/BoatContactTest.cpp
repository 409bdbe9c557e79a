// The boat's contacts with boats and objects, and its looping sounds with
// their volumes in decibels.
#include "audio/PlugSound.h"
#include "audio/AudioTestSound.h"
#include "hms/HmsCollisionZone.h"
#include "hms/HmsContact.h"
#include "hms/HmsContactList.h"
#include "hms/HmsItem.h"
#include "hms/HmsZoneDynamic.h"
#include "scene/boat/SceneToyBoat.h"

#include "BoatSceneTestUtil.h"
#include "geometry/GmTestAngles.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace
{
using BoatContactTest = CBoatSceneFixture;
} // namespace

TEST(VolumeToDecibels, Values)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    const struct
    {
        f32 m_Volume;
        s32 m_Decibels;
    } cases[] = {{1.0f, 0},      {0.1f, -2000},   {0.00001f, -10000}, {0.5f, -602}, {0.000001f, -10000},
                 {0.0f, -10000}, {-0.5f, -10000}, {nan, -10000},      {inf, -10000}};
    for (const auto& c : cases)
        EXPECT_EQ(VolumeToDecibels(c.m_Volume), c.m_Decibels) << c.m_Volume;
}

TEST_F(BoatContactTest, HeadOnBoatsLoseSpeedAndArePushedApart)
{
    CSceneToyBoat* a = NewBoat(0, 0, 0);
    CSceneToyBoat* b = NewBoat(0, 10, Pi);
    a->m_fContactSpeed = 5.0f;
    b->m_fContactSpeed = 5.0f;
    const GmVec3 n{0, 0, -1};
    const GmVec3 push = n * CSceneToyBoat::s_ReplacementStepLength;
    ApplyBoatContact(GmVec3{0, 0, 5}, push, n, a, b);
    // Closing at 10: each loses 0.4 x 10 along its own axis.
    EXPECT_NEAR(a->m_fContactSpeed, 1.0f, 1e-5f);
    EXPECT_NEAR(b->m_fContactSpeed, 1.0f, 1e-5f);
    EXPECT_NEAR(a->m_ContactVelocity.GetLength(), 0.0f, 1e-5f);
    EXPECT_NEAR(a->m_fContactRotation, 0.0f, 1e-6f);
    EXPECT_NEAR(a->m_ContactPush.z, -0.015f, 1e-7f);
    EXPECT_NEAR(b->m_ContactPush.z, 0.015f, 1e-7f);
    EXPECT_EQ(a->m_bContactThisStep, 1u);
    EXPECT_EQ(b->m_bContactThisStep, 1u);

    // While the contact lasts the pushes add up to no more than 0.2.
    for (u32 i = 0; i < 20; ++i)
        ApplyBoatContact(GmVec3{0, 0, 5}, push, n, a, b);
    EXPECT_NEAR(a->m_ContactPush.GetLength(), 0.2f, 1e-6f);
    EXPECT_NEAR(b->m_ContactPush.z, 0.2f, 1e-6f);
}

// The physics step reports a contact to each boat's item in turn: each
// callback runs the exchange for both boats.
TEST_F(BoatContactTest, EachCallbackOfAContactRunsTheExchange)
{
    CSceneToyBoat* a = NewBoat(0, 0, 0);
    CSceneToyBoat* b = NewBoat(0, 10, Pi);
    a->m_fContactSpeed = 5.0f;
    b->m_fContactSpeed = 5.0f;
    const struct
    {
        CSceneToyBoat* m_Own;
        CSceneToyBoat* m_Other;
        f32 m_SpeedAfter; // 10 closing, then 2
    } calls[] = {{a, b, 1.0f}, {b, a, 0.2f}};
    for (const auto& call : calls)
    {
        CHmsItem* item = call.m_Own->GetItem();
        ASSERT_NE(item->m_ContactCallback, nullptr);
        CHmsContact contact;
        contact.m_OtherCorpus = call.m_Other->GetItem()->GetCorpus(0);
        contact.m_Point.Set(0, 0, 5);
        contact.m_Accepted = 1;
        item->m_ContactCallback(item->GetCallbackContext(), &contact);
        EXPECT_NEAR(a->m_fContactSpeed, call.m_SpeedAfter, 1e-5f);
        EXPECT_NEAR(b->m_fContactSpeed, call.m_SpeedAfter, 1e-5f);
        EXPECT_EQ(call.m_Own->m_ContactOther, call.m_Other);
    }
    // Each boat pushed away from the other twice.
    EXPECT_NEAR(a->m_ContactPush.z, -0.03f, 1e-6f);
    EXPECT_NEAR(b->m_ContactPush.z, 0.03f, 1e-6f);
}

// The same exchange reached from the sector's dynamic zone: a contact
// between two boats (actors against actors, both told) is handed to each
// boat's item, and each callback runs the exchange.
TEST_F(BoatContactTest, TheDynamicZoneHandsAContactToBothBoats)
{
    CSceneToyBoat* a = NewBoat(0, 0, 0);
    CSceneToyBoat* b = NewBoat(0, 10, Pi);
    a->m_fContactSpeed = 5.0f;
    b->m_fContactSpeed = 5.0f;
    auto* zone = static_cast<CHmsZoneDynamic*>(m_Sector->GetZone());
    ASSERT_TRUE(zone && zone->IsKindOf(CHmsZoneDynamic::ClassId));
    CHmsRawContact raw;
    raw.m_CorpusA = a->GetItem()->GetCorpus(0);
    raw.m_CorpusB = b->GetItem()->GetCorpus(0);
    ASSERT_NE(raw.m_CorpusA, nullptr);
    ASSERT_NE(raw.m_CorpusB, nullptr);
    raw.m_TreeA = CHmsCollisionZone::GetRootTree(raw.m_CorpusA);
    raw.m_TreeB = CHmsCollisionZone::GetRootTree(raw.m_CorpusB);
    raw.m_Contact.m_Normal = GmVec3{0, 0, -1};
    raw.m_Contact.m_Penetration = GmVec3{0, 0, 0.1f};
    raw.m_Contact.m_Point = GmVec3{0, 0, 5};
    raw.m_Pair = &CHmsItem::s_CollisionGroupPairs[2]; // actor against actor
    zone->GetContactList().AddRecord(raw);
    zone->DispatchContacts();
    // Closing at 10, then at 2 after the first boat's exchange.
    EXPECT_NEAR(a->m_fContactSpeed, 0.2f, 1e-5f);
    EXPECT_NEAR(b->m_fContactSpeed, 0.2f, 1e-5f);
    EXPECT_EQ(a->m_ContactOther, b);
    EXPECT_EQ(b->m_ContactOther, a);
    EXPECT_NEAR(a->m_ContactPush.z, -0.03f, 1e-6f);
    EXPECT_NEAR(b->m_ContactPush.z, 0.03f, 1e-6f);
}

TEST_F(BoatContactTest, SeparatingBoatsAreNotPulledTogether)
{
    CSceneToyBoat* a = NewBoat(0, 0, Pi); // both sail away from each other
    CSceneToyBoat* b = NewBoat(0, 10, 0);
    a->m_fContactSpeed = 5.0f;
    b->m_fContactSpeed = 5.0f;
    const GmVec3 n{0, 0, -1};
    ApplyBoatContact(GmVec3{0, 0, 5}, n * 0.015f, n, a, b);
    EXPECT_EQ(a->m_fContactSpeed, 5.0f);
    EXPECT_EQ(b->m_fContactSpeed, 5.0f);
    EXPECT_NEAR(a->m_ContactPush.z, -0.015f, 1e-7f);
    EXPECT_NEAR(b->m_ContactPush.z, 0.015f, 1e-7f);
}

TEST_F(BoatContactTest, SidewaysImpulseAgainstAnObject)
{
    // The boat drifts sideways into a still object on its right.
    CSceneToyBoat* a = NewBoat(0, 0, 0);
    CMwNodRef<CSceneMobil> buoy(new CSceneMobil);
    m_Sector->AddMobil(buoy.Get(), SceneAt(2, 0, 0));
    a->m_ContactVelocity.Set(1, 0, 0);
    const GmVec3 n{-1, 0, 0};
    ApplyBoatContact(GmVec3{1, 0, 1}, n * 0.015f, n, a, buoy.Get());
    EXPECT_EQ(a->m_fContactSpeed, 0.0f) << "nothing along the boat's axis";
    EXPECT_NEAR(a->m_ContactVelocity.x, 0.6f, 1e-6f);
    EXPECT_EQ(a->m_ContactVelocity.y, 0.0f);
    // Struck ahead of its centre, the boat turns: -0.4 x 1 x 0.03.
    EXPECT_NEAR(a->m_fContactRotation, -0.012f, 1e-6f);
}

TEST_F(BoatContactTest, ContactNormals)
{
    // This boat at the origin turned a quarter: its x axis points along -z.
    CSceneToyBoat* boat = NewBoat(0, 0, -Pi / 2);
    struct SCase
    {
        const char* m_Name; // null: another boat
        bool m_Centres;
    };
    const SCase cases[] = {{nullptr, true},    {"Bouee1", true}, {"BOUEE", true},  {"comite", true},
                           {"Comite 2", true}, {"Bou", false},   {"Comit", false}, {"Rocher", false}};
    for (const SCase& c : cases)
    {
        CMwNodRef<CSceneMobil> other(c.m_Name ? new CSceneMobil : new CSceneToyBoat);
        if (c.m_Name)
            other->SetIdName(c.m_Name);
        m_Sector->AddMobil(other.Get(), SceneAt(3, 0, 4));
        boat->m_ContactPush.Set(0, 0, 0);
        boat->m_ContactOther = nullptr;
        CHmsContact contact;
        contact.m_OtherCorpus = other->GetItem()->GetCorpus(0);
        contact.m_Normal.Set(1, 0.3f, 0);
        contact.m_Accepted = 1;
        boat->OnContact(&contact);
        const std::string name = c.m_Name ? c.m_Name : "a boat";
        EXPECT_EQ(contact.m_Accepted, 0u) << name;
        EXPECT_EQ(boat->m_bContact, 1u) << name;
        EXPECT_EQ(boat->m_ContactOther, other.Get()) << name;
        // Centres: from (3, 0, 4) to the origin; else the contact normal
        // (1, 0.3, 0) in the world, (0, 0.3, -1), flattened.
        const GmVec3 expected = c.m_Centres ? GmVec3{-0.009f, 0, -0.012f} : GmVec3{0, 0, -0.015f};
        EXPECT_NEAR(boat->m_ContactPush.x, expected.x, 1e-6f) << name;
        EXPECT_EQ(boat->m_ContactPush.y, 0.0f) << name;
        EXPECT_NEAR(boat->m_ContactPush.z, expected.z, 1e-6f) << name;
        m_Sector->RemoveMobil(other.Get());
    }

    // A normal with nothing left once flattened pushes nothing.
    CMwNodRef<CSceneMobil> rock(new CSceneMobil);
    m_Sector->AddMobil(rock.Get(), SceneAt(3, 0, 4));
    boat->m_ContactPush.Set(0, 0, 0);
    CHmsContact up;
    up.m_OtherCorpus = rock->GetItem()->GetCorpus(0);
    up.m_Normal.Set(0, 1, 0);
    up.m_Accepted = 1;
    boat->OnContact(&up);
    EXPECT_EQ(boat->m_ContactPush, (GmVec3{0, 0, 0}));
    EXPECT_EQ(up.m_Accepted, 0u);
    m_Sector->RemoveMobil(rock.Get());
}

TEST_F(BoatContactTest, LoopingSounds)
{
    CSceneAudioPort port(true);
    CSceneToyBoat* boat = NewBoat(4, 5, 0);
    CBoatSounds& sounds = *boat->GetBoatSounds();
    const u32 slots[] = {CBoatSounds::Slot_SoundWinch,       CBoatSounds::Slot_SoundMat,
                         CBoatSounds::Slot_SoundPont,        CBoatSounds::Slot_SoundFaseyage,
                         CBoatSounds::Slot_SoundFaseyageSpi, CBoatSounds::Slot_SoundWind};
    for (u32 slot : slots)
        sounds.SetSound(slot, AudioTestSound("boat_slot" + std::to_string(slot) + ".wav").Get());
    auto sound = [&](u32 slot) { return sounds.GetSound(slot); };

    boat->m_fSpeed = 3.0f;
    boat->m_fVentIntense = 15.0f;
    boat->m_fApparantWindIntensity = 20.0f;
    boat->GetBuiltInSail(CSceneToyBoat::Sail_GrandVoile).SetLuffing(1, 0.5f, 0.0f);
    boat->GetBuiltInSail(CSceneToyBoat::Sail_VoileAvant).m_LuffCoef = 0.1f;
    port->PlaySound(sound(CBoatSounds::Slot_SoundFaseyageSpi), nullptr);
    boat->UpdateSounds();

    for (u32 slot : slots)
        EXPECT_TRUE(sound(slot)->IsLooping()) << slot;
    EXPECT_FALSE(port->IsSoundPlaying(sound(CBoatSounds::Slot_SoundWinch)));
    EXPECT_TRUE(port->IsSoundPlaying(sound(CBoatSounds::Slot_SoundMat)));
    EXPECT_EQ(sound(CBoatSounds::Slot_SoundMat)->GetPosition(), (GmVec3{4, 0, 5}));
    // Deck: 3 x 1.667 x 0.05 + 0.5 = 0.75005.
    EXPECT_TRUE(port->IsSoundPlaying(sound(CBoatSounds::Slot_SoundPont)));
    EXPECT_EQ(sound(CBoatSounds::Slot_SoundPont)->GetVolumeAttenuation(), -249);
    // The mainsail flaps at 15 / 30 x 22100 + 16000 Hz, as loud as the genoa luffs.
    EXPECT_TRUE(port->IsSoundPlaying(sound(CBoatSounds::Slot_SoundFaseyage)));
    EXPECT_EQ(sound(CBoatSounds::Slot_SoundFaseyage)->GetFrequency(), 27050u);
    EXPECT_EQ(sound(CBoatSounds::Slot_SoundFaseyage)->GetVolumeAttenuation(), -2000);
    EXPECT_FALSE(port->IsSoundPlaying(sound(CBoatSounds::Slot_SoundFaseyageSpi)));
    // The wind: no apparent vector yet, so along x; 20 x 0.025 = 0.5.
    EXPECT_TRUE(port->IsSoundPlaying(sound(CBoatSounds::Slot_SoundWind)));
    EXPECT_EQ(sound(CBoatSounds::Slot_SoundWind)->GetDirection(), (GmVec3{1, 0, 0}));
    EXPECT_EQ(sound(CBoatSounds::Slot_SoundWind)->GetVolumeAttenuation(), -602);

    // The spinnaker flaps 4000 Hz lower; the mainsail stops.
    boat->GetBuiltInSail(CSceneToyBoat::Sail_GrandVoile).SetLuffing(0, 0.0f, 0.0f);
    boat->GetBuiltInSail(CSceneToyBoat::Sail_Spi).SetLuffing(1, 1.0f, 0.0f);
    boat->m_ApparentWind.Set(3, 0, -4);
    boat->m_fApparantWindIntensity = 50.0f;
    boat->m_fSpeed = -20.0f;
    boat->UpdateSounds();
    EXPECT_FALSE(port->IsSoundPlaying(sound(CBoatSounds::Slot_SoundFaseyage)));
    EXPECT_TRUE(port->IsSoundPlaying(sound(CBoatSounds::Slot_SoundFaseyageSpi)));
    EXPECT_EQ(sound(CBoatSounds::Slot_SoundFaseyageSpi)->GetFrequency(), 23050u);
    EXPECT_EQ(sound(CBoatSounds::Slot_SoundFaseyageSpi)->GetVolumeAttenuation(), 0);
    EXPECT_EQ(sound(CBoatSounds::Slot_SoundWind)->GetDirection(), (GmVec3{3, 0, -4}));
    EXPECT_EQ(sound(CBoatSounds::Slot_SoundWind)->GetVolumeAttenuation(), 0) << "at most full volume";
    EXPECT_EQ(sound(CBoatSounds::Slot_SoundPont)->GetVolumeAttenuation(), 0);

    // Without the wind sound it is left alone; without a sound set nothing runs.
    port->StopSound(sound(CBoatSounds::Slot_SoundWind));
    boat->SetWindSoundEnabled(false);
    boat->UpdateSounds();
    EXPECT_FALSE(port->IsSoundPlaying(sound(CBoatSounds::Slot_SoundWind)));
    boat->SetSoundsEnabled(false);
    boat->UpdateSounds();
}
