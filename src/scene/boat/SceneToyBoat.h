// CSceneToyBoat: one sailing boat in a scene (the player's, a computer
// helm's or a remote player's). It owns its tuning (CBoatParam), its sound
// set, its polar tables and heel curve, five built-in sails, the table of
// crew manoeuvres and its motion player, and reads the sea, wind and current
// fields the race gives it.
//
// Conventions of every boat operation: angles are radians; at heading h the
// boat faces (-sin h, 0, cos h); the boat's speed is in its internal unit,
// world units per second, 0.6 of the polar file's unit (InternalSpeedScale)
// and shown times DisplaySpeedScale.
//
// Ownership: the constructor makes the parameter, the sound set, the motion
// player and the animation list and holds one reference on each; setters
// take the new reference before dropping the old. The sail and manoeuvre
// tables own their elements; the per-kind sail lists only point into the
// sail table. The five built-in sails are embedded and never counted: nothing
// takes a reference on them.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwChunkListOverride.h"
#include "foundation/nod/MwRefBuffer.h"
#include "geometry/GmVec3.h"
#include "scene/SceneToy.h"
#include "scene/boat/BoatNetState.h"
#include "scene/boat/BoatParam.h"
#include "scene/boat/BoatPerformance.h"
#include "scene/boat/BoatSounds.h"
#include "scene/boat/Manoeuvre.h"
#include "scene/boat/Voile.h"

#include <numbers>

class CAudioPort;
class CClassicBufferMemory;
class CFuncPathMesh;
class CHmsCamera;
struct CHmsContact;
class CMotionPlayer;
class CMotionTeamManager;
class CPlugBitmap;
class CPlugSolid;
class CPlugSound;
class CPlugTree;
class CSceneToyDeventIndicator;
class CSceneToyTrail;
class CSceneMobilParticlesFX;

// The contact exchange between two mobils, either of which may be a boat
// (a mobil that is not a boat takes no part and counts as still): point in
// the world, push the separation step given to a (b gets its opposite), n
// the unit normal from b towards a. Only approaching mobils exchange speed.
void ApplyBoatContact(const GmVec3& point, const GmVec3& push, const GmVec3& n, CSceneMobil* a,
                      CSceneMobil* b);
// A volume 0..1 in hundredths of a decibel: trunc(2000 log10 v), never below
// -10000 (which a volume that is not positive or not a number gives too).
s32 VolumeToDecibels(f32 volume);

class CSceneToyBoat : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyBoat, 0x0A100000)
    MW_DECLARE_MEMBERS();

public:
    // ---- Reflected members (ids ClassId + index, in table order) ----
    enum : u32
    {
        Member_RealBoatWidth = ClassId,
        Member_RealBoatLength,
        Member_ShowWindIndicator,
        Member_DisplacementSinceStart,
        Member_VitesseBateau,
        Member_VitessePolaire,
        Member_DirectionBateau,
        Member_IncidentWindDirection,
        Member_ApparantWindDirection,
        Member_VentApparant,
        Member_Gite,
        Member_Efficacite,
        Member_RayonGiration,
        Member_TempsEcouleManoeuvre,
        Member_ResetLocation,
        Member_BoatParam,
        Member_BoatSounds,
        Member_Moteur,
        Member_MoteurSpeed,
        Member_Brake,
        Member_ChangeSail,
        Member_SailType,
        Member_Choquer,
        Member_AngleBarre,
        Member_VentDir,
        Member_VentIntense,
        Member_DeventToy,
        Member_ViewEquipier,
        Member_FuncPathMesh,
        Member_AnimList,
        Member_ResetManoeuvre,
        Member_Manoeuvres,
        Member_MotionTeamManager,
        Member_MotionPlayer,
        Member_AddSail,
        Member_Voiles,
        Member_RetrieveDefaultSail,
        Member_EquipierToFollow,
        Member_VppFile,
        Member_GiteFile,
        Member_Sea,
        Member_Vent,
        Member_Courant,
        Member_DeltaHissageVA,
        Member_DeltaHissageSpi,
        Member_UnWreckShip,
        Member_ContactForceFluidFrictionCoef,
        Member_ReplacementStepLength,
        Member_ContactRotationImpulseCoef,
        Member_ContactRelSpeedMultCoef,
        Member_TestUser1,
        Member_TestUser2,
        Member_TestUser3,
        Member_TestUser4,
        Member_TestUser5,
        MemberEnd,
    };
    // Shown values: radians to degrees, internal speed to display speed.
    static constexpr f32 RadiansToDegrees = 57.2957795f;

    // ---- Archive chunks ----
    // The boat's own chunks are ClassId + 0 .. ClassId + 0x1E; the mobil's
    // link list (ReadOnlyMobilChunk) is only read: the boat writes its own
    // list (ChunkLinks).
    static constexpr u32 ReadOnlyMobilChunk = 0x0A011003;
    static constexpr u32 ChunkOldValues = ClassId;         // six of the fourteen values
    static constexpr u32 ChunkOldWords = ClassId + 0x01;   // n words skipped
    static constexpr u32 ChunkOldRecords = ClassId + 0x02; // n 12-byte records skipped
    static constexpr u32 ChunkOldHull = ClassId + 0x03;    // catamaran flag and hull values
    static constexpr u32 ChunkOldTable = ClassId + 0x04;   // a table skipped
    static constexpr u32 ChunkBoatType = ClassId + 0x05;
    static constexpr u32 ChunkCapsize = ClassId + 0x06;
    static constexpr u32 ChunkOldRef = ClassId + 0x07; // a reference skipped
    static constexpr u32 ChunkShadowCoefs = ClassId + 0x08;
    static constexpr u32 ChunkFuncPathMesh = ClassId + 0x09;
    static constexpr u32 ChunkMotionTeamManager = ClassId + 0x0A;
    static constexpr u32 ChunkAnimNodes = ClassId + 0x0B;
    static constexpr u32 ChunkEmpty0C = ClassId + 0x0C;
    static constexpr u32 ChunkOtherShadowCoefs = ClassId + 0x0D;
    static constexpr u32 ChunkEmpty0E = ClassId + 0x0E;
    static constexpr u32 ChunkOldShowIndicator = ClassId + 0x0F;
    static constexpr u32 ChunkOldManoeuvres = ClassId + 0x10;
    static constexpr u32 ChunkCameras = ClassId + 0x11;
    static constexpr u32 ChunkDeceleration = ClassId + 0x12;
    static constexpr u32 ChunkOscillation = ClassId + 0x13;
    static constexpr u32 ChunkSails = ClassId + 0x14;
    static constexpr u32 ChunkManoeuvres = ClassId + 0x15;
    static constexpr u32 ChunkGiteFile = ClassId + 0x16;
    static constexpr u32 ChunkOldZoom = ClassId + 0x17;
    static constexpr u32 ChunkZoomAndIndicator = ClassId + 0x18;
    static constexpr u32 ChunkEquipierName = ClassId + 0x19;
    static constexpr u32 ChunkTrimAndVppFile = ClassId + 0x1A;
    static constexpr u32 ChunkBoatParam = ClassId + 0x1B;
    static constexpr u32 ChunkAnimList = ClassId + 0x1C;
    static constexpr u32 ChunkBoatSounds = ClassId + 0x1D;
    static constexpr u32 ChunkLinks = ClassId + 0x1E;
    MW_CHUNK_LIST_OVERRIDING(CSceneToy, ({ReadOnlyMobilChunk, MwChunk_Read}), {ChunkOldValues, MwChunk_Read},
                             {ChunkOldWords, MwChunk_Read}, {ChunkOldRecords, MwChunk_Read},
                             {ChunkOldHull, MwChunk_Read}, {ChunkOldTable, MwChunk_Read},
                             {ChunkBoatType, MwChunk_Read}, {ChunkCapsize, MwChunk_Read},
                             {ChunkOldRef, MwChunk_Read}, {ChunkShadowCoefs, MwChunk_Read},
                             {ChunkFuncPathMesh, MwChunk_ReadWrite},
                             {ChunkMotionTeamManager, MwChunk_ReadWrite}, {ChunkAnimNodes, MwChunk_Read},
                             {ChunkEmpty0C, MwChunk_Read}, {ChunkOtherShadowCoefs, MwChunk_Read},
                             {ChunkEmpty0E, MwChunk_Read}, {ChunkOldShowIndicator, MwChunk_Read},
                             {ChunkOldManoeuvres, MwChunk_Read}, {ChunkCameras, MwChunk_Read},
                             {ChunkDeceleration, MwChunk_Read}, {ChunkOscillation, MwChunk_Read},
                             {ChunkSails, MwChunk_ReadWrite}, {ChunkManoeuvres, MwChunk_ReadWrite},
                             {ChunkGiteFile, MwChunk_ReadWrite}, {ChunkOldZoom, MwChunk_Read},
                             {ChunkZoomAndIndicator, MwChunk_Read}, {ChunkEquipierName, MwChunk_ReadWrite},
                             {ChunkTrimAndVppFile, MwChunk_ReadWrite}, {ChunkBoatParam, MwChunk_ReadWrite},
                             {ChunkAnimList, MwChunk_ReadWrite}, {ChunkBoatSounds, MwChunk_ReadWrite},
                             {ChunkLinks, MwChunk_ReadWrite})
    // The boat's chunks; around the scene object's motion chunk and the
    // mobil's item chunk the wind indicator leaves the tree and comes back,
    // so that it is never stored.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The computed reads, the shared coefficients, the node members' writes
    // (forwarded into the node when the path goes on), the sail and
    // manoeuvre tables' elements, AnimList's adds and removals; the others
    // go to the mobil.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;

    // The member actions without an argument of their own: the boat at the
    // origin of its zone with no rotation; ChangeSail for the boat's own
    // upwind flag.
    void ResetLocation();
    void ChangeSailForCourse();

    static constexpr f32 Pi = std::numbers::pi_v<f32>;
    static constexpr f32 InternalSpeedScale = 0.6f;
    static constexpr f32 DisplaySpeedScale = 1.667f;
    // The turning radius with the rudder centred.
    static constexpr f32 StraightRadius = 60000.0f;
    // Class of the nodes AnimList accepts (CFuncTreeSubVisualSequence).
    static constexpr u32 AnimListClassId = 0x05031000;

    // Sail kinds (the built-in sails, the per-kind lists) and sail sets
    // (kinds 1..4 flown with the mainsail).
    enum ESailKind : u32
    {
        Sail_GrandVoile = 0,
        Sail_VoileAvant = 1,
        Sail_Spi = 2,
        Sail_Code0 = 3,
        Sail_Trink = 4,
        SailKindCount = 5,
    };

    // Indexes of the manoeuvre table.
    enum EManoeuvre : u32
    {
        Manoeuvre_HisserSpi = 0,
        Manoeuvre_Termine = 16,
        Manoeuvre_Aucune = 17,
        Manoeuvre_PresBabord = 18,
        Manoeuvre_PresTribord = 19,
        Manoeuvre_PortantBabord = 20,
        Manoeuvre_PortantTribord = 21,
        Manoeuvre_UseWinch = 22,
        Manoeuvre_StopUseWinch = 23,
        ManoeuvreCount = 24,
    };
    static constexpr u32 SequenceLength = 5;

    // Values shared by every boat (members of each boat).
    static f32 s_ContactForceFluidFrictionCoef; // 0.1
    static f32 s_ReplacementStepLength;         // 0.015, length of the separation push
    static f32 s_ContactRotationImpulseCoef;    // 0.03
    static f32 s_ContactRelSpeedMultCoef;       // 0.4

    // Defaults, the monohull heel curve, the 24 default manoeuvres, the three
    // fast calls, the motion player owned and played, the contact callback on.
    CSceneToyBoat();
    ~CSceneToyBoat() override;

    // ---- Fast calls (the per-frame step and the timed simulation step) ----
    // The frame: time step, flows, rudder, manoeuvre, flotation, heel, upwind
    // flag, speed and heading, a remote boat's blend of received states, wind
    // indicator, sounds, wind shadow. Nothing while the boat is not placed.
    void Update();
    // The contact steps start from the boat's speed and hand it back.
    void BeginSimulationStep();
    void EndSimulationStep();

    // ---- Boat step ----
    // Frame time steps are clamped to this many seconds.
    static constexpr f32 MaxFrameStep = 1.0f;
    // Below this the sail efficiency's denominator counts as none.
    static constexpr f32 SailEfficiencyEpsilon = 1e-4f;
    // Heading from the location, wind angles, sails, polar speed, target
    // speed, speed inertia, the arc, the contact drift and the yaw; with
    // Brake set everything is computed but the location stays.
    void UpdateSpeedAndHeading(f32 dt);
    // Apparent and incident wind for the wind direction w, heading h and wind
    // speed s; the side, the upwind-by-angle flag and the crew pose.
    void UpdateWindAngles(f32 w, f32 h, f32 s);
    // The mainsail's trim error as a speed factor in [0, 1].
    f32 ComputeSailEfficiency() const;
    // The new heading after dt seconds along the boat's own arc and current
    // (displacement y 0); the boat is not changed.
    f32 MoveAlongArc(f32 dt, GmVec3& displacement) const;
    // speed with the surf factor of the hull's slope.
    f32 ApplySurf(f32 speed) const;
    // m_bUpwind: the heading within a quarter turn of the wind direction.
    void UpdateUpwindFlag();

    // ---- Heel, capsize and flotation ----
    // Heel within this of upright ends a recovery.
    static constexpr f32 RecoveredHeel = 0.14f;
    // Recovery may be asked once the heel is beyond this.
    static constexpr f32 UnwreckMinHeel = 3.0f;
    // Pitch is kept within this of the sea's pitch slope each frame.
    static constexpr f32 PitchSlopeBand = 0.065f;
    // The heel towards the curve's, the oscillation, the inertia, the lof
    // yaw, capsize and recovery, the heel speed factor and a multihull's
    // lifted hull.
    void UpdateGite(f32 dt);
    // m_fCurveGite for the incident angle and wind speed (0 with eased sheets
    // unless the spinnaker flies).
    void UpdateCurveGite(f32 incidentAngle, f32 windSpeed);
    // The heel the curve gives for a sail set (doubled for the spinnaker),
    // within plus or minus pi/2, negative for a positive incident angle.
    f32 ComputeGite(f32 incidentAngle, f32 windSpeed, u32 sailSet);
    // The spinnaker's broaching yaw: heel^5 x LofCoef x dt x 10, 0 for
    // another set or capsized.
    f32 ComputeLofTerm(f32 heel, u32 sailSet, u32 capsized, f32 dt) const;
    // The speed factor of the heel (1 with automatic trim).
    f32 ComputeGiteSpeedFactor(f32 heel) const;
    // Asks recovery of a capsized boat heeled beyond UnwreckMinHeel.
    void UnWreckShip();
    // The distinct vertices below the tree "Assiette" and their statistics;
    // without the tree a log line and no change.
    void CollectHullPoints();
    // Nothing without a sea or hull points; else SampleSea, FloatOnSea.
    void UpdateFlotation(f32 dt);
    // The sea height under every hull point and their mean (a trimaran's
    // lifted float may raise it).
    void SampleSea();
    // Pitch and roll slopes of the sea under the hull points.
    void ComputeSeaSlopes(f32& pitchSlope, f32& rollSlope) const;
    // Rises towards the mean sea height at Flottaison per second (drops at
    // once), pitches and rolls towards the slopes.
    void FloatOnSea(f32 dt);

    // ---- Setters (new reference taken before the old is dropped) ----
    void SetSea(CMwNod* sea);
    // Nothing when unchanged.
    void SetVent(CMwNod* field);
    void SetCourant(CMwNod* field);
    // With a new parameter, the built-in heel curve of its boat type.
    void SetBoatParam(CBoatParam* param);
    void SetBoatSounds(CBoatSounds* sounds);
    // Clearing also drops the sound set (null from then on).
    void SetSoundsEnabled(bool enabled);
    void SetWindSoundEnabled(bool enabled) { m_bWindSound = enabled ? 1 : 0; }
    void SetVppFile(CPlugFileText* file) { m_Performance.SetVppFile(file); }
    void SetGiteFile(CPlugFileText* file) { m_Performance.SetGiteFile(file); }

    // ---- Helm and turning (a positive rudder turns on a negative radius) ----
    // Radius subtracted from minR / rudder.
    static constexpr f32 RudderRadiusOffset = 3.07f;
    // Smallest turning radius magnitude: a multihull heeled far enough has
    // minR / rudder below the offset, which would turn it the wrong way or
    // on a zero radius.
    static constexpr f32 MinTurnRadius = 1.0f;
    // Within this the rudder counts as centred or at its target.
    static constexpr f32 RudderEpsilon = 0.00001f;

    // The target clamped to plus or minus the parameter's maximum rudder.
    void SetTargetAngleBarre(f32 angle);
    // Moves the rudder towards its target at InertieBarre per second; a
    // rudder not within RudderEpsilon of its target also gets its drag anew.
    void UpdateRudder(f32 dt);
    // RayonGirationMin, for a multihull scaled by its lifted hull's offset.
    f32 GetMinTurningRadius() const;
    // GetMinTurningRadius() / a - 3.07 for a positive rudder angle a, never
    // below MinTurnRadius.
    f32 GetRadiusForRudderAngle(f32 a) const;
    // Signed radius: negative while the rudder is positive; StraightRadius
    // when angle is within RudderEpsilon of 0.
    f32 ComputeTurningRadius(f32 angle) const;
    // The rudder angle turning on radius; the maximum rudder when
    // radius + 3.07 is exactly 0.
    f32 GetRudderAngleForRadius(f32 radius) const;
    // In irons: a boat nearly stopped with the wind inside its dead angle
    // cannot steer (the turn is speed / radius), and as the polar falls to
    // none head to wind a boat luffing with too little way would close on
    // the wind for ever. The wind blows the bow off instead: at
    // IronsYawRate (radians a second) with no way and the polar at nothing,
    // easing off to none as the speed reaches IronsSpeedFraction, or the
    // polar speed IronsPolarFraction, of the best upwind polar speed.
    static constexpr f32 IronsYawRate = 0.15f;
    static constexpr f32 IronsSpeedFraction = 0.25f;
    static constexpr f32 IronsPolarFraction = 0.5f;
    // The heading step that tops the arc's step r up to the fall-off over
    // dt: toward the side the rudder turns, or with the rudder centred away
    // from the wind on the side it blows from. 0 when the boat is not in
    // irons: capsized, under engine, no wind or no upwind polar, the wind
    // abaft the beam, under way, the sails drawing, or the arc already
    // turning as fast.
    f32 ComputeIronsYawStep(f32 dt, f32 r) const;
    // Rudder held by an automatic turn until the incident angle reaches
    // m_fAutoTurnTarget.
    static constexpr f32 AutoTurnRudder = 0.3491f;
    // The automatic turn of m_eAutoTurn (1 or 2; a finished turn centres the
    // rudder and clears the mode), then the crew's step in every mode.
    void UpdateAutoTurn(f32 dt);

    // ---- Sails ----
    // 1 when kind is 1..4 and the boat file gave sails of that kind.
    u32 HasSail(u32 kind) const;
    // Eased when capsized, else toggled.
    void ToggleSailState();
    void SetSailStateBorder() { m_eSailState = 0; }
    void SetSailStateChoquer() { m_eSailState = 1; }
    // A player's trim command (a sheet key, the trim bar, the trim mode)
    // takes the sheets back from the eased state, where the boat lets them
    // fly and would overwrite the let-out; a capsized boat keeps them eased.
    // Answers whether the sheets were eased before.
    bool TakeSheetsFromEased();
    // Target sheet angle of every built-in sail for the apparent angle A,
    // incident angle I and apparent speed S (on the side m_bStarboardWind).
    void UpdateSailTargets(f32 apparentAngle, f32 incidentAngle, f32 apparentSpeed);
    // Commanded sheet angles: eased (every sail but the spinnaker let out to
    // the wind), automatic (each sail its target) or manual (the player's
    // let-out, never past the wind); the lists take their built-in's.
    void UpdateSheets();
    // Luffing of every kind; the lists take their built-in sail's state.
    void UpdateLuffing();
    // How full the spinnaker stands b radians off its ideal angle:
    // 1.2 + 1 / (3b - 6), 0 outside [0, 1.2].
    static f32 SpinnakerFill(f32 b);

    // ---- Manoeuvres (changing sail set) ----
    // Among the sets carried, the one with the largest best VMG (upwind or
    // downwind) at the wind speed, the first on ties and only above 0, then
    // ChangeSailTo it. Nothing while a sequence runs or capsized.
    void ChangeSail(bool upwind);
    // Starts the five-entry sequence to set kind: prepare to hoist, hoist,
    // prepare to lower, lower, end. Refused while a sequence runs, capsized,
    // for the set flown or wanted, or for a kind not carried.
    void ChangeSailTo(u32 kind);
    // Advances the timeline by dt; returns the timeline's phase (17 once
    // the sequence is over).
    u32 AdvanceManoeuvre(f32 dt);
    // The timeline's phase played, the hoisted flags, the slow-down of the
    // timeline's entry.
    void UpdateCrew(f32 dt);
    // The crew action of a new phase, else of a new crew pose or winch
    // state; an entry's action plays only when it has one, the crew track
    // exists and the crew is shown.
    void PlayCrewAction(u32 entry);
    // Per frame: the sails turn towards their commanded angles (winch and
    // sheet sounds on the mainsail's change of motion), then the phase of
    // the running sequence animates its sets and plays its sound, or the set
    // flown flies. Sounds only while on, with a sound set and a port, and
    // none that is playing already.
    void UpdateManoeuvre(f32 dt);
    // Shows or hides the crew (the crew track's trees too).
    void SetViewEquipier(bool visible);

    // ---- Heel curves ----
    // Fill the heel curve with the built-in monohull or multihull table
    // (10 keys, radians) and zero the heel target.
    void SetDefaultGiteMono();
    void SetDefaultGiteMulti();

    // ---- Manoeuvre table ----
    // Drops the table's entries, fills it with the 24 defaults and computes
    // the phase times of the sequence.
    void CreateDefaultManoeuvres();
    // Appends defaults (of the same index) until the table holds 24.
    void CompleteManoeuvres();
    // Every entry's ActionIndex back to none.
    void ResetManoeuvre();
    // Start time of each sequence entry and the sequence's total.
    void ComputeManoeuvreTimes();
    // The table replaced by a copy of entries (each counted); the old
    // entries are dropped.
    void SetManoeuvres(CManoeuvre* const* entries, u32 count);

    // ---- Sail table ----
    // The sail table replaced (each counted), the per-kind lists rebuilt.
    void SetSails(CVoile* const* sails, u32 count);
    // Per kind, the sails of the table whose SailType is that kind.
    void RebuildSailKindLists();

    // ---- Wind shadow and race queries ----
    // The shadow's six corners from the sails' feet and the apparent wind,
    // handed to the indicator; nothing without a mainsail tree.
    void UpdateWindShadow();
    // 0 without a mainsail tree or an indicator; otherwise the indicator's
    // answer at position (directionOffset set to 0 either way).
    u32 GetWindShadow(const GmVec3& position, f32& directionOffset, f32& speedFactor) const;
    // The best VMG angle of the set flown (positive for side 1); 0 for a set
    // other than 1..4.
    f32 GetBestUpwindAngle(f32 windSpeed, u32 side);
    f32 GetBestDownwindAngle(f32 windSpeed, u32 side);
    f32 GetPolarSpeedForEfficiency() const { return m_fPolarSpeedEfficacite; }
    // The polar speed at the best angle of the set flown and the efficiency
    // 0..100 against it (0 when that speed is not positive).
    void UpdateEfficacite();
    // The contact flag since the last call, cleared with the other mobil.
    u32 TakeContact();
    // A colour mark on the built-in sail of kind 0..4 (others ignored).
    void SetSailColourMark(u32 kind, u32 key, const f32 (&colour)[4], bool useColour);
    CSceneToyDeventIndicator* GetDeventToy() const;
    void SetDeventToy(CSceneToyDeventIndicator* indicator);

    // ---- Assembly (binding the solid's trees, entering a scene) ----
    static constexpr const char* WindIndicatorFile = "WindIndicator.Solid.Knv";

    // The scene object's after-load step (not the toy's), the sail trees,
    // the crew deck and the crew tree followed by the cameras.
    void OnLoaded() override;
    // Everything bound again to the new solid: sails, crew deck, hull
    // points and size, and a fresh wind indicator.
    void SetSolid(CPlugSolid* solid) override;
    // The port and zone the sounds play in, the toy's commands, the shadow
    // indicator (made once, put in the sector), the wind indicator, the
    // crew restarted, collisions with other boats, a clean contact state,
    // every camera's render call, and the wind field's registration.
    void OnAddedToScene() override;
    // The wind indicator goes and the wind field forgets the boat.
    void OnRemovedFromScene() override;
    // The wind indicator shows only in the boat's own cameras; each built-in
    // sail takes its colour mark for the camera. The visibility is left as
    // it came.
    void OnCameraRender(CHmsCamera* camera, bool* visible) override;
    // The colour-mark key of a camera (SetSailColourMark, OnCameraRender).
    static u32 ColourMarkKey(const CHmsCamera* camera);

    // The sails of the table find their trees again, or the table is built
    // from the solid's named trees; then the per-kind lists.
    void BindSailTrees();
    // The built-in sails and the table's sails let go of their trees.
    void ClearSailTrees();
    void RebuildSailLists() { RebuildSailKindLists(); }
    // A new sail "Voile<n>" (n the table's size before) at the table's end.
    void AddSail();
    void RemoveSail(u32 index);
    // The table emptied and built again from the solid's named trees.
    void RetrieveDefaultSail();
    // The crew deck takes the visual of the tree "Path".
    void InitFuncPathMesh();
    // Length and width of the box of the tree "coque" (both 0 without it).
    void ComputeHullSize();
    // Loads WindIndicatorFile and hangs a private copy of its tree under
    // "coque"; nothing when there is one already.
    void CreateWindIndicator();
    void DestroyWindIndicator();
    // Places the wind indicator so that it points along the wind at
    // WindIndicatorDistance from the boat whatever the heading, coloured by
    // how far the incident wind is from the best VMG angle.
    void UpdateWindIndicator();
    CPlugTree* GetWindIndicatorTree() const { return m_WindIndicatorTree.Get(); }

    void SetShowWindIndicator(bool show);
    // Not counted; its name ("None" for none) finds it again after loading.
    void SetEquipierToFollow(CPlugTree* tree);
    void SetFuncPathMesh(CFuncPathMesh* mesh);
    CFuncPathMesh* GetFuncPathMesh() const;
    // The crew track becomes a copy of the model, in the motion player.
    void SetMotionTeamManager(CMotionTeamManager* model);
    CMotionTeamManager* GetMotionTeamManagerModel() const;
    // None stands for a new empty list.
    void SetAnimList(CMwRefBuffer* list);
    void ApplyAnimList();

    // ---- Wake and bow splash ----
    // The textures of the wake the boat leaves on the water and of the
    // drops its bow throws up (none: no wake, no splash). In a scene they
    // are made at once; they are made at each entry into a scene and
    // removed at each exit.
    void SetWakeBitmaps(CPlugBitmap* wake, CPlugBitmap* splash);
    CPlugBitmap* GetWakeBitmap() const { return m_WakeBitmap.Get(); }
    CSceneToyTrail* GetWake() const { return m_Wake.Get(); }
    CSceneMobilParticlesFX* GetSplash() const { return m_Splash.Get(); }

    // ---- Network state, contacts and sounds ----
    void WriteNetState(CClassicBufferMemory* stream);
    // Into the previous record (slot not 0) or the last one (slot 0).
    void ReadNetStateForInterpolation(CClassicBufferMemory* stream, u32 slot, u32 time);
    void ReadNetState(CClassicBufferMemory* stream);
    // The mobil's state readers, for memory streams (others are logged).
    void ReadState(CClassicBuffer& stream, u32 slot, u32 time) override;
    void ReadStateNow(CClassicBuffer& stream) override;
    // A received record put on the boat, predicted latency seconds ahead
    // along its arc and smoothed in when near. False (nothing applied) for a
    // record the reader refused or a stream that ends early.
    bool ApplyNetState(CClassicBufferMemory* stream, f32 latency);
    // A zombie boat played from a recording blends its previous and last
    // states every frame, while the timed steps run too (a remote boat
    // blends them only with the timed steps stopped).
    void SetFollowsRecording(bool on) { m_bFollowsRecording = on ? 1 : 0; }
    bool IsFollowingRecording() const { return m_bFollowsRecording != 0; }
    // A contact of the boat's body during the dynamic zone's step.
    void OnContact(CHmsContact* contact) override;
    // The looping sounds follow the boat: mast, deck, sail flapping, wind.
    void UpdateSounds();

    // ---- Queries ----
    CBoatParam* GetBoatParam() const { return m_BoatParam.Get(); }
    CBoatSounds* GetBoatSounds() const { return m_BoatSounds.Get(); }
    CMwNod* GetSea() const { return m_Sea.Get(); }
    CMwNod* GetVent() const { return m_Vent.Get(); }
    CMwNod* GetCourant() const { return m_Courant.Get(); }
    CMotionPlayer* GetMotionPlayer() const { return m_MotionPlayer.Get(); }
    CMwRefBuffer* GetAnimList() const { return m_AnimList.Get(); }
    CFuncKeysReal& GetGiteCurve() { return m_Performance.GetGiteCurve(); }
    CBoatPolar& GetPolar(u32 sailSet) { return m_Performance.GetPolar(sailSet - 1); }
    CPlugFileText* GetVppFile() const { return m_Performance.GetVppFile(); }
    CPlugFileText* GetGiteFile() const { return m_Performance.GetGiteFile(); }
    CVoile& GetBuiltInSail(u32 kind) { return m_Voiles[kind]; }
    u32 GetManoeuvreCount() const { return m_ManoeuvresTable.GetCount(); }
    CManoeuvre* GetManoeuvre(u32 index) const { return m_ManoeuvresTable[index].Get(); }
    u32 GetSailCount() const { return m_VoilesTable.GetCount(); }
    CVoile* GetSail(u32 index) const { return m_VoilesTable[index].Get(); }
    const CExactArray<CVoile*>& GetSailKindList(u32 kind) const { return m_SailKindLists[kind]; }
    f32 GetManoeuvreStart(u32 position) const { return m_ManoeuvreStarts[position]; }
    f32 GetDisplayPolarSpeed() const { return m_fPolarSpeed * DisplaySpeedScale; }

    // ---- State (field names as the other boat operations use them) ----
    f32 m_fTestUser1 = 15.0f, m_fTestUser2 = 20.0f, m_fTestUser3 = 0.8f, m_fTestUser4 = 0.2f,
        m_fTestUser5 = 0.0f;
    u32 m_LastFrameTime = 0; // ms
    f32 m_fVentIntense = 0.0f;
    f32 m_fVentIntenseBeforeShadow = 0.0f;
    f32 m_fVentDir = 0.0f;
    f32 m_fWindFactor = 1.0f;
    f32 m_fCurrentIntensity = 0.0f;
    f32 m_fCurrentDir = 0.0f;
    f32 m_fAccelFactor = 1.0f;
    f32 m_fIncidentWindDir = 0.0f;
    f32 m_fApparentWindDir = 0.0f;
    f32 m_fApparantWindIntensity = 0.0f;
    u32 m_bWindSound = 1;
    GmVec3 m_ApparentWind{0.0f, 0.0f, 0.0f};
    f32 m_fApparentWindWorldDir = 0.0f;
    f32 m_fHeading = 0.0f;
    f32 m_fSpeed = 0.0f;
    f32 m_fTargetSpeed = 0.0f;
    f32 m_fPolarCacheAngle = 0.0f;
    f32 m_fPolarCacheWind = 0.0f;
    f32 m_fSheetLetOut = 0.0f; // MaxChoquer of the parameter
    f32 m_fDisplacement = 0.0f;
    f32 m_fDisplacementSinceStart = 0.0f;
    f32 m_RealBoatLength = 0.0f;
    f32 m_RealBoatWidth = 0.0f;
    f32 m_fVmgSpeed = 0.0f;
    u32 m_bUpwind = 1;
    f32 m_fAutoTurnTarget = 0.0f;
    f32 m_fManoeuvreSlowdown = 1.0f;
    u32 m_bMoteur = 0;
    f32 m_MoteurSpeed = 20.0f;
    u32 m_bBrake = 0;
    u32 m_bStarboardWind = 1;
    u32 m_bUpwindByAngle = 1;
    u32 m_bCapsized = 0;
    u32 m_bUnwreckRequested = 0;
    u32 m_bAutoTrim = 1;
    u32 m_eSailState = 0; // 0 trimmed, 1 eased
    u32 m_eAutoTurn = 0;
    u32 m_eVoile = Sail_VoileAvant;
    u32 m_eVoileWanted = Sail_VoileAvant;
    u32 m_eHoistSet = Sail_VoileAvant;
    u32 m_eLowerSet = Sail_VoileAvant;

    // Where the boat plays its sounds, taken when it enters a scene.
    CMwNod* m_SoundZone = nullptr;
    CAudioPort* m_AudioPort = nullptr;
    // Drawn on each entry into a scene, 0..1000; not used.
    u32 m_EntryDraw = 0;

    f32 m_fContactSpeed = 0.0f;
    GmVec3 m_ContactVelocity{0.0f, 0.0f, 0.0f};
    GmVec3 m_ContactPush{0.0f, 0.0f, 0.0f};
    u32 m_bContact = 0;
    CSceneMobil* m_ContactOther = nullptr;
    f32 m_fContactRotation = 0.0f;
    u32 m_bContactThisStep = 0;

    f32 m_fPolarSpeedEfficacite = 0.01f;
    f32 m_fPolarSpeed = 0.01f;
    f32 m_fSpeedFactor = 1.0f;
    f32 m_fMainSheet = 0.0f;          // MaxChoquer of the parameter
    u32 m_bHoisted[4] = {1, 1, 1, 1}; // kinds 1..4
    f32 m_fDeltaHissageVA = 0.0f;
    f32 m_fDeltaHissageSpi = 0.0f;
    f32 m_fSailEfficiency = 1.0f;
    f32 m_fSpeedHandicap = 1.0f;
    f32 m_fAngleBarre = 0.0f;
    f32 m_fTargetAngleBarre = 0.0f;
    f32 m_fRudderDrag = 1.0f;
    f32 m_fRudderDragScale = 1.0f;
    f32 m_fRayonGiration = StraightRadius;
    f32 m_fYawStep = 0.0f;
    f32 m_fYawRate = 0.0f;

    // Hull sample points: local x, y, z and the sea height under them.
    struct SHullPoint
    {
        f32 m_X, m_Y, m_Z, m_SeaHeight;
    };
    CExactArray<SHullPoint> m_HullPoints;
    f32 m_fHullMeanX = 0.0f;
    f32 m_fHullMeanSeaHeight = 0.0f;
    f32 m_fHullMeanZ = 0.0f;
    f32 m_fHullVarianceX = 0.0f;
    f32 m_fHullVarianceZ = 0.0f;
    f32 m_fPitch = 0.0f;
    f32 m_fRoll = 0.0f;
    f32 m_fFloatOffset[2] = {0.0f, 0.0f};
    f32 m_fPitchClock = 0.0f;
    f32 m_fGiteClock = 0.0f;
    f32 m_fOscillationPhase = 0.0f; // drawn once, [0, 100]
    f32 m_fCurveGite = 0.0f;
    f32 m_fGiteTarget = 0.0f;
    f32 m_fLofTerm = 0.0f;
    f32 m_fGiteSpeedFactor = 0.0f;
    f32 m_fGite = 0.0f;
    f32 m_fEfficacite = 0.0f;

    CMotionTeamManager* m_TeamManager = nullptr; // the crew track inside the motion player

    u32 m_ePhase = Manoeuvre_Aucune;
    u32 m_eTimelinePhase = Manoeuvre_Aucune;
    u32 m_ManoeuvreCursor = 0;
    u32 m_eCrewPose = Manoeuvre_Aucune;
    u32 m_LastPoseEntry = Manoeuvre_Aucune;
    u32 m_eWinch = Manoeuvre_Aucune;
    u32 m_LastWinchEntry = Manoeuvre_Aucune;
    CExactArray<u32> m_ManoeuvrePhases; // the running sequence (table indexes)
    CExactArray<f32> m_ManoeuvreStarts; // start time of each sequence entry
    f32 m_fTempsEcouleManoeuvre = 0.0f;
    f32 m_fManoeuvreEnd = -1.0f;
    f32 m_fManoeuvreTotal = 0.0f;
    u32 m_bSpiInflateSound = 0;
    u32 m_bManoeuvreDone = 1;
    u32 m_bManoeuvre = 0;
    u32 m_bViewEquipier = 1;
    u32 m_bSoundsEnabled = 1;
    u32 m_ShowWindIndicator = 1;
    CPlugTree* m_EquipierToFollow = nullptr;
    CFastString m_EquipierToFollowName;
    // The real that the older chunks store after AngleDevent; kept, not used.
    f32 m_fStoredOldReal = 0.0f;
    // The wind indicator is out of the tree while the boat writes its tree.
    u32 m_bIndicatorWithheld = 0;
    // The current record (this boat's), the previous and the last received.
    CBoatNetState m_NetStates[3];
    u32 m_bFollowsRecording = 0;

private:
    enum ESailMove : u32
    {
        SailMove_Fly,
        SailMove_Hoist,
        SailMove_Lower,
        SailMove_Inflate, // the spinnaker only
    };

    // Parts of VirtualSet for the members that hold a node: the node held
    // (and the class a new one needs), then the new node taken.
    u32 SetNodMember(u32 id, CMwMemberPath* path, const void* value);
    CMwNod* GetNodMember(u32 id, u32& needed);
    u32 AssignNodMember(u32 id, CMwNod* nod);

    void StartManoeuvre();
    // The shape of the sails of a kind (1..4, hoisted only) at progress.
    void AnimateSails(u32 kind, ESailMove move, f32 dt, f32 progress);
    // Crew action of a manoeuvre table entry (CManoeuvre::NoAction for
    // none or an entry out of the table), played when allowed.
    u32 GetEntryAction(u32 entry) const;
    void PlayEntryAction(u32 entry);
    // (elapsed - the entry's start) / its Duree within [0, 1].
    f32 GetEntryProgress(u32 entry) const;
    // A sound of the set when there is a set and a port.
    CPlugSound* GetHandlingSound(u32 slot) const;
    void PlayHandlingSound(u32 slot);
    void StopHandlingSound(u32 slot);
    // Fills the heel curve with ten keys given in degrees.
    void SetGiteCurveDegrees(const f32 (&angles)[10], const f32 (&heels)[10]);
    // The two foot points of the built-in sail of kind (which has a tree),
    // in the world.
    void GetSailFeet(u32 kind, GmVec3 (&feet)[2]);
    // The tree of that id name in the boat's solid; null without.
    CPlugTree* FindSolidTree(const char* name) const;
    // The table built from the solid's named trees.
    void BuildDefaultSails();
    // ---- Archive parts ----
    // AngleDevent, the stored real, InertieBateau, CoefSurf, MaxBorder,
    // MaxChoquer, InertieGite, RayonGirationMin, auto trim, the two hoisting
    // deltas, the rudder-drag scale, InertieBarre and the maximum rudder;
    // count 6 stops after the first six.
    void ArchiveFourteenValues(CClassicArchive& ar, u32 count = 14);
    // The polar file's reference; read, it becomes the boat's (SetVppFile).
    void ArchiveVppFile(CClassicArchive& ar);
    // The manoeuvre table (read: released first, nulls given the default of
    // their index, completed to 24).
    void ArchiveManoeuvreTable(CClassicArchive& ar);
    // The sail table (read: released first, nulls dropped, lists rebuilt).
    void ArchiveSailTable(CClassicArchive& ar);
    // The object links but those to sound sources and those following a
    // light of the tree; read, each link's object is attached again.
    void ArchiveBoatLinks(CClassicArchive& ar);
    // The show flag as read: the indicator goes when it is cleared.
    void ReadShowWindIndicator(u32 show);
    // The chunks that read or write more than plain parameter values, one
    // function each (ArchiveChunk says which chunk each one is).
    // The fourteen values, n skipped words or records, the show flag (records
    // only), the default manoeuvres and the polar file.
    void ArchiveOldRecords(CClassicArchive& ar, bool words);
    // The hull values and the catamaran flag; read, the heel curve of the kind.
    void ArchiveOldHull(CClassicArchive& ar);
    // The boat type and float height; read, the heel curve of the type.
    void ArchiveBoatType(CClassicArchive& ar);
    void ArchiveFuncPathMeshRef(CClassicArchive& ar);
    void ArchiveMotionTeamManagerRef(CClassicArchive& ar);
    // The animation list's nodes as a table; read, added and applied.
    void ArchiveAnimNodes(CClassicArchive& ar);
    void ArchiveOldShowIndicator(CClassicArchive& ar);
    void ArchiveGiteFileRef(CClassicArchive& ar);
    void ArchiveTrimAndVppFile(CClassicArchive& ar);
    // The parameter set; a new one read takes the heel file again.
    void ArchiveBoatParamRef(CClassicArchive& ar);
    void ArchiveAnimListRef(CClassicArchive& ar);
    void ArchiveBoatSoundsRef(CClassicArchive& ar);
    // A chunk of the classes below, the wind indicator kept out of it.
    u32 ArchiveInheritedChunk(CClassicArchive& ar, u32 chunkId);
    // A looping sound of the set played (unless playing) in the boat's zone.
    void PlayLoop(CPlugSound* sound);

    CMwNodRef<CBoatParam> m_BoatParam;
    CMwNodRef<CBoatSounds> m_BoatSounds;
    CMwNodRef<CMwNod> m_DeventToy;
    // The four polar tables, the heel curve and the two files they come from.
    CBoatPerformance m_Performance;
    CVoile m_Voiles[SailKindCount];
    CExactArray<CMwNodRef<CVoile>> m_VoilesTable;
    CExactArray<CVoile*> m_SailKindLists[SailKindCount];
    CMwNodRef<CMwNod> m_FuncPathMesh;
    CMwNodRef<CMwNod> m_MotionManagerModel;
    CMwNodRef<CMotionPlayer> m_MotionPlayer;
    CMwNodRef<CMwRefBuffer> m_AnimList;
    CExactArray<CMwNodRef<CManoeuvre>> m_ManoeuvresTable;
    CMwNodRef<CMwNod> m_Sea;
    CMwNodRef<CMwNod> m_Vent;
    CMwNodRef<CMwNod> m_Courant;
    CMwNodRef<CPlugTree> m_WindIndicatorTree;
    CMwNodRef<CPlugBitmap> m_WakeBitmap;
    CMwNodRef<CPlugBitmap> m_SplashBitmap;
    CMwNodRef<CSceneToyTrail> m_Wake;
    CMwNodRef<CSceneMobilParticlesFX> m_Splash;
    // Per bow side (port, starboard): the next emission time and the last
    // emitter position.
    u32 m_SplashNext[2] = {0, 0};
    GmVec3 m_SplashFrom[2] = {{0, 0, 0}, {0, 0, 0}};

    // The wake, a ribbon laid behind the stern widening as it ages, and the
    // splash, drops thrown up at both sides of the bow.
    void MakeWake();
    void RemoveWake();
    // The wake lives while the boat makes way; the splash grows with speed.
    void UpdateWake();
};

// One step of dt seconds at speed along a turning circle of radius (signed:
// a negative radius turns the heading down) from heading, plus the drift of
// a current of currentSpeed towards currentDir. heading is advanced; the
// displacement (y 0) is written; the heading change is returned (0 at zero
// speed). A radius of 0 moves straight ahead.
f32 BoatArcStep(f32 dt, f32 speed, f32& heading, f32 radius, GmVec3& displacement, f32 currentSpeed,
                f32 currentDir);
