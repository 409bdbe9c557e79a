// CSceneToyVehicle: a scene toy that drives on wheels as a rigid body of the
// managed scene. It owns its wheel records (bound by name to nodes of its
// solid's tree), a list of tunings whose current one every force
// computation reads afresh, a small rpm and torque engine and the driver's
// inputs. A vehicle whose Tunings were set to none skips every step that
// reads the current tuning.
//
// Wheel effects: a wheel given a trail bitmap gets a ribbon trail and a
// wheel given a spray setting gets a spray (the bow-spray toy, carried by
// the vehicle at the wheel and emitting only below the vehicle's sea
// level). They exist only while the vehicle is in a scene: made on entry
// and by SetWheelEffects, removed on leaving and when their wheel goes.
#pragma once

#include "foundation/base/FastBuffer.h"

#include "foundation/nod/MwId.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat3.h"
#include "geometry/GmVec3.h"
#include "plug/image/PlugBitmap.h"
#include "scene/SceneToy.h"
#include "scene/boat/SceneToyStem.h"
#include "scene/toys/SceneToyTrail.h"
#include <vector>

class CClassicBuffer;
struct CHmsContact;
class CPlugSolid;
class CPlugSurfaceGeom;
class CPlugTree;
class CSceneMobilParticlesFX;
class CSceneToyVehicleTuning;
class CSceneToyVehicleTunings;

class CSceneToyVehicle : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyVehicle, 0x0A02B000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneMobil, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_Read}, {ClassId + 3, MwChunk_ReadWrite}, {ClassId + 4, MwChunk_Read},
                  {ClassId + 5, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Tunings = ClassId,
        Member_UpdateInertiaParams,
        Member_InputSteer,
        Member_InputGas,
        Member_IsDeclutching,
        Member_MinTorque,
        Member_MaxTorque,
        Member_CurTorque,
        Member_CurRPM,
        Member_MaxRPM,
        Member_EngineAccelerationCoef,
        Member_FrictionCoef,
        Member_BrakeFeedBackCoef,
        Member_FrontSpeed,
        Member_SetBuggy,
        Member_SetMonoWheel,
        Member_SeaLevel,
        Member_CentralPropulsion,
        Member_DebugClampAngularSpeed,
        Member_AbsorbTension,
        Member_FumeModel,
        Member_Fume,
    };
    // The vehicle flags word.
    enum : u32
    {
        VehicleFlag_Steering = 1u << 0,
        VehicleFlag_Physics = 1u << 1,
        VehicleFlag_Engine = 1u << 2,
        VehicleFlag_VerticalOnly = 1u << 3,
        VehicleFlag_FrozenRotation = 1u << 4,
        VehicleFlags_Default = VehicleFlag_Steering | VehicleFlag_Physics | VehicleFlag_Engine,
    };
    enum EWheelKind : u32
    {
        EWheelKind_Rigid = 0,
        EWheelKind_Absorber = 1,
        EWheelKind_SwingArm = 2,
    };
    // The scene-objects buffer, run every frame while in a scene.
    static constexpr u32 BehaveScheme = 31;
    // The state stream carries the wheel count in one byte.
    static constexpr u32 MaxWheelCount = 255;
    // Bytes of one wheel in the state stream.
    static constexpr u32 StateWheelBytes = 18;

    struct SEngine
    {
        f32 m_Feedback = 0.f;
        f32 m_CurRPM = 0.f;
        f32 m_MaxRPM = 2000.f;
        f32 m_MinTorque = 0.f;
        f32 m_MaxTorque = 50.f;
        f32 m_EngineAccelerationCoef = 1.f;
        f32 m_FrictionCoef = 1.f;
        f32 m_BrakeFeedBackCoef = 1.f;
        u32 m_IsDeclutching = 0;
        u32 m_ResetWord = 0; // set to 1 on reset; nothing reads it
    };

    // What a wheel shows in one state slot.
    struct SWheelState
    {
        f32 m_SpinAngle = 0.f;
        f32 m_SteerAngle = 0.f;
        u32 m_IsContact = 0;
        u16 m_ContactMaterial = 0;
        GmVec3 m_WorldContactPoint{0.f, 0.f, 0.f};
        GmMat3 m_Orientation{{1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}};
    };

    struct SWheel
    {
        MwId m_WheelId;
        u32 m_IsDriven = 0;
        u32 m_IsSteering = 0;
        CPlugTree* m_WheelNode = nullptr;     // a node of the solid's tree
        CPlugTree* m_VisualNode = nullptr;    // the same node
        CPlugTree* m_CollisionNode = nullptr; // the node or one of its first two children
        f32 m_Radius = 1.f;
        GmIso4 m_BaseLocation = GmIso4Identity;
        GmMat3 m_Orientation{{1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}};
        GmMat3 m_ContactFrame{{1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}};
        GmVec3 m_ContactPoint{0.f, 0.f, 0.f};
        u32 m_IsContact = 0;
        u32 m_ContactCount = 0;
        GmVec3 m_ContactNormalSum{0.f, 0.f, 0.f};
        u16 m_ContactMaterial = 0; // low byte: the ground kind
        GmVec3 m_ContactElementAxis{0.f, 0.f, 0.f};
        f32 m_SpinRate = 0.f;
        f32 m_SpinAngle = 0.f;
        f32 m_SteerAngle = 0.f;
        SWheelState m_States[2];
        f32 m_StateAbsorberLength[2] = {0.f, 0.f};
        f32 m_DisplayedAbsorberLength = 0.f;
        SWheelState m_Shown;                          // what the frame shows
        GmVec3 m_PreviousContactPoint{0.f, 0.f, 0.f}; // the shown point of the frame before
        // Effect settings (SetWheelEffects) and the effects made from them
        // while the vehicle is in a scene.
        CMwNodRef<CPlugBitmap> m_TrailBitmap;  // a trail when set
        CMwNodRef<CPlugBitmap> m_SpraySetting; // a spray when set
        CMwNodRef<CSceneToyTrail> m_Trail;
        CMwNodRef<CSceneToyStem> m_Spray;
        CSceneToyVehicle* m_Owner = nullptr; // not counted
        u32 m_Kind = EWheelKind_Rigid;
        MwId m_ArmId;
        CPlugTree* m_ArmNode = nullptr;
        GmIso4 m_ArmBaseLocation = GmIso4Identity;
        f32 m_ArmLength = 0.f;
        f32 m_SideSign = 1.f;
        GmVec3 m_ForcePoint{0.f, 0.f, 0.f};
        f32 m_AbsorberLength = 0.f;
        f32 m_AbsorberRate = 0.f;
        f32 m_Compression = 0.f;
    };

    struct SForce
    {
        GmVec3 m_Force;
        GmVec3 m_Point;
    };

    CSceneToyVehicle();
    ~CSceneToyVehicle() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void WriteState(CClassicBuffer& stream, bool full) override;
    // After the mobil's: byte 0, speed, byte count, count x 18 wheel bytes
    // (stored only when the count is the vehicle's). A first byte other than
    // 0 or a short stream throws the stream's exception with the vehicle's
    // state unchanged.
    void ReadState(CClassicBuffer& stream, u32 slot, u32 time) override;

    void SetSolid(CPlugSolid* solid) override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    // The per-frame command (scheme 31): the shown wheel state, the wheel
    // nodes and the dust.
    void Behave();
    CSceneMobilParticlesFX* GetFume() const { return m_Fume.Get(); }
    void OnContact(CHmsContact* contact) override;

    virtual void ResetVehicle();
    virtual void OnAfterForces() {}
    virtual void OnBeforeForces() {}
    virtual void OnUpdatePresentation() {}
    virtual void UpdateEngineSound() {}
    virtual f32 GetFakeEnginePower();

    // The current tuning; null when the vehicle has no tunings list.
    CSceneToyVehicleTuning* GetCurrentTuning() const;
    CSceneToyVehicleTunings* GetTunings() const { return m_Tunings.Get(); }
    // Holds and owns the list (none allowed), then UpdateInertiaParams.
    void SetTunings(CSceneToyVehicleTunings* tunings);
    void SetMaxSpeed(f32 kmh);
    void UpdateInertiaParams();
    // Binds every wheel to its node of the solid's tree (see the .cpp), then
    // UpdateInertiaParams. A material of -1 leaves the surfaces' materials.
    void BindWheels(CPlugSolid* solid, s32 material);
    // Four wheels, front-wheel drive and steering, absorbers.
    void SetBuggy();
    // One driven and steered wheel, MaxSpeed 100 km/h.
    void SetMonoWheel();
    // The physics step: the item's force callback, once per sub-step of h s.
    void PhysicsStep(f32 h);
    // The wheel update that opens each physics step.
    void UpdateWheels(f32 h);
    // The engine integrated with gas g over h s.
    void UpdateEngine(f32 gas, f32 h);
    // The wheels' contact handler (the contact's collision node is the wheel's).
    void OnWheelContact(SWheel& wheel, CHmsContact& contact);
    const CFastBuffer<SForce>& GetForces() const { return m_Forces; }
    // Resized keeping the first records (capped at MaxWheelCount); the
    // effects of the wheels dropped are removed.
    void SetWheelCount(u32 count);
    // When either setting differs from the wheel's: stores both and, while
    // the vehicle is in a scene, makes the wheel's effects again. False for
    // a wheel index out of range.
    bool SetWheelEffects(u32 wheel, CPlugBitmap* trailBitmap, CPlugBitmap* spraySetting);
    u32 GetWheelCount() const { return static_cast<u32>(m_Wheels.size()); }
    SWheel& GetWheel(u32 index) { return m_Wheels[index]; }
    bool HasWheelContact() const;
    f32 GetFrontSpeed() const;
    f32 GetMaxSpeedKmh() const;
    s32 FindWheelByCollisionNode(const CPlugTree* node) const;
    bool IsAnyWheelOnGround(u32 kind) const;
    // The engine torque at an rpm (MinTorque when MaxRPM is not positive).
    f32 GetTorque(f32 rpm) const;
    // Holds a particle effect model (another class is refused: false).
    bool SetFumeModel(CSceneMobilParticlesFX* model);
    CSceneMobilParticlesFX* GetFumeModel() const { return m_FumeModel.Get(); }

    u32 m_VehicleFlags = VehicleFlags_Default;
    f32 m_InputGas = 0.f;
    f32 m_InputBrake = 0.f;
    f32 m_InputSteer = 0.f;
    f32 m_StateSpeed[2] = {0.f, 0.f};
    f32 m_DisplayedSpeed = 0.f;
    SEngine m_Engine;
    u32 m_EmissionTime = 0;
    u32 m_SavedEmissionTime = 0;
    f32 m_CurrentSteer = 0.f;
    f32 m_LastFrontSpeed = 0.f;
    u32 m_IsCentralPropulsion = 1;
    u32 m_AllContactWheelsDescending = 0;
    f32 m_SeaLevel = 0.f;
    f32 m_DebugClampAngularSpeed = 0.3f;
    f32 m_AbsorbTension = 5.0f;
    // The duration of the physics step running (s), for the force slots.
    f32 m_StepTime = 0.f;

protected:
    static void ForceCallback(void* context, f32 h);
    // The centre of mass of the item's solid (the origin without a solid).
    GmVec3 GetCentreOfMass() const;
    void AddCentralForce(const GmVec3& force);
    void AddForceAt(const GmVec3& force, const GmVec3& point);
    void ApplySuspension(SWheel& wheel, const CSceneToyVehicleTuning& tuning, const GmVec3& f0);
    void IntegrateAbsorber(SWheel& wheel, const CSceneToyVehicleTuning& tuning, f32 h);
    // The impulse size along d at r from the centre of mass for velocity w
    // (0 when the denominator is not positive and finite).
    f32 ImpulseSize(const GmVec3& d, const GmVec3& r, f32 dotVelocity) const;
    CFastBuffer<SForce> m_Forces;
    void ReadWheelChunk(CClassicArchive& ar, bool withKinds);
    void DropFume();
    void MakeFume(bool standAloneOff);
    GmVec3 WorldContactPoint(const SWheel& wheel) const;
    // The wheel's effects from its settings (the old ones removed first).
    void MakeWheelEffects(SWheel& wheel);
    void RemoveWheelEffects(SWheel& wheel);
    // The sprays' water height: the vehicle's sea level everywhere.
    static u32 SeaLevelHeight(const void* context, f32 x, f32 z, f32& height);
    std::vector<SWheel> m_Wheels;
    CMwNodRef<CSceneMobilParticlesFX> m_FumeModel;
    CMwNodRef<CSceneMobilParticlesFX> m_Fume;
    CMwNodRef<CSceneToyVehicleTunings> m_Tunings;
};
