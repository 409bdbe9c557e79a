/*
 * Checks the toy vehicle classes: a tuning's speed members are exchanged in km/h but stored in
 * m/s, the tunings list never goes empty and keeps its current index in range, and the vehicle
 * derives engine RPM from max speed and the driven wheel radius. The stream tests build raw chunk
 * and state bytes by hand and read them back. Malformed counts, unknown forms and truncated
 * streams must throw CClassicBufferException and leave the values already held in place. AddWheel
 * and VehicleState are shared builders for these byte-level cases.
 */
#include "scene/toys/SceneToyVehicle.h"
#include "boat/BoatArchiveTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "hms/HmsItem.h"
#include "scene/SceneEngine.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneToyVehicleDunestrel.h"
#include "scene/toys/SceneToyVehicleTuning.h"
#include "scene/toys/SceneToyVehicleTunings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Tuning = CSceneToyVehicleTuning;
using Tunings = CSceneToyVehicleTunings;
using Vehicle = CSceneToyVehicle;

// Adds no members of its own; it runs the vehicle tests on CBoatArchiveTest's set-up under a
// separate fixture name.
class CVehicleTest : public CBoatArchiveTest
{
};

TEST_F(CVehicleTest, TuningDefaultsAndSpeedsInKmh)
{
    CMwNodRef<Tuning> tuning(new Tuning);
    EXPECT_EQ(tuning->GetMemberCount(), 37u);
    EXPECT_EQ(tuning->GetChunkCount(), 18u);
    EXPECT_EQ(tuning->GetMemberId(1), Tuning::Member_TireQuality);
    EXPECT_EQ(tuning->GetMemberId(36), Tuning::Member_DriveTorqueCoef);
    EXPECT_EQ(Tuning::Member_DriveTorqueCoef, 0x0A029023u);
    // The default is 200 km/h held in m/s: 200 / 3.6 = 55.555557.
    EXPECT_FLOAT_EQ(tuning->m_MaxSpeed, 55.555557f);
    EXPECT_FLOAT_EQ(tuning->m_SideSlipFriction, -1.f);
    EXPECT_EQ(tuning->m_TireMaterial, 9u);
    const f32 kmh = 200.f;
    // The member value is in km/h, so setting 200 km/h stores the same m/s value already present,
    // and reading it back converts to 200 again.
    EXPECT_EQ(MemberSet(*tuning, Tuning::Member_MaxSpeed, &kmh), MwParam_Ok);
    EXPECT_EQ(tuning->m_MaxSpeed, 55.555557f);
    EXPECT_NEAR(MemberGet<f32>(*tuning, Tuning::Member_MaxSpeed), 200.f, 0.0001f);
    const f32 reverse = 50.f;
    EXPECT_EQ(MemberSet(*tuning, Tuning::Member_ReverseMaxSpeed, &reverse), MwParam_Ok);
    // 50 km/h / 3.6 = 13.888889 m/s, the same km/h-to-m/s conversion as MaxSpeed.
    EXPECT_FLOAT_EQ(tuning->m_ReverseMaxSpeed, 13.888889f);
}

TEST_F(CVehicleTest, TuningChunksRoundTripAndOldShockFlag)
{
    CMwNodRef<Tuning> tuning(new Tuning);
    tuning->m_Mass = 1234.f;
    tuning->m_InertiaHalfDiag = GmVec3{1.f, 2.f, 3.f};
    tuning->m_SteerModel = Tuning::ESteerModel_Steer02;
    tuning->m_ShockModel = Tuning::EShockModel_Demo03;
    // Only the tuning itself is passed to RoundTrip, so the fields must survive a full write and
    // read through every readable chunk.
    CMwNodRef<Tuning> back = RoundTrip(tuning.Get(), nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_Mass, 1234.f);
    EXPECT_EQ(back->m_InertiaHalfDiag.z, 3.f);
    EXPECT_EQ(back->m_SteerModel, 1u);
    EXPECT_EQ(back->m_ShockModel, 2u);
    // Chunk ClassId + 12 is read-only, so it is only ever met in existing files and never written
    // back.
    EXPECT_EQ(tuning->GetChunkFlags(Tuning::ClassId + 12), static_cast<u32>(MwChunk_Read));

    for (const u32 flag : {0u, 1u})
    {
        CClassicBufferMemory stream;
        stream.Write(&flag, 4);
        stream.Rewind();
        CClassicArchive ar;
        ar.OpenRead(&stream);
        CMwNodRef<Tuning> old(new Tuning);
        old->m_ShockModel = Tuning::EShockModel_Demo03;
        // The old chunk holds a single word that overrides the shock model set beforehand: flag 0
        // gives model 1 and flag 1 gives model 0.
        old->ArchiveChunk(ar, Tuning::ClassId + 12);
        ar.CloseRead();
        EXPECT_EQ(old->m_ShockModel, flag ? 0u : 1u) << "flag " << flag;
    }
}

TEST_F(CVehicleTest, ListAddRemoveAndIndex)
{
    CMwNodRef<Tunings> list(new Tunings);
    EXPECT_EQ(list->GetMemberCount(), 2u);
    EXPECT_EQ(list->GetChunkCount(), 2u);
    ASSERT_EQ(list->GetCount(), 1u);
    list->Remove(0);
    // Removing the only tuning is ignored, so GetCurrent always has something to return.
    EXPECT_EQ(list->GetCount(), 1u); // never empty

    CMwNodRef<Vehicle> other(new Vehicle);
    CMwMemberPath path;
    path.SetFromMemberIds({Tunings::Member_Tunings});
    // Adding a vehicle through the Tunings member is refused, and the count must not change on
    // that failure.
    EXPECT_NE(list->ParamAdd(&path, other.Get()), MwParam_Ok);
    EXPECT_EQ(list->GetCount(), 1u);

    for (int i = 0; i < 2; ++i)
    {
        CMwNodRef<Tuning> tuning(new Tuning);
        CMwMemberPath add;
        add.SetFromMemberIds({Tunings::Member_Tunings});
        EXPECT_EQ(list->ParamAdd(&add, tuning.Get()), MwParam_Ok);
    }
    ASSERT_EQ(list->GetCount(), 3u);
    list->SetCurrentIndex(2);
    // Removing the current last entry pulls the index back onto the new last entry, 1; removing
    // entry 0 after that gives index 0.
    list->Remove(2);
    EXPECT_EQ(list->GetCount(), 2u);
    EXPECT_EQ(list->GetCurrentIndex(), 1u);
    list->Remove(0);
    EXPECT_EQ(list->GetCurrentIndex(), 0u);
    EXPECT_NE(list->GetCurrent(), nullptr);

    // An element set to a node that is no tuning is refused.
    EXPECT_NE(MemberSet(*list, Tunings::Member_Tunings, other.Get(), {0}), MwParam_Ok);
    EXPECT_NE(MemberSet(*list, Tunings::Member_Tunings, nullptr, {0}), MwParam_Ok);
    EXPECT_NE(list->GetTuning(0), nullptr);
}

TEST_F(CVehicleTest, ListFromFileKeepsOnlyTuningsAndItsIndexInRange)
{
    CMwNodRef<Tunings> list(new Tunings);
    list->Add(CMwNodRef<Tuning>(new Tuning).Get());
    list->SetCurrentIndex(1);
    // Both the extra tuning and current index 1 must survive the write and read.
    CMwNodRef<Tunings> back = RoundTrip(list.Get(), nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetCount(), 2u);
    EXPECT_EQ(back->GetCurrentIndex(), 1u);

    // Count 2: a null reference and a stored index far past the count.
    const u32 words[] = {10, 2, 0xFFFFFFFFu, 0xFFFFFFFFu, 7};
    // The words are reinterpreted byte for byte, so the stream uses the host's byte order.
    std::string bytes(reinterpret_cast<const char*>(words), sizeof words);
    CSystemNodArchive archive(m_Engine.Get());
    CMwNodRef<Tunings> read(new Tunings);
    ReadChunk(archive, *read, Tunings::ClassId, bytes);
    EXPECT_EQ(read->GetCount(), 1u); // a default tuning when none was given
    EXPECT_EQ(read->GetCurrentIndex(), 0u);
    EXPECT_NE(read->GetCurrent(), nullptr);

    // A count beyond the bytes that remain fails before sizing anything.
    const u32 huge[] = {10, 0x40000000u, 0};
    CMwNodRef<Tunings> damaged(new Tunings);
    CSystemNodArchive archive2(m_Engine.Get());
    // 0x40000000 entries cannot fit in the zero bytes that follow, and the list still holds its
    // single tuning afterwards.
    EXPECT_THROW(ReadChunk(archive2, *damaged, Tunings::ClassId,
                           std::string(reinterpret_cast<const char*>(huge), sizeof huge)),
                 CClassicBufferException);
    EXPECT_EQ(damaged->GetCount(), 1u);
}

// Grows the wheel array by one and fills the new last wheel. The reference is taken after the
// resize, so it names the wheel just added.
Vehicle::SWheel& AddWheel(Vehicle& vehicle, f32 radius, bool driven)
{
    vehicle.SetWheelCount(vehicle.GetWheelCount() + 1);
    Vehicle::SWheel& wheel = vehicle.GetWheel(vehicle.GetWheelCount() - 1);
    wheel.m_Radius = radius;
    wheel.m_IsDriven = driven ? 1u : 0u;
    return wheel;
}

TEST_F(CVehicleTest, TheSceneEngineMakesTheVehicleClasses)
{
    CSceneEngine engine;
    for (const u32 id :
         {CSceneToyVehicleTuning::ClassId, CSceneToyVehicle::ClassId, CSceneToyVehicleDunestrel::ClassId})
    {
        // The node is held in a CMwNodRef so each created node is released at the end of its loop
        // turn.
        const CMwNodRef<CMwNod> nod(engine.CreateNodByClassId(id, nullptr));
        ASSERT_TRUE(nod) << std::hex << id;
        EXPECT_EQ(nod->GetClassId(), id);
    }
}

TEST_F(CVehicleTest, VehicleConstructionAndMaxSpeed)
{
    CMwNodRef<Vehicle> vehicle(new Vehicle);
    EXPECT_EQ(vehicle->m_VehicleFlags, 7u);
    EXPECT_EQ(vehicle->GetMemberCount(), 40u);
    EXPECT_EQ(vehicle->GetChunkCount(), 19u);
    EXPECT_EQ(vehicle->GetMemberId(39), Vehicle::Member_Fume);
    EXPECT_NE(vehicle->GetItem()->m_ForceCallback, nullptr);
    EXPECT_NE(vehicle->GetItem()->m_ContactCallback, nullptr);
    ASSERT_TRUE(vehicle->GetTunings());
    // The vehicle's own tunings list records the vehicle as its owner.
    EXPECT_EQ(vehicle->GetTunings()->GetOwner(), vehicle.Get());
    EXPECT_EQ(vehicle->m_Engine.m_ResetWord, 1u);
    EXPECT_TRUE(vehicle->IsKindOf(CSceneToy::ClassId));

    // With no driven wheel there is no radius to turn speed into RPM, so the default 2000 stays.
    vehicle->SetMaxSpeed(100.f); // no driven wheel: MaxRPM kept
    EXPECT_EQ(vehicle->m_Engine.m_MaxRPM, 2000.f);
    AddWheel(*vehicle, 0.f, true);
    vehicle->SetMaxSpeed(100.f); // a driven radius of 0: kept too
    EXPECT_EQ(vehicle->m_Engine.m_MaxRPM, 2000.f);
    vehicle->GetWheel(0).m_Radius = 0.5f;
    AddWheel(*vehicle, 0.7f, false);
    // Only wheel 0 (radius 0.5) is driven, so the 0.7 wheel is ignored. 100 km/h = 27.777779 m/s,
    // / 0.5 = 55.56 rad/s, × 60 / 2π ≈ 530.52 RPM.
    vehicle->SetMaxSpeed(100.f);
    EXPECT_FLOAT_EQ(vehicle->GetCurrentTuning()->m_MaxSpeed, 27.777779f);
    EXPECT_NEAR(vehicle->m_Engine.m_MaxRPM, 530.52f, 0.01f);
    EXPECT_NEAR(MemberGet<f32>(*vehicle, Vehicle::Member_MaxRPM), 530.52f, 0.01f);

    // The engine members reach the engine record.
    const f32 torque = 80.f;
    EXPECT_EQ(MemberSet(*vehicle, Vehicle::Member_MaxTorque, &torque), MwParam_Ok);
    EXPECT_EQ(vehicle->m_Engine.m_MaxTorque, 80.f);
    // At CurRPM equal to MaxRPM, the current torque member reads back the full MaxTorque of 80.
    vehicle->m_Engine.m_CurRPM = vehicle->m_Engine.m_MaxRPM;
    EXPECT_FLOAT_EQ(MemberGet<f32>(*vehicle, Vehicle::Member_CurTorque), 80.f);
    vehicle->m_Engine.m_MaxRPM = 0.f;
    // With MaxRPM at 0, GetTorque returns MinTorque for any RPM.
    EXPECT_EQ(vehicle->GetTorque(100.f), vehicle->m_Engine.m_MinTorque);
}

TEST_F(CVehicleTest, TuningsAndFumeMembersAcceptTheirClassOnly)
{
    CMwNodRef<Vehicle> vehicle(new Vehicle);
    CMwNodRef<Tuning> tuning(new Tuning);
    // A lone tuning is not a tunings list, so the set is refused and the vehicle keeps its own
    // list.
    EXPECT_NE(MemberSet(*vehicle, Vehicle::Member_Tunings, tuning.Get()), MwParam_Ok);
    EXPECT_NE(vehicle->GetTunings(), nullptr);
    EXPECT_NE(MemberSet(*vehicle, Vehicle::Member_FumeModel, tuning.Get()), MwParam_Ok);
    EXPECT_EQ(vehicle->GetFumeModel(), nullptr);
    CMwNodRef<CSceneMobilParticlesFX> fume(new CSceneMobilParticlesFX);
    const u32 fumeResult = MemberSet(*vehicle, Vehicle::Member_FumeModel, fume.Get());
    EXPECT_EQ(fumeResult, MwParam_Ok) << std::hex << fumeResult << " " << vehicle->GetMemberCount();
    EXPECT_EQ(vehicle->GetFumeModel(), fume.Get());

    CMwNodRef<Tunings> list(new Tunings);
    // Setting a list moves ownership: the new list's owner becomes the vehicle. Setting none
    // clears that owner again.
    EXPECT_EQ(MemberSet(*vehicle, Vehicle::Member_Tunings, list.Get()), MwParam_Ok);
    EXPECT_EQ(vehicle->GetTunings(), list.Get());
    EXPECT_EQ(list->GetOwner(), vehicle.Get());
    // Tunings set to none: steps that read the current tuning are skipped.
    EXPECT_EQ(MemberSet(*vehicle, Vehicle::Member_Tunings, nullptr), MwParam_Ok);
    EXPECT_EQ(vehicle->GetCurrentTuning(), nullptr);
    EXPECT_EQ(list->GetOwner(), nullptr);
    // These calls must return without touching a tuning once the list is gone, and the fake engine
    // power reads 0.
    vehicle->SetMaxSpeed(100.f);
    vehicle->UpdateInertiaParams();
    EXPECT_EQ(vehicle->GetFakeEnginePower(), 0.f);
}

// The vehicle's part of a state: byte form, speed, wheel count, wheels.
std::string VehicleState(u8 form, f32 speed, u8 count, f32 length)
{
    std::string bytes;
    bytes.push_back(static_cast<char>(form));
    bytes.append(reinterpret_cast<const char*>(&speed), 4);
    bytes.push_back(static_cast<char>(count));
    for (u8 i = 0; i < count; ++i)
    {
        const f32 reals[3] = {length, 1.f, 0.5f};
        const u32 contact = 1;
        const u16 material = 6;
        bytes.append(reinterpret_cast<const char*>(reals), 12);
        bytes.append(reinterpret_cast<const char*>(&contact), 4);
        bytes.append(reinterpret_cast<const char*>(&material), 2);
    }
    return bytes;
}

TEST_F(CVehicleTest, StateStreamConsumesEveryWheelRecord)
{
    CMwNodRef<Vehicle> writer(new Vehicle);
    AddWheel(*writer, 0.3f, true).m_SpinAngle = 2.f;
    AddWheel(*writer, 0.3f, true);
    CClassicBufferMemory written;
    writer->WriteState(written, false);
    // Whatever WriteState puts before the vehicle's 42 bytes for two wheels is the mobil part; its
    // length is reused as the prefix of the hand-built records.
    const u32 mobilBytes = written.GetSize() - (1 + 4 + 1 + 2 * 18);

    CMwNodRef<Vehicle> reader(new Vehicle);
    AddWheel(*reader, 0.3f, true);
    AddWheel(*reader, 0.3f, true);
    written.Rewind();
    // A slot argument of 0 fills state entry 1, which is why wheel 0's m_States[1] carries the
    // spin angle.
    reader->ReadState(written, 0, 0);
    EXPECT_EQ(reader->GetWheel(0).m_States[1].m_SpinAngle, 2.f);
    // The written bytes are consumed in full, so both wheel records were read.
    EXPECT_EQ(written.GetRemaining(), 0u);

    // Wrong wheel count: records read past, not stored; the next record follows.
    CClassicBufferMemory wrong;
    std::string prefix(reinterpret_cast<const char*>(written.GetData()), mobilBytes);
    const std::string first = prefix + VehicleState(0, 9.f, 3, 0.25f);
    const std::string second = prefix + VehicleState(0, 4.f, 2, 0.75f);
    wrong.Write(first.data(), static_cast<u32>(first.size()));
    wrong.Write(second.data(), static_cast<u32>(second.size()));
    wrong.Rewind();
    reader->ReadState(wrong, 0, 0);
    // The record lists 3 wheels against the reader's 2. The speed lands in entry 1, but the
    // absorber length stays 0, and all 3 × 18 bytes are skipped so the second record starts where
    // expected.
    EXPECT_EQ(reader->m_StateSpeed[1], 9.f);
    EXPECT_EQ(reader->GetWheel(0).m_StateAbsorberLength[1], 0.f);
    // A slot argument of 1 fills entry 0, and a matching wheel count stores every wheel field.
    reader->ReadState(wrong, 1, 0);
    EXPECT_EQ(reader->m_StateSpeed[0], 4.f);
    EXPECT_EQ(reader->GetWheel(1).m_StateAbsorberLength[0], 0.75f);
    EXPECT_EQ(reader->GetWheel(1).m_States[0].m_ContactMaterial, 6u);

    // An unknown form or a short stream throws, the state unchanged.
    for (const std::string& bad : {prefix + VehicleState(1, 5.f, 2, 0.5f),
                                   (prefix + VehicleState(0, 5.f, 2, 0.5f)).substr(0, mobilBytes + 20)})
    {
        CClassicBufferMemory stream;
        stream.Write(bad.data(), static_cast<u32>(bad.size()));
        stream.Rewind();
        EXPECT_THROW(reader->ReadState(stream, 0, 0), CClassicBufferException);
        // The values from the earlier wrong-count read are still held, so nothing is stored before
        // a record is fully read.
        EXPECT_EQ(reader->m_StateSpeed[1], 9.f);
        EXPECT_EQ(reader->GetWheel(0).m_StateAbsorberLength[1], 0.f);
    }
}

TEST_F(CVehicleTest, WheelChunkRoundTripAndCountChecks)
{
    CMwNodRef<Vehicle> vehicle(new Vehicle);
    Vehicle::SWheel& wheel = AddWheel(*vehicle, 0.3f, true);
    wheel.m_WheelId = MwId::CreateFromName("WheelFrontLeft");
    wheel.m_Kind = Vehicle::EWheelKind_Absorber;
    // Chunk ClassId + 1 is written on its own and read into a fresh vehicle. That vehicle becomes
    // each wheel's owner.
    const std::string bytes = ChunkBytes(*vehicle, Vehicle::ClassId + 1);
    CMwNodRef<Vehicle> back(new Vehicle);
    CClassicArchive ar;
    ReadChunk(ar, *back, Vehicle::ClassId + 1, bytes);
    ASSERT_EQ(back->GetWheelCount(), 1u);
    EXPECT_EQ(back->GetWheel(0).m_Kind, 1u);
    EXPECT_EQ(back->GetWheel(0).m_IsDriven, 1u);
    EXPECT_EQ(back->GetWheel(0).m_Owner, back.Get());

    for (const u32 count : {256u, 3u})
    {
        std::string damaged(reinterpret_cast<const char*>(&count), 4);
        damaged += std::string(8, '\0');
        CClassicArchive read;
        // Each count is followed by only eight zero bytes, and neither is accepted. The vehicle
        // keeps its one wheel after the throw.
        EXPECT_THROW(ReadChunk(read, *back, Vehicle::ClassId, damaged), CClassicBufferException) << count;
        EXPECT_EQ(back->GetWheelCount(), 1u);
    }
}
} // namespace
