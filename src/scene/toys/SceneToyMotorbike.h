// CSceneToyMotorbike: a motorbike with its rider. Its item's dynamic body is
// moved by the rigid-body zone; the bike's own simulation step (StepPhysics,
// timed buffer 133, before the rigid-body step) reads the body's state and
// the contacts of its main placement, keeps the engine curve, the ground
// and wall bookkeeping, the skid, wheelie, fall and impact detection, moves
// the body where the bike steers, leans or stops sideways, and builds the
// next MotorbikeState for the display and sound steps. The step's forces are
// handed to the body by the item's force callback in each sub-step of the
// rigid-body step that follows (the zone resets the force sum before it
// calls the callback); impulses and velocity changes act at once.
//
// The solid carries named nodes: the wheels ("WheelFront", "WheelBack"),
// their collision spheres ("Sphere01" front, "Sphere02" back), "HandleBar",
// the rider "ROGUE", the lights ("FrontWheelLight", "BackWheelLight",
// "BrakeLight", "(1) "). A missing node leaves its binding null; a missing
// sphere keeps the radius 0.6.
//
// Speeds are stored in m/s and shown in km/h by the members, angles stored
// in radians and shown in degrees. The tuning values are not archived: the
// first entry into a scene sets them (SetDefaultTuning); members set after
// that keep their values.
//
// Chunks (ClassId + n): 0 a reference read and dropped; 1 three poses; 2 the
// materials (count, references; a file's materials replace the bike's in
// place, those beyond the table are read and released, a null reference or
// one of another class leaves the material in place); 3 four poses and two
// references read and dropped; 4 a reference read and dropped; 5 one trick;
// 6 four poses, a version (written 10), the tricks; 7 the nine sounds
// (count, references; those beyond nine are read and released). Only 2, 6
// and 7 are written. A reference of the wrong class is dropped; a count
// beyond the bytes left fails the read.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat3.h"
#include "geometry/GmSpringReal.h"
#include "geometry/GmSpringVec3.h"
#include "geometry/GmVec3.h"
#include "scene/SceneToy.h"

class CClassicBuffer;
class CFuncKeysSkel;
class CFuncSkelValues;
class CMotionPlayer;
class CPlugSolid;
class CPlugSound;
class CPlugTree;
class CSceneMobilParticlesFX;
class CSceneMotorbikeEnvMaterial;
class CSceneToyTrail;

// The motorbike's per-step state; also its stream form: 116 bytes,
// little-endian, the fields in this order (the location as 9 rotation then
// 3 translation floats).
struct MotorbikeState
{
    enum : u32
    {
        Flag_OnGround = 1u << 0,
        Flag_Skidding = 1u << 1,
        Flag_BumpDrag = 1u << 2,
        Flag_Wheeling = 1u << 3,
        Flags_Known = 0xFu,
    };
    static constexpr u32 StreamSize = 116;

    u32 m_Reserved = 0;
    u32 m_GroundMaterial = 0; // index into the bike's materials
    u32 m_WallMaterial = 0;
    f32 m_Lean = 0.f;     // rad
    f32 m_Airborne = 0.f; // 0 on the ground, toward 1 in the air
    f32 m_ForwardSpeed = 0.f;
    f32 m_EngineSpeed = 0.f; // rpm of the back wheel
    f32 m_Brake = 0.f;
    GmIso4 m_Location = GmIso4Identity;
    GmVec3 m_GroundNormal{0.f, 1.f, 0.f};
    GmVec3 m_GroundPoint{0.f, 0.f, 0.f};
    f32 m_FrontWheelAngle = 0.f;
    f32 m_BackWheelAngle = 0.f;
    u32 m_Flags = 0;

    bool Has(u32 flag) const { return (m_Flags & flag) != 0; }
    void Set(u32 flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    // The 116 bytes at the stream's position.
    void Write(CClassicBuffer& stream) const;
    // Reads 116 bytes; a short stream throws the stream's exception with the
    // state unchanged. Material indices at or above materialCount become 0
    // and flag bits 4 to 31 are cleared.
    void Read(CClassicBuffer& stream, u32 materialCount);
};
static_assert(sizeof(MotorbikeState) == MotorbikeState::StreamSize, "the state is its 116 stream bytes");

// The engine speed model: a rising curve toward RPMMax while the gas is on,
// a falling one toward 0 otherwise, or a fixed value. A new engine is in
// mode 0 at value 0.
struct MotorbikeEngine
{
    enum EMode : u32
    {
        Mode_Fixed = 0,
        Mode_Rising = 1,
        Mode_Falling = 2,
    };

    f32 m_RPMMax = 1.f;
    f32 m_DecayScale = 0.f;
    f32 m_RPMCoef = 0.175f;
    f32 m_DecayExponent = 0.f;
    f32 m_FixedValue = 0.f;
    f32 m_RiseTimeScale = 2.f;
    f32 m_DecayRate = 0.f;
    f32 m_RPMDecDuration = 3.f; // s
    f32 m_CurveTime = 0.f;
    f32 m_RPMDecWantedVal = 0.8f;
    f32 m_DecaySpeedFactor = 1.f;
    u32 m_Mode = Mode_Fixed;

    f32 GetValue() const;
    // The curve in force made to pass through x (clamped to [0, RPMMax]) at
    // once. When the tuning makes that impossible (a zero RPMMax, RPMCoef,
    // RPMDecDuration, or a wanted value of 1) the curve keeps its values.
    void SetValue(f32 x);
    void SetMode(u32 mode);
    // Moves along the curve by dt s (a step that would leave the time not
    // finite leaves it).
    void Step(f32 dt);
};

class CSceneToyMotorbike : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyMotorbike, 0x0A05F000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneToy, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite}, {ClassId + 3, MwChunk_Read}, {ClassId + 4, MwChunk_Read},
                  {ClassId + 5, MwChunk_Read}, {ClassId + 6, MwChunk_ReadWrite},
                  {ClassId + 7, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_MaxSpeed = ClassId,
        Member_Acceleration,
        Member_Brake,
        Member_Steer,
        Member_AirControl,
        Member_BumpSlowing,
        Member_BumpSlowingDuration,
        Member_KJump,
        Member_AirSlowing,
        Member_KeepContactDuration,
        Member_EnvMaterials,
        Member_RPMMax,
        Member_RPMCoef,
        Member_RPMDecDuration,
        Member_RPMDecWantedVal,
        Member_InputSteerReachMaxDuration,
        Member_SteerRadiusMin,
        Member_SteerRadiusMax,
        Member_ConstrainedSteerRadius,
        Member_WheelingSteerCoef,
        Member_WheelingMaxSpeedCoef,
        Member_SteerPivot,
        Member_MaxXAxisSpeed,
        Member_RoadSteerCoef,
        Member_InputMegaGrip,
        Member_MegaGripForce,
        Member_WheelingThreshold,
        Member_WheelingSpeedThreshold,
        Member_RotationSpeedThreshold,
        Member_GroundToleranceAngle,
        Member_DeclutchingBrakeValue,
        Member_FollowNormalKi,
        Member_FollowNormalKa,
        Member_KInclination,
        Member_FallCondition,
        Member_FallSpeedThreshold,
        Member_FallAngleThreshold,
        Member_FallImpulseSpeedBase,
        Member_FallImpulseSpeedCoef,
        Member_FallImpulseDirUp,
        Member_FallFluidFrictionCoef,
        Member_IsRiderAnimation,
        Member_InputGas,
        Member_InputBrake,
        Member_InputSteer,
        Member_InputDriverLeftRight,
        Member_InputDriverBackFront,
        Member_InputTrick1,
        Member_CurrentTrickIndex,
        Member_GamePlay,
        Member_MotoVersion,
        Member_IsWallInEnv,
        Member_IsLowQuality,
        Member_FXWaterAngle,
        Member_FXWaterSplashPeriod,
        Member_FXWater,
        Member_FXSkiddingSplashPeriod,
        Member_FXSkidding,
        Member_FXSparkles,
        Member_TrailRearBreak,
        Member_ImpactMin,
        Member_ImpactMax,
        Member_StandardPose,
        Member_FullLeftPose,
        Member_FullRightPose,
        Member_FullStandPose,
        Member_TricksKeys,
        Member_EngineLoudness,
        Member_SoundEngineMinFreq,
        Member_SoundEngineMaxFreq,
        Member_ImpactLoudness,
        Member_SoundEngine,
        Member_SoundJumping,
        Member_SoundLanding,
        Member_SoundImpact,
        Member_SoundShot,
        Member_SoundShock,
        Member_SoundDefaultGround,
        Member_SoundDefaultSkidding,
        Member_SoundDefaultChafing,
        Member_End,
    };
    enum EFallCondition : u32
    {
        FallCondition_Never = 0,
        FallCondition_Gas = 1,
        FallCondition_SpeedAndGas = 2,
        FallCondition_SpeedAndAngle = 3,
    };
    enum EGamePlay : u32
    {
        GamePlay_Base = 0,
        GamePlay_Arcade = 1,
    };
    enum EMotoVersion : u32
    {
        MotoVersion_V1 = 0,
        MotoVersion_V2 = 1,
        MotoVersion_V3 = 2,
    };
    // The nine sounds, in member order.
    enum ESound : u32
    {
        Sound_Engine = 0,
        Sound_Jumping,
        Sound_Landing,
        Sound_Impact,
        Sound_Shot,
        Sound_Shock,
        Sound_DefaultGround,
        Sound_DefaultSkidding,
        Sound_DefaultChafing,
        SoundCount,
    };
    // Sound events.
    enum : u32
    {
        SoundEvent_EngineStart = 0,
        SoundEvent_EngineStop = 1,
        SoundEvent_Impact = 9,
    };
    static constexpr u32 PhysicsScheme = 133;
    static constexpr u32 DisplayScheme = 34;
    // The timed scheme whose period a replica blends its states by.
    static constexpr u32 BlendScheme = 131;
    static constexpr u32 TrailScheme = 30;
    // Textures loaded by name.
    static constexpr const char* SparklesTextureFile = "ParticleAdd.Texture.knv";
    static constexpr const char* SmokeTextureFile = "ParticleSmoke.Texture.knv";
    static constexpr const char* TrailTextureFile = "TColorStrip.Texture.Knv";
    static constexpr const char* SkidMarkTextureFile = "TSkidding.Texture.Knv";
    static constexpr u32 DefaultMaterialCount = 16;
    // System file of the environment texture.
    static constexpr u32 EnvTextureSystemFile = 28;
    static constexpr u32 PoseChunkVersion = 10;

    CSceneToyMotorbike();
    // Releases the sounds, particle mobils, mixer entry, poses, texture,
    // trick player and keys, and the materials.
    ~CSceneToyMotorbike() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    void OnLoaded() override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    void SetSolid(CPlugSolid* solid) override;
    void Show() override;
    void Hide() override;

    // Writes the current state's 116 bytes.
    virtual void WriteMotorbikeState(CClassicBuffer& stream);
    // The kind of state ReadStateNow reads: 1.
    virtual u32 GetStateKind();
    // Overrides the mobil's ReadState(stream, slot, time) with the bike's
    // own meaning of the two numbers: with first set, 116 bytes into the
    // previous state, whose rotation goes to the body's first (older) state;
    // otherwise, for kind 1, into the current state, whose rotation goes to
    // the body's second (newer) state, and the sound transitions become
    // pending; any other kind reads nothing. A short stream throws the
    // stream's exception with the states unchanged.
    void ReadState(CClassicBuffer& stream, u32 first, u32 kind) override;
    // ReadState(stream, true, GetStateKind()).
    void ReadStateNow(CClassicBuffer& stream) override;

    // The simulation step (timed buffer 133): the game time and period of the
    // step being run.
    void StepPhysics();
    // The step at game time now (ms) for a period of periodMs.
    void Simulate(u32 now, u32 periodMs);
    // The per-frame display step (buffer 34): a bike that simulates itself
    // while the timed buffers run shows its current state; a replica (a
    // zombie), or any bike while the timed buffers are stopped, shows the
    // blend of its previous and current states at the fraction of the frame
    // time within the period of timed scheme 131 (1 for a period of 0), then
    // plays the sound transitions pending between them once.
    void StepDisplay();
    // Wheels, trick weight, rider pose, environment reflection, lights and
    // the trail and particle effects for the shown state.
    void StepPose(const MotorbikeState& previous, const MotorbikeState& shown, bool transitions);
    // target = the blend of a and b at x: flags bits 0-3 and the three words,
    // the rotation from b; the reals, translation, ground normal and point
    // and the wheel angles linear; flag bit 4 cleared.
    static void InterpolateState(MotorbikeState& target, const MotorbikeState& a, const MotorbikeState& b,
                                 f32 x);
    // The sounds that follow two successive states (rolling, skidding,
    // chafing, engine); transitions start and stop them. Nothing without the
    // game's audio port.
    void StepSounds(const MotorbikeState& previous, const MotorbikeState& shown, bool transitions);
    // 0 engine start, 1 engine stop, 9 impact; others nothing.
    void PlaySoundEvent(u32 event);
    // Each material's missing ground, skidding and chafing sound taken from
    // the bike's default ones.
    void ApplyDefaultSounds();
    // In a sector only: the brake, speed and skid-mark trails that are
    // missing made, activated and added to the sector. DestroyTrails detaches
    // and drops them.
    void CreateTrails();
    void DestroyTrails();
    // Binds the trick player to a trick (made with its skeleton track on the
    // first trick); none drops the player. The same keys change nothing.
    void SetTrick(CFuncKeysSkel* trick);
    bool IsTrickPlaying() const;
    CMotionPlayer* GetTrickPlayer() const { return m_TrickPlayer.Get(); }

    void ResetState(MotorbikeState& state) const;
    void SetDefaultTuning();
    // Finds the named nodes of the item's solid and derives the wheels, the
    // steer pivot and the mass record from them.
    void BindNodes();
    void SetMotoVersion(u32 version);
    // Ignored at or above the trick count.
    void SetCurrentTrickIndex(u32 index);
    void SetIsLowQuality(bool low);
    // Scales the bone positions of every trick and pose, then BindNodes.
    void ScaleAnimations(f32 factor);
    f32 GetSpeedKmh() const { return m_CurrentState.m_ForwardSpeed * 3.6f; }
    // "MaxSpeed" in km/h: stores m/s and sets RPMMax for the back wheel.
    void SetMaxSpeedKmh(f32 kmh);

    // The force the last step hands to the body (bike axes).
    const GmVec3& GetStepForce() const { return m_StepForce; }
    u32 GetMaterialCount() const { return m_EnvMaterials.GetCount(); }
    CSceneMotorbikeEnvMaterial* GetMaterial(u32 index) const;
    // Counted, or null; false for a node that is not a material or an index
    // past the table.
    bool SetMaterial(u32 index, CMwNod* material);
    CPlugSound* GetSound(u32 slot) const;
    CPlugSound* GetSoundInstance(u32 slot) const
    {
        return slot < SoundCount ? m_SoundInstances[slot].Get() : nullptr;
    }
    bool SetSound(u32 slot, CMwNod* sound);
    CFuncSkelValues* GetPose(u32 member) const;
    bool SetPose(u32 member, CMwNod* pose);
    u32 GetTrickCount() const { return m_TricksKeys.GetCount(); }
    CFuncKeysSkel* GetTrick(u32 index) const { return m_TricksKeys[index].Get(); }
    bool AddTrick(CMwNod* trick);
    CSceneMobilParticlesFX* GetFXWater() const { return m_FXWater.Get(); }
    CSceneMobilParticlesFX* GetFXSkidding() const { return m_FXSkidding.Get(); }
    CSceneMobilParticlesFX* GetFXSparkles() const { return m_FXSparkles.Get(); }
    CSceneToyTrail* GetTrailRearBreak() const { return m_TrailRearBreak.Get(); }
    CSceneToyTrail* GetSpeedTrail() const { return m_SpeedTrail.Get(); }
    CSceneToyTrail* GetSkidMarkTrail() const { return m_SkidMarkTrail.Get(); }
    CMwNod* GetEnvTexture() const { return m_EnvTexture.Get(); }
    // The render target the environment view is written to (counted).
    void SetEnvTexture(CMwNod* texture) { m_EnvTexture = texture; }
    CFuncSkelValues* GetRiderPose() const { return m_RiderPose.Get(); }
    CFuncSkelValues* GetLeanPose() const { return m_LeanPose.Get(); }
    bool IsDefaultsPending() const { return m_IsDefaultsPending; }

    // ---- Inputs ----
    f32 m_InputSteer = 0.f;
    f32 m_InputGas = 0.f;
    f32 m_InputBrake = 0.f;
    bool m_JumpRequested = false;
    u32 m_InputTrick1 = 0;
    u32 m_InputMegaGrip = 0;
    f32 m_InputDriverLeftRight = 0.f;
    f32 m_InputDriverBackFront = 0.f;
    u32 m_GamePlay = GamePlay_Arcade;
    u32 m_IsWallInEnv = 1;

    // ---- States ----
    bool m_IsSoundTransitionsPending = false;
    MotorbikeState m_PreviousState;
    MotorbikeState m_CurrentState;
    MotorbikeState m_DisplayState;
    MotorbikeEngine m_Engine;
    u32 m_LastGroundContactTime = 0;
    u32 m_LastWallContactTime = 0;
    u32 m_LastSkidTime = 0;
    u32 m_LastGripTime = 0;
    u32 m_FrontWheelContactTime = 0;
    u32 m_BackWheelContactTime = 0;
    bool m_IsFallen = false;
    GmSpringVec3 m_FollowNormalSpring{200.f, 28.284271f, {0.f, 1.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 0.f}};
    GmSpringReal m_LeanSpring{40.f, 12.649111f, 0.f, 0.f, 0.f};
    GmSpringReal m_WheelieSpring{40.f, 12.649111f, 0.f, 0.f, 0.f};
    f32 m_BackWheelSpinRate = 0.f;
    f32 m_FrontWheelSpinRate = 0.f;

    // ---- Tuning ----
    f32 m_MaxSpeed = 77.777779f; // m/s
    f32 m_WheelingThreshold = 40.f;
    f32 m_WheelingSpeedThreshold = 2.f;
    f32 m_WheelingSteerCoef = 0.2f;
    f32 m_WheelingMaxSpeedCoef = 1.f;
    u32 m_KeepContactDuration = 200; // ms
    u32 m_BumpSlowingDuration = 100; // ms
    f32 m_DeclutchingBrakeValue = 0.95f;
    f32 m_LastImpactStrength = 0.f;
    f32 m_CurrentSteerRadius = 0.f;
    f32 m_SteerRadiusMin = 1.f;
    f32 m_SteerRadiusMax = 60.f;
    GmVec3 m_SteerPivot{0.f, 0.f, 0.f};
    u32 m_IsConstrainedSteerRadius = 0;
    f32 m_MaxXAxisSpeed = 2.f;
    f32 m_LateralGripGain = 500.f;
    f32 m_ReservedReal = 3000.f;
    f32 m_GripAngle = 1.0471976f; // pi/3
    f32 m_KBrake = 0.5f;
    f32 m_SteerStrength = 0.8f;
    f32 m_KJump = 1000.f;
    f32 m_BumpSlowing = 0.1f;
    f32 m_GroundToleranceAngle = 0.52359879f; // pi/6
    f32 m_SkidLean = 0.f;
    f32 m_GripFactor = 1.f;
    f32 m_SkidGrowthRate = 0.f;
    f32 m_RoadSteerCoef = 0.f;
    f32 m_MegaGripForce = 5000.f;
    u32 m_SteerRampSteps = 0;
    f32 m_SteerRampValue = 0.f;
    f32 m_SteerRampTarget = 0.f;
    f32 m_SteerRampRate = 0.f;
    u32 m_InputSteerReachMaxDuration = 400; // ms
    u32 m_FallCondition = FallCondition_Never;
    f32 m_FallSpeedThreshold = 13.888889f;  // m/s
    f32 m_FallAngleThreshold = 0.52359879f; // rad
    f32 m_FallFluidFrictionCoef = 0.1f;
    f32 m_FallImpulseDirUp = 1.f;
    f32 m_FallImpulseSpeedBase = 0.f;
    f32 m_FallImpulseSpeedCoef = 0.5f;
    f32 m_AirSlowing = 2.f;
    f32 m_AirControlForce = 1000.f;
    f32 m_KInclination = 0.4f;
    f32 m_RollCorrectionFactor = 0.1f;
    f32 m_PitchRate = 0.f;
    f32 m_RotationSpeedThreshold = 100.f;
    f32 m_WallAsGroundDelay = 1000.f; // ms
    f32 m_ForceScale = 0.01f;
    f32 m_ArcadeLeanMax = 0.62831855f; // pi/5
    GmVec3 m_LastVelocity{0.f, 0.f, 0.f};
    GmVec3 m_VelocityBefore{0.f, 0.f, 0.f};
    u32 m_MotoVersion = MotoVersion_V1;

    // ---- Bound nodes of the solid's tree (not counted: the solid holds them) ----
    CPlugTree* m_FrontWheelNode = nullptr;
    CPlugTree* m_FrontSphereNode = nullptr;
    CPlugTree* m_FrontWheelLightNode = nullptr;
    f32 m_FrontWheelRadius = 0.6f;
    GmVec3 m_FrontWheelCentre{0.f, 0.f, 0.f};
    CPlugTree* m_BackWheelNode = nullptr;
    CPlugTree* m_BackSphereNode = nullptr;
    CPlugTree* m_BackWheelLightNode = nullptr;
    f32 m_BackWheelRadius = 0.6f;
    GmVec3 m_BackWheelCentre{0.f, 0.f, 0.f};
    GmVec3 m_BackGroundPoint{0.f, 0.f, 0.f};
    GmVec3 m_FrontGroundPoint{0.f, 0.f, 0.f};
    CPlugTree* m_HandleBarNode = nullptr;
    GmMat3 m_HandleBarRestRotation = GmMat3Identity;
    CPlugTree* m_RiderNode = nullptr;
    GmVec3 m_SlowLightColour{0.f, 0.2f, 0.7f};
    GmVec3 m_FastLightColour{0.f, 0.9f, 0.9f};
    u32 m_IsLowQuality = 0;
    CPlugTree* m_BrakeLightNode = nullptr;
    CPlugTree* m_BrakeGlowNode = nullptr;

    // ---- Effects ----
    f32 m_FXWaterAngle = 0.6f;
    u32 m_FXWaterSplashPeriod = 10;
    bool m_IsWaterEmission = false;
    GmIso4 m_PreviousLocation = GmIso4Identity;
    bool m_IsWaterEnabled = false;
    u32 m_FXSkiddingSplashPeriod = 10;
    bool m_IsSkidEmission = false;
    GmSpringReal m_AirborneSpring{40.f, 12.649111f, 0.f, 0.f, 0.f};

    // ---- Rider ----
    u32 m_CurrentTrickIndex = 0;
    u32 m_IsRiderAnimation = 1;
    f32 m_RiderPoseWeight = 1.f;

    // ---- Sounds ----
    u32 m_SoundEngineMinFreq = 11000;
    u32 m_SoundEngineMaxFreq = 40000;
    u32 m_SoundEngineLoudness = 1000;
    u32 m_ImpactMin = 300;
    u32 m_ImpactMax = 2500;
    u32 m_ImpactLoudness = 3000;

    GmVec3 m_SolidCentre{0.f, 0.f, 0.f};

private:
    static void ForceCallback(void* context, f32 h);
    // The part of VirtualSet for the tuning members that take a real.
    void SetTuningReal(u32 id, f32 v);
    // Parts of Simulate, in the order it runs them; the values they share
    // travel in a SimulationStep.
    struct SimulationStep;
    void StartState();
    // The steer ramp towards the steer input.
    void StepSteerRamp(u32 periodMs);
    void ReadKinematics(SimulationStep& step);
    // The main placement's contacts split into ground and wall ones; the
    // walls' mean normal and point.
    void SortContacts(SimulationStep& step);
    void FindGround(SimulationStep& step);
    void StepEngine(SimulationStep& step);
    void StepOnGround(SimulationStep& step);
    void GripOnGround(SimulationStep& step);
    void DriveOnGround(SimulationStep& step);
    void LeanOnGround(SimulationStep& step);
    void RightOnGround(SimulationStep& step);
    void StepInAir(SimulationStep& step);
    void CheckWallFall(SimulationStep& step);
    void ApplyBumpDrag(SimulationStep& step);
    void SteerAboutPivot(SimulationStep& step);
    void PoseDrawing(SimulationStep& step);
    void StepAirborne(SimulationStep& step);
    void StartTrick();
    void CheckImpacts(SimulationStep& step);
    void SpinWheels(const SimulationStep& step);
    // Parts of StepPose.
    void StepRiderPose(const MotorbikeState& shown, f32 baseWeight);
    void StepEnvironment(const MotorbikeState& shown);
    void StepEffects(const MotorbikeState& previous, const MotorbikeState& shown, bool transitions,
                     const GmVec3& speedColour, const GmVec3& brakeColour);
    // The speed over MaxSpeed in [0, 1]; 0 for a MaxSpeed of 0.
    f32 GetSpeedFraction(const MotorbikeState& state) const;
    // The engine speed over RPMMax; 0 for an RPMMax of 0.
    f32 GetEngineFraction(f32 engineSpeed) const;
    // The material at the index, material 0 past the table.
    CSceneMotorbikeEnvMaterial* MaterialAt(u32 index) const;
    // The translation of the bike's location (the origin outside a zone).
    GmVec3 GetPosition();
    void MakeParticleMobils();
    void ReleaseSoundInstances();
    void MakeMixerEntry();
    void DropMixerEntry();
    void ReadPoses(CClassicArchive& ar, u32 count);
    u32 ReadCount(CClassicArchive& ar, const char* what);
    bool SetFX(CMwNodRef<CSceneMobilParticlesFX>& slot, CMwNod* fx);
    CMwNodRef<CFuncSkelValues>* PoseSlot(u32 member);
    CMwNodRef<CPlugSound>& SoundRef(u32 slot);
    const CMwNodRef<CPlugSound>& SoundRef(u32 slot) const;

    GmVec3 m_StepForce{0.f, 0.f, 0.f};
    CMwNodRef<CSceneToyTrail> m_TrailRearBreak;
    CMwNodRef<CSceneToyTrail> m_SpeedTrail;
    CMwNodRef<CSceneToyTrail> m_SkidMarkTrail;
    CMwNodRef<CMwNod> m_EnvTexture;
    CMwNodRef<CSceneMobilParticlesFX> m_FXWater;
    CMwNodRef<CSceneMobilParticlesFX> m_FXSkidding;
    CMwNodRef<CSceneMobilParticlesFX> m_FXSparkles;
    CMwNodRef<CFuncSkelValues> m_StandardPose;
    CMwNodRef<CFuncSkelValues> m_FullLeftPose;
    CMwNodRef<CFuncSkelValues> m_FullRightPose;
    CMwNodRef<CFuncSkelValues> m_FullStandPose;
    CMwNodRef<CFuncSkelValues> m_LeanPose;
    CFastBuffer<CMwNodRef<CFuncKeysSkel>> m_TricksKeys;
    CMwNodRef<CMotionPlayer> m_TrickPlayer;
    CMwNodRef<CFuncSkelValues> m_RiderPose;
    CPlugSolid* m_MixerSolid = nullptr; // the key of the mixer entry made at scene entry
    bool m_HasMixer = false;
    bool m_IsDefaultsPending = true;
    CExactArray<CMwNodRef<CSceneMotorbikeEnvMaterial>> m_EnvMaterials;
    CMwNodRef<CPlugSound> m_SoundInstances[SoundCount];
    CMwNodRef<CPlugSound> m_DataSoundEngine;
    CMwNodRef<CPlugSound> m_DataSoundJumping;
    CMwNodRef<CPlugSound> m_DataSoundLanding;
    CMwNodRef<CPlugSound> m_DataSoundImpact;
    CMwNodRef<CPlugSound> m_DataSoundShot;
    CMwNodRef<CPlugSound> m_DataSoundShock;
    CMwNodRef<CPlugSound> m_DataSoundDefaultGround;
    CMwNodRef<CPlugSound> m_DataSoundDefaultSkidding;
    CMwNodRef<CPlugSound> m_DataSoundDefaultChafing;
};
