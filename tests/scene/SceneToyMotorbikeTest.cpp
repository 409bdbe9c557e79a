/*
 * Tests for the motorbike toy and its environment materials, in the order the data flows. The
 * plain state record and the engine curve are checked first, on their own. Then the class is
 * checked: its metadata, its defaults before and after it first enters a scene sector, its
 * members' unit conversion and class checks, and its binding to a solid. Last come the archive
 * chunks and the material sounds. The reference tests load by index through a
 * CMotorbikeRefArchive, where word 0 is a null and index n names m_Nods[n - 1].
 */
#include "scene/toys/SceneToyMotorbike.h"
#include "SceneTestUtil.h"
#include "SceneToyMotorbikeTestUtil.h"
#include "anim/FuncKeysSkel.h"
#include "anim/FuncSkelValues.h"
#include "audio/PlugSound.h"
#include "boat/BoatArchiveTestUtil.h"
#include "foundation/FuzzSeed.h"
#include "hms/HmsContact.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsZone.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneMotorbikeEnvMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
using Bike = CSceneToyMotorbike;
using Material = CSceneMotorbikeEnvMaterial;
// Pi to single precision, used to check the speed-to-RPM and degree-to-radian conversions below.
constexpr f32 BikePi = 3.14159265f;

// ---------------------------------------------------------------- state record

TEST(CMotorbikeState, WritesEveryFieldAtItsOffsetAndReadsItBack)
{
    // Each field gets a distinct value, so a field written at the wrong offset shows up as a
    // mismatch.
    MotorbikeState state;
    state.m_Reserved = 0x01020304;
    state.m_GroundMaterial = 5;
    state.m_WallMaterial = 6;
    state.m_Lean = 0.25f;
    state.m_Airborne = 0.5f;
    state.m_ForwardSpeed = 20.f;
    state.m_EngineSpeed = 900.f;
    state.m_Brake = 0.75f;
    // The nine rotation entries get 10 to 18, which lie between the brake at offset 28 and the
    // translation at 68.
    for (u32 k = 0; k < 9; ++k)
        state.m_Location.m_Rot.m[k] = 10.f + static_cast<f32>(k);
    state.m_Location.m_Trans = GmVec3{19.f, 20.f, 21.f};
    state.m_GroundNormal = GmVec3{22.f, 23.f, 24.f};
    state.m_GroundPoint = GmVec3{25.f, 26.f, 27.f};
    state.m_FrontWheelAngle = 28.f;
    state.m_BackWheelAngle = 29.f;
    // The test expects these two flags together to be written as the word 0xA at offset 112.
    state.m_Flags = MotorbikeState::Flag_Skidding | MotorbikeState::Flag_Wheeling;

    CClassicBufferMemory stream;
    state.Write(stream);
    // 29 four-byte words: reserved, two materials, five reals, nine rotation entries, three
    // vectors of three and two wheel angles, then the flags, so 29 × 4 = 116.
    ASSERT_EQ(stream.GetSize(), 116u);
    const u8* bytes = static_cast<const u8*>(stream.GetData());
    // Builds the word from its bytes in little-endian order, so the check does not depend on the
    // host's byte order.
    const auto u32At = [bytes](u32 offset)
    {
        return static_cast<u32>(bytes[offset]) | static_cast<u32>(bytes[offset + 1]) << 8 |
               static_cast<u32>(bytes[offset + 2]) << 16 | static_cast<u32>(bytes[offset + 3]) << 24;
    };
    // Copies the bits with memcpy rather than a pointer cast, which keeps the reinterpretation
    // within the language rules.
    const auto f32At = [&](u32 offset)
    {
        const u32 bits = u32At(offset);
        f32 value;
        std::memcpy(&value, &bits, 4);
        return value;
    };
    // The low byte of 0x01020304 coming first proves the byte order.
    EXPECT_EQ(bytes[0], 0x04); // little-endian
    EXPECT_EQ(u32At(0), 0x01020304u);
    EXPECT_EQ(u32At(4), 5u);
    EXPECT_EQ(u32At(8), 6u);
    const std::pair<u32, f32> reals[] = {
        {12, 0.25f}, {16, 0.5f}, {20, 20.f}, {24, 900.f}, {28, 0.75f}, {68, 19.f},  {72, 20.f},  {76, 21.f},
        {80, 22.f},  {84, 23.f}, {88, 24.f}, {92, 25.f},  {96, 26.f},  {100, 27.f}, {104, 28.f}, {108, 29.f}};
    for (const auto& [offset, value] : reals)
        EXPECT_EQ(f32At(offset), value) << offset;
    // The rotation fills offsets 32 to 64, one real every four bytes.
    for (u32 k = 0; k < 9; ++k)
        EXPECT_EQ(f32At(32 + 4 * k), 10.f + static_cast<f32>(k)) << k;
    EXPECT_EQ(u32At(112), 0xAu);

    // The stream must be rewound, or Read would start at the end. The 16 passed to Read is the
    // size of the material table.
    stream.Rewind();
    MotorbikeState back;
    back.Read(stream, 16);
    // A byte-for-byte compare shows that the round trip loses nothing in any field.
    EXPECT_EQ(std::memcmp(&back, &state, sizeof(state)), 0);
}

TEST(CMotorbikeState, ReadClearsUnknownFlagsAndMaterialsAndFailsWholeOnAShortStream)
{
    MotorbikeState state;
    // Valid indices run 0 to 15, so 16 is read back as 0, while 3 below is kept.
    state.m_GroundMaterial = 16; // past a table of 16
    state.m_WallMaterial = 3;
    // Only the low four bits survive the read, so 0xFFFFFFF5 comes back as 0x5.
    state.m_Flags = 0xFFFFFFF5u;
    CClassicBufferMemory stream;
    state.Write(stream);
    stream.Rewind();
    MotorbikeState back;
    back.Read(stream, 16);
    EXPECT_EQ(back.m_GroundMaterial, 0u);
    EXPECT_EQ(back.m_WallMaterial, 3u);
    EXPECT_EQ(back.m_Flags, 0x5u);

    CClassicBufferMemory shortStream;
    // One byte short of the 116-byte record.
    shortStream.Write(stream.GetData(), 115);
    shortStream.Rewind();
    MotorbikeState kept;
    kept.m_Lean = 1.5f;
    EXPECT_THROW(kept.Read(shortStream, 16), CClassicBufferException);
    // The failed read leaves the target as it was, and the stream goes back to position 0, so the
    // read is all or nothing.
    EXPECT_EQ(kept.m_Lean, 1.5f);
    EXPECT_EQ(shortStream.GetPosition(), 0u);
}

// ---------------------------------------------------------------- engine curve

TEST(CMotorbikeEngine, NewEngineIsFixedAtZeroAndCurvesPassThroughTheValue)
{
    MotorbikeEngine engine;
    EXPECT_EQ(engine.m_Mode, MotorbikeEngine::Mode_Fixed);
    EXPECT_EQ(engine.GetValue(), 0.f);
    // RPMMax is set first so that 400 falls inside the range and is not clamped.
    engine.m_RPMMax = 1000.f;
    engine.SetValue(400.f);
    EXPECT_EQ(engine.GetValue(), 400.f);
    // A mode change must not make the value jump. The tolerance of 0.05 allows for the curve being
    // recomputed.
    engine.SetMode(MotorbikeEngine::Mode_Rising);
    EXPECT_NEAR(engine.GetValue(), 400.f, 0.05f);
    engine.SetMode(MotorbikeEngine::Mode_Falling);
    EXPECT_NEAR(engine.GetValue(), 400.f, 0.05f);
    // Falling at decay rate -1/3 per s: at 0 after RPMDecDuration.
    for (int i = 0; i < 300; ++i)
        engine.Step(0.01f);
    // 300 steps of 10 ms make 3 s, which at 1/3 per s takes the curve time down by a whole unit.
    EXPECT_NEAR(engine.GetValue(), 0.f, 1.f);
    engine.SetValue(5000.f); // clamped to RPMMax
    EXPECT_NEAR(engine.GetValue(), 1000.f, 0.1f);

    // A zero RPMMax or RPMCoef keeps the curve where it is, finite.
    for (const auto& [max, coef] : {std::pair{0.f, 0.175f}, std::pair{1000.f, 0.f}})
    {
        MotorbikeEngine broken;
        broken.m_RPMMax = max;
        broken.m_RPMCoef = coef;
        broken.SetValue(300.f);
        broken.SetMode(MotorbikeEngine::Mode_Rising);
        broken.Step(0.01f);
        EXPECT_TRUE(std::isfinite(broken.GetValue()));
        EXPECT_TRUE(std::isfinite(broken.m_CurveTime));
    }
}

// ---------------------------------------------------------------- class

class CMotorbikeTest : public CSceneFixture
{
};

TEST_F(CMotorbikeTest, ClassRecordCountsAndConstructionDefaults)
{
    CMwNodRef<Bike> bike(new Bike);
    // Checks the class identity and that the class is registered under CSceneToy.
    EXPECT_EQ(bike->GetClassId(), 0x0A05F000u);
    EXPECT_STREQ(Bike::s_MwClassInfo.GetName(), "CSceneToyMotorbike");
    EXPECT_EQ(Bike::s_MwClassInfo.GetParent(), &CSceneToy::s_MwClassInfo);
    EXPECT_EQ(bike->GetMemberCount(), 98u);
    EXPECT_EQ(bike->GetChunkCount(), 21u);
    EXPECT_EQ(bike->GetMaterialCount(), 16u);
    // Each of the 16 materials is held only by the bike, and slot 0 and slot 1 are different
    // objects.
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(bike->GetMaterial(i)->GetRefCount(), 1u);
    EXPECT_NE(bike->GetMaterial(0), bike->GetMaterial(1));
    // The particle mobils of the effects table, one reference each.
    ASSERT_TRUE(bike->GetFXSparkles() && bike->GetFXWater() && bike->GetFXSkidding());
    EXPECT_EQ(bike->GetFXSparkles()->GetRefCount(), 1u);
    EXPECT_EQ(bike->GetFXSparkles()->m_PartCountBase, 60u);
    EXPECT_EQ(bike->GetFXWater()->m_Col0Alpha, 0.3f);
    EXPECT_EQ(bike->GetFXSkidding()->m_Col0.r, 0.f);
    EXPECT_EQ(bike->GetFXSkidding()->m_Force.y, -3.f);
    EXPECT_EQ(bike->GetFXSkidding()->m_LifeSpanBase, 250u);
    // No built-in files in a test: no environment texture.
    EXPECT_EQ(bike->GetEnvTexture(), nullptr);
    EXPECT_TRUE(bike->IsDefaultsPending());
    EXPECT_EQ(bike->m_IsWallInEnv, 0u); // until the defaults run at the first entry
    EXPECT_EQ(bike->m_FollowNormalSpring.m_Stiffness, 200.f);
    // 2√40 ≈ 12.649.
    EXPECT_NEAR(bike->m_LeanSpring.m_Damping, 2.f * std::sqrt(40.f), 1e-5f);
    // RPMMax is the max speed in m/s × 60 / (2π × wheel radius). 280 km/h is 77.78 m/s, so 4666.67
    // / (2π × 0.6) ≈ 1237.9 turns per minute with the default 0.6 radius.
    EXPECT_NEAR(bike->m_Engine.m_RPMMax, 4666.6665f / (2.f * BikePi * 0.6f), 1e-2f);
    EXPECT_EQ(bike->GetRiderPose()->GetRefCount(), 1u);

    // Names, labels and the enumerations of the member table.
    const struct
    {
        u32 id;
        const char* name;
        const char* label;
    } members[] = {{Bike::Member_MaxSpeed, "MaxSpeed", "MaxSpeed"},
                   {Bike::Member_KeepContactDuration, "KeepContactDuration", "Keep contact duration"},
                   {Bike::Member_EnvMaterials, "EnvMaterials", "Materials"},
                   {Bike::Member_RPMDecWantedVal, "RPMDecWantedVal", "RPM DecWantedVal"},
                   {Bike::Member_InputBrake, "InputBrake", "Brake"},
                   {Bike::Member_IsLowQuality, "IsLowQuality", "Low"},
                   {Bike::Member_TrailRearBreak, "TrailRearBreak", "Trail Break"},
                   {Bike::Member_SoundEngineMaxFreq, "SoundEngineMaxFreq", "EngineMaxFreq"},
                   {Bike::Member_SoundDefaultChafing, "SoundDefaultChafing", "SoundDefaultChafing"}};
    for (const auto& m : members)
    {
        // The class member table is indexed by member id minus ClassId.
        const CMwMemberInfo* info = Bike::s_MwClassInfo.GetMemberTable()[m.id - Bike::ClassId];
        EXPECT_EQ(info->m_MemberId, m.id);
        EXPECT_STREQ(info->m_Name, m.name);
        EXPECT_STREQ(info->m_Label, m.label);
    }
    // Entries 50 and 34 of the 80-entry table are enumerations. Their value names are looked up by
    // position.
    ASSERT_EQ(Bike::s_MwClassInfo.GetMemberCount(), 80u);
    const auto* motoVersion = static_cast<const CMwMemberInfoEnum*>(Bike::s_MwClassInfo.GetMemberTable()[50]);
    ASSERT_EQ(motoVersion->m_ValueCount, 3u);
    EXPECT_STREQ(motoVersion->m_ValueNames[2], "MotoV3");
    const auto* fall = static_cast<const CMwMemberInfoEnum*>(Bike::s_MwClassInfo.GetMemberTable()[34]);
    EXPECT_STREQ(fall->m_ValueNames[3], "SpeedAndAngle");
}

TEST_F(CMotorbikeTest, MembersShowUnitsOnceInASceneAndConvertAsWritten)
{
    CMwNodRef<Bike> bike(new Bike);
    // Entering a sector runs the pending defaults, which is what turns m_IsWallInEnv on.
    m_Sector->AddMobil(bike.Get(), SceneAt(0, 0, 0));
    EXPECT_FALSE(bike->IsDefaultsPending());
    EXPECT_EQ(bike->m_IsWallInEnv, 1u);
    // Members report the UI units: km/h for the speeds, degrees for the angles and 0 to 1 for the
    // strengths.
    const std::pair<u32, f32> shown[] = {{Bike::Member_MaxSpeed, 280.f},
                                         {Bike::Member_Acceleration, 0.5f},
                                         {Bike::Member_Steer, 0.5f},
                                         {Bike::Member_AirControl, 0.5f},
                                         {Bike::Member_GroundToleranceAngle, 30.f},
                                         {Bike::Member_FallAngleThreshold, 30.f},
                                         {Bike::Member_FallSpeedThreshold, 50.f},
                                         {Bike::Member_BumpSlowing, 0.1f},
                                         {Bike::Member_Brake, 0.5f}};
    for (const auto& [id, value] : shown)
        EXPECT_NEAR(MemberGet<f32>(*bike, id), value, 1e-3f) << std::hex << id;

    const f32 kmh = 180.f;
    // 180 km/h is stored as 180 / 3.6 = 50 m/s, and RPMMax is derived again from the new speed: 50
    // × 60 / (2π r).
    EXPECT_EQ(MemberSet(*bike, Bike::Member_MaxSpeed, &kmh), MwParam_Ok);
    EXPECT_NEAR(bike->m_MaxSpeed, 50.f, 1e-4f);
    EXPECT_NEAR(bike->m_Engine.m_RPMMax, 3000.f / (2.f * BikePi * bike->m_BackWheelRadius), 1e-2f);
    const f32 one = 1.f;
    // Setting the Acceleration strength to 1 stores an RPMCoef of 0.3, and the RPMCoef member
    // reads that same field back.
    EXPECT_EQ(MemberSet(*bike, Bike::Member_Acceleration, &one), MwParam_Ok);
    EXPECT_NEAR(bike->m_Engine.m_RPMCoef, 0.3f, 1e-6f);
    EXPECT_NEAR(MemberGet<f32>(*bike, Bike::Member_RPMCoef), 0.3f, 1e-6f);
    EXPECT_EQ(MemberSet(*bike, Bike::Member_Steer, &one), MwParam_Ok);
    EXPECT_NEAR(bike->m_SteerStrength, 1.2f, 1e-6f);
    EXPECT_EQ(MemberSet(*bike, Bike::Member_AirControl, &one), MwParam_Ok);
    EXPECT_EQ(bike->m_AirControlForce, 1500.f);
    const f32 degrees = 45.f;
    // 45° becomes π/4 ≈ 0.7854 rad.
    EXPECT_EQ(MemberSet(*bike, Bike::Member_GroundToleranceAngle, &degrees), MwParam_Ok);
    EXPECT_NEAR(bike->m_GroundToleranceAngle, BikePi / 4.f, 1e-6f);
    // The fall speed threshold uses the same km/h conversion as MaxSpeed.
    EXPECT_EQ(MemberSet(*bike, Bike::Member_FallSpeedThreshold, &kmh), MwParam_Ok);
    EXPECT_NEAR(bike->m_FallSpeedThreshold, 50.f, 1e-4f);

    // Tuning set after the first entry stays on the next one.
    bike->Detach();
    m_Sector->AddMobil(bike.Get(), SceneAt(0, 0, 0));
    // The second entry does not run the defaults again, and it still sets up the physics item with
    // a point dynamic, collision group 3 and contact interest 2.
    EXPECT_NEAR(bike->m_MaxSpeed, 50.f, 1e-4f);
    EXPECT_EQ(bike->GetItem()->GetDynamicType(), static_cast<u32>(EHmsDynamicType_Point));
    EXPECT_EQ(bike->GetItem()->GetCollisionGroup(), 3u);
    EXPECT_EQ(bike->GetItem()->GetContactInterest(), 2u);
    bike->Detach();
}

TEST_F(CMotorbikeTest, NodeMembersTakeTheirClassOnly)
{
    CMwNodRef<Bike> bike(new Bike);
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    CMwNodRef<CFuncSkelValues> pose(new CFuncSkelValues);
    CMwNodRef<CFuncKeysSkel> trick(new CFuncKeysSkel);
    // The bike takes its own reference, so the count goes from 1 to 2.
    EXPECT_EQ(MemberSet(*bike, Bike::Member_SoundImpact, sound.Get()), MwParam_Ok);
    EXPECT_EQ(bike->GetSound(Bike::Sound_Impact), sound.Get());
    EXPECT_EQ(sound->GetRefCount(), 2u);
    // A node of the wrong class is refused, and the previous sound is kept.
    EXPECT_NE(MemberSet(*bike, Bike::Member_SoundImpact, pose.Get()), MwParam_Ok);
    EXPECT_EQ(bike->GetSound(Bike::Sound_Impact), sound.Get());
    EXPECT_NE(MemberSet(*bike, Bike::Member_StandardPose, sound.Get()), MwParam_Ok);
    EXPECT_EQ(MemberSet(*bike, Bike::Member_StandardPose, pose.Get()), MwParam_Ok);
    // A refused effect leaves the built-in water particles in place.
    EXPECT_NE(MemberSet(*bike, Bike::Member_FXWater, pose.Get()), MwParam_Ok);
    EXPECT_NE(bike->GetFXWater(), nullptr);
    EXPECT_NE(MemberSet(*bike, Bike::Member_TrailRearBreak, pose.Get()), MwParam_Ok);
    // Material slots are addressed by index. Only a material is accepted, and it replaces the
    // default in slot 3.
    EXPECT_NE(MemberSet(*bike, Bike::Member_EnvMaterials, pose.Get(), {0}), MwParam_Ok);
    CMwNodRef<Material> material(new Material);
    EXPECT_EQ(MemberSet(*bike, Bike::Member_EnvMaterials, material.Get(), {3}), MwParam_Ok);
    EXPECT_EQ(bike->GetMaterial(3), material.Get());

    // Tricks: added, the current index set below the count only, removed.
    CMwMemberPath add;
    add.SetFromMemberIds({Bike::Member_TricksKeys});
    // The tricks list accepts only CFuncKeysSkel nodes, so the pose is refused.
    EXPECT_NE(bike->ParamAdd(&add, pose.Get()), MwParam_Ok);
    CMwMemberPath add2;
    add2.SetFromMemberIds({Bike::Member_TricksKeys});
    EXPECT_EQ(bike->ParamAdd(&add2, trick.Get()), MwParam_Ok);
    EXPECT_EQ(bike->GetTrickCount(), 1u);
    const u32 index = 1;
    // With one trick, index 1 is out of range. The set still returns Ok, but the index stays at 0.
    EXPECT_EQ(MemberSet(*bike, Bike::Member_CurrentTrickIndex, &index), MwParam_Ok);
    EXPECT_EQ(bike->m_CurrentTrickIndex, 0u);
    CMwMemberPath sub;
    sub.SetFromMemberIds({Bike::Member_TricksKeys});
    const u32 first = 0;
    // Removing trick 0 drops the bike's reference, so the trick's count returns to 1.
    EXPECT_EQ(bike->ParamSub(&sub, &first), MwParam_Ok);
    EXPECT_EQ(bike->GetTrickCount(), 0u);
    EXPECT_EQ(trick->GetRefCount(), 1u);
}

TEST_F(CMotorbikeTest, LowQualityChangesOnlyOnAChange)
{
    CMwNodRef<Bike> bike(new Bike);
    // A shadow count of 5 marks whether the first set changes anything.
    bike->GetItem()->SetCountShadowTexCasted(5, false);
    const u32 off = 0;
    EXPECT_EQ(MemberSet(*bike, Bike::Member_IsLowQuality, &off), MwParam_Ok);
    EXPECT_EQ(bike->GetItem()->GetCountShadowTexCasted(), 5u); // unchanged: nothing done
    const u32 on = 1;
    // Turning low quality on removes shadow casting and the rear brake trail.
    EXPECT_EQ(MemberSet(*bike, Bike::Member_IsLowQuality, &on), MwParam_Ok);
    EXPECT_EQ(bike->GetItem()->GetCountShadowTexCasted(), 0u);
    EXPECT_EQ(bike->GetTrailRearBreak(), nullptr);
    // Turning it off restores the default shadow count of 2 and self shadowing, not the earlier 5.
    EXPECT_EQ(MemberSet(*bike, Bike::Member_IsLowQuality, &off), MwParam_Ok);
    EXPECT_EQ(bike->GetItem()->GetCountShadowTexCasted(), 2u);
    EXPECT_TRUE(bike->GetItem()->GetCanSelfShadow());
}

TEST_F(CMotorbikeTest, BindsTheWheelSpheresAndThePivot)
{
    CMwNodRef<Bike> bike(new Bike);
    // The wheel spheres of the solid are found and give the wheel radius, the centres, the front
    // ground point and the steer pivot.
    bike->SetSolid(CMwNodRef<CPlugSolid>(NewMotorbikeSolid(0.35f, 150.f)).Get());
    ASSERT_NE(bike->m_FrontSphereNode, nullptr);
    ASSERT_NE(bike->m_BackSphereNode, nullptr);
    EXPECT_EQ(bike->m_FrontWheelRadius, 0.35f);
    // The back wheel centre sits one radius above the ground, at z = -0.7.
    EXPECT_EQ(bike->m_BackWheelCentre, (GmVec3{0.f, 0.35f, -0.7f}));
    EXPECT_EQ(bike->m_FrontGroundPoint, (GmVec3{0.f, 0.f, 0.7f}));
    EXPECT_EQ(bike->m_SteerPivot, (GmVec3{0.f, 0.f, 0.f}));
    const auto* surface = static_cast<const CPlugSurfaceGeom*>(bike->m_FrontSphereNode->GetSurface());
    // The front sphere's surface material word is 10.
    EXPECT_EQ(surface->GetMaterialWord(), 10u);
    EXPECT_TRUE(bike->GetItem()->GetSolid()->GetTree()->UsesLocation());
    EXPECT_EQ(bike->m_HandleBarNode, nullptr); // missing: left null

    // Without the spheres the radius stays 0.6.
    bike->SetSolid(CMwNodRef<CPlugSolid>(NewSolid(new CPlugTree, 10.f)).Get());
    EXPECT_EQ(bike->m_FrontSphereNode, nullptr);
    EXPECT_EQ(bike->m_FrontWheelRadius, 0.6f);
}

// ---------------------------------------------------------------- chunks

class CMotorbikeArchiveTest : public CBoatArchiveTest
{
};

TEST_F(CMotorbikeArchiveTest, SavesThreeChunksAndLoadsPosesTricksMaterialsAndSoundsBack)
{
    const u32 own[] = {0, 1, 2, 3, 4, 5, 6, 7};
    CMwNodRef<Bike> bike(new Bike);
    for (u32 n : own)
        EXPECT_EQ((bike->GetChunkFlags(Bike::ClassId + n) & 2u) != 0, n == 2 || n == 6 || n == 7) << n;

    CMwNodRef<CFuncSkelValues> standard(new CFuncSkelValues);
    CMwNodRef<CFuncSkelValues> left(new CFuncSkelValues);
    CMwNodRef<CFuncKeysSkel> trick(new CFuncKeysSkel);
    CMwNodRef<CPlugSound> engine(new CPlugSound);
    bike->SetPose(Bike::Member_StandardPose, standard.Get());
    bike->SetPose(Bike::Member_FullLeftPose, left.Get());
    bike->AddTrick(trick.Get());
    bike->SetSound(Bike::Sound_Engine, engine.Get());
    bike->GetMaterial(2)->m_Grip = 0.25f;
    // Material 2 points to the same sound as the engine, to check that the shared reference
    // survives the archive as one node.
    bike->GetMaterial(2)->SetSoundGround(engine.Get());
    bike->m_MaxSpeed = 10.f; // tuning is not archived

    const CMwNodRef<CMwNod> back = Load(Save(bike.Get()));
    ASSERT_TRUE(back && back->IsKindOf(Bike::ClassId));
    auto& loaded = static_cast<Bike&>(*back);
    ASSERT_NE(loaded.GetPose(Bike::Member_StandardPose), nullptr);
    EXPECT_NE(loaded.GetPose(Bike::Member_FullLeftPose), nullptr);
    EXPECT_EQ(loaded.GetPose(Bike::Member_FullRightPose), nullptr);
    // A full-stand pose that was never set comes back as the standard pose.
    EXPECT_EQ(loaded.GetPose(Bike::Member_FullStandPose), loaded.GetPose(Bike::Member_StandardPose));
    EXPECT_EQ(loaded.GetTrickCount(), 1u);
    ASSERT_NE(loaded.GetSound(Bike::Sound_Engine), nullptr);
    EXPECT_EQ(loaded.GetSound(Bike::Sound_Impact), nullptr);
    EXPECT_EQ(loaded.GetMaterialCount(), 16u);
    EXPECT_EQ(loaded.GetMaterial(2)->m_Grip, 0.25f);
    EXPECT_EQ(loaded.GetMaterial(2)->GetSoundGround(), loaded.GetSound(Bike::Sound_Engine));
    // 280 km/h / 3.6 = 77.78 m/s, the default, because the 10 set above is not saved.
    EXPECT_NEAR(loaded.m_MaxSpeed, 77.777779f, 1e-4f);
    EXPECT_NE(loaded.GetLeanPose(), nullptr); // made at load
}

TEST_F(CMotorbikeArchiveTest, MaterialAndSoundChunksKeepWhatFitsAndReleaseTheRest)
{
    CMwNodRef<Bike> bike(new Bike);
    std::vector<CMwNodRef<Material>> materials;
    for (int k = 0; k < 18; ++k)
        materials.emplace_back(new Material);
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    CMotorbikeRefArchive ar;
    for (auto& material : materials)
        ar.m_Nods.push_back(material.Get());
    ar.m_Nods.push_back(sound.Get()); // index 19

    // Kept so that the test can show a null reference leaves the default in place.
    Material* defaultOne = bike->GetMaterial(1);
    CClassicBufferMemory stream;
    // 18 references: the first, a null, a sound, then materials 4 to 18.
    MotorbikePutWords(stream, {18, 1, 0, 19, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    MotorbikePutWords(stream, {0xDEADBEEF}); // the next chunk's first word
    ar.OpenRead(&stream);
    bike->ArchiveChunk(ar, Bike::ClassId + 2);
    u32 next = 0;
    // Reading the marker right after the chunk proves that the two surplus references were still
    // consumed.
    ar.ReadNat32(&next);
    ar.CloseRead();
    EXPECT_EQ(next, 0xDEADBEEFu); // every reference read
    EXPECT_EQ(bike->GetMaterial(0), materials[0].Get());
    EXPECT_EQ(bike->GetMaterial(1), defaultOne); // a null leaves the material
    EXPECT_NE(bike->GetMaterial(2), nullptr);    // so does a node of another class
    EXPECT_EQ(bike->GetMaterial(15), materials[15].Get());
    EXPECT_EQ(bike->GetMaterialCount(), 16u);
    // The surplus materials are read and released, so only the test's own reference is left.
    EXPECT_EQ(materials[16]->GetRefCount(), 1u); // past the table: released
    EXPECT_EQ(materials[17]->GetRefCount(), 1u);

    // Eleven sounds: nine kept, two read and released; a material is no sound.
    CClassicBufferMemory sounds;
    // After the count come positions 0 to 10. Position 0 is the sound, for Engine. Position 1 is a
    // material, refused, which leaves Jumping null. Position 8 is the sound again, for
    // DefaultChafing, and positions 9 and 10 are dropped.
    MotorbikePutWords(sounds, {11, 19, 1, 0, 0, 0, 0, 0, 0, 19, 19, 19, 0xCAFE});
    ar.OpenRead(&sounds);
    bike->ArchiveChunk(ar, Bike::ClassId + 7);
    ar.ReadNat32(&next);
    ar.CloseRead();
    EXPECT_EQ(next, 0xCAFEu);
    EXPECT_EQ(bike->GetSound(Bike::Sound_Engine), sound.Get());
    EXPECT_EQ(bike->GetSound(Bike::Sound_Jumping), nullptr);
    EXPECT_EQ(bike->GetSound(Bike::Sound_DefaultChafing), sound.Get());
    // Three references: the test's own, the engine slot's and the default chafing slot's.
    EXPECT_EQ(sound->GetRefCount(), 3u);

    // A count beyond the bytes left fails the read.
    CClassicBufferMemory huge;
    // 2^30 references cannot fit in the single word that follows, so the read throws.
    MotorbikePutWords(huge, {0x40000000, 1});
    ar.OpenRead(&huge);
    EXPECT_THROW(bike->ArchiveChunk(ar, Bike::ClassId + 2), CClassicBufferException);
    ar.CloseRead();
}

TEST_F(CMotorbikeArchiveTest, MaterialChunksOldAndNew)
{
    CMwNodRef<CPlugSound> ground(new CPlugSound);
    CMotorbikeRefArchive ar;
    ar.m_Nods.push_back(ground.Get());

    CMwNodRef<Material> material(new Material);
    // A material has 7 members and 5 chunks. Chunks +3 and +1 have flags 3 and 1, and m_Reserved
    // starts at 0.3.
    EXPECT_EQ(material->GetMemberCount(), 7u);
    EXPECT_EQ(material->GetChunkCount(), 5u);
    EXPECT_EQ(material->GetChunkFlags(Material::ClassId + 3), 3u);
    EXPECT_EQ(material->GetChunkFlags(Material::ClassId + 1), 1u);
    EXPECT_EQ(material->m_Reserved, 0.3f);

    // Count 1: a ground sound, no skidding or chafing sound.
    CClassicBufferMemory stream;
    // Chunk +3 holds grip, bump and linear slowing as reals, then a sound count and that many
    // references.
    const f32 reals[3] = {0.5f, 0.25f, 2.f};
    stream.Write(reals, sizeof(reals));
    // A count of 1 followed by index 1 fills only the ground sound.
    MotorbikePutWords(stream, {1, 1});
    ar.OpenRead(&stream);
    material->ArchiveChunk(ar, Material::ClassId + 3);
    ar.CloseRead();
    EXPECT_EQ(material->GetSoundGround(), ground.Get());
    EXPECT_EQ(material->GetSoundSkidding(), nullptr);
    EXPECT_EQ(material->GetSoundChafing(), nullptr);
    EXPECT_EQ(material->m_LinearSlowing, 2.f);
    EXPECT_EQ(ground->GetRefCount(), 2u);

    // The old chunk: grip and bump only, slowing keeps its default.
    CMwNodRef<Material> old(new Material);
    CClassicBufferMemory oldStream;
    // The old chunk 0 reads only 8 bytes, the first two reals.
    oldStream.Write(reals, 8);
    ar.OpenRead(&oldStream);
    old->ArchiveChunk(ar, Material::ClassId);
    ar.CloseRead();
    EXPECT_EQ(old->m_Grip, 0.5f);
    EXPECT_EQ(old->m_Bump, 0.25f);
    EXPECT_EQ(old->m_LinearSlowing, 1.f);

    // Written: three reals, 3, the three sounds.
    CClassicBufferMemory written;
    ar.OpenWrite(&written);
    material->ArchiveChunk(ar, Material::ClassId + 3);
    ar.CloseWrite();
    // Seven words: three reals, the count 3, then the ground, skidding and chafing references,
    // written as 1, 0 and 0.
    ASSERT_EQ(written.GetSize(), 28u);
    u32 words[7];
    std::memcpy(words, written.GetData(), 28);
    EXPECT_EQ(words[3], 3u);
    EXPECT_EQ(words[4], 1u);
    EXPECT_EQ(words[5], 0u);
}

TEST_F(CMotorbikeTest, MaterialSoundsNeedAPortAndTakeOneReferenceEach)
{
    CMwNodRef<Material> material(new Material);
    // Without an audio port nothing is acquired. With a port but no sounds, no instance is made
    // either.
    material->AcquireSounds(); // no port: nothing
    EXPECT_EQ(material->GetGroundInstance(), nullptr);
    CSceneAudioPort port(false);
    material->AcquireSounds(); // no sounds: no instance
    EXPECT_EQ(material->GetGroundInstance(), nullptr);
    EXPECT_EQ(material->GetSkiddingInstance(), nullptr);
    EXPECT_EQ(material->GetChafingInstance(), nullptr);

    CMwNodRef<CPlugSound> sound(new CPlugSound);
    // A non-sound node is refused with false.
    EXPECT_FALSE(material->SetSoundChafing(CMwNodRef<Material>(new Material).Get()));
    EXPECT_TRUE(material->SetSoundChafing(sound.Get()));
    material->AcquireSounds();
    CPlugSound* instance = material->GetChafingInstance();
    ASSERT_NE(instance, nullptr);
    // Acquiring makes a separate instance of the chafing sound with 3D type 2, and the unset
    // ground sound still gets no instance.
    EXPECT_NE(instance, sound.Get());
    EXPECT_EQ(instance->GetType3d(), 2u);
    EXPECT_EQ(material->GetGroundInstance(), nullptr);
    const u32 held = instance->GetRefCount();
    CMwNodRef<CPlugSound> keep(instance);
    material->ReleaseSounds();
    EXPECT_EQ(material->GetChafingInstance(), nullptr);
    // held is counted before keep adds one. Coming back to held after the release shows that the
    // material dropped exactly its own one reference.
    EXPECT_EQ(instance->GetRefCount(), held);
}
} // namespace
