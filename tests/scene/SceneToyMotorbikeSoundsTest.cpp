// The motorbike's sounds: engine pitch and loudness, the ground materials'
// rolling, skidding and chafing sounds, the impact, and the default sounds,
// read back from the playable instances the bike steers.
#include "SceneTestUtil.h"
#include "SceneToyMotorbikeTestUtil.h"
#include "audio/PlugSound.h"
#include "hms/HmsZone.h"
#include "plug/solid/PlugSolid.h"
#include "scene/toys/SceneMotorbikeEnvMaterial.h"
#include "scene/toys/SceneToyMotorbike.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Bike = CSceneToyMotorbike;
using State = MotorbikeState;
// Sentinel attenuation that no steering step produces, so an instance still holding it after a
// step was not steered by that step.
constexpr s32 SoundsTestUntouched = 12345;

// A bike with an engine and an impact sound, and ground, skidding and
// chafing sounds on materials 1 and 2, in the sector with the audio port on.
class CMotorbikeSoundsTest : public CSceneFixture
{
protected:
    // m_Port is declared first, so the audio port exists before the bike enters the sector and
    // acquires playable instances for the sounds set here. The silent fixture below shows that no
    // instances are acquired without a port.
    CMotorbikeSoundsTest() : m_Port(false), m_Bike(new Bike)
    {
        // NewMotorbikeSolid(0.35f, 10.f) gives wheel spheres of radius 0.35 and a mass of 10, as
        // in the step tests.
        m_Bike->SetSolid(CMwNodRef<CPlugSolid>(NewMotorbikeSolid(0.35f, 10.f)).Get());
        m_Bike->SetSound(Bike::Sound_Engine, NewSound());
        m_Bike->SetSound(Bike::Sound_Impact, NewSound());
        // Only materials 1 and 2 get sounds. Material 0 and the rest stay silent, which the
        // far-wall case relies on.
        for (u32 index : {1u, 2u})
        {
            CSceneMotorbikeEnvMaterial* material = m_Bike->GetMaterial(index);
            material->SetSoundGround(NewSound());
            material->SetSoundSkidding(NewSound());
            material->SetSoundChafing(NewSound());
        }
        // The bike is placed at (3, 1, 4), and the tests compare instance positions against these
        // coordinates.
        m_Sector->AddMobil(m_Bike.Get(), SceneAt(3.f, 1.f, 4.f));
    }
    // The bike leaves the sector before its own reference and the fixture's sector are released.
    ~CMotorbikeSoundsTest() override { m_Bike->Detach(); }

    // m_Sounds keeps each sound alive for the whole fixture, so the raw pointer handed to the bike
    // stays valid.
    CPlugSound* NewSound()
    {
        m_Sounds.emplace_back(new CPlugSound);
        return m_Sounds.back().Get();
    }
    // These read the playable instances, not the assets; they are non-null here only because the
    // fixture has an audio port.
    CPlugSound* Ground(u32 material) const { return m_Bike->GetMaterial(material)->GetGroundInstance(); }
    CPlugSound* Skidding(u32 material) const { return m_Bike->GetMaterial(material)->GetSkiddingInstance(); }
    CPlugSound* Chafing(u32 material) const { return m_Bike->GetMaterial(material)->GetChafingInstance(); }
    CPlugSound* Engine() const { return m_Bike->GetSoundInstance(Bike::Sound_Engine); }
    // Every instance marked, so that a step that leaves one is seen.
    void Mark()
    {
        // Looping is cleared as well, so a start shows up as IsLooping turning true.
        for (u32 material : {1u, 2u})
            for (CPlugSound* instance : {Ground(material), Skidding(material), Chafing(material)})
            {
                instance->SetVolumeAttenuation(SoundsTestUntouched, false);
                instance->SetIsLooping(false);
            }
    }
    // Ground and wall material are set alike, so one argument serves the rolling, skidding and
    // chafing cases. Every other field keeps its default, engine speed included.
    static State On(u32 material, u32 flags, f32 speed = 0.f)
    {
        State state;
        state.m_GroundMaterial = material;
        state.m_WallMaterial = material;
        state.m_Flags = flags;
        state.m_ForwardSpeed = speed;
        return state;
    }

    CSceneAudioPort m_Port;
    std::vector<CMwNodRef<CPlugSound>> m_Sounds;
    CMwNodRef<Bike> m_Bike;
};

TEST_F(CMotorbikeSoundsTest, EnginePitchAndLoudnessFollowTheEngineSpeed)
{
    ASSERT_NE(Engine(), nullptr);
    // Started at scene entry at engine speed 0.
    EXPECT_TRUE(Engine()->IsLooping());
    // These are the rest values, the same as share 0 in the table below.
    EXPECT_EQ(Engine()->GetFrequency(), 11000u);
    EXPECT_EQ(Engine()->GetVolumeAttenuation(), -1000);

    const f32 rpmMax = m_Bike->m_Engine.m_RPMMax;
    const struct
    {
        f32 m_Share;
        u32 m_Frequency;
        s32 m_Attenuation;
    } cases[] = {{0.f, 11000, -1000}, {1.f, 40000, 0}, {0.5f, 25500, -500}, {1.5f, 54500, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Share);
        State shown;
        shown.m_EngineSpeed = c.m_Share * rpmMax;
        // Previous and current states are equal and the transitions flag is false, so only the
        // continuous steering runs.
        m_Bike->StepSounds(shown, shown, false);
        EXPECT_EQ(Engine()->GetFrequency(), c.m_Frequency);
        EXPECT_EQ(Engine()->GetVolumeAttenuation(), c.m_Attenuation);
        // The instance follows the bike's placement at x 3, z 4.
        EXPECT_EQ(Engine()->GetPosition().x, 3.f);
        EXPECT_EQ(Engine()->GetPosition().z, 4.f);
    }
    // An RPMMax of 0 counts as engine speed 0 rather than making r infinite.
    m_Bike->m_Engine.m_RPMMax = 0.f;
    State shown;
    shown.m_EngineSpeed = 500.f;
    m_Bike->StepSounds(shown, shown, false);
    EXPECT_EQ(Engine()->GetFrequency(), 11000u);
    EXPECT_EQ(Engine()->GetVolumeAttenuation(), -1000);
}

TEST_F(CMotorbikeSoundsTest, RollingSoundIsLouderTheFasterUpToHalfSpeed)
{
    const f32 maxSpeed = m_Bike->m_MaxSpeed;
    const struct
    {
        f32 m_Speed;
        s32 m_Attenuation;
    } cases[] = {{0.f, -2000}, {maxSpeed / 4.f, -585}, {maxSpeed / 2.f, 0}, {maxSpeed, 0}, {-5.f, -2000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Speed);
        const State shown = On(1, State::Flag_OnGround, c.m_Speed);
        m_Bike->StepSounds(shown, shown, false);
        EXPECT_EQ(Ground(1)->GetVolumeAttenuation(), c.m_Attenuation);
        // y is the bike's height of 1.
        EXPECT_EQ(Ground(1)->GetPosition().y, 1.f);
    }
    // In the air the rolling sound is left alone.
    Mark();
    const State air = On(1, 0, maxSpeed);
    m_Bike->StepSounds(air, air, false);
    EXPECT_EQ(Ground(1)->GetVolumeAttenuation(), SoundsTestUntouched);
    // A MaxSpeed of 0 counts as rest.
    m_Bike->m_MaxSpeed = 0.f;
    const State rolling = On(1, State::Flag_OnGround, 10.f);
    m_Bike->StepSounds(rolling, rolling, false);
    EXPECT_EQ(Ground(1)->GetVolumeAttenuation(), -2000);
}

TEST_F(CMotorbikeSoundsTest, TakeOffAndLandingSwitchTheRollingSoundBetweenMaterials)
{
    Mark();
    const State onFirst = On(1, State::Flag_OnGround);
    const State air = On(1, 0);
    const State onSecond = On(2, State::Flag_OnGround);
    m_Bike->StepSounds(onFirst, air, true); // take-off: the first material's sound stops
    EXPECT_EQ(Ground(1)->GetVolumeAttenuation(), SoundsTestUntouched);
    m_Bike->StepSounds(air, onSecond, false); // no transitions: nothing started
    EXPECT_FALSE(Ground(2)->IsLooping());
    m_Bike->StepSounds(air, onSecond, true); // landing on the second material
    EXPECT_TRUE(Ground(2)->IsLooping());
    // On leaves speed 0, so the new rolling sound starts at the rest loudness -2000.
    EXPECT_EQ(Ground(2)->GetVolumeAttenuation(), -2000);
    EXPECT_FALSE(Ground(1)->IsLooping());
    EXPECT_EQ(Ground(1)->GetVolumeAttenuation(), SoundsTestUntouched);
}

TEST_F(CMotorbikeSoundsTest, SkiddingAndChafingStartOnTheirTransitions)
{
    Mark();
    const State rolling = On(2, State::Flag_OnGround);
    const State skidding = On(2, State::Flag_OnGround | State::Flag_Skidding);
    // Gaining the skidding flag on the ground starts only the current material's skidding sound.
    m_Bike->StepSounds(rolling, skidding, true);
    EXPECT_TRUE(Skidding(2)->IsLooping());
    EXPECT_EQ(Skidding(2)->GetPosition().x, 3.f);
    EXPECT_FALSE(Skidding(1)->IsLooping());

    // The state has no ground flag, only the drag flag, and its wall material is 1.
    const State scraping = On(1, State::Flag_BumpDrag);
    m_Bike->StepSounds(rolling, scraping, true);
    EXPECT_TRUE(Chafing(1)->IsLooping());
    EXPECT_EQ(Chafing(1)->GetVolumeAttenuation(), -1);
    // Along another wall: the new wall's sound starts.
    const State otherWall = On(2, State::Flag_BumpDrag);
    m_Bike->StepSounds(scraping, otherWall, true);
    EXPECT_TRUE(Chafing(2)->IsLooping());
    EXPECT_EQ(Chafing(2)->GetVolumeAttenuation(), -1);
    // A wall material past the table counts as 0, which has no sound.
    const State farWall = On(99, State::Flag_BumpDrag);
    // No expectation follows: the case passes as long as the step with an out-of-range wall
    // completes.
    m_Bike->StepSounds(otherWall, farWall, true);
}

TEST_F(CMotorbikeSoundsTest, ImpactsPlayLouderTheStrongerWithinTheirRange)
{
    const struct
    {
        f32 m_Strength;
        s32 m_Attenuation;
    } cases[] = {{100.f, -3000}, {300.f, -3000}, {1400.f, -1500}, {2500.f, 0}, {4000.f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Strength);
        m_Bike->m_LastImpactStrength = c.m_Strength;
        // After each event the impact instance must play the impact asset in the sector's zone at
        // the bike's position.
        m_Bike->PlaySoundEvent(Bike::SoundEvent_Impact);
        CPlugSound* impact = m_Bike->GetSoundInstance(Bike::Sound_Impact);
        ASSERT_NE(impact, nullptr);
        EXPECT_EQ(impact->GetPrimary(), m_Bike->GetSound(Bike::Sound_Impact));
        EXPECT_EQ(impact->GetVolumeAttenuation(), c.m_Attenuation);
        EXPECT_EQ(impact->GetZone(), m_Sector->GetZone());
        EXPECT_EQ(impact->GetPosition().z, 4.f);
    }
    // An empty range plays at full volume rather than dividing by zero.
    m_Bike->m_ImpactMax = m_Bike->m_ImpactMin;
    m_Bike->m_LastImpactStrength = 100.f;
    m_Bike->PlaySoundEvent(Bike::SoundEvent_Impact);
    EXPECT_EQ(m_Bike->GetSoundInstance(Bike::Sound_Impact)->GetVolumeAttenuation(), 0);
    // An ImpactMax below ImpactMin also plays at full volume.
    m_Bike->m_ImpactMax = 0;
    m_Bike->PlaySoundEvent(Bike::SoundEvent_Impact);
    EXPECT_EQ(m_Bike->GetSoundInstance(Bike::Sound_Impact)->GetVolumeAttenuation(), 0);
}

TEST_F(CMotorbikeSoundsTest, ReplicaPlaysItsPendingTransitionsOnce)
{
    Mark();
    // For a zombie, StepDisplay must play the pending transitions from the stored previous state
    // to the current state, then clear the flag.
    m_Bike->SetZombie(true);
    m_Bike->m_PreviousState = On(1, 0);
    m_Bike->m_CurrentState = On(1, State::Flag_OnGround);
    m_Bike->m_IsSoundTransitionsPending = true;
    m_Bike->StepDisplay();
    EXPECT_TRUE(Ground(1)->IsLooping());
    EXPECT_FALSE(m_Bike->m_IsSoundTransitionsPending);
    Ground(1)->SetIsLooping(false);
    m_Bike->StepDisplay(); // nothing pending: the rolling sound is steered, not started
    EXPECT_FALSE(Ground(1)->IsLooping());
    EXPECT_EQ(Ground(1)->GetVolumeAttenuation(), -2000);
}

// Without the game's audio port nothing is acquired or steered.
class CMotorbikeSilentTest : public CSceneFixture
{
};

TEST_F(CMotorbikeSilentTest, NothingHappensWithoutAnAudioPort)
{
    // This fixture has no audio port.
    CMwNodRef<Bike> bike(new Bike);
    CMwNodRef<CPlugSound> impact(new CPlugSound);
    bike->SetSound(Bike::Sound_Impact, impact.Get());
    bike->m_LastImpactStrength = 1000.f;
    bike->PlaySoundEvent(Bike::SoundEvent_Impact);
    EXPECT_EQ(bike->GetSoundInstance(Bike::Sound_Impact), nullptr);
    State landed;
    landed.m_Flags = State::Flag_OnGround | State::Flag_Skidding;
    // With a port, this landing with skidding would start sounds. Here the calls must return
    // without acquiring any instance.
    bike->StepSounds(State{}, landed, true);
    bike->PlaySoundEvent(Bike::SoundEvent_EngineStart);
    EXPECT_EQ(bike->GetSoundInstance(Bike::Sound_Engine), nullptr);
}

TEST_F(CMotorbikeSilentTest, DefaultSoundsFillOnlyWhatIsMissing)
{
    CMwNodRef<Bike> bike(new Bike);
    CMwNodRef<CPlugSound> ground(new CPlugSound);
    CMwNodRef<CPlugSound> skidding(new CPlugSound);
    CMwNodRef<CPlugSound> own(new CPlugSound);
    bike->SetSound(Bike::Sound_DefaultGround, ground.Get());
    bike->SetSound(Bike::Sound_DefaultSkidding, skidding.Get());
    bike->GetMaterial(4)->SetSoundGround(own.Get());
    // OnLoaded copies the default ground and skidding sounds into every material whose own slot is
    // empty, and material 4 keeps its own ground sound.
    bike->OnLoaded();
    for (u32 index = 0; index < bike->GetMaterialCount(); ++index)
    {
        SCOPED_TRACE(index);
        const CSceneMotorbikeEnvMaterial* material = bike->GetMaterial(index);
        EXPECT_EQ(material->GetSoundGround(), index == 4 ? own.Get() : ground.Get());
        EXPECT_EQ(material->GetSoundSkidding(), skidding.Get());
        EXPECT_EQ(material->GetSoundChafing(), nullptr); // no default chafing sound
    }
}
} // namespace
