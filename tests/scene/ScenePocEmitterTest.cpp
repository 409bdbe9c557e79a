// Emitter points of contact: the scene light's creation operations, its
// switch and location, its archived light; the field's ownership of its force
// field and the refused field chunks.
#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/AudioTestSound.h"
#include "audio/AudioZoneAccess.h"
#include "audio/PlugSound.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/engine/MwEngineTable.h"
#include "hms/HmsCorpusLight.h"
#include "hms/HmsEngine.h"
#include "hms/HmsFieldCorpus.h"
#include "hms/HmsForceFieldUniform.h"
#include "hms/HmsLight.h"
#include "hms/HmsListener.h"
#include "hms/HmsPortalWorld.h"
#include "hms/HmsZone.h"
#include "light/GxLightFrustrum.h"
#include "light/GxLightPoint.h"
#include "light/GxLightSpot.h"
#include "plug/image/PlugBitmap.h"
#include "scene/SceneField.h"
#include "scene/SceneLight.h"
#include "scene/SceneListener.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSoundSource.h"
#include "scene/boat/BoatArchiveTestUtil.h"

#include "SceneTestUtil.h"

#include <cmath>
#include <functional>

namespace
{
// Adds nothing to CSceneFixture; the light and field tests use its m_Scene and m_Sector, and a
// sector's zone is where placed emitters show up.
class SceneLightTest : public CSceneFixture
{
};

// Hands a fixed node to every node reference read.
class CGivenNodArchive : public CClassicArchive
{
public:
    // The archive is opened for reading on an empty memory stream and closed in the destructor, so
    // the node references it hands out carry everything a chunk read gets from it.
    explicit CGivenNodArchive(CMwNod* nod) : m_Nod(nod) { OpenRead(&m_Stream); }
    ~CGivenNodArchive() override { CloseRead(); }
    // Ignores the stream: every reference read becomes m_Nod, so one instance can feed a chosen
    // node, null included, into a chunk.
    void ArchiveNodRef(CMwNod*& nod) override { nod = m_Nod; }

private:
    CClassicBufferMemory m_Stream;
    CMwNod* m_Nod;
};

// Counts the deaths of the nodes it watches.
class CEmitterDeathWatch : public CMwNod
{
public:
    // Each destroyed node it depends on adds one; the field test uses this to see a replaced force
    // field deleted.
    void OnDependencyDestroyed(CMwNod*) override { ++m_Deaths; }
    u32 m_Deaths = 0;
};
} // namespace

// Each case runs its creation call on a fresh light and checks the kind, unit intensity and, for
// the kinds built with a radius, the ball settings.
TEST_F(SceneLightTest, CreationOperationsGiveEachKindItsSettings)
{
    const GmVec3 red{1.f, 0.f, 0.f};
    struct SCase
    {
        const char* name;
        std::function<void(CSceneLight&)> create;
        u32 kind;
        // 0 skips the ball checks; both the ball and the spot are expected at 5.
        f32 radius; // 0: not a ball
    };
    const SCase cases[] = {
        {"ambient", [&](CSceneLight& l) { l.CreateAmbient(red); }, GxLight::Kind_Plain, 0.f},
        {"point", [&](CSceneLight& l) { l.CreatePoint(red); }, GxLight::Kind_Point, 0.f},
        {"ball", [&](CSceneLight& l) { l.CreateBall(red); }, GxLight::Kind_Ball, 5.f},
        {"directional", [&](CSceneLight& l) { l.CreateDirectional(red); }, GxLight::Kind_Directional, 0.f},
        {"spot", [](CSceneLight& l) { l.CreateSpot(); }, GxLight::Kind_Spot, 5.f},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CSceneLight> light(new CSceneLight);
        c.create(*light);
        ASSERT_NE(light->GetGxLight(), nullptr) << c.name;
        EXPECT_EQ(light->GetLightKind(), c.kind) << c.name;
        EXPECT_EQ(light->GetGxLight()->m_Intensity, 1.f) << c.name;
        // CreateSpot takes no colour, so only the other kinds are checked for red.
        if (c.kind != GxLight::Kind_Spot)
        {
            EXPECT_EQ(light->GetGxLight()->m_Color, red) << c.name;
        }
        if (c.radius > 0.f)
        {
            // The same checks cover the ball and the spot: radius 5, no linear attenuation and
            // some quadratic attenuation.
            const auto* ball = static_cast<const GxLightBall*>(light->GetGxLight());
            EXPECT_EQ(ball->m_Radius, c.radius) << c.name;
            EXPECT_EQ(ball->m_Attenuation1, 0.f) << c.name;
            EXPECT_GT(ball->m_Attenuation2, 0.f) << c.name;
        }
    }

    CMwNodRef<CSceneLight> spot(new CSceneLight);
    spot->CreateSpot();
    const auto* cone = static_cast<const GxLightSpot*>(spot->GetGxLight());
    EXPECT_EQ(cone->m_AngleInner, 20.f);
    EXPECT_EQ(cone->m_AngleOuter, 30.f);
    EXPECT_EQ(cone->m_FalloffExp, 1.f);
    // The cosines are stored for half the cone angles: the inner 20 gives cos 10 degrees, about
    // 0.9848, and the outer 30 gives cos 15 degrees, about 0.9659.
    EXPECT_NEAR(cone->m_CosHalfInner, std::cos(10.0 * M_PI / 180.0), 1e-6);
    EXPECT_NEAR(cone->m_CosHalfOuter, std::cos(15.0 * M_PI / 180.0), 1e-6);
}

// A new light is on in both its live and stored states, and its HMS light is owned by it;
// placement, moving, the ambient switch and Detach are then checked in turn.
TEST_F(SceneLightTest, StartsOnPlacedInItsSectorAndAmbientHasNoLocation)
{
    CMwNodRef<CSceneLight> light(new CSceneLight);
    EXPECT_TRUE(light->IsOn());
    EXPECT_TRUE(light->GetStoredOnState());
    EXPECT_EQ(light->GetLight()->GetOwner(), light.Get());

    light->CreatePoint({1.f, 1.f, 1.f});
    m_Sector->AddObject(light.Get(), SceneAt(0, 3, 0));
    EXPECT_EQ(light->GetSector(), m_Sector);
    EXPECT_EQ(light->GetScene(), m_Scene.Get());
    // Kept so that Detach can be shown to take exactly one light bucket out of the zone.
    const u32 lightsInZone = m_Sector->GetZone()->GetLightBuckets().GetCount();
    EXPECT_GE(lightsInZone, 1u);
    // Replaces the translation SceneAt(0, 3, 0) gave at placement.
    light->SetPosition({2.f, 0.f, 0.f});
    ASSERT_NE(light->GetLocation(m_Sector), nullptr);
    EXPECT_EQ(light->GetLocation(m_Sector)->m_Trans, (GmVec3{2.f, 0.f, 0.f}));

    GmBox box;
    light->GetBBox(box);
    EXPECT_EQ(box.m_HalfSize, (GmVec3{1.f, 1.f, 1.f})) << "no link: a unit box";

    CSceneSector* other = m_Scene->AddNewSector(0);
    // An ambient description drops the location: no sector, including the one it sits in and null,
    // answers one.
    light->CreateAmbient({1.f, 1.f, 1.f});
    EXPECT_EQ(light->GetLocation(m_Sector), nullptr);
    EXPECT_EQ(light->GetLocation(other), nullptr);
    EXPECT_EQ(light->GetLocation(nullptr), nullptr);

    light->Detach();
    EXPECT_EQ(light->GetScene(), nullptr);
    EXPECT_EQ(m_Sector->GetZone()->GetLightBuckets().GetCount(), lightsInZone - 1);
}

// A scene with the audio engine's port switched on.
TEST_F(SceneLightTest, ASectorAddedWithTheAmbientFlagGetsAnAmbientLight)
{
    // Only the ambient flag makes a light: the plain sector's zone has no bucket, the flagged one
    // has exactly one.
    CSceneSector* plain = m_Scene->AddNewSector(0);
    EXPECT_EQ(plain->GetZone()->GetLightBuckets().GetCount(), 0u);
    CSceneSector* lit = m_Scene->AddNewSector(CScene3d::SectorFlag_AmbientLight);
    ASSERT_EQ(lit->GetZone()->GetLightBuckets().GetCount(), 1u);
    // The scene light is reached back through its HMS light's owner, since the sector exposes only
    // the zone's buckets.
    CHmsLight* hmsLight = lit->GetZone()->GetLightBuckets().GetData()[0]->GetLight();
    ASSERT_NE(hmsLight, nullptr);
    ASSERT_TRUE(hmsLight->GetOwner() && hmsLight->GetOwner()->IsKindOf(CSceneLight::ClassId));
    auto* light = static_cast<CSceneLight*>(hmsLight->GetOwner());
    EXPECT_EQ(light->GetLightKind(), GxLight::Kind_Plain);
    EXPECT_EQ(light->GetGxLight()->m_Color, (GmVec3{0.35f, 0.35f, 0.35f}));
    EXPECT_EQ(light->GetGxLight()->m_Intensity, 1.f);
    EXPECT_EQ(light->GetScene(), m_Scene.Get());
    EXPECT_TRUE(light->IsOn());
}

TEST_F(SceneLightTest, AProjectorTakesItsFrustumAndBitmap)
{
    GmFrustum frustum{};
    // A 40-degree field of view at aspect 1.5, near 1 and far 20; the projector must copy both
    // slopes and the far distance.
    frustum.SetPerspectiveFov(40.f, 1.5f, 1.f, 20.f);
    CMwNodRef<CPlugBitmap> bitmap(new CPlugBitmap);
    CMwNodRef<CSceneLight> light(new CSceneLight);
    light->CreateFrustum(frustum, bitmap.Get());
    ASSERT_EQ(light->GetLightKind(), u32(GxLight::Kind_Frustrum));
    const auto* projector = static_cast<const GxLightFrustrum*>(light->GetGxLight());
    EXPECT_FLOAT_EQ(projector->m_Volume.m_MaxSlopeY, frustum.m_MaxSlopeY);
    EXPECT_FLOAT_EQ(projector->m_Volume.m_MaxSlopeX, frustum.m_MaxSlopeX);
    EXPECT_FLOAT_EQ(projector->GetFar(), 20.f);
    EXPECT_EQ(light->GetLight()->GetProjectorBitmap(), bitmap.Get());

    // Another kind of description keeps its own; the bitmap still changes.
    light->CreatePoint({1.f, 1.f, 1.f});
    CMwNodRef<CPlugBitmap> other(new CPlugBitmap);
    // On a point light, SetProjector keeps the point description and changes only the projector
    // bitmap.
    light->SetProjector(frustum, other.Get());
    EXPECT_EQ(light->GetLightKind(), u32(GxLight::Kind_Point));
    EXPECT_EQ(light->GetLight()->GetProjectorBitmap(), other.Get());
    light->SetProjector(frustum, nullptr);
}

TEST_F(SceneLightTest, AFieldPlacedInASectorIsOneOfItsZonesFieldEmitters)
{
    CMwNodRef<CSceneField> field(new CSceneField);
    // Placed twice; the zone must still list the field's corpus once.
    m_Sector->AddObject(field.Get(), SceneAt(0, 1, 0));
    m_Sector->AddObject(field.Get(), SceneAt(0, 2, 0));
    const CFastBuffer<CHmsFieldCorpus*>& corpuses = m_Sector->GetZone()->GetFieldCorpuses();
    ASSERT_EQ(corpuses.GetCount(), 1u) << "once, however often it is placed";
    // The zone's corpus points at the field's own force field.
    EXPECT_EQ(corpuses[0]->GetForceField(), field->GetForceField());
    EXPECT_EQ(field->GetHmsPoc()->GetZone(), m_Sector->GetZone());
    EXPECT_EQ(field->GetScene(), m_Scene.Get());
}

class SceneSoundSourceTest : public CSceneFixture
{
protected:
    SceneSoundSourceTest() : m_Table(new CMwEngineTable), m_Audio(new CAudioEngine)
    {
        // Both the audio and HMS engines are registered so sound sources and listeners can reach
        // them through the table.
        m_Table->AddEngine(CAudioEngine::EngineId, m_Audio);
        m_Table->AddEngine(CHmsEngine::EngineId, new CHmsEngine);
        m_Port = m_Audio->GetAudioPort(nullptr); // the engine keeps its one reference
        // Switched on so the tests can observe sounds playing through the port.
        m_Port->SwitchOn();
        m_Sound = AudioTestSound("scene_source.wav");
    }
    // Stops the test sound and drops the port handle before every engine in the table shuts down.
    ~SceneSoundSourceTest() override
    {
        m_Port->StopSound(m_Sound.Get());
        m_Port.Reset();
        m_Table->ShutdownAll();
    }
    // A source with the sound, in the sector, its carrier made when it was
    // loaded switched on.
    CMwNodRef<CSceneSoundSource> PlacedSource(bool loadedOn)
    {
        CMwNodRef<CSceneSoundSource> source(new CSceneSoundSource);
        source->SetSound(m_Sound.Get());
        // The stored on-state is set before OnLoaded, which acts on it: stored on gives a carrier
        // and a start countdown once placed, stored off gives neither.
        source->SetStoredOnState(loadedOn);
        source->OnLoaded();
        m_Sector->AddObject(source.Get(), SceneAt(3, 0, 0));
        return source;
    }

    CMwNodRef<CMwEngineTable> m_Table;
    CAudioEngine* m_Audio;
    CMwNodRef<CAudioPort> m_Port;
    CMwNodRef<CPlugSound> m_Sound;
};

// OnLoaded leaves the source off even after SwitchOn; placement starts the countdown and makes an
// invisible carrier mobil at the source's position, and the sound starts looping only on the
// second frame.
TEST_F(SceneSoundSourceTest, ALoadedSourceStartsOnItsSecondUpdateOnItsOwnCarrier)
{
    CMwNodRef<CSceneSoundSource> source(new CSceneSoundSource);
    source->SetSound(m_Sound.Get());
    source->SetStoredOnState(true);
    source->SwitchOn();
    source->OnLoaded();
    EXPECT_FALSE(source->IsOn()) << "off after loading";
    EXPECT_TRUE(source->GetStoredOnState());

    m_Sector->AddObject(source.Get(), SceneAt(3, 0, 0));
    EXPECT_FALSE(source->IsOn());
    EXPECT_EQ(source->GetStartCountdown(), CSceneSoundSource::StartUpdates);
    CSceneMobil* carrier = source->GetActiveLinkMobil();
    ASSERT_NE(carrier, nullptr);
    EXPECT_FALSE(carrier->IsVisible());
    EXPECT_TRUE(m_Scene->HasMobil(carrier));
    EXPECT_EQ(carrier->GetLocation(m_Sector)->m_Trans, (GmVec3{3.f, 0.f, 0.f}));

    Frame(10);
    EXPECT_FALSE(m_Port->IsSoundPlaying(m_Sound.Get()));
    Frame(10);
    EXPECT_TRUE(source->IsOn());
    EXPECT_TRUE(m_Port->IsSoundPlaying(m_Sound.Get()));
    EXPECT_TRUE(m_Sound->IsLooping());
    EXPECT_EQ(m_Sound->GetPosition(), (GmVec3{3.f, 0.f, 0.f}));

    // Switching off stops the sound at once, and later frames do not start it again.
    source->SwitchOff();
    EXPECT_FALSE(m_Port->IsSoundPlaying(m_Sound.Get()));
    Frame(10);
    Frame(10);
    EXPECT_FALSE(source->IsOn()) << "the countdown fires once";
    // Detaches the source from its carrier before the fixture and scene are torn down.
    source->DetachFromMobils(true);
}

// With no carrier, Play sounds once, unlooped, at the placed position while the source stays off;
// the next frame moves the sound to the origin.
TEST_F(SceneSoundSourceTest, PlayOnceWhileOffAndNoLinkMeansTheOrigin)
{
    CMwNodRef<CSceneSoundSource> source = PlacedSource(false);
    EXPECT_EQ(source->GetActiveLink(), nullptr) << "stored off: no carrier";
    EXPECT_EQ(source->GetStartCountdown(), 0u);
    source->Play();
    EXPECT_FALSE(source->IsOn());
    EXPECT_TRUE(m_Port->IsSoundPlaying(m_Sound.Get()));
    EXPECT_FALSE(m_Sound->IsLooping());
    EXPECT_EQ(m_Sound->GetPosition(), (GmVec3{3.f, 0.f, 0.f}));

    Frame(10);
    EXPECT_EQ(m_Sound->GetPosition(), (GmVec3{0.f, 0.f, 0.f})) << "no link: the origin";
    source->Detach();
}

TEST_F(SceneSoundSourceTest, AStillMobilKeepsTheSoundWhereItWas)
{
    CMwNodRef<CSceneSoundSource> source = PlacedSource(true);
    CSceneMobil* carrier = source->GetActiveLinkMobil();
    ASSERT_NE(carrier, nullptr);
    Frame(10);
    Frame(10);
    ASSERT_TRUE(source->IsOn());
    Frame(10);
    // The sound is moved behind the source's back to see whether a frame rewrites it.
    m_Sound->SetPosition({9.f, 9.f, 9.f}, false);
    Frame(10);
    EXPECT_EQ(m_Sound->GetPosition(), (GmVec3{9.f, 9.f, 9.f})) << "the mobil did not move";

    // Moving the carrier does reach the sound, two frames later, facing +z.
    carrier->SetLocation(SceneAt(5, 0, 0), nullptr);
    Frame(10);
    Frame(10);
    EXPECT_EQ(m_Sound->GetPosition(), (GmVec3{5.f, 0.f, 0.f}));
    EXPECT_EQ(m_Sound->GetDirection(), (GmVec3{0.f, 0.f, 1.f}));
    source->DetachFromMobils(true);
}

// SetAudioPort(nullptr) picks the engine's port, the one the fixture switched on; a listener
// starts off and so leaves the port without one.
TEST_F(SceneSoundSourceTest, AListenerDrivesThePortWhileOn)
{
    CMwNodRef<CSceneListener> listener(new CSceneListener);
    listener->SetAudioPort(nullptr);
    ASSERT_EQ(listener->GetAudioPort(), m_Port.Get());
    EXPECT_TRUE(m_Port->IsActive());
    m_Sector->AddObject(listener.Get(), SceneAt(0, 0, 0));
    listener->SetLocationLookingAt({1.f, 2.f, 3.f}, {1.f, 2.f, -7.f});
    Frame(10);
    EXPECT_EQ(m_Port->GetListener(), nullptr) << "created off";
    EXPECT_EQ(m_Port->GetListenerPosition(), (GmVec3{0.f, 0.f, 0.f}));

    listener->SwitchOn();
    EXPECT_EQ(m_Port->GetListener(), listener->GetListener());
    Frame(10);
    // Looking from (1, 2, 3) at (1, 2, -7) is a direction of (0, 0, -10), so the port's front is
    // -z with y up.
    EXPECT_EQ(m_Port->GetListenerPosition(), (GmVec3{1.f, 2.f, 3.f}));
    EXPECT_NEAR(m_Port->GetListenerFront().z, -1.f, 1e-6f);
    EXPECT_NEAR(m_Port->GetListenerTop().y, 1.f, 1e-6f);

    // The move is 0.000005 in z, a squared change of about 2.5e-11.
    listener->SetLocation(SceneAt(1.f, 2.f, 3.000005f)); // a squared change below 1e-10
    Frame(10);
    EXPECT_EQ(m_Port->GetListenerPosition(), (GmVec3{1.f, 2.f, 3.f})) << "a tiny change is ignored";

    listener->SwitchOff();
    EXPECT_EQ(m_Port->GetListener(), nullptr);
    listener->SetLocation(SceneAt(8, 0, 0));
    Frame(10);
    // The position is still the one set while on, not (8, 0, 0).
    EXPECT_EQ(m_Port->GetListenerPosition(), (GmVec3{1.f, 2.f, 3.f})) << "off: the port is left alone";
    listener->Detach();
}

// Moving the listener's HMS point from (1, 1, 1) to (1, 1, -0.5) in zone A crosses the portal into
// B, which moves the active reverb from A to B.
TEST_F(SceneSoundSourceTest, AListenerCrossingAPortalSwitchesTheReverbs)
{
    SPortalWorld world;
    world.A()->SetReverbActive(true);
    CMwNodRef<CSceneListener> listener(new CSceneListener);
    listener->SetAudioPort(nullptr);
    listener->SwitchOn();
    CHmsListener* poc = listener->GetListener();
    poc->SetZoneAndLocation(world.A(), At(1, 1, 1));
    poc->SetLocation(At(1, 1, -0.5f));
    poc->UpdatePortalCrossing();
    ASSERT_EQ(poc->GetZone(), world.B());
    EXPECT_FALSE(world.A()->IsReverbActive()) << "the zone left";
    EXPECT_TRUE(world.B()->IsReverbActive()) << "the zone entered";

    // Without the zone access nothing changes.
    CAudioZoneAccess* access = GetAudioZoneAccess();
    // With the zone access removed, the crossing update still changes the listener's zone, but B's
    // reverb is left on.
    SetAudioZoneAccess(nullptr);
    poc->SetLocation(At(1, 1, -0.5f));
    poc->UpdatePortalCrossing();
    EXPECT_EQ(poc->GetZone(), world.A());
    EXPECT_TRUE(world.B()->IsReverbActive());
    // The access is put back and the listener switched off and taken out of every zone before the
    // world goes out of scope.
    SetAudioZoneAccess(access);
    listener->SwitchOff();
    poc->SetZoneAndLocation(nullptr, At(0, 0, 0));
}

class SceneEmitterArchiveTest : public CBoatArchiveTest
{
};

// A spot with a colour is round-tripped, then the same light switched off; the off state read back
// shows the archived on-state is applied after construction.
TEST_F(SceneEmitterArchiveTest, LightRoundTripsItsDescriptionAndOnState)
{
    CMwNodRef<CSceneLight> light(new CSceneLight);
    light->CreateSpot();
    light->SetColor({0.f, 0.5f, 1.f});
    CMwNodRef<CSceneLight> back = RoundTrip(light.Get(), "scene_light");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetLightKind(), GxLight::Kind_Spot);
    EXPECT_EQ(back->GetGxLight()->m_Color, (GmVec3{0.f, 0.5f, 1.f}));
    EXPECT_EQ(static_cast<const GxLightSpot*>(back->GetGxLight())->m_AngleOuter, 30.f);
    EXPECT_TRUE(back->IsOn());
    EXPECT_EQ(back->GetLight()->GetOwner(), back.Get());

    light->SwitchOff();
    CMwNodRef<CSceneLight> off = RoundTrip(light.Get(), nullptr);
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->IsOn()) << "the archived on-state wins over the constructor's";
}

// Member_Light answers the light's own description; a member path through it changes a field of
// that description in place, and writing a whole description is ignored.
TEST_F(SceneEmitterArchiveTest, LightMemberReadsAndChangesTheDescriptionNeverReplacesIt)
{
    CMwNodRef<CSceneLight> light(new CSceneLight);
    light->CreatePoint({1.f, 1.f, 1.f});
    GxLight* description = light->GetGxLight();
    EXPECT_EQ(BoatGetNod(*light, CSceneLight::Member_Light), description);

    CMwMemberPath path;
    const char* const names[] = {"Light", "Intensity"};
    ASSERT_EQ(path.ParseNamesOnNod(light.Get(), 2, names), 0u);
    // ParamSet follows the path from its cursor, so the cursor goes back to the start after
    // parsing.
    path.ResetCursor();
    const f32 half = 0.5f;
    EXPECT_EQ(light->ParamSet(&path, &half), u32(MwParam_Ok));
    EXPECT_EQ(description->m_Intensity, 0.5f);

    CMwNodRef<GxLightPoint> other(new GxLightPoint);
    CMwNod* whole = other.Get();
    BoatSet(*light, CSceneLight::Member_Light, &whole);
    EXPECT_EQ(light->GetGxLight(), description) << "a whole description changes nothing";
}

TEST_F(SceneEmitterArchiveTest, SoundSourceRoundTripsItsSoundAndStoredOnState)
{
    CMwNodRef<CSceneSoundSource> source(new CSceneSoundSource);
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    source->SetSound(sound.Get());
    source->SetStoredOnState(true);
    source->SwitchOn();
    CMwNodRef<CSceneSoundSource> back = RoundTrip(source.Get(), "scene_sound_source");
    ASSERT_TRUE(back);
    EXPECT_NE(back->GetSound(), nullptr);
    EXPECT_FALSE(back->IsOn());
    EXPECT_TRUE(back->GetStoredOnState());
    source->SwitchOff();
}

// The constructor gives the field a uniform force field it owns; SetForceField deletes the old one
// and takes ownership of the new.
TEST_F(SceneEmitterArchiveTest, FieldOwnsItsForceFieldAndRefusesForeignNodes)
{
    CMwNodRef<CSceneField> field(new CSceneField);
    CHmsForceField* first = field->GetForceField();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsKindOf(CHmsForceFieldUniform::ClassId));
    EXPECT_EQ(first->GetOwner(), field.Get());

    CMwNodRef<CEmitterDeathWatch> watch(new CEmitterDeathWatch);
    first->DependantAdd(watch.Get());
    CHmsForceFieldUniform* second = new CHmsForceFieldUniform;
    field->SetForceField(second);
    EXPECT_EQ(watch->m_Deaths, 1u) << "the first field is deleted";
    EXPECT_EQ(field->GetForceField(), second);
    EXPECT_EQ(second->GetOwner(), field.Get());

    // Read through the chunk: refused nodes keep the field's own.
    CMwNodRef<CSceneField> other(new CSceneField);
    CMwNodRef<GxLightPoint> notAField(new GxLightPoint);
    // Null, a node of another class and a force field owned by another field are each refused with
    // an exception, and the field keeps its own.
    for (CMwNod* refused : {static_cast<CMwNod*>(nullptr), static_cast<CMwNod*>(notAField.Get()),
                            static_cast<CMwNod*>(other->GetForceField())})
    {
        CGivenNodArchive ar(refused);
        EXPECT_THROW(field->ArchiveChunk(ar, CSceneField::ClassId), CClassicBufferException);
        EXPECT_EQ(field->GetForceField(), second);
    }
    // The refused force field stays owned by the field it came from.
    EXPECT_EQ(other->GetForceField()->GetOwner(), other.Get());

    CMwNodRef<CHmsForceFieldUniform> read(new CHmsForceFieldUniform);
    // The watch now depends on the second force field too, so its deletion through the chunk
    // raises the count from 1 to 2.
    second->DependantAdd(watch.Get());
    {
        CGivenNodArchive ar(read.Get());
        // An accepted force field read through the chunk replaces the current one and returns 0.
        EXPECT_EQ(field->ArchiveChunk(ar, CSceneField::ClassId), 0u);
    }
    EXPECT_EQ(field->GetForceField(), read.Get());
    EXPECT_EQ(watch->m_Deaths, 2u);

    CMwNodRef<CSceneField> back = RoundTrip(field.Get(), "scene_field");
    ASSERT_TRUE(back);
    ASSERT_NE(back->GetForceField(), nullptr);
    // Read back, the force field is owned by the loaded field.
    EXPECT_EQ(back->GetForceField()->GetOwner(), back.Get());
}
