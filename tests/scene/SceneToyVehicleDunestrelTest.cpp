/*
 * Tests for the Dunestrel car toy, built fresh in each test through CMwNodRef. They cover its
 * reflected member and chunk counts, its fake engine power and turbo, and the engine sound
 * frequency. They also cover its sound slots, the sounds chunk reader and the fuzz seeds of saved
 * toys and vehicle state streams. The turbo is driven only through OnBeforeForces, which reads the
 * wheels' contact fields set directly on GetWheel results. The CBoatArchiveTest fixture provides
 * m_Engine, which the CSystemNodArchive readers need.
 */
#include "scene/toys/SceneToyVehicleDunestrel.h"
#include "SceneTestUtil.h"
#include "audio/PlugSound.h"
#include "boat/BoatArchiveTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "scene/toys/SceneToyVehicleTuning.h"
#include "scene/toys/SceneToyVehicleTunings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Car = CSceneToyVehicleDunestrel;

// Adds nothing to CBoatArchiveTest; it exists so these tests share its engine and archive helpers.
class CDunestrelTest : public CBoatArchiveTest
{
};

TEST_F(CDunestrelTest, CountsAndFakeEnginePowerWithTurbo)
{
    CMwNodRef<Car> car(new Car);
    // The counts include the members and chunks inherited from CSceneToyVehicle, so adding one
    // anywhere in the chain changes them.
    EXPECT_EQ(car->GetMemberCount(), 48u);
    EXPECT_EQ(car->GetChunkCount(), 24u);
    EXPECT_TRUE(car->IsKindOf(CSceneToyVehicle::ClassId));
    // A new car starts with a boost of 3 even though the turbo is off.
    EXPECT_EQ(car->m_CurTurboBoost, 3.f);
    car->m_InputGas = 0.5f;
    // Half gas without turbo gives 25.
    EXPECT_EQ(car->GetFakeEnginePower(), 25.f);
    car->m_IsTurbo = 1;
    car->m_CurTurboBoost = 3.f;
    // With the turbo on and a boost of 3, the power is 175, seven times the 25 from the same gas.
    EXPECT_EQ(car->GetFakeEnginePower(), 175.f);
    car->ResetVehicle();
    // ResetVehicle turns the turbo off again.
    EXPECT_EQ(car->m_IsTurbo, 0u);
}

// Only the low byte of the contact material is the ground kind, so 0x0107 and 7 both count as kind
// 7.
TEST_F(CDunestrelTest, TurboStartsAndRestartsOnKindSeven)
{
    CMwNodRef<Car> car(new Car);
    car->SetWheelCount(2);
    CSceneToyVehicle::SWheel& first = car->GetWheel(0);
    CSceneToyVehicle::SWheel& second = car->GetWheel(1);
    second.m_IsContact = 1;
    second.m_ContactMaterial = 0x0107; // ground kind 7 in the low byte
    second.m_ContactElementAxis = GmVec3{0.f, 0.f, 0.5f};
    // Wheel 1 alone touches kind 7 here with an axis z of 0.5; the expected boost of 1.5 is 3
    // times that z, and the end time is the default 1000 ms past now.
    car->OnBeforeForces();
    EXPECT_EQ(car->m_IsTurbo, 1u);
    EXPECT_EQ(car->m_CurTurboBoost, 1.5f);
    EXPECT_EQ(car->GetTurboEndTime(), CSceneToy::GameTimeNow() + 1000u);
    // Already on: the first such wheel in order recomputes the boost.
    first.m_IsContact = 1;
    first.m_ContactMaterial = 7;
    first.m_ContactElementAxis = GmVec3{0.f, 0.f, 1.f};
    car->m_TurboDuration = 500;
    // Both wheels now touch kind 7, and wheel 0 comes first: its axis z of 1 gives a boost of 3,
    // and the new 500 ms duration sets the end time.
    car->OnBeforeForces();
    EXPECT_EQ(car->m_CurTurboBoost, 3.f);
    EXPECT_EQ(car->GetTurboEndTime(), CSceneToy::GameTimeNow() + 500u);
    // Off once its end time is before the step time.
    first.m_IsContact = 0;
    second.m_IsContact = 0;
    car->m_TurboEndTime = CSceneToy::GameTimeNow() - 1;
    // With no wheel on kind 7 and an end time one tick in the past, the step turns the turbo off.
    car->OnBeforeForces();
    EXPECT_EQ(car->m_IsTurbo, 0u);
}

TEST_F(CDunestrelTest, EngineFrequency)
{
    CMwNodRef<Car> car(new Car);
    car->m_Engine.m_CurRPM = car->m_Engine.m_MaxRPM;
    // The expected values follow 6000 + trunc(30000 × sin(r × π / 2)) with r = current / max RPM:
    // r = 1 gives 36000.
    EXPECT_EQ(car->GetEngineFrequency(), 36000u);
    car->m_Engine.m_CurRPM = car->m_Engine.m_MaxRPM / 2.f;
    // With r = 0.5 this is 6000 + trunc(30000 × 0.7071…) = 6000 + 21213 = 27213.
    EXPECT_EQ(car->GetEngineFrequency(),
              6000u + static_cast<u32>(std::trunc(std::sin(3.14159265f / 4.f) * 30000.f)));
    car->m_Engine.m_MaxRPM = 0.f; // r of 0
    EXPECT_EQ(car->GetEngineFrequency(), 6000u);
    car->m_IsTurbo = 1;
    // The turbo overrides the RPM curve with a fixed 50000.
    EXPECT_EQ(car->GetEngineFrequency(), 50000u);
}

TEST_F(CDunestrelTest, SoundsChunkWithOnlyHornAndClassChecks)
{
    CMwNodRef<Car> car(new Car);
    CMwNodRef<CPlugSound> engine(new CPlugSound);
    CMwNodRef<CPlugSound> horn(new CPlugSound);
    EXPECT_TRUE(car->SetSound(Car::Sound_Engine, engine.Get()));
    EXPECT_TRUE(car->SetSound(Car::Sound_Horn, horn.Get()));
    // The car itself is not a CPlugSound, so SetSound refuses it.
    EXPECT_FALSE(car->SetSound(Car::Sound_Turbo, car.Get())); // no sound
    // Setting the sounds member at index 2 to a non-sound is refused too, and the turbo slot stays
    // empty.
    EXPECT_NE(MemberSet(*car, Car::Member_Sounds, car.Get(), {2}), MwParam_Ok);
    EXPECT_EQ(car->GetSound(Car::Sound_Turbo), nullptr);
    EXPECT_EQ(car->GetPlayingSound(Car::Sound_Engine), nullptr); // no audio port

    // One pair, "Horn" with no sound, then a fifth-name pair read and dropped.
    CClassicBufferMemory stream;
    {
        // The chunk starts with a count and then holds that many pairs of a name id and a sound
        // reference, where 0xFFFFFFFF means no sound.
        CClassicArchive ar;
        ar.OpenWrite(&stream);
        u32 count = 2;
        ar.WriteNat32(&count);
        MwId::CreateFromName("Horn").Archive(ar);
        u32 none = 0xFFFFFFFFu;
        ar.WriteNat32(&none);
        MwId::CreateFromName("Siren").Archive(ar);
        ar.WriteNat32(&none);
        ar.CloseWrite();
    }
    const std::string bytes(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    CSystemNodArchive archive(m_Engine.Get());
    // Reading the chunk clears the horn, skips the unknown name and leaves the engine sound, which
    // it does not mention, as it was.
    ReadChunk(archive, *car, Car::ClassId + 2, bytes);
    EXPECT_EQ(car->GetSound(Car::Sound_Engine), engine.Get());
    EXPECT_EQ(car->GetSound(Car::Sound_Horn), nullptr);

    // A count beyond the bytes that remain.
    const u32 huge[] = {0x10000000u, 0};
    // The count 0x10000000 asks for far more pairs than the 4 remaining bytes hold, so reading
    // fails with a buffer exception.
    CSystemNodArchive archive2(m_Engine.Get());
    EXPECT_THROW(
        ReadChunk(archive2, *car, Car::ClassId + 2, std::string(reinterpret_cast<const char*>(huge), 8)),
        CClassicBufferException);
    // The failed read leaves the already set engine sound in place.
    EXPECT_EQ(car->GetSound(Car::Sound_Engine), engine.Get());
}

TEST_F(CDunestrelTest, PlayingSoundsFromThePort)
{
    // An audio port in scope is what lets GetPlayingSound return an instance, unlike the earlier
    // test without one.
    CSceneAudioPort port(false);
    CMwNodRef<Car> car(new Car);
    CMwNodRef<CPlugSound> engine(new CPlugSound);
    ASSERT_TRUE(car->SetSound(Car::Sound_Engine, engine.Get()));
    CPlugSound* playing = car->GetPlayingSound(Car::Sound_Engine);
    ASSERT_NE(playing, nullptr);
    // The playing instance is a separate sound whose primary is the set one.
    EXPECT_EQ(playing->GetPrimary(), engine.Get());
    EXPECT_TRUE(playing->IsLooping());
    // At rest, with r = 0, the looping engine plays at the base frequency of 6000.
    EXPECT_EQ(playing->GetFrequency(), 6000u);
    EXPECT_EQ(car->GetPlayingSound(Car::Sound_Horn), nullptr);
    CMwNodRef<CPlugSound> horn(new CPlugSound);
    ASSERT_TRUE(car->SetSound(Car::Sound_Horn, horn.Get()));
    ASSERT_NE(car->GetPlayingSound(Car::Sound_Horn), nullptr);
    // The horn plays as a one-shot, not a loop.
    EXPECT_FALSE(car->GetPlayingSound(Car::Sound_Horn)->IsLooping());
}
} // namespace

namespace
{
// The toys saved as seeds of the toy chunk target (first byte: the class's
// index there) and written states as seeds of the state stream target.
TEST_F(CDunestrelTest, SeedsLoadBack)
{
    // One tuning is added to the list and then index 1 is made current.
    CMwNodRef<CSceneToyVehicleTunings> list(new CSceneToyVehicleTunings);
    list->Add(CMwNodRef<CSceneToyVehicleTuning>(new CSceneToyVehicleTuning).Get());
    list->SetCurrentIndex(1);
    CMwNodRef<Car> car(new Car);
    car->SetWheelCount(2);
    car->GetWheel(0).m_WheelId = MwId::CreateFromName("WheelFrontLeft");
    car->GetWheel(0).m_IsDriven = 1;
    // A named, driven front wheel and a swing-arm wheel make the saved car differ from a default
    // one.
    car->GetWheel(1).m_Kind = CSceneToyVehicle::EWheelKind_SwingArm;
    CMwNodRef<CSceneToyVehicle> vehicle(new CSceneToyVehicle);
    vehicle->SetWheelCount(4);
    struct Seed
    {
        CMwNod* nod;
        char index;
        const char* name;
    };
    // Each seed's extra byte is the class's index in the toy chunk target: 14 to 17 for the
    // tuning, the tuning list, a four-wheeled vehicle and the car.
    for (const Seed& seed :
         {Seed{list->GetTuning(0), 14, "vehicle_tuning"}, Seed{list.Get(), 15, "vehicle_tunings"},
          Seed{vehicle.Get(), 16, "vehicle_four_wheels"}, Seed{car.Get(), 17, "vehicle_car"}})
    {
        SCOPED_TRACE(seed.name);
        const std::string bytes = Save(seed.nod);
        WriteFuzzSeed(seed.name, bytes.data(), bytes.size(), std::string(1, seed.index));
        const CMwNodRef<CMwNod> back = Load(bytes);
        ASSERT_TRUE(back);
        // Loading the saved bytes must give back a nod of the same class.
        EXPECT_EQ(back->GetClassId(), seed.nod->GetClassId());
    }
    // The state streams: the right wheel count, then a wrong one.
    for (const u32 wheels : {4u, 3u})
    {
        CMwNodRef<CSceneToyVehicle> writer(new CSceneToyVehicle);
        writer->SetWheelCount(wheels);
        CClassicBufferMemory stream;
        writer->WriteState(stream, false);
        // Two states are written so that the reader can fill both state slots, 0 and 1.
        writer->WriteState(stream, false);
        WriteFuzzSeed(wheels == 4 ? "vehicle_state_right_count" : "vehicle_state_wrong_count",
                      stream.GetData(), stream.GetSize(), std::string(1, '\0'));
        stream.Rewind();
        // The reader has four wheels, so the three-wheel stream has the wrong count for it.
        vehicle->ReadState(stream, 0, 0);
        vehicle->ReadState(stream, 1, 0);
        // Whether the count matches or not, reading both states must consume the whole stream.
        EXPECT_EQ(stream.GetRemaining(), 0u);
    }
}
} // namespace
