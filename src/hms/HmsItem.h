// CHmsItem: a thing that can be placed in the managed scene: its look and
// collision shape (a solid), a packed flag word that says how it takes part
// in vision, shadows, collision, contacts and rigid-body dynamics, and the
// portals and child zone it carries. It is placed in zones through corpuses,
// one per zone; the zones own the corpuses, the item lists them.
//
// The flag word:
//   bits 0-7   CountShadowTexCasted      bit 19  IsCollisionStatic
//   bit 8      IsVisionStatic            bit 20  KinematicOnly
//   bit 9      IsBackground              bit 21  IsZombie
//   bit 10     IsLightEmitter            bit 22  IsNotOccluderForLightMap
//   bits 11-12 DynamicType               bit 23  CanSelfShadow
//   bits 13-16 CollisionGroup            bits 24-31 VisibleId
//   bits 17-18 ContactInterest
// The group word holds ShadowCasterGroupId in bits 0-11.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"

class CClassicBuffer;
class CHmsCamera;
class CHmsCorpus;
class CHmsPortal;
class CHmsZone;
class CPlugSolid;
class CPlugTree;
struct CHmsContact;
struct GmMat3;
struct GmQuat;

// The categories of corpuses, which are the zone's corpus buckets.
enum EHmsCorpusCategory : u32
{
    EHmsCorpusCategory_Static = 0,
    EHmsCorpusCategory_StaticEmitter = 1,
    EHmsCorpusCategory_PortalCarrier = 2,
    EHmsCorpusCategory_Movable = 3,
    EHmsCorpusCategory_ShadowCaster = 4,
    EHmsCorpusCategory_MovableEmitter = 5,
    EHmsCorpusCategory_BackgroundEmitter = 6,
    EHmsCorpusCategory_Background = 7,
    EHmsCorpusCategory_Count = 8,
};

enum EHmsDynamicType : u32
{
    EHmsDynamicType_None = 0,
    EHmsDynamicType_Point = 1,
    EHmsDynamicType_Solid = 2,
    EHmsDynamicType_Replacement = 3,
};

enum EHmsCollisionGroup : u32
{
    EHmsCollisionGroup_None = 0,
    EHmsCollisionGroup_Detection = 1,
    EHmsCollisionGroup_Dummy = 2,
    EHmsCollisionGroup_Actor = 3,
    EHmsCollisionGroup_Build = 4,
    EHmsCollisionGroup_Count = 5, // groups 1..4 are named; zones hold groups 1..5
};

enum EHmsContactInterest : u32
{
    EHmsContactInterest_None = 0,
    EHmsContactInterest_Minimal = 1,
    EHmsContactInterest_Standard = 2,
    EHmsContactInterest_Full = 3,
};

// One row of the collision-group pair table: which groups are tested
// against each other, whether their contacts are resolved and which side is
// told.
struct SHmsCollisionGroupPair
{
    u32 m_GroupA;
    u32 m_GroupB;
    u32 m_Resolve;
    u32 m_NotifyA;
    u32 m_NotifyB;
};

// The record that lets an item be drawn at a constant apparent size.
struct SHmsConstantScreenSize
{
    u32 m_Enabled = 0;
    u32 m_Active = 0;
    u32 m_Unused0 = 0;
    f32 m_ReferenceSize = 0.0f;
    u32 m_Unused1 = 0;
    GmVec3 m_Pivot{0.0f, 0.0f, 0.0f};
};

class CHmsItem : public CMwNod
{
    MW_DECLARE_CLASS(CHmsItem, 0x06003000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 0x1, MwChunk_ReadWrite},
                  {ClassId + 0x2, MwChunk_Read}, {ClassId + 0x3, MwChunk_Read}, {ClassId + 0x4, MwChunk_Read},
                  {ClassId + 0x5, MwChunk_Read}, {ClassId + 0x6, MwChunk_Read}, {ClassId + 0x7, MwChunk_Read},
                  {ClassId + 0x8, MwChunk_Read}, {ClassId + 0x9, MwChunk_Read},
                  {ClassId + 0xA, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Solid = ClassId,
        Member_Corpuss = ClassId + 0x1,
        Member_CollisionGroup = ClassId + 0x2,
        Member_DynamicType = ClassId + 0x3,
        Member_ContactInterest = ClassId + 0x4,
        Member_KinematicOnly = ClassId + 0x5,
        Member_IsVisionStatic = ClassId + 0x6,
        Member_IsCollisionStatic = ClassId + 0x7,
        Member_IsBackground = ClassId + 0x8,
        Member_IsLightEmitter = ClassId + 0x9,
        Member_IsNotOccluderForLightMap = ClassId + 0xA,
        Member_CountShadowTexCasted = ClassId + 0xB,
        Member_CanSelfShadow = ClassId + 0xC,
        Member_ShadowCasterGroupId = ClassId + 0xD,
        Member_VisibleId = ClassId + 0xE,
        Member_AddImpulse = ClassId + 0xF,
    };
    enum : u32
    {
        Flag_ShadowCountMask = 0xFF,
        Flag_IsVisionStatic = 1u << 8,
        Flag_IsBackground = 1u << 9,
        Flag_IsLightEmitter = 1u << 10,
        Flag_DynamicTypeShift = 11,
        Flag_DynamicTypeMask = 0x3u << 11,
        Flag_CollisionGroupShift = 13,
        Flag_CollisionGroupMask = 0xFu << 13,
        Flag_ContactInterestShift = 17,
        Flag_ContactInterestMask = 0x3u << 17,
        Flag_IsCollisionStatic = 1u << 19,
        Flag_KinematicOnly = 1u << 20,
        Flag_IsZombie = 1u << 21,
        Flag_IsNotOccluderForLightMap = 1u << 22,
        Flag_CanSelfShadow = 1u << 23,
        Flag_VisibleIdShift = 24,
        Flag_VisibleIdMask = 0xFFu << 24,
        DefaultFlags = Flag_CanSelfShadow,
        GroupWord_ShadowCasterGroupIdMask = 0xFFF,
    };

    using WakeCallback = void (*)(void* context);
    using ContactCallback = void (*)(void* context, CHmsContact* contact);
    using ForceCallback = void (*)(void* context, f32 step);
    using RenderCallback = void (*)(void* context, CHmsCamera* camera, bool* visible);

    // The five rows the collision manager reads, in order.
    static const SHmsCollisionGroupPair s_CollisionGroupPairs[5];

    CHmsItem();
    // Deletes every corpus through its zone, clears the solid's back-pointer
    // and releases the solid and the portals.
    ~CHmsItem() override;

    // ---- CMwNod ----
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // ---- Owner, callbacks and the flags the owner keeps ----
    CMwNod* GetOwner() const { return m_Owner; }
    void SetOwner(CMwNod* owner) { m_Owner = owner; }
    void* GetCallbackContext() const { return m_CallbackContext; }
    void SetCallbackContext(void* context) { m_CallbackContext = context; }
    WakeCallback m_WakeCallback = nullptr;
    ContactCallback m_ContactCallback = nullptr;
    ForceCallback m_ForceCallback = nullptr;
    RenderCallback m_RenderCallback = nullptr;
    u32 m_IsFrozen = 0;
    u32 m_IsUnseen = 0;
    // Owned; made and set by the owner, freed with the item.
    void SetConstantScreenSize(SHmsConstantScreenSize* record);
    SHmsConstantScreenSize* GetConstantScreenSize() const { return m_ConstantScreenSize; }

    // ---- Crossing state ----
    bool IsCrossed() const { return m_IsCrossed != 0; }
    void SetCrossed(bool crossed) { m_IsCrossed = crossed ? 1u : 0u; }
    u32 GetChangeTick() const { return m_ChangeTick; }
    void SetChangeTick(u32 tick) { m_ChangeTick = tick; }
    u32 GetStateTime(u32 slot) const { return m_StateTimes[slot ? 0 : 1]; }

    // ---- Flag word ----
    u32 GetFlags() const { return m_Flags; }
    u32 GetGroupWord() const { return m_GroupWord; }
    u32 GetCountShadowTexCasted() const { return m_Flags & Flag_ShadowCountMask; }
    bool GetIsVisionStatic() const { return (m_Flags & Flag_IsVisionStatic) != 0; }
    bool GetIsBackground() const { return (m_Flags & Flag_IsBackground) != 0; }
    bool GetIsLightEmitter() const { return (m_Flags & Flag_IsLightEmitter) != 0; }
    u32 GetDynamicType() const { return (m_Flags & Flag_DynamicTypeMask) >> Flag_DynamicTypeShift; }
    u32 GetCollisionGroup() const { return (m_Flags & Flag_CollisionGroupMask) >> Flag_CollisionGroupShift; }
    u32 GetContactInterest() const
    {
        return (m_Flags & Flag_ContactInterestMask) >> Flag_ContactInterestShift;
    }
    bool GetIsCollisionStatic() const { return (m_Flags & Flag_IsCollisionStatic) != 0; }
    bool GetKinematicOnly() const { return (m_Flags & Flag_KinematicOnly) != 0; }
    bool GetIsZombie() const { return (m_Flags & Flag_IsZombie) != 0; }
    bool GetIsNotOccluderForLightMap() const { return (m_Flags & Flag_IsNotOccluderForLightMap) != 0; }
    bool GetCanSelfShadow() const { return (m_Flags & Flag_CanSelfShadow) != 0; }
    u32 GetVisibleId() const { return m_Flags >> Flag_VisibleIdShift; }
    u32 GetShadowCasterGroupId() const { return m_GroupWord & GroupWord_ShadowCasterGroupIdMask; }

    // ---- Setters ----
    // Refuses none and a solid that an item uses (this one included).
    void SetSolid(CPlugSolid* solid);
    CPlugSolid* GetSolid() const { return m_Solid; }
    // Groups 6..15 (the flag field holds 4 bits, zones hold groups 1..5)
    // are taken as None.
    void SetCollisionGroup(u32 group);
    // Interest None empties the corpuses' contact lists (as group None does).
    void SetContactInterest(u32 interest);
    void SetDynamicType(u32 type);
    void SetIsVisionStatic(bool on);
    void SetIsLightEmitter(bool on);
    void SetIsBackground(bool on);
    void SetCountShadowTexCasted(u32 count, bool canSelfShadow);
    void SetCanSelfShadow(bool on);
    void SetIsCollisionStatic(bool on);
    void SetKinematicOnly(bool on);
    void SetIsZombie(bool on);
    void SetIsNotOccluderForLightMap(bool on);
    void SetShadowCasterGroupId(u32 id);
    void SetVisibleId(u32 id);

    // ---- Category ----
    // The corpus bucket of the item; normalises conflicting flags through
    // the setters first (which may re-enter ResortCorpuses).
    u32 GetCorpusCategory();
    // Moves every corpus in its zone to the bucket of the current category.
    void ResortCorpuses();

    // ---- Corpuses ----
    // Appends; the first corpus of an empty list becomes the main corpus.
    void AddCorpusToList(CHmsCorpus* corpus);
    // The last entry takes its place; a new main corpus when it was main.
    void RemoveCorpusFromList(CHmsCorpus* corpus);
    u32 GetCorpusCount() const { return m_Corpuss.GetCount(); }
    CHmsCorpus* GetCorpus(u32 index) const
    {
        return index < m_Corpuss.GetCount() ? m_Corpuss[index] : nullptr;
    }
    CHmsCorpus* GetMainCorpus() const { return m_MainCorpus; }
    void SetMainCorpus(CHmsCorpus* corpus) { m_MainCorpus = corpus; }
    CHmsCorpus* FindCorpus(const CHmsZone* zone) const;
    s32 IndexOfCorpusInZone(const CHmsZone* zone) const;
    CHmsZone* GetCorpusZone(u32 index) const;

    // ---- Placement ----
    // The location of the corpus in that zone; null when none.
    const GmIso4* GetLocationInZone(const CHmsZone* zone) const;
    // Moves the corpus in that zone; the others keep their placement
    // relative to it.
    void SetLocationInZone(const GmIso4& location, const CHmsZone* zone);
    // Every corpus location := location x transform (transform first).
    void ApplyLocalTransform(const GmIso4& transform);
    void Translate(const GmVec3& offset);
    void Rotate(const GmMat3& rotation);
    void RotateByQuat(const GmQuat& rotation);
    void DetachFromZones();

    // ---- Structure ----
    // With none, a new portal is made.
    CHmsPortal* AddPortal(CHmsPortal* portal, CPlugTree* tree);
    void RemovePortal(CHmsPortal* portal);
    u32 GetPortalCount() const { return m_Portals.GetCount(); }
    CHmsPortal* GetPortal(u32 index) const;
    void SetChildZone(CHmsZone* zone);
    CHmsZone* GetChildZone() const { return m_ChildZone; }
    // The structure tick of every corpus's zone := the scheduler tick.
    void MarkStructureChanged();
    void UpdateIsVisionStatic();

    // ---- Solid helpers ----
    void CreateSolid();
    void SetPickable();
    void SetPickableDepth(u32 depth);
    void ClearPickable();

    // ---- Dynamics (item axes) ----
    void GetLinearVelocity(GmVec3& out) const;
    void GetAngularVelocity(GmVec3& out) const;
    void GetPointVelocity(const GmVec3& point, GmVec3& out) const;
    void GetForceSum(GmVec3& out) const;
    void GetTorqueSum(GmVec3& out) const;
    void SetLinearVelocity(const GmVec3& v);
    void SetAngularVelocity(const GmVec3& w);
    void AddForce(const GmVec3& f);
    void AddTorque(const GmVec3& t);
    void AddForceAtPoint(const GmVec3& f, const GmVec3& point);
    // The procedure member AddImpulse ("Direction", "Origin").
    void AddImpulse(CMwMemberPath* path);
    void AddImpulseAt(const GmVec3& direction, const GmVec3& origin);
    void ApplyImpulse(const GmVec3& impulse);
    void ResetDynamics();
    void WriteDynaState(CClassicBuffer& stream, bool velocities);
    bool ReadDynaState(CClassicBuffer& stream, u32 slot, u32 time);
    // Casts the segment through every corpus's collision zone; the smallest
    // hit parameter wins.
    bool CastSegment(u32 group, const GmVec3& origin, const GmVec3& direction, f32& param) const;

private:
    void SetFlagBit(u32 bit, bool on) { m_Flags = on ? (m_Flags | bit) : (m_Flags & ~bit); }
    // Sets the bit; ResortCorpuses when it changed.
    void SetSortingBit(u32 bit, bool on);
    void ReadOldFlags(CClassicArchive& ar, u32 chunkId);
    void DeleteAllCorpuses();
    // Runs the step on the body of every corpus that has one.
    template <class F>
    void ForEachBody(F&& step);
    // ResortCorpuses and MarkStructureChanged, after a portal or the child zone changed.
    void OnStructureChanged();

    u32 m_IsCrossed = 0;
    CFastBuffer<CHmsCorpus*> m_Corpuss;
    CMwNod* m_Owner = nullptr;
    SHmsConstantScreenSize* m_ConstantScreenSize = nullptr;
    CHmsCorpus* m_MainCorpus = nullptr;
    u32 m_StateTimes[2] = {0, 0}; // slot 1, slot 0
    u32 m_Flags = DefaultFlags;
    u32 m_GroupWord = 0;
    CPlugSolid* m_Solid = nullptr; // reflected: a plain slot holding one reference
    void* m_CallbackContext = nullptr;
    u32 m_ChangeTick = 0;
    CExactArray<CMwNodRef<CHmsPortal>> m_Portals;
    CHmsZone* m_ChildZone = nullptr;
};
