// CSceneToyTrain: a train of cars (a locomotive and wagons, each an instance
// of a solid model) running along the first segment of a scene path. The
// head advances at Speed (path distance per second) every 10 ms step (timed
// scheme 130) and starts over once past 98 % of the segment's last key time;
// each car looks from its front wheel point to its rear one, found at the
// wheelbase's straight-line distance behind on the path, and the cars are
// spaced by straight-line gaps searched the same way. A zombie train, or one
// whose timed steps are stopped, places its cars every frame between the two
// positions it received last (ReadState). When a motorbike touches a car the
// train pushes it along with the car and pulls it towards the car's centre
// line (scheme 134).
//
// The path is held as a dependant (not counted) and bound lazily: written
// as its identifier in the links block, it is found again by identifier in
// the Paths list of the train's scene at the first step, placement or read.
//
// Chunk ClassId + 4 (current): Wagon, Loco (solids), f32 WheelPlacement,
// DistanceBetweenCars, DistanceLocoWagon, u32 NbCars, f32 FrictionFront,
// FrictionBack, Attraction, bool UseLocoAsTail. ClassId + 3 and + 2: older
// forms (read only); ClassId and + 1: no body. NbCars is capped at MaxCars.
//
// Links block: u32 version (6 written), the path's identifier, f32 Speed
// (version 2 on), f32 friction (versions 4 and 5), f32 Attraction (5), the
// mobil's links block (3 on). Version 1 with an identifier carries one u32
// more and nothing else; a version above 6 fails the read.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/nod/MwId.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "scene/SceneToy.h"

class CClassicBuffer;
class CMwMemberPath;
class CPlugSolid;
class CScenePath;

class CSceneToyTrain : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyTrain, 0x0A090000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneToy, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_Read}, {ClassId + 3, MwChunk_Read}, {ClassId + 4, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Path = ClassId,
        Member_Wagon,
        Member_Loco,
        Member_WheelPlacement,
        Member_DistanceBetweenCars,
        Member_DistanceLocoWagon,
        Member_NbCars,
        Member_UseLocoAsTail,
        Member_Speed,
        Member_FrictionBack,
        Member_FrictionFront,
        Member_Attraction,
        Member_CurrentX,
        Member_ContactCarNumber,
        Member_ContactCarSpeed,
    };
    enum : u32
    {
        Chunk_Empty0 = ClassId,
        Chunk_Empty1 = ClassId + 1,
        Chunk_Old2 = ClassId + 2,
        Chunk_Old3 = ClassId + 3,
        Chunk_Current = ClassId + 4,
    };
    static constexpr u32 LinksVersion = 6;
    // The most cars a train builds (files and members are capped to it).
    static constexpr u32 MaxCars = 256;
    // The motorbike pushed by the cars.
    static constexpr u32 MotorbikeClassId = 0x0A05F000;
    static constexpr u32 StepScheme = 130;
    static constexpr u32 ContactScheme = 134;
    static constexpr u32 ReplicaScheme = 131;
    // Brake input under which a touching motorbike gets the constant push.
    static constexpr f32 BrakeThreshold = 0.2f;

    CSceneToyTrain();
    // Leaves the path's dependants, then the toy.
    ~CSceneToyTrain() override;

    void OnDependencyReleased(CMwNod* nod) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The three commands (step, contacts, interpolation) added the first
    // time only, then the toy's entry.
    void OnAddedToScene() override;
    u32 ArchiveLinks(CClassicArchive& ar) override;
    // One f32: into m_StateFrom for a non-zero slot, m_StateTo for slot 0. A
    // value that is not finite is read and dropped.
    void ReadState(CClassicBuffer& stream, u32 slot, u32 time) override;
    void ReadStateNow(CClassicBuffer& stream) override;
    bool IsMovedByMotion() override { return true; }
    // Appends m_CurrentX (4 bytes).
    virtual void WriteTrainState(CClassicBuffer& stream);

    // Binds the path first. Nothing for the current path; a node that is no
    // scene path is refused (the current path kept); a path without
    // identifier is refused with a log line; null clears the path.
    void SetPath(CMwNod* path);
    // on: resolves the identifier in the scene of the train's sector (no
    // sector or no identifier: no path); off: the path let go, its
    // identifier kept. Nothing when already in that state.
    void BindPath(bool on);
    CScenePath* GetPath() const { return m_Path; }
    const MwId& GetPathId() const { return m_PathId; }
    bool IsPathBound() const { return m_IsPathBound != 0; }

    void SetWagon(CPlugSolid* solid);
    void SetLoco(CPlugSolid* solid);
    CPlugSolid* GetWagon() const { return m_Wagon.Get(); }
    CPlugSolid* GetLoco() const { return m_Loco.Get(); }

    // A new tree with one instance of the model per car (nothing without
    // models); the car offset and wheelbase from the model's box.
    void Rebuild();
    // The cars placed behind the head at x on the first segment.
    void PlaceCars(f32 x);
    // Scheme 130.
    void StepTrain();
    // Scheme 22.
    void InterpolateTrain();
    // Scheme 134: the first motorbike contact on a car.
    void PushContacts();

    f32 GetWheelbase() const { return m_Wheelbase; }
    const GmIso4& GetCarOffset() const { return m_CarOffset; }
    const CExactArray<GmVec3>& GetCarVelocities() const { return m_CarVelocities; }

    f32 m_WheelPlacement = 0.1f;
    f32 m_DistanceBetweenCars = 1.f;
    f32 m_DistanceLocoWagon = 1.f;
    u32 m_NbCars = 3;
    u32 m_UseLocoAsTail = 0; // bool
    f32 m_FrictionFront = 1.f;
    f32 m_FrictionBack = 1.f;
    f32 m_Attraction = 1.f;
    f32 m_Speed = 70.f;
    f32 m_CurrentX = 0.f;
    u32 m_ContactCarNumber = 0;
    GmVec3 m_ContactCarSpeed{0.f, 0.f, 0.f};
    f32 m_StateFrom = 0.f;
    f32 m_StateTo = 0.f;

private:
    // A model may not be the train's own solid (which the rebuild replaces).
    CPlugSolid* AcceptedModel(CMwNod* nod) const;
    // The car (child of the train's tree) holding the node, or -1.
    s32 CarOf(const CPlugTree* node) const;
    void LeavePath();
    void ArchiveModels(CClassicArchive& ar);

    CMwNodRef<CPlugSolid> m_Wagon;
    CMwNodRef<CPlugSolid> m_Loco;
    f32 m_Wheelbase = 0.f;
    GmIso4 m_CarOffset = GmIso4Identity;
    u32 m_IsPathBound = 0;        // bool
    CScenePath* m_Path = nullptr; // watched, not counted
    MwId m_PathId;
    CExactArray<GmVec3> m_CarVelocities;
    bool m_HasCommands = false;
    bool m_IsReading = false;
    // The tree replaced by a rebuild during a read (see Rebuild).
    CMwNodRef<CPlugTree> m_TreeRead;
};
