// CSceneToySandYacht: a three-wheeled sand yacht driven by the wind. It keeps
// the wheeled vehicle's rigid body, wheels and absorbers with the engine flag
// off; a sail (the boat's CVoile) is trimmed to the wind relative to the
// heading each physics step, and a forward pull brings the yacht towards the
// speed its polar table (the boat's CBoatPolar, read from a "VPP_FILE" text)
// and the sail's efficiency allow. It jumps on request, turns kinematically on
// the ground, is steered in pitch and yaw in the air, throws sand from its side
// wheels, plays a rolling sound, ripples its sail mesh and carries a repelling
// attractor for the scene's bird flock ("FlockManager").
//
// The sail maps onto the boat's sail as: elasticity and damping the sheet
// spring's stiffness and damping, the automatic flag the wanted angle's
// following of the wind, the choquing angle the wanted angle, the maximum
// choquing angle its upper limit, and the sheet's outer limit the parameter
// set to pi/2; the sheet spring's value is the sail's current angle, reset
// from the sheet angle the sail stores when the yacht enters a scene.
//
// Chunk ClassId: six reals (written 0, ignored), then the polar text (a node
// reference; another class is let go and the text in use kept).
#pragma once

#include "geometry/GmVec3.h"
#include "scene/boat/BoatPolar.h"
#include "scene/boat/Voile.h"
#include "scene/toys/SceneToyVehicle.h"

class CBoatTokens;
class CPlugBitmap;
class CPlugFileText;
class CPlugSound;
class CSceneExtraFlocking;
class CSceneMobilFlockAttractor;

class CSceneToySandYacht : public CSceneToyVehicle
{
    MW_DECLARE_CLASS(CSceneToySandYacht, 0x0A102000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneToyVehicle, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_WindDir = ClassId,
        Member_IsSailAutomatic,
        Member_SailChoquingAngle,
        Member_SailMaxChoquingAngle,
        Member_WindSpeed,
        Member_ElasticiteVoile,
        Member_AttenuationVoile,
        Member_VppFile,
        Member_JumpIntensity,
        Member_IsParticles,
        Member_SandEmitPeriod,
        Member_FXSand,
        Member_IsTrails,
        Member_IsSailDeform,
        Member_SailFaseilTimePeriod,
        Member_SailFaseilSpacePeriod,
        Member_SailFaseilAmplitude,
        Member_SailGonflement,
        Member_SailFermeture,
        Member_MastRelSpeedMultCoef,
        Member_CanMastCollide,
    };
    // Ground kinds (the low byte of a contact's material).
    static constexpr u32 GroundSand = 5;
    static constexpr u32 GroundPassThrough = 13;
    static constexpr u32 SandParticleCount = 350;
    // The sail mesh without a grid visual: 11 columns by 19 rows.
    static constexpr u32 SailColumns = 11;
    static constexpr u32 SailRows = 19;
    // Above this forward speed (m/s) the side wheels throw sand and roll loud.
    static constexpr f32 SandSpeed = 5.f;
    static constexpr const char* SandTrailFile = "SandTrail.Texture.Knv";
    static constexpr const char* ParticleSandFile = "ParticleSand.Texture.knv";
    static constexpr const char* SandSoundFile = "SandSound.Sound.knv";
    static constexpr const char* FlockManagerName = "FlockManager";

    CSceneToySandYacht();
    ~CSceneToySandYacht() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    void SetSolid(CPlugSolid* solid) override;
    void OnContact(CHmsContact* contact) override;
    void OnBeforeForces() override;
    void OnAfterForces() override;
    void OnUpdatePresentation() override;

    // Stores both (a non-finite direction is ignored, another brought into
    // [-pi, pi]); the sand's force becomes (speed sin(dir), -3, -speed cos(dir)).
    void SetWind(f32 direction, f32 speed);
    void SetSailAutomatic(bool automatic) { m_Voile.m_AutoFollowWind = automatic ? 1u : 0u; }
    bool IsSailAutomatic() const { return m_Voile.m_AutoFollowWind != 0; }
    void SetChoquingAngle(f32 angle) { m_Voile.m_AutoWanted = angle; }
    f32 GetChoquingAngle() const { return m_Voile.m_AutoWanted; }
    // Three wheels "FrontWheel", "LeftWheel", "RightWheel"; with full, their
    // arms, effects, tuning, kinds, binding, item settings and flags.
    void SetupWheels(bool full);
    // Nothing for none or the text in use; a text whose first token is
    // "VPP_FILE" gives the polar the rest and is held; any other is ignored.
    void SetVppFile(CPlugFileText* file);
    // The polar read from a text: false (polar untouched) unless its first
    // token is exactly "VPP_FILE"; the rest of the tokens then make the
    // table (unscaled).
    static bool ReadVppText(const CFastString& text, CBoatPolar& polar);
    // atan2(-Zx, Zz) of the yacht's Z axis (0 without a location).
    f32 GetHeading();
    // The wind direction less the heading, in [-pi, pi].
    f32 GetRelativeWindAngle();
    // The polar at the relative angle brought into [0, 2 pi) times the sail's
    // efficiency at the relative angle; 0 with fewer than two curves.
    f32 GetSailDrive();
    // The sand particles (another class is refused: false, nothing changes).
    bool SetFXSand(CMwNod* fx);
    CSceneMobilParticlesFX* GetFXSand() const { return m_FXSand.Get(); }
    // The first wheel's trail setting (false without wheels).
    bool GetIsTrails() const;
    // Every wheel's effects: the sand bitmaps, or none.
    void SetIsTrails(bool on);
    // The field, and the sail node's visual geometry dynamic or static.
    void SetIsSailDeform(bool on);
    // Stiffness of the sheet spring; the damping becomes 2 sqrt(value).
    void SetSailElasticity(f32 value);

    CVoile& GetSail() { return m_Voile; }
    CBoatPolar& GetPolar() { return m_Polar; }
    CPlugFileText* GetVppFile() const { return m_TextVppFile.Get(); }
    CPlugTree* GetSailTree() const { return m_SailTree; }
    CPlugTree* GetMastCollisionTree() const { return m_MastCollisionTree; }
    CSceneMobilFlockAttractor* GetFlockAttractor() const { return m_FlockAttractor.Get(); }
    CPlugBitmap* GetSandTrailBitmap() const { return m_SandTrailBitmap.Get(); }
    CPlugSound* GetSandSound() const { return m_SandSound.Get(); }
    // The resources the constructor loads by name, set by their owner (the
    // bitmap serves as trail bitmap and spray setting alike).
    void SetSandTrailBitmap(CPlugBitmap* bitmap);
    void SetSandSound(CPlugSound* sound);
    // The playing instance of the sand sound, or null.
    CPlugSound* GetPlayingSandSound() const { return m_PlayingSandSound.Get(); }
    // The ripple of the sail mesh (presentation step 1), at game time t ms.
    void RippleSail(u32 t);

    // Set by the driver; the next physics step with ground contact jumps.
    u32 m_IsJumpRequested = 0;
    u32 m_IsMastTouched = 0;
    f32 m_GlobalWindSpeed = 0.f;
    f32 m_GlobalWindDir = 0.f;
    // km/h, the top speed the second racing mode gives back after a boost.
    f32 m_ReferenceSpeed = 250.f;
    u32 m_IsSailDeform = 0;
    f32 m_SailFaseilTimePeriod = 0.3f;
    f32 m_SailFaseilSpacePeriod = 3.0f;
    f32 m_SailFaseilAmplitude = 0.5f;
    f32 m_SailGonflement = 1.0f;
    f32 m_SailFermeture = 0.f;
    f32 m_MastRelSpeedMultCoef = 0.1f;
    u32 m_CanMastCollide = 0;
    u32 m_IsLanded = 0;
    // Written by the driver: the airborne step stops pitch and yaw instead.
    u32 m_IsAirControlLocked = 0;
    f32 m_JumpIntensity = 10.f;
    u32 m_IsSandActive = 0;
    u32 m_IsParticles = 1;
    u32 m_FXSandEmitPeriod = 20;
    GmVec3 m_PreviousSandPoints[2] = {{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}};
    u32 m_LastSandTime = 0;

private:
    // The scene's flock manager (a mobil named "FlockManager"), or null.
    CSceneExtraFlocking* FindFlockManager() const;
    void AttachFlockAttractor();
    void UpdateSandSound();
    void StopSandSound();
    void ThrowSand(u32 now);

    CMwNodRef<CPlugFileText> m_TextVppFile;
    CBoatPolar m_Polar;
    CVoile m_Voile;
    CPlugTree* m_SailTree = nullptr;          // a node of the solid's tree
    CPlugTree* m_MastCollisionTree = nullptr; // a node of the solid's tree
    CMwNodRef<CSceneMobilParticlesFX> m_FXSand;
    CMwNodRef<CSceneMobilFlockAttractor> m_FlockAttractor;
    CMwNodRef<CPlugBitmap> m_SandTrailBitmap;
    CMwNodRef<CPlugBitmap> m_SandSpraySetting;
    CMwNodRef<CPlugSound> m_SandSound;
    CMwNodRef<CPlugSound> m_PlayingSandSound; // an instance
};
